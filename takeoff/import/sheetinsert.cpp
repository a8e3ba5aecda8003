#include "sheetinsert.h"

#include "evaluator.h"
#include "progress.h"
#include "referenceindex.h"
#include "sheet.h"
#include "sheetmodel.h"

#include <QSet>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace qv::tableimport {

namespace {

const QString kSummaryKind = u"2"_s;

QStringView expressionPart(const QString &text)
{
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? QStringView(text) : QStringView(text).first(eq);
}

// The sheet's questions stay unasked while the rows come in: a reference name that exists
// already is listed with the row instead of a box per row.
class QuietPrompts
{
public:
    explicit QuietPrompts(Sheet &sheet) : m_sheet(sheet), m_prompts(sheet.prompts()) { m_sheet.setPrompts(nullptr); }
    ~QuietPrompts() { m_sheet.setPrompts(m_prompts); }
    QuietPrompts(const QuietPrompts &) = delete;
    QuietPrompts &operator=(const QuietPrompts &) = delete;

private:
    Sheet &m_sheet;
    SheetPrompts *m_prompts;
};

} // namespace

ImportOutcome insertRows(Sheet &sheet, const std::vector<ImportRow> &rows, int afterRow, Progress *progress)
{
    ImportOutcome outcome;
    if (rows.empty())
        return outcome;
    SheetModel &model = sheet.model();
    const int n = int(rows.size());
    ProgressGuard window(progress, u"正在导入表格中的行，请稍候..."_s);
    std::vector<std::pair<int, QString>> duplicateNames;
    {
        QuietPrompts quiet(sheet);
        ChangeScope step(model, QString::fromUtf16(UndoStepName));
        const int at = std::clamp(afterRow + 1, 1, model.sheetRowCount());
        outcome.firstRow = at;
        outcome.rowCount = n;
        // A name that a row of the sheet, or an earlier imported row, holds already stays out
        // of the reference cell (the evaluator cannot tell two rows of one name apart); the
        // row is listed instead.
        std::vector<bool> keepsName(size_t(n), false);
        {
            QSet<QString> taken;
            if (const Evaluator *eval = sheet.evaluator()) {
                for (int i = Sheet::FirstReferenceSlot; i <= Sheet::LastReferenceSlot; ++i) {
                    if (!eval->param(i).name.isEmpty())
                        taken.insert(ReferenceIndex::key(eval->param(i).name));
                }
            }
            for (int k = 0; k < n; ++k) {
                const ImportRow &r = rows[size_t(k)];
                if (r.summary || r.reference.isEmpty())
                    continue;
                if (!ReferenceIndex::isName(r.reference)) {
                    keepsName[size_t(k)] = true;
                    continue;
                }
                const QString key = ReferenceIndex::key(r.reference);
                if (taken.contains(key)) {
                    duplicateNames.emplace_back(at + k, r.reference);
                } else {
                    taken.insert(key);
                    keepsName[size_t(k)] = true;
                }
            }
        }
        {
            BulkScope bulk(model);
            model.insertSheetRows(at, n);
            for (int k = 0; k < n; ++k) {
                const ImportRow &r = rows[size_t(k)];
                SheetModel::RowTexts texts;
                texts[SheetCol::Position] = r.position;
                if (r.summary) {
                    texts[SheetCol::Kind] = kSummaryKind;
                } else {
                    texts[SheetCol::XMMC] = r.item;
                    texts[SheetCol::JSBDS] = r.expression;
                    texts[SheetCol::dw] = r.unit;
                    if (keepsName[size_t(k)])
                        texts[SheetCol::YinYong] = r.reference;
                }
                model.setRowTexts(at + k, texts);
            }
            if (progress)
                progress->setProgress(10);
            // Evaluated top to bottom; a named row gives its quantity to the rows after it.
            ProgressShare share(progress, n);
            int segment = at;
            for (int k = 0; k < n; ++k) {
                const int row = at + k;
                if (keepsName[size_t(k)]) {
                    sheet.reevaluateRows(segment, row);
                    segment = row + 1;
                    sheet.onCellChanged(SheetCol::YinYong, row);
                }
                share.advance();
            }
            sheet.reevaluateRows(segment, at + n - 1);
            // The section the rows landed in, and each summary row that came with them.
            std::set<int> summaries;
            if (const int s = sheet.findSummaryRow(at))
                summaries.insert(s);
            for (int k = 0; k < n; ++k) {
                if (rows[size_t(k)].summary)
                    summaries.insert(at + k);
            }
            for (int s : summaries)
                sheet.recalcSummary(s);
        }
    }
    Q_EMIT sheet.summaryTreeChanged();
    Q_EMIT sheet.modified();

    for (int k = 0; k < n; ++k) {
        const ImportRow &r = rows[size_t(k)];
        const int row = outcome.firstRow + k;
        if (r.summary)
            continue;
        MarkedRow mark;
        mark.row = row;
        mark.sourceRow = r.sourceRow;
        mark.item = r.item;
        mark.computedQuantity = model.cell(SheetCol::gcl, row);
        if (r.workbookQuantity)
            mark.workbookQuantity = sheet.formatQuantity(*r.workbookQuantity);
        const QString where = u"表格第%1行："_s.arg(r.sourceRow);
        if (model.isErrorRow(row)) {
            QString reason = sheet.evaluateExpression(expressionPart(model.cell(SheetCol::JSBDS, row))).reason;
            if (reason.isEmpty())
                reason = u"表达式引用了本行自己的引用名（循环引用）"_s;
            mark.kind = MarkedRow::Kind::Error;
            mark.reason = where + u"计算错误："_s + reason;
            ++outcome.errorRows;
            outcome.marked.push_back(std::move(mark));
        } else if (r.workbookQuantity && mark.workbookQuantity != mark.computedQuantity) {
            mark.kind = MarkedRow::Kind::Differs;
            mark.reason = where + u"计算表达式的结果与表格中的工程量不同"_s;
            ++outcome.differing;
            outcome.marked.push_back(std::move(mark));
        }
    }
    for (const auto &[row, name] : duplicateNames) {
        MarkedRow mark;
        mark.kind = MarkedRow::Kind::Differs;
        mark.row = row;
        mark.sourceRow = rows[size_t(row - outcome.firstRow)].sourceRow;
        mark.item = model.cell(SheetCol::XMMC, row);
        mark.computedQuantity = model.cell(SheetCol::gcl, row);
        mark.reason = u"表格第%1行：引用名“%2”已经存在，本行的引用未登记"_s.arg(mark.sourceRow).arg(name);
        outcome.marked.push_back(std::move(mark));
    }
    std::stable_sort(outcome.marked.begin(), outcome.marked.end(),
                     [](const MarkedRow &a, const MarkedRow &b) { return a.row < b.row; });
    return outcome;
}

QString summaryLine(const ImportOutcome &outcome, int subtotals)
{
    return u"imported %1 rows, %2 error rows, %3 differ, %4 subtotal rows skipped"_s
        .arg(outcome.rowCount).arg(outcome.errorRows).arg(outcome.differing).arg(subtotals);
}

} // namespace qv::tableimport
