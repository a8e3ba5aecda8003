#pragma once

#include <QString>

#include <functional>

namespace qv::db {
class Connection;
}

namespace qv {

class Progress;
class SheetModel;

// Moving the sheet's rows in and out of the table `data` of the open project. The table has
// no key or order column: the append order is the row order.

// Replaces the contents of `data` with the sheet's rows, in one transaction. Rows whose
// columns 1 to 3 are all empty are not stored. Quantities are stored as the numbers their
// cells show. Database errors travel up as db::Error (the table is then unchanged).
void writeSheetRows(const SheetModel &sheet, db::Connection &connProj, Progress *progress);

// What loading needs besides the sheet: the evaluator's reference slots and the whole-sheet
// recalculation.
struct LoadHooks
{
    // Empties reference slots 2 to 300.
    std::function<void()> clearReferences;
    // Gives the next reference slot a stored name and quantity (called in record order).
    std::function<void(const QString &name, double value)> addReference;
    // Recomputes every row, then every summary row.
    std::function<void()> recalcAll;
};

// Fills the sheet from `data`: the sheet is cleared and sized to the record count plus 31
// rows (at least 101), record k fills row k, every named record fills the next reference
// slot with its stored quantity, and the sheet is recomputed at the end.
void loadRows(SheetModel &sheet, db::Connection &connProj, Progress *progress,
              const LoadHooks &hooks);

// The row count a sheet of `records` stored rows is given (header row included).
int loadedRowCount(int records);

// Adds the quantity field to PrintData when the project file predates it. The field name
// is compared exactly ("gcl").
void upgradePrintData(db::Connection &connProj);

} // namespace qv
