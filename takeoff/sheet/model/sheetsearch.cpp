#include "sheetsearch.h"

#include "progress.h"
#include "sheet.h"
#include "sheetmodel.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString kReplacing = u"替换中，请稍候..."_s;
const QString kReplaceStep = u"替换"_s;
const QString kLineBreak = u"\r\n"_s;
// Fewer cells than this are replaced without the progress window flashing up.
constexpr size_t kProgressFrom = 200;

// The part of an evaluated expression cell before its result.
QStringView expressionPart(const QString &text)
{
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? QStringView(text) : QStringView(text).first(eq);
}

// The item name of a summary line "name=total".
QStringView itemName(QStringView line)
{
    const qsizetype eq = line.lastIndexOf(u'=');
    return eq < 0 ? line : line.first(eq);
}

// Puts each question and notice of the sheet to the user once during a replace of many
// cells: a later identical question gets the first answer, a later identical notice is not
// shown again.
class OncePrompts : public SheetPrompts
{
public:
    explicit OncePrompts(SheetPrompts *user) : m_user(user) {}

    bool askYesNo(const QString &text) override
    {
        if (const auto it = m_answers.constFind(text); it != m_answers.cend())
            return *it;
        const bool yes = m_user && m_user->askYesNo(text);
        m_answers.insert(text, yes);
        return yes;
    }
    void showInfo(const QString &text) override
    {
        if (m_shown.contains(text))
            return;
        m_shown.insert(text);
        if (m_user)
            m_user->showInfo(text);
    }

private:
    SheetPrompts *m_user;
    QHash<QString, bool> m_answers;
    QSet<QString> m_shown;
};

// Gives the sheet other prompts for the lifetime of the scope.
class PromptsSwap
{
public:
    PromptsSwap(Sheet &sheet, SheetPrompts *prompts) : m_sheet(sheet), m_old(sheet.prompts())
    {
        m_sheet.setPrompts(prompts);
    }
    ~PromptsSwap() { m_sheet.setPrompts(m_old); }
    PromptsSwap(const PromptsSwap &) = delete;
    PromptsSwap &operator=(const PromptsSwap &) = delete;

private:
    Sheet &m_sheet;
    SheetPrompts *m_old;
};

} // namespace

const std::vector<int> &SheetSearch::searchableColumns()
{
    static const std::vector<int> columns{SheetCol::Position, SheetCol::XMMC, SheetCol::JSBDS,
                                          SheetCol::dw, SheetCol::YinYong};
    return columns;
}

SheetSearch::SheetSearch(Sheet &sheet) : m_sheet(sheet) {}

QString SheetSearch::searchedText(const SheetModel &model, int col, int row)
{
    const QString &text = model.cell(col, row);
    if (col != SheetCol::JSBDS)
        return text;
    if (!model.isSummaryRow(row))
        return expressionPart(text).toString();
    QStringList names;
    for (QStringView line : QStringView(text).split(kLineBreak))
        names.append(itemName(line).toString());
    return names.join(u'\n');
}

bool SheetSearch::columnSearched(int col) const
{
    if (m_options.column != 0)
        return col == m_options.column;
    const std::vector<int> &columns = searchableColumns();
    return std::find(columns.begin(), columns.end(), col) != columns.end();
}

bool SheetSearch::textMatches(QStringView text) const
{
    const Qt::CaseSensitivity cs = m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (m_options.wholeCell)
        return text.compare(m_options.text, cs) == 0;
    return text.contains(m_options.text, cs);
}

bool SheetSearch::matches(int col, int row) const
{
    const SheetModel &model = m_sheet.model();
    if (m_options.text.isEmpty() || !model.isDataRow(row) || !columnSearched(col))
        return false;
    const QString &text = model.cell(col, row);
    if (text.isEmpty())
        return false;
    if (col != SheetCol::JSBDS)
        return textMatches(text);
    if (!model.isSummaryRow(row))
        return textMatches(expressionPart(text));
    // A summary row: each line's item name is a cell of its own for "whole cell".
    for (QStringView line : QStringView(text).split(kLineBreak)) {
        if (textMatches(itemName(line)))
            return true;
    }
    return false;
}

std::vector<SheetCell> SheetSearch::matchingCells() const
{
    std::vector<SheetCell> cells;
    if (m_options.text.isEmpty())
        return cells;
    const int last = m_sheet.model().lastRow();
    for (int row = 1; row <= last; ++row) {
        for (int col : searchableColumns()) {
            if (matches(col, row))
                cells.push_back({col, row});
        }
    }
    return cells;
}

int SheetSearch::countMatches() const
{
    return int(matchingCells().size());
}

SheetCell SheetSearch::find(SheetCell from, bool forward, bool *wrapped) const
{
    if (wrapped)
        *wrapped = false;
    const int last = m_sheet.model().lastRow();
    if (m_options.text.isEmpty() || last < 1)
        return {};
    const std::vector<int> &columns = searchableColumns();
    const int perRow = int(columns.size());
    const qint64 total = qint64(last) * perRow;
    // Cells are numbered in visiting order. A start in a column that is not searched lies
    // just before the next searchable column of its row.
    const int row = std::clamp(from.row, 1, last);
    const auto next = std::lower_bound(columns.begin(), columns.end(), from.col);
    const qint64 position = qint64(row - 1) * perRow + (next - columns.begin());
    const bool onCell = from.row >= 1 && next != columns.end() && *next == from.col;
    const qint64 at = onCell || !forward ? position : position - 1;
    for (qint64 step = 1; step <= total; ++step) {
        qint64 k = forward ? at + step : at - step;
        if (k >= total || k < 0) {
            if (wrapped)
                *wrapped = true;
        }
        k = ((k % total) + total) % total;
        const SheetCell cell{columns[size_t(k % perRow)], int(k / perRow) + 1};
        if (matches(cell.col, cell.row))
            return cell;
    }
    if (wrapped)
        *wrapped = false;
    return {};
}

bool SheetSearch::canReplace(int col, int row) const
{
    return !m_sheet.model().isSummaryRow(row) && matches(col, row);
}

QString SheetSearch::replacedText(int col, int row, const QString &replacement,
                                  bool *changed) const
{
    const QString &cell = m_sheet.model().cell(col, row);
    const QString part = col == SheetCol::JSBDS ? expressionPart(cell).toString() : cell;
    QString result;
    if (m_options.wholeCell) {
        result = replacement;
    } else {
        result = part;
        result.replace(m_options.text, replacement,
                       m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    }
    *changed = result != part;
    return result;
}

bool SheetSearch::replaceCell(int col, int row, const QString &replacement, ReplaceCount *count)
{
    if (!canReplace(col, row))
        return false;
    bool changed = false;
    const QString text = replacedText(col, row, replacement, &changed);
    if (!changed)
        return false;
    // The cell is handled as if the user had typed the new text into it.
    m_sheet.commitEdit(col, row, text);
    if (count) {
        ++count->cells;
        if (col == SheetCol::JSBDS && m_sheet.model().isErrorRow(row))
            ++count->errorRows;
    }
    return true;
}

SheetSearch::ReplaceCount SheetSearch::replaceAll(const QString &replacement)
{
    ReplaceCount count;
    SheetModel &model = m_sheet.model();
    std::vector<SheetCell> cells = matchingCells();
    std::erase_if(cells, [&model](const SheetCell &c) { return model.isSummaryRow(c.row); });
    if (cells.empty())
        return count;

    OncePrompts once(m_sheet.prompts());
    const PromptsSwap swap(m_sheet, &once);
    Progress *progress = cells.size() >= kProgressFrom ? m_sheet.progress() : nullptr;
    std::optional<ProgressGuard> window;
    if (progress)
        window.emplace(progress, kReplacing);
    const ChangeScope step(model, kReplaceStep);
    {
        const BulkScope bulk(model);
        // The edits leave every row where it is and of its kind: each summary is recomputed
        // once at the end.
        const DeferSummaries defer(m_sheet);
        const size_t n = cells.size();
        for (size_t i = 0; i < n; ++i) {
            replaceCell(cells[i].col, cells[i].row, replacement, &count);
            if (progress)
                progress->setProgress(1 + int(qint64(i + 1) * 99 / qint64(n)));
        }
    }
    return count;
}

} // namespace qv
