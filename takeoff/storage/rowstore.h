#pragma once

#include "dberror.h"
#include "reopenaudit.h"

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

// How much of a project file the sheet takes in at most. A larger file is refused before it
// can exhaust memory: the sheet stays empty and the file is left as it is.
struct LoadLimits
{
    // Rows: a loaded row costs about 450 bytes with its texts (bench/growth: 443 MB kept for
    // 1,000,000 rows, 560 MB at the peak), so 2,000,000 rows keep the sheet near 1 GB, an
    // eighth of a surveyor's 8 GB machine, with room for the peak and for printing.
    qint64 rows = 2'000'000;
    // Characters of the texts the rows bring that no earlier row holds already (2 bytes each):
    // 256 million characters are 512 MB, as much again as the rows themselves may take.
    qint64 textChars = 256'000'000;
};

// A project file the sheet does not take in because of its size (LoadLimits); text() says
// how many rows, or from which row on the texts are too long.
class LoadRefused : public db::Error
{
public:
    using db::Error::Error;
};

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
    LoadLimits limits;
    // When set, receives what the file stores for each record's quantity.
    StoredQuantities *stored = nullptr;
};

// Fills the sheet from `data`: the sheet is cleared and sized to the record count plus 31
// rows (at least 101), record k fills row k, every named record fills the next reference
// slot with its stored quantity, and the sheet is recomputed at the end. A file beyond
// hooks.limits throws LoadRefused and leaves the sheet as empty as it was.
void loadRows(SheetModel &sheet, db::Connection &connProj, Progress *progress,
              const LoadHooks &hooks);

// The row count a sheet of `records` stored rows is given (header row included).
int loadedRowCount(int records);

// Adds the quantity field to PrintData when the project file predates it. The field name
// is compared exactly ("gcl").
void upgradePrintData(db::Connection &connProj);

} // namespace qv
