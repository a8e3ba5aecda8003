#pragma once

#include <QList>
#include <QString>

#include <vector>

namespace qv::db {
class Connection;
}

namespace qv {

class SheetModel;

// A row whose quantity after opening is not what its project file stores. A reopened file
// can list every one of a million rows, so an entry keeps its stored quantity as the number
// and its reason as a code, and makes their texts when they are shown; the item name and the
// shown quantity share the sheet's texts.
struct RecalculatedRow
{
    enum class Reason : quint8 { BecameError, ErrorCleared, QuantityChanged };

    int row = 0;                            // sheet row (record k of `data` is row k)
    Reason reason = Reason::QuantityChanged;
    bool storedEmpty = true;                // no quantity stored
    qint16 decimals = 0;                    // the sheet's decimals for the stored quantity
    double storedValue = 0;
    QString item;                           // 项目名称
    QString recomputed;                     // the quantity the sheet shows now

    // The stored quantity, formatted with the sheet's decimals (empty when none is stored).
    QString stored() const;
    QString reasonText() const;
};

// What the file's table `data` stores for each record's quantity, in record order: kept while
// the rows are loaded, so that the comparison after loading reads the file only once.
struct StoredQuantities
{
    enum Flag : quint8 { Empty = 1, Error = 2, Summary = 4 };
    std::vector<double> values;
    std::vector<quint8> flags;

    void append(double value, quint8 flag)
    {
        values.push_back(value);
        flags.push_back(flag);
    }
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
// The same comparison with the quantities kept while loading.
QList<RecalculatedRow> findRecalculatedRows(const StoredQuantities &stored,
                                            const SheetModel &sheet, int decimals);

} // namespace qv
