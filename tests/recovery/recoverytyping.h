#pragma once

// The rows the typist program types, so that the test can type the same ones and compare.

#include "storagefixture.h"

#include <vector>

namespace qv::test {

// Row `row` as typed: position, item, expression, unit, and every tenth row a reference name
// that later rows use.
inline void typeRow(StorageFixture &f, int row)
{
    using namespace Qt::StringLiterals;
    // Enter on the last row appends one, as in the program.
    if (row >= f.model.sheetRowCount())
        f.model.setSheetRowCount(row + 1);
    f.type(1, row, u"%1层"_s.arg(row / 10 + 1));
    f.type(2, row, row % 3 == 0 ? u"砖墙"_s : u"混凝土"_s);
    QString expression = u"%1*2.5+1.25[墙%1]"_s.arg(row);
    // A reference to a name typed on an earlier row (never the row's own name).
    if (row > 10 && row % 7 == 3)
        expression = u"L%1+%2"_s.arg(((row - 1) / 10) * 10).arg(row);
    f.type(3, row, expression);
    f.type(5, row, u"m2"_s);
    if (row % 10 == 0)
        f.type(6, row, u"L%1"_s.arg(row));
}

// The rows of a recovery file that are complete typed rows (the last one may be half typed).
inline int typedRowCount(const std::vector<SheetModel::RowTexts> &rows)
{
    int n = 0;
    for (const SheetModel::RowTexts &r : rows)
        if (!r[1].isEmpty())
            ++n;
    return n;
}

} // namespace qv::test
