#include "biffsheet.h"

#include "biffrecords.h"
#include "biffstyles.h"
#include "sharedstrings.h"

#include <algorithm>
#include <optional>
#include <cmath>

namespace qv::xls::biff {

namespace {

// Column widths are counted in 1/256 of the width of a digit of font 0 (7 pixels at 96 dpi).
constexpr double DigitPixels = 7.0;
constexpr int RowBlock = 32;
constexpr int MaxRangesPerRecord = 1027;
// Excel keeps at most this many manual page breaks in a sheet.
constexpr size_t MaxPageBreaks = 1026;

quint16 twips(double points)
{
    return quint16(std::clamp(qRound(points * 20), 1, 8192));
}

} // namespace

PreparedSheet::PreparedSheet(const Worksheet &sheet, Styles &styles, SharedStrings &strings)
    : m_sheet(sheet)
{
    auto add = [&](const Cell &c) {
        PCell p{quint16(c.row), quint8(c.col), Kind::Blank, styles.xfOf(c.format), 0, 0};
        if (const QString *text = std::get_if<QString>(&c.value)) {
            if (!text->isEmpty()) {
                p.kind = Kind::Text;
                p.sst = strings.add(*text);
            }
        } else if (const double *number = std::get_if<double>(&c.value)) {
            if (std::isfinite(*number)) {
                p.kind = Kind::Number;
                p.number = *number;
            }
        }
        m_cells.push_back(p);
    };
    m_cells.reserve(sheet.cells.size());
    for (const Cell &c : sheet.cells)
        add(c);
    if (sheet.generateRow) {
        std::vector<Cell> row;
        for (int r = 0; r < std::min(sheet.generatedRows, MaxRows); ++r) {
            row.clear();
            sheet.generateRow(r, row);
            for (const Cell &c : row) {
                if (c.row == r && c.col >= 0 && c.col < MaxCols)
                    add(c);
            }
        }
    }
    std::stable_sort(m_cells.begin(), m_cells.end(), [](const PCell &a, const PCell &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
}

void PreparedSheet::write(RecordWriter &w, bool first, const ProgressFn &progress) const
{
    w.write(BOF, bofBody(BofWorksheet));

    QByteArray b;
    const std::optional<PageSetup> &setup = m_sheet.pageSetup;
    const bool customHeight = m_sheet.defaultRowHeightPoints > 0;
    put16(b, customHeight ? 0x0001 : 0x0000);
    put16(b, customHeight ? twips(m_sheet.defaultRowHeightPoints) : 255);
    w.write(DEFAULTROWHEIGHT, b);

    if (setup) {
        b.clear();
        // Automatic page breaks shown, outline summaries below and right; fit to pages.
        put16(b, quint16(0x04C1 | (setup->fitToPageWidth ? 0x0100 : 0)));
        w.write(WSBOOL, b);
        // (Spreadsheets read the grid-line choice only in this place, after WSBOOL.)
        b.clear();
        put16(b, 0);
        w.write(PRINTHEADERS, b);
        b.clear();
        put16(b, setup->printGridlines ? 1 : 0);
        w.write(PRINTGRIDLINES, b);
        b.clear();
        put16(b, 1);
        w.write(GRIDSET, b);
    }

    std::vector<int> breaks(m_sheet.pageBreaksBefore);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    std::erase_if(breaks, [](int r) { return r <= 0 || r >= MaxRows; });
    if (breaks.size() > MaxPageBreaks)
        breaks.resize(MaxPageBreaks);
    if (!breaks.empty()) {
        b.clear();
        put16(b, quint16(breaks.size()));
        for (int r : breaks) {
            put16(b, quint16(r));
            put16(b, 0);
            put16(b, 0xFF);
        }
        w.write(HORIZONTALPAGEBREAKS, b);
    }

    if (setup) {
        if (setup->marginMm >= 0) {
            for (quint16 type : {LEFTMARGIN, RIGHTMARGIN, TOPMARGIN, BOTTOMMARGIN}) {
                b.clear();
                putDouble(b, setup->marginMm / 25.4);
                w.write(type, b);
            }
        }
        b.clear();
        put16(b, 9);   // A4
        put16(b, 100); // scale when not fitted
        put16(b, 1);   // first page number
        put16(b, setup->fitToPageWidth ? 1 : 0); // pages wide
        put16(b, 0);   // pages tall: as many as needed
        put16(b, setup->landscape ? 0x0000 : 0x0002); // portrait flag; the fields are valid
        put16(b, 600); // resolution
        put16(b, 600);
        putDouble(b, 0.3); // header and footer margins, inches
        putDouble(b, 0.3);
        put16(b, 1); // copies
        w.write(SETUP, b);
    }

    b.clear();
    put16(b, 8);
    w.write(DEFCOLWIDTH, b);

    // One COLINFO per column with a width or hidden.
    std::map<int, std::pair<int, bool>> columns; // width in pixels (-1: default), hidden
    for (const auto &[col, width] : m_sheet.columnWidthPixels) {
        if (col >= 0 && col < MaxCols)
            columns[col] = {width, false};
    }
    for (int col : m_sheet.hiddenColumns) {
        if (col >= 0 && col < MaxCols) {
            auto it = columns.try_emplace(col, -1, true).first;
            it->second.second = true;
        }
    }
    for (const auto &[col, info] : columns) {
        const int pixels = info.first >= 0 ? info.first : 64;
        b.clear();
        put16(b, quint16(col));
        put16(b, quint16(col));
        put16(b, quint16(std::clamp(qRound(pixels * 256 / DigitPixels), 0, 0xFFFF)));
        put16(b, 15); // the default cell XF
        put16(b, info.second ? 0x0001 : 0x0000);
        put16(b, 0);
        w.write(COLINFO, b);
    }

    b.clear();
    if (m_cells.empty()) {
        put32(b, 0);
        put32(b, 0);
        put16(b, 0);
        put16(b, 0);
    } else {
        int firstCol = MaxCols, lastCol = 0;
        for (const PCell &c : m_cells) {
            firstCol = std::min<int>(firstCol, c.col);
            lastCol = std::max<int>(lastCol, c.col);
        }
        put32(b, m_cells.front().row);
        put32(b, quint32(m_cells.back().row) + 1);
        put16(b, quint16(firstCol));
        put16(b, quint16(lastCol + 1));
    }
    put16(b, 0);
    w.write(DIMENSIONS, b);

    writeRows(w, progress);

    b.clear();
    // Grid lines, headers, zeros, outline symbols; the first sheet selected and shown; the
    // title rows frozen (without a split bar).
    const int titleRows = std::clamp(m_sheet.titleRows, 0, MaxRows - 1);
    put16(b, quint16((first ? 0x06B6 : 0x00B6) | (titleRows > 0 ? 0x0108 : 0)));
    put16(b, 0); // top row
    put16(b, 0); // left column
    put16(b, 0x40);
    put16(b, 0);
    put16(b, 0);
    put16(b, 0);
    put32(b, 0);
    w.write(WINDOW2, b);
    if (titleRows > 0) {
        b.clear();
        put16(b, 0);                  // no columns frozen
        put16(b, quint16(titleRows)); // rows above the split
        put16(b, quint16(titleRows)); // first row shown below it
        put16(b, 0);                  // first column shown
        put16(b, 2);                  // the active pane: the lower one
        w.write(PANE, b);
    }

    std::vector<MergedRange> merges;
    for (const MergedRange &m : m_sheet.merges) {
        if (m.firstRow >= 0 && m.firstCol >= 0 && m.lastRow < MaxRows && m.lastCol < MaxCols
            && m.firstRow <= m.lastRow && m.firstCol <= m.lastCol
            && (m.firstRow != m.lastRow || m.firstCol != m.lastCol))
            merges.push_back(m);
    }
    for (size_t at = 0; at < merges.size(); at += MaxRangesPerRecord) {
        const size_t n = std::min<size_t>(MaxRangesPerRecord, merges.size() - at);
        b.clear();
        put16(b, quint16(n));
        for (size_t i = at; i < at + n; ++i) {
            put16(b, quint16(merges[i].firstRow));
            put16(b, quint16(merges[i].lastRow));
            put16(b, quint16(merges[i].firstCol));
            put16(b, quint16(merges[i].lastCol));
        }
        w.write(MERGEDCELLS, b);
    }

    w.write(EOF_, nullptr, 0);
}

void PreparedSheet::writeRows(RecordWriter &w, const ProgressFn &progress) const
{
    const quint16 defaultTwips =
        m_sheet.defaultRowHeightPoints > 0 ? twips(m_sheet.defaultRowHeightPoints) : 255;
    const size_t total = m_cells.size();
    int shown = -1;
    char rec[24];
    auto put16At = [&rec](int at, quint16 v) {
        rec[at] = char(v & 0xff);
        rec[at + 1] = char(v >> 8);
    };

    size_t i = 0;
    while (i < total) {
        // A block of up to 32 rows: their ROW records, then their cells.
        const int blockStart = m_cells[i].row / RowBlock * RowBlock;
        size_t end = i;
        while (end < total && m_cells[end].row < blockStart + RowBlock)
            ++end;
        for (size_t k = i; k < end;) {
            const quint16 row = m_cells[k].row;
            size_t rowEnd = k;
            while (rowEnd < end && m_cells[rowEnd].row == row)
                ++rowEnd;
            const auto custom = m_sheet.rowHeightPoints.find(row);
            const bool hasHeight = custom != m_sheet.rowHeightPoints.end() && custom->second > 0;
            put16At(0, row);
            put16At(2, m_cells[k].col);
            put16At(4, quint16(m_cells[rowEnd - 1].col + 1));
            put16At(6, hasHeight ? twips(custom->second) : defaultTwips);
            put16At(8, 0);
            put16At(10, 0);
            put16At(12, quint16(0x0100 | (hasHeight ? 0x0040 : 0)));
            put16At(14, 0x000F);
            w.write(ROW, rec, 16);
            k = rowEnd;
        }
        for (size_t k = i; k < end; ++k) {
            const PCell &c = m_cells[k];
            put16At(0, c.row);
            put16At(2, c.col);
            put16At(4, c.xf);
            switch (c.kind) {
            case Kind::Text:
                put16At(6, quint16(c.sst & 0xffff));
                put16At(8, quint16(c.sst >> 16));
                w.write(LABELSST, rec, 10);
                break;
            case Kind::Number: {
                quint64 bits;
                std::memcpy(&bits, &c.number, 8);
                for (int j = 0; j < 8; ++j)
                    rec[6 + j] = char((bits >> (8 * j)) & 0xff);
                w.write(NUMBER, rec, 14);
                break;
            }
            case Kind::Blank:
                w.write(BLANK, rec, 6);
                break;
            }
        }
        i = end;
        if (progress && total) {
            const int percent = int(i * 100 / total);
            if (percent != shown) {
                shown = percent;
                progress(percent);
            }
        }
    }
}

} // namespace qv::xls::biff
