#pragma once

// What every table reader must keep to, whatever the bytes: a table within the limits, or a
// ReadError with a reason.
#include "table.h"

#include <cstdlib>

inline void checkTable(const qv::table::Table &table)
{
    using namespace qv::table;
    for (const Sheet &sheet : table.sheets) {
        if (sheet.rows.size() > size_t(MaxRows) || sheet.columnCount > MaxColumns)
            std::abort();
        for (const Row &row : sheet.rows) {
            if (row.cells.size() > size_t(MaxColumns))
                std::abort();
            for (const Cell &cell : row.cells) {
                if (cell.text.size() > MaxCellCharacters || cell.formula.size() > MaxCellCharacters)
                    std::abort();
            }
        }
    }
}

inline void checkError(const qv::table::ReadError &error)
{
    if (error.reason().isEmpty())
        std::abort();
}
