#pragma once

#include <QList>
#include <QString>

namespace qv::db {
class Connection;
}

namespace qv {

class SheetModel;

// A row whose quantity after opening is not what its project file stores.
struct RecalculatedRow
{
    int row = 0;        // sheet row (record k of `data` is row k)
    QString item;       // 项目名称
    QString stored;     // the stored quantity, formatted with the sheet's decimals
    QString recomputed; // the quantity the sheet shows now
    QString reason;
};

// Opening a project recomputes every row, so a file written under other evaluation rules (or
// by hand, or damaged) can hold quantities that no longer follow from its expressions. This
// compares the file's table `data` (gcl and IsError, read again from the open project) with
// the sheet as the open path left it, and lists every row whose quantity differs beyond the
// display rounding at `decimals`, or whose error mark came or went. Summary rows are not
// compared (their totals are not stored). It reads only: nothing is written to the project.
// Database errors travel up as db::Error.
QList<RecalculatedRow> findRecalculatedRows(db::Connection &connProj, const SheetModel &sheet,
                                            int decimals);

} // namespace qv
