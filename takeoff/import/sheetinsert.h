#pragma once

#include "tablerows.h"

#include <QString>

#include <vector>

namespace qv {
class Progress;
class Sheet;
} // namespace qv

namespace qv::tableimport {

// A row that came in marked: evaluated as an error, or giving another quantity than the
// workbook's own.
struct MarkedRow
{
    enum class Kind { Error, Differs };
    Kind kind = Kind::Differs;
    int row = 0;       // sheet row
    int sourceRow = 0; // row in the file
    QString item;
    QString workbookQuantity; // at the sheet's decimals; empty when the workbook gives none
    QString computedQuantity;
    QString reason;
};

struct ImportOutcome
{
    int firstRow = 0; // first inserted sheet row (0 when none)
    int rowCount = 0; // rows inserted, summary rows included
    int errorRows = 0;
    int differing = 0;
    std::vector<MarkedRow> marked; // in row order
};

// The name of the undo step.
inline constexpr char16_t UndoStepName[] = u"从表格导入";

// Inserts the rows below `afterRow` (0: at the top) as one undo step, through the sheet's
// own row handling: every expression evaluated with the plain reading (failures become error
// rows), reference names registered in order so that later rows can use them, summary rows
// computed. Then compares each row's quantity with the workbook's at the sheet's decimals.
// With a progress window the insertion shows its share.
ImportOutcome insertRows(Sheet &sheet, const std::vector<ImportRow> &rows, int afterRow,
                         Progress *progress = nullptr);

// The tool's and the window's one-line account: "imported N rows, E error rows, D differ,
// S subtotal rows skipped".
QString summaryLine(const ImportOutcome &outcome, int subtotals);

} // namespace qv::tableimport
