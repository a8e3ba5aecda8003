#include "rowcommands.h"

#include "cellblocktext.h"
#include "messages.h"
#include "platform.h"
#include "progress.h"
#include "rowclipboard.h"
#include "sheet.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <optional>
#include <set>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

// The summary-repaint flag is off while rows are pasted and on again afterwards.
class NoSummaryRepaint
{
public:
    explicit NoSummaryRepaint(Sheet &sheet) : m_sheet(sheet) { m_sheet.setSummaryRepaint(false); }
    ~NoSummaryRepaint() { m_sheet.setSummaryRepaint(true); }

private:
    Sheet &m_sheet;
};

// Columns a cell paste may write: the visible data columns, never the hidden row kind and
// error flag.
constexpr int LastPastableColumn = SheetCol::YinYong;

// From this many pasted lines on, the paste shows the progress window.
constexpr int LargePasteRows = 100;

} // namespace

RowCommands::RowCommands(Sheet &sheet, Platform &platform, QByteArray &rowClipboard,
                         QWidget *dialogParent, QObject *parent)
    : QObject(parent), m_sheet(sheet), m_platform(platform), m_clipboard(rowClipboard),
      m_dialogParent(dialogParent)
{
}

bool RowCommands::summaryRowMessage(int row, const QString &text)
{
    if (!m_sheet.model().isSummaryRow(row))
        return false;
    m_platform.messageBox(m_dialogParent, text, u"提示"_s, Platform::Icon::Question,
                          Platform::Buttons::Ok);
    return true;
}

void RowCommands::insertRowAction(const SheetSelection &sel)
{
    SheetModel &model = m_sheet.model();
    const int at = std::clamp(sel.row, 1, model.sheetRowCount());
    {
        ChangeScope step(model, u"插入行"_s);
        model.insertSheetRows(at, 1);
    }
    // The rows below moved: the tree's row numbers must follow.
    Q_EMIT summaryTreeChanged();
    Q_EMIT modified();
    Q_EMIT currentCellRequested(sel.col, at);
}

void RowCommands::deleteRowAction(const SheetSelection &sel)
{
    SheetModel &model = m_sheet.model();
    if (!model.isDataRow(sel.row))
        return;
    if (summaryRowMessage(sel.row, u"汇总行不能删除，请使用‘增加/取消工程量汇总行’！"_s))
        return;
    if (AskConfirm(m_platform, m_dialogParent, u"删除当前行确认？"_s) != Platform::Answer::Yes)
        return;
    {
        ChangeScope step(model, u"删除行"_s);
        const int s = m_sheet.findSummaryRow(sel.row);
        model.deleteSheetRows(sel.row, 1);
        m_sheet.recalcSummary(s);
        // A name the row defined is gone, with the values of the rows using it.
        m_sheet.syncReferenceNames();
    }
    Q_EMIT summaryTreeChanged();
    Q_EMIT modified();
    Q_EMIT currentCellRequested(sel.col, std::min(sel.row, model.lastRow()));
}

void RowCommands::clearCellsAction(const SheetSelection &sel)
{
    SheetModel &model = m_sheet.model();
    if (!model.isDataRow(sel.row) || sel.col < SheetCol::Position || sel.col > SheetCol::YinYong)
        return;
    if (model.isSummaryRow(sel.row) && sel.col == SheetCol::Position)
        return;
    {
        ChangeScope step(model, u"删除内容"_s);
        model.setCell(sel.col, sel.row, QString());
        if (sel.col == SheetCol::JSBDS)
            model.setCell(SheetCol::gcl, sel.row, QString());
        // A summary must not go on counting a quantity or an item name that is gone, nor
        // list a unit that is gone.
        if (!model.isSummaryRow(sel.row)
            && (sel.col == SheetCol::XMMC || sel.col == SheetCol::JSBDS
                || sel.col == SheetCol::dw))
            m_sheet.recalcSummary(m_sheet.findSummaryRow(sel.row));
        // A cleared expression or name reaches the rows using the row's name.
        if (!model.isSummaryRow(sel.row) && sel.col == SheetCol::JSBDS)
            m_sheet.onCellChanged(SheetCol::JSBDS, sel.row);
        else if (sel.col == SheetCol::YinYong)
            m_sheet.syncReferenceNames();
    }
    Q_EMIT modified();
}

void RowCommands::copyRows(const QList<int> &rows)
{
    const SheetModel &model = m_sheet.model();
    QList<QStringList> texts;
    texts.reserve(rows.size());
    for (int row : rows) {
        const SheetModel::RowTexts cells = model.rowTexts(row);
        texts.append(QStringList(cells.begin(), cells.end()));
    }
    m_clipboard = rowclipboard::encode(texts);
    Q_EMIT pasteAvailable();
}

bool RowCommands::cutAvailable(const SheetSelection &sel) const
{
    return !sel.wholeRows.isEmpty() && !m_sheet.model().isSummaryRow(sel.row);
}

void RowCommands::cutAction(const SheetSelection &sel)
{
    if (sel.wholeRows.isEmpty())
        return;
    if (summaryRowMessage(sel.row, u"汇总行不能剪贴！"_s))
        return;
    SheetModel &model = m_sheet.model();
    QList<int> rows;
    for (int r : sel.wholeRows)
        if (model.isDataRow(r))
            rows.append(r);
    if (rows.isEmpty())
        return;
    copyRows(rows);
    {
        ChangeScope step(model, u"剪切"_s);
        // Exactly the rows that went to the clipboard are removed, bottom up.
        QList<int> sorted = rows;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        // Runs of adjacent rows go in one deletion each.
        for (qsizetype end = sorted.size(); end > 0;) {
            qsizetype begin = end - 1;
            while (begin > 0 && sorted.at(begin - 1) == sorted.at(begin) - 1)
                --begin;
            model.deleteSheetRows(sorted.at(begin), int(end - begin));
            end = begin;
        }
        // Each place rows were taken from belongs to a section that lost rows (and may
        // have absorbed the rest of a section whose summary row was cut with them): the
        // section of the row now just above the place. The row now at the place may be the
        // next section's summary row.
        std::set<int> done;
        for (int i = 0; i < sorted.size(); ++i) {
            const int above = std::min(sorted.at(i) - i - 1, model.lastRow());
            const int s = m_sheet.findSummaryRow(above);
            if (s != 0 && done.insert(s).second)
                m_sheet.recalcSummary(s);
        }
        m_sheet.syncReferenceNames();
    }
    Q_EMIT summaryTreeChanged();
    Q_EMIT modified();
    Q_EMIT currentCellRequested(sel.col, std::min(sel.row, model.lastRow()));
}

void RowCommands::copyAction(const SheetSelection &sel)
{
    if (sel.wholeRows.isEmpty()) {
        copyCells(sel.cells.isValid() ? sel.cells : QRect(sel.col, sel.row, 1, 1));
        Q_EMIT pasteAvailable();
        return;
    }
    if (summaryRowMessage(sel.row, u"汇总行不能复制！"_s))
        return;
    QList<int> rows;
    for (int r : sel.wholeRows)
        if (m_sheet.model().isDataRow(r))
            rows.append(r);
    copyRows(rows);
}

void RowCommands::copyCells(const QRect &cells)
{
    const SheetModel &model = m_sheet.model();
    QList<QStringList> rows;
    for (int row = cells.top(); row <= cells.bottom(); ++row) {
        QStringList fields;
        for (int col = cells.left(); col <= cells.right(); ++col)
            fields.append(model.cell(col, row));
        rows.append(fields);
    }
    QGuiApplication::clipboard()->setText(cellblocktext::encode(rows));
}

void RowCommands::pasteAction(const SheetSelection &sel)
{
    NoSummaryRepaint quiet(m_sheet);
    if (sel.wholeRows.isEmpty())
        pasteCells(sel);
    else
        pasteRows(sel);
}

void RowCommands::pasteCells(const SheetSelection &sel)
{
    SheetModel &model = m_sheet.model();
    if (!model.isDataRow(sel.row))
        return;
    // No text on the clipboard (nothing copied yet, or a picture): nothing to paste, and the
    // current cell must not be emptied.
    const QList<QStringList> lines = cellblocktext::decode(QGuiApplication::clipboard()->text());
    if (lines.isEmpty())
        return;
    // A long block is worked through behind the progress window.
    std::optional<ProgressGuard> window;
    Progress *progress = lines.size() >= LargePasteRows ? m_sheet.progress() : nullptr;
    if (progress)
        window.emplace(progress, u"数据处理中，请稍候..."_s);
    {
        ChangeScope undoStep(model, u"粘贴"_s);
        // One update question for the whole block.
        OneQuestion question(m_sheet);
        // A block that reaches past the last row gets the rows it needs at the end of the
        // sheet, as pressing Down there would add them: every pasted line lands.
        const int needed = sel.row + int(lines.size()) - 1;
        if (needed > model.lastRow())
            model.insertSheetRows(model.lastRow() + 1, needed - model.lastRow());
        DeferSummaries summaries(m_sheet);
        for (int i = 0; i < lines.size(); ++i) {
            const int row = sel.row + i;
            const QStringList &fields = lines.at(i);
            for (int j = 0; j < fields.size(); ++j) {
                const int col = sel.col + j;
                if (col > LastPastableColumn)
                    break;
                // Each cell as if typed: evaluated, marked, named, summed.
                if (model.cellCanEdit(col, row))
                    m_sheet.commitEdit(col, row, fields.at(j));
            }
            // The share of the lines done (the bar opened at 1).
            if (progress)
                progress->setProgress(std::max(1, int((i + 1) * qint64(100) / lines.size())));
        }
    }
    Q_EMIT modified();
}

void RowCommands::pasteRows(const SheetSelection &sel)
{
    SheetModel &model = m_sheet.model();
    const auto rows = rowclipboard::decode(m_clipboard);
    if (!rows || rows->isEmpty())
        return;
    const int at = std::clamp(sel.row, 1, model.sheetRowCount());
    const int n = int(rows->size());
    {
        ChangeScope step(model, u"粘贴"_s);
        // One insertion for all rows: the same result as one row at a time, without moving
        // the rest of a long sheet once per pasted row.
        model.insertSheetRows(at, n);
        for (int k = 0; k < n; ++k) {
            SheetModel::RowTexts texts;
            const QStringList &row = rows->at(k);
            for (int c = 0; c < SheetCol::Count; ++c)
                texts[size_t(c)] = row.value(c);
            model.setRowTexts(at + k, texts);
        }
        // Rows arrive with the results they had where they were copied: each shows what its
        // expression plainly gives now, or is marked.
        m_sheet.reevaluateRows(at, at + n - 1);
        // The section the rows landed in, and every pasted summary row with the rows that
        // now follow it.
        recalcSummariesOver(at, at + n - 1);
    }
    // The rows below moved (and summary rows may have come with the pasted ones).
    Q_EMIT summaryTreeChanged();
    Q_EMIT modified();
    Q_EMIT currentCellRequested(sel.col, at);
}

void RowCommands::recalcSummariesOver(int first, int last)
{
    std::set<int> done;
    for (int row = std::max(first - 1, 1); row <= last; ++row) {
        const int s = m_sheet.findSummaryRow(row);
        if (s != 0 && done.insert(s).second)
            m_sheet.recalcSummary(s);
    }
}

// Undoing or redoing a step changes the sheet like any edit: the project is modified
// again, also when it was saved in between.
void RowCommands::undoAction()
{
    QUndoStack *stack = m_sheet.model().undoStack();
    if (!stack->canUndo())
        return;
    stack->undo();
    Q_EMIT summaryTreeChanged();
    Q_EMIT modified();
}

void RowCommands::redoAction()
{
    QUndoStack *stack = m_sheet.model().undoStack();
    if (!stack->canRedo())
        return;
    stack->redo();
    Q_EMIT summaryTreeChanged();
    Q_EMIT modified();
}

} // namespace qv
