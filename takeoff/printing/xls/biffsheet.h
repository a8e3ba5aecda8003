#pragma once

#include "xlsworkbook.h"

#include <vector>

namespace qv::xls::biff {

class RecordWriter;
class SharedStrings;
class Styles;

// One worksheet ready to be written: its cells in row order with their XF and string
// indices resolved (the workbook globals that hold those tables come first in the stream).
class PreparedSheet
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxCols = 256;

    PreparedSheet(const Worksheet &sheet, Styles &styles, SharedStrings &strings);

    // The worksheet substream, BOF to EOF. `first`: the sheet that is selected on opening.
    // `progress` gets 0..100 over the cells.
    void write(RecordWriter &writer, bool first, const ProgressFn &progress) const;

private:
    enum class Kind : quint8 { Blank, Text, Number };
    struct PCell
    {
        quint16 row; // the row within 0..65535
        quint8 col;
        Kind kind;
        quint16 xf;
        quint32 sst;
        double number;
    };
    void writeRows(RecordWriter &writer, const ProgressFn &progress) const;

    const Worksheet &m_sheet;
    std::vector<PCell> m_cells;
};

} // namespace qv::xls::biff
