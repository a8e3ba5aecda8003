// The .xlsx writer: the workbook model written as a SpreadsheetML package (ECMA-376-1,
// 5th edition: §18.2 workbook, §18.3 worksheet, §18.8 styles; ECMA-376-2: content types and
// relationships). The worksheet XML is made cell by cell straight into a deflate stream, so
// a long sheet is never held in memory, as XML or as cells.
#include "compounddocument.h"
#include "xlsworkbook.h"
#include "zippackage.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace qv::xls {

namespace {

constexpr int MaxRows = 1048576;
constexpr int MaxCols = 16384;
constexpr int MaxTextLength = 32767;
constexpr size_t MaxPageBreaks = 1023;
// Deflate level 1: on the 1,000,000-row sheet export it took 2.5-2.9 s of CPU for a file
// of 37 MB, level 3 2.5-5.5 s for 31 MB, zlib's default (6) 5-6 s for 26 MB
// (bench/export/README.md).
constexpr int Level = 1;

// Namespaces and content types: ECMA-376-1 §8 and ECMA-376-2 §10.1.2.
const char *const MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char *const PackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char *const XmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The byte buffer the XML is made in.
class Xml
{
public:
    QByteArray bytes;

    Xml &operator<<(const char *s)
    {
        bytes.append(s);
        return *this;
    }
    Xml &operator<<(qint64 n)
    {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, n);
        bytes.append(buf, r.ptr - buf);
        return *this;
    }
    Xml &operator<<(int n) { return *this << qint64(n); }
    // The shortest text that reads back as the same double.
    void shortest(double v)
    {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        bytes.append(buf, r.ptr - buf);
    }
    // A cell value: 16 significant digits, as spreadsheets keep numbers.
    void number(double v)
    {
        char buf[40];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
        bytes.append(buf, r.ptr - buf);
    }
    // A1-style reference of a zero-based cell.
    void cellRef(int col, int row)
    {
        char ref[16];
        char *o = ref;
        char letters[4];
        int n = 0;
        for (int c = col + 1; c > 0; c = (c - 1) / 26)
            letters[n++] = char('A' + (c - 1) % 26);
        while (n > 0)
            *o++ = letters[--n];
        o = std::to_chars(o, ref + sizeof ref, row + 1).ptr;
        bytes.append(ref, o - ref);
    }
    // Text as UTF-8 with the XML escapes; characters XML cannot hold (controls other than tab
    // and line feed, a carriage return that a reader would turn into a line feed) and an
    // underscore that would read as the start of such an escape are written _xHHHH_
    // (ECMA-376-1 §22.9.2.19, ST_Xstring).
    void text(QStringView s, bool attribute = false)
    {
        // Written through a pointer into room made first: at most 7 bytes a character.
        const qsizetype n = s.size();
        const qsizetype start = bytes.size();
        bytes.resize(start + 7 * n);
        char *o = bytes.data() + start;
        auto put = [&o](const char *text, int length) {
            std::memcpy(o, text, size_t(length));
            o += length;
        };
        const char16_t *p = s.utf16();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (c < 0x80) {
                switch (c) {
                case u'&': put("&amp;", 5); continue;
                case u'<': put("&lt;", 4); continue;
                case u'>': put("&gt;", 4); continue;
                case u'"':
                    if (attribute) {
                        put("&quot;", 6);
                        continue;
                    }
                    break;
                case u'_':
                    if (looksEscaped(s, i)) {
                        put("_x005F_", 7);
                        continue;
                    }
                    break;
                default:
                    if (c < 0x20 && c != u'\t' && c != u'\n') {
                        static const char hex[] = "0123456789ABCDEF";
                        const char out[] = {'_', 'x', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF], '_'};
                        put(out, 7);
                        continue;
                    }
                }
                *o++ = char(c);
            } else if (c < 0x800) {
                *o++ = char(0xC0 | (c >> 6));
                *o++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                const char32_t u = QChar::surrogateToUcs4(c, p[++i]);
                *o++ = char(0xF0 | (u >> 18));
                *o++ = char(0x80 | ((u >> 12) & 0x3F));
                *o++ = char(0x80 | ((u >> 6) & 0x3F));
                *o++ = char(0x80 | (u & 0x3F));
            } else {
                const char16_t u = QChar::isSurrogate(c) ? char16_t(0xFFFD) : c;
                *o++ = char(0xE0 | (u >> 12));
                *o++ = char(0x80 | ((u >> 6) & 0x3F));
                *o++ = char(0x80 | (u & 0x3F));
            }
        }
        bytes.resize(o - bytes.constData());
    }

private:
    static bool isHex(char16_t c)
    {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    static bool looksEscaped(QStringView s, qsizetype i)
    {
        if (i + 6 >= s.size() || s[i + 1] != u'x' || s[i + 6] != u'_')
            return false;
        for (qsizetype k = i + 2; k < i + 6; ++k) {
            if (!isHex(s[k].unicode()))
                return false;
        }
        return true;
    }
};

QString colourText(const QColor &c)
{
    return u"FF%1"_s.arg(uint(c.rgb() & 0xFFFFFF), 6, 16, QChar(u'0')).toUpper();
}

// The workbook's styles: each distinct cell format becomes one cell format record (xf), made
// of a font, a fill, a border and a number format, each listed once (ECMA-376-1 §18.8).
class Styles
{
public:
    Styles() { m_cols.resize(64, -1); }

    // The xf index of a format (1 onwards; 0 is the workbook's default format).
    int of(const CellFormat &f, int col)
    {
        // Cells of one column mostly share their format: that column's last one is tried first.
        const size_t slot = size_t(col) % m_cols.size();
        const int last = m_cols[slot];
        if (last >= 0 && m_formats[size_t(last)] == f)
            return last + 1;
        for (size_t i = 0; i < m_formats.size(); ++i) {
            if (m_formats[i] == f) {
                m_cols[slot] = int(i);
                return int(i) + 1;
            }
        }
        m_formats.push_back(f);
        m_cols[slot] = int(m_formats.size() - 1);
        return int(m_formats.size());
    }

    QByteArray part() const
    {
        std::vector<QString> numFmts;
        std::vector<QByteArray> fonts{fontXml(nullptr)};
        std::vector<QByteArray> fills{"<fill><patternFill patternType=\"none\"/></fill>",
                                      "<fill><patternFill patternType=\"gray125\"/></fill>"};
        std::vector<QByteArray> borders{"<border><left/><right/><top/><bottom/><diagonal/></border>"};
        auto indexOf = [](auto &list, const auto &item) {
            const auto it = std::find(list.begin(), list.end(), item);
            if (it != list.end())
                return int(it - list.begin());
            list.push_back(item);
            return int(list.size() - 1);
        };
        Xml xfs;
        for (const CellFormat &f : m_formats) {
            // Custom number formats are numbered from 164 on (§18.8.30: ids below are built in).
            const int numFmt = f.numberFormat.isEmpty() ? 0 : 164 + indexOf(numFmts, f.numberFormat);
            const int font = indexOf(fonts, fontXml(&f));
            const int fill = f.fill.isValid() ? indexOf(fills, fillXml(f.fill)) : 0;
            const int border = indexOf(borders, borderXml(f));
            xfs << "<xf numFmtId=\"" << numFmt << "\" fontId=\"" << font << "\" fillId=\"" << fill
                << "\" borderId=\"" << border << "\" xfId=\"0\"";
            if (numFmt)
                xfs << " applyNumberFormat=\"1\"";
            xfs << " applyFont=\"1\"";
            if (fill)
                xfs << " applyFill=\"1\"";
            if (border)
                xfs << " applyBorder=\"1\"";
            const char *h = f.hAlign == HAlign::Left     ? "left"
                            : f.hAlign == HAlign::Center ? "center"
                            : f.hAlign == HAlign::Right  ? "right"
                                                         : nullptr;
            const char *v = f.vAlign == VAlign::Top      ? "top"
                            : f.vAlign == VAlign::Center ? "center"
                                                         : nullptr;
            if (h || v || f.wrap) {
                xfs << " applyAlignment=\"1\"><alignment";
                if (h)
                    xfs << " horizontal=\"" << h << "\"";
                if (v)
                    xfs << " vertical=\"" << v << "\"";
                if (f.wrap)
                    xfs << " wrapText=\"1\"";
                xfs << "/></xf>";
            } else {
                xfs << "/>";
            }
        }
        Xml x;
        x << XmlHead << "<styleSheet xmlns=\"" << MainNs << "\">";
        if (!numFmts.empty()) {
            x << "<numFmts count=\"" << int(numFmts.size()) << "\">";
            for (size_t i = 0; i < numFmts.size(); ++i) {
                x << "<numFmt numFmtId=\"" << int(164 + i) << "\" formatCode=\"";
                x.text(numFmts[i], true);
                x << "\"/>";
            }
            x << "</numFmts>";
        }
        x << "<fonts count=\"" << int(fonts.size()) << "\">";
        for (const QByteArray &f : fonts)
            x.bytes += f;
        x << "</fonts><fills count=\"" << int(fills.size()) << "\">";
        for (const QByteArray &f : fills)
            x.bytes += f;
        x << "</fills><borders count=\"" << int(borders.size()) << "\">";
        for (const QByteArray &b : borders)
            x.bytes += b;
        x << "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
             "borderId=\"0\"/></cellStyleXfs><cellXfs count=\""
          << int(m_formats.size() + 1)
          << "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
        x.bytes += xfs.bytes;
        x << "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
             "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/></styleSheet>";
        return x.bytes;
    }

private:
    // The default font is Calibri 11: the column widths are given in the width of its digits
    // (ECMA-376-1 §18.3.1.13, whose example gives Calibri 11 a digit 7 pixels wide).
    static QByteArray fontXml(const CellFormat *f)
    {
        Xml x;
        if (!f)
            return "<font><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/>"
                   "<family val=\"2\"/></font>";
        x << "<font>";
        if (f->bold)
            x << "<b/>";
        if (f->italic)
            x << "<i/>";
        if (f->strikeOut)
            x << "<strike/>";
        if (f->underline)
            x << "<u/>";
        x << "<sz val=\"";
        x.shortest(f->fontPoints);
        const QColor colour = f->fontColor.isValid() ? f->fontColor : QColor(0, 0, 0);
        x << "\"/><color rgb=\"" << colourText(colour).toLatin1().constData() << "\"/><name val=\"";
        x.text(f->fontName, true);
        x << "\"/><family val=\"2\"/></font>";
        return x.bytes;
    }
    static QByteArray fillXml(const QColor &c)
    {
        return "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + colourText(c).toLatin1()
               + "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    }
    static QByteArray borderXml(const CellFormat &f)
    {
        auto side = [](const char *name, bool on) {
            return on ? QByteArray("<") + name + " style=\"thin\"><color auto=\"1\"/></" + name + ">"
                      : QByteArray("<") + name + "/>";
        };
        return "<border>" + side("left", f.borderLeft) + side("right", f.borderRight)
               + side("top", f.borderTop) + side("bottom", f.borderBottom) + "<diagonal/></border>";
    }

    std::vector<CellFormat> m_formats;
    std::vector<int> m_cols; // per column (modulo the size): the format it used last
};

bool validMerge(const MergedRange &m)
{
    return m.firstRow >= 0 && m.firstCol >= 0 && m.lastRow < MaxRows && m.lastCol < MaxCols
           && m.firstRow <= m.lastRow && m.firstCol <= m.lastCol
           && (m.firstRow != m.lastRow || m.firstCol != m.lastCol);
}

bool inSheet(const Cell &c)
{
    return c.row >= 0 && c.col >= 0 && c.row < MaxRows && c.col < MaxCols;
}

// Points and character widths as short decimals.
void measure(Xml &x, double v)
{
    x.shortest(v);
}

// A column width in pixels as the file states it: characters of the default font's digit
// width (7 pixels) with its padding, in 256ths (ECMA-376-1 §18.3.1.13).
double widthOfPixels(int pixels)
{
    return std::floor(double(std::max(pixels, 0)) * 256.0 / 7.0) / 256.0;
}

// One worksheet part. The XML before the cells names the range the cells take, known only
// when they are written: the cells go first into a deflate stream of their own (in a scratch
// file), the head is deflated after them, and the entry is the head, the cells and the tail
// laid end to end.
class SheetWriter
{
public:
    SheetWriter(const Worksheet &sheet, int index, Styles &styles, QFile &scratch)
        : m_sheet(sheet), m_index(index), m_styles(styles), m_cells(Level, &scratch)
    {
        // Room for a full buffer and the longest cell text.
        m_xml.bytes.reserve((1 << 18) + 8 * MaxTextLength);
    }

    bool writeCells(const std::function<void(double)> &rowsDone);
    std::vector<Deflater *> pieces() { return {&m_head, &m_cells, &m_tail}; }

private:
    void flushIfFull()
    {
        if (m_xml.bytes.size() >= (1 << 18)) {
            m_cells.write(m_xml.bytes);
            m_xml.bytes.resize(0);
        }
    }
    void cell(const Cell &c);
    void blank(int row, int col, const CellFormat &format);
    void startRow(int row);
    void head();
    void tail();
    void extend(int row, int col)
    {
        m_minRow = std::min(m_minRow, row);
        m_maxRow = std::max(m_maxRow, row);
        if (col >= 0) {
            m_minCol = std::min(m_minCol, col);
            m_maxCol = std::max(m_maxCol, col);
        }
    }

    const Worksheet &m_sheet;
    int m_index;
    Styles &m_styles;
    Deflater m_head{Level};
    Deflater m_cells;
    Deflater m_tail{Level};
    Xml m_xml;
    int m_minRow = INT_MAX, m_maxRow = -1, m_minCol = INT_MAX, m_maxCol = -1;
};

void SheetWriter::startRow(int row)
{
    m_xml << "<row r=\"" << (row + 1) << "\"";
    double height = m_sheet.defaultRowHeightPoints;
    const auto it = m_sheet.rowHeightPoints.find(row);
    if (it != m_sheet.rowHeightPoints.end() && it->second > 0)
        height = it->second;
    if (height > 0) {
        m_xml << " ht=\"";
        measure(m_xml, height);
        m_xml << "\" customHeight=\"1\"";
    }
    extend(row, -1);
}

void SheetWriter::cell(const Cell &c)
{
    const int style = m_styles.of(c.format, c.col);
    if (const QString *text = std::get_if<QString>(&c.value); text && !text->isEmpty()) {
        m_xml << "<c r=\"";
        m_xml.cellRef(c.col, c.row);
        m_xml << "\" s=\"" << style << "\" t=\"inlineStr\"><is><t";
        const QStringView value = QStringView(*text).left(MaxTextLength);
        const QChar first = value.front(), last = value.back();
        if (first.isSpace() || last.isSpace())
            m_xml << " xml:space=\"preserve\"";
        m_xml << ">";
        m_xml.text(value);
        m_xml << "</t></is></c>";
    } else if (const double *n = std::get_if<double>(&c.value); n && std::isfinite(*n)) {
        m_xml << "<c r=\"";
        m_xml.cellRef(c.col, c.row);
        m_xml << "\" s=\"" << style << "\"><v>";
        m_xml.number(*n);
        m_xml << "</v></c>";
    } else {
        m_xml << "<c r=\"";
        m_xml.cellRef(c.col, c.row);
        m_xml << "\" s=\"" << style << "\"/>";
    }
    extend(c.row, c.col);
}

void SheetWriter::blank(int row, int col, const CellFormat &format)
{
    m_xml << "<c r=\"";
    m_xml.cellRef(col, row);
    m_xml << "\" s=\"" << m_styles.of(format, col) << "\"/>";
    extend(row, col);
}

// Writes the rows in order: each row's height, then its cells, from the cell list and from
// the sheet's row generator; the cells of a merged range that nothing else fills are blanks
// in the format of the range's first cell, as spreadsheets make them.
bool SheetWriter::writeCells(const std::function<void(double)> &rowsDone)
{
    const Worksheet &sheet = m_sheet;
    std::vector<const Cell *> fixed;
    fixed.reserve(sheet.cells.size());
    for (const Cell &c : sheet.cells) {
        if (inSheet(c))
            fixed.push_back(&c);
    }
    std::stable_sort(fixed.begin(), fixed.end(), [](const Cell *a, const Cell *b) {
        return a->row != b->row ? a->row < b->row : a->col < b->col;
    });
    struct Merge
    {
        MergedRange range;
        const CellFormat *format;
    };
    std::vector<Merge> merges;
    for (const MergedRange &m : sheet.merges) {
        if (!validMerge(m))
            continue;
        const auto first = std::find_if(sheet.cells.begin(), sheet.cells.end(), [&m](const Cell &c) {
            return c.row == m.firstRow && c.col == m.firstCol;
        });
        merges.push_back({m, first != sheet.cells.end() ? &first->format : nullptr});
    }
    std::sort(merges.begin(), merges.end(),
              [](const Merge &a, const Merge &b) { return a.range.firstRow < b.range.firstRow; });

    int lastRow = std::max(sheet.generateRow ? sheet.generatedRows - 1 : -1,
                           fixed.empty() ? -1 : fixed.back()->row);
    if (!sheet.rowHeightPoints.empty())
        lastRow = std::max(lastRow, sheet.rowHeightPoints.rbegin()->first);
    for (const Merge &m : merges)
        lastRow = std::max(lastRow, m.range.lastRow);
    lastRow = std::min(lastRow, MaxRows - 1);

    m_xml << "<sheetData>";
    size_t fi = 0;
    size_t nextMerge = 0;
    std::vector<const Merge *> active;
    auto height = sheet.rowHeightPoints.lower_bound(0);
    std::vector<Cell> generated;
    std::vector<const Cell *> rowCells;
    int nextGenerated = sheet.generateRow ? 0 : INT_MAX;
    int shown = 0;
    int row = -1;
    for (;;) {
        int next = nextGenerated < sheet.generatedRows ? nextGenerated : INT_MAX;
        if (fi < fixed.size())
            next = std::min(next, fixed[fi]->row);
        if (height != sheet.rowHeightPoints.end())
            next = std::min(next, height->first);
        std::erase_if(active, [row](const Merge *m) { return m->range.lastRow <= row; });
        if (!active.empty())
            next = std::min(next, row + 1);
        if (nextMerge < merges.size())
            next = std::min(next, merges[nextMerge].range.firstRow);
        if (next == INT_MAX || next > lastRow)
            break;
        row = next;
        if (height != sheet.rowHeightPoints.end() && height->first == row)
            ++height;
        for (; nextMerge < merges.size() && merges[nextMerge].range.firstRow == row; ++nextMerge)
            active.push_back(&merges[nextMerge]);

        rowCells.clear();
        for (; fi < fixed.size() && fixed[fi]->row == row; ++fi)
            rowCells.push_back(fixed[fi]);
        if (row == nextGenerated) {
            generated.clear();
            sheet.generateRow(row, generated);
            for (const Cell &c : generated) {
                if (c.row == row && inSheet(c)) // a generator keeps to its row
                    rowCells.push_back(&c);
            }
            ++nextGenerated;
        }
        // In column order, one cell a column (the last given wins, as when written over).
        if (!std::is_sorted(rowCells.begin(), rowCells.end(),
                            [](const Cell *a, const Cell *b) { return a->col < b->col; })) {
            std::stable_sort(rowCells.begin(), rowCells.end(),
                             [](const Cell *a, const Cell *b) { return a->col < b->col; });
        }
        startRow(row);
        m_xml << ">";
        size_t k = 0;
        // Columns of active merges, in order, with their format.
        std::vector<std::pair<int, const CellFormat *>> mergeCols;
        for (const Merge *m : active) {
            if (!m->format)
                continue;
            for (int c = m->range.firstCol; c <= m->range.lastCol; ++c)
                mergeCols.emplace_back(c, m->format);
        }
        std::sort(mergeCols.begin(), mergeCols.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        size_t mi = 0;
        while (k < rowCells.size() || mi < mergeCols.size()) {
            const int cellCol = k < rowCells.size() ? rowCells[k]->col : INT_MAX;
            const int mergeCol = mi < mergeCols.size() ? mergeCols[mi].first : INT_MAX;
            if (mergeCol < cellCol) {
                blank(row, mergeCol, *mergeCols[mi].second);
                while (mi < mergeCols.size() && mergeCols[mi].first == mergeCol)
                    ++mi;
                continue;
            }
            while (mi < mergeCols.size() && mergeCols[mi].first == cellCol)
                ++mi;
            while (k + 1 < rowCells.size() && rowCells[k + 1]->col == cellCol)
                ++k;
            cell(*rowCells[k]);
            ++k;
        }
        m_xml << "</row>";
        flushIfFull();
        if ((row & 0xfff) == 0 && row > shown && lastRow > 0) {
            shown = row;
            rowsDone(double(row) / double(lastRow + 1));
        }
    }
    m_xml << "</sheetData>";
    m_cells.write(m_xml.bytes);
    m_xml.bytes.clear();
    if (!m_cells.syncEnd())
        return false;
    head();
    tail();
    return !m_head.failed() && !m_tail.failed();
}

void SheetWriter::head()
{
    const Worksheet &sheet = m_sheet;
    Xml x;
    x << XmlHead << "<worksheet xmlns=\"" << MainNs << "\" xmlns:r=\"" << RelNs << "\">";
    if (sheet.pageSetup && sheet.pageSetup->fitToPageWidth)
        x << "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
    x << "<dimension ref=\"";
    if (m_maxRow < 0) {
        x << "A1";
    } else {
        const int minCol = m_maxCol < 0 ? 0 : m_minCol;
        const int maxCol = m_maxCol < 0 ? 0 : m_maxCol;
        x.cellRef(minCol, m_minRow);
        if (m_minRow != m_maxRow || minCol != maxCol) {
            x << ":";
            x.cellRef(maxCol, m_maxRow);
        }
    }
    x << "\"/><sheetViews><sheetView";
    if (m_index == 0)
        x << " tabSelected=\"1\"";
    x << " workbookViewId=\"0\"";
    if (sheet.titleRows > 0 && sheet.titleRows < MaxRows) {
        // The title rows stay in view: a frozen pane below them (§18.3.1.66).
        x << "><pane ySplit=\"" << sheet.titleRows << "\" topLeftCell=\"";
        x.cellRef(0, sheet.titleRows);
        x << "\" activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\"/>"
             "</sheetView>";
    } else {
        x << "/>";
    }
    x << "</sheetViews><sheetFormatPr defaultRowHeight=\"";
    if (sheet.defaultRowHeightPoints > 0) {
        measure(x, sheet.defaultRowHeightPoints);
        x << "\" customHeight=\"1\"/>";
    } else {
        x << "15\"/>";
    }
    std::set<int> columns(sheet.hiddenColumns);
    for (const auto &[col, width] : sheet.columnWidthPixels)
        columns.insert(col);
    bool anyColumn = false;
    for (int col : columns) {
        if (col < 0 || col >= MaxCols)
            continue;
        if (!anyColumn)
            x << "<cols>";
        anyColumn = true;
        const auto width = sheet.columnWidthPixels.find(col);
        x << "<col min=\"" << (col + 1) << "\" max=\"" << (col + 1) << "\" width=\"";
        measure(x, widthOfPixels(width != sheet.columnWidthPixels.end() ? width->second : 64));
        x << "\"";
        if (sheet.hiddenColumns.count(col))
            x << " hidden=\"1\"";
        x << " customWidth=\"1\"/>";
    }
    if (anyColumn)
        x << "</cols>";
    m_head.write(x.bytes);
    m_head.syncEnd();
}

void SheetWriter::tail()
{
    const Worksheet &sheet = m_sheet;
    Xml x;
    std::vector<const MergedRange *> merges;
    for (const MergedRange &m : sheet.merges) {
        if (validMerge(m))
            merges.push_back(&m);
    }
    if (!merges.empty()) {
        x << "<mergeCells count=\"" << int(merges.size()) << "\">";
        for (const MergedRange *m : merges) {
            x << "<mergeCell ref=\"";
            x.cellRef(m->firstCol, m->firstRow);
            x << ":";
            x.cellRef(m->lastCol, m->lastRow);
            x << "\"/>";
        }
        x << "</mergeCells>";
    }
    const PageSetup *setup = sheet.pageSetup ? &*sheet.pageSetup : nullptr;
    if (setup && setup->printGridlines)
        x << "<printOptions gridLines=\"1\"/>";
    // The margins in inches; without a setting of our own, the spreadsheets' usual ones.
    x << "<pageMargins left=\"";
    if (setup && setup->marginMm >= 0) {
        const double inches = setup->marginMm / 25.4;
        for (const char *side : {"\" right=\"", "\" top=\"", "\" bottom=\""}) {
            measure(x, inches);
            x << side;
        }
        measure(x, inches);
    } else {
        x << "0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75";
    }
    x << "\" header=\"0.3\" footer=\"0.3\"/>";
    if (setup) {
        // Paper size 9 is A4 (§18.3.1.63); fitToHeight 0: as many pages tall as needed.
        x << "<pageSetup paperSize=\"9\"";
        if (setup->fitToPageWidth)
            x << " fitToHeight=\"0\"";
        x << " orientation=\"" << (setup->landscape ? "landscape" : "portrait") << "\"/>";
    }
    std::vector<int> breaks;
    for (int r : sheet.pageBreaksBefore) {
        if (r > 0 && r < MaxRows)
            breaks.push_back(r);
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    if (breaks.size() > MaxPageBreaks)
        breaks.resize(MaxPageBreaks);
    if (!breaks.empty()) {
        x << "<rowBreaks count=\"" << int(breaks.size()) << "\" manualBreakCount=\""
          << int(breaks.size()) << "\">";
        for (int r : breaks)
            x << "<brk id=\"" << r << "\" max=\"16383\" man=\"1\"/>";
        x << "</rowBreaks>";
    }
    x << "</worksheet>";
    m_tail.write(x.bytes);
    m_tail.finish();
}

QByteArray contentTypes(int sheets)
{
    Xml x;
    x << XmlHead
      << "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    for (int i = 1; i <= sheets; ++i) {
        x << "<Override PartName=\"/xl/worksheets/sheet" << i
          << ".xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    x << "</Types>";
    return x.bytes;
}

QByteArray packageRelationships()
{
    Xml x;
    x << XmlHead << "<Relationships xmlns=\"" << PackageRelNs
      << "\"><Relationship Id=\"rId1\" Type=\"" << RelNs
      << "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    return x.bytes;
}

QByteArray workbookRelationships(int sheets)
{
    Xml x;
    x << XmlHead << "<Relationships xmlns=\"" << PackageRelNs << "\">";
    for (int i = 1; i <= sheets; ++i) {
        x << "<Relationship Id=\"rId" << i << "\" Type=\"" << RelNs
          << "/worksheet\" Target=\"worksheets/sheet" << i << ".xml\"/>";
    }
    x << "<Relationship Id=\"rId" << (sheets + 1) << "\" Type=\"" << RelNs
      << "/styles\" Target=\"styles.xml\"/></Relationships>";
    return x.bytes;
}

QByteArray workbookPart(const Workbook &book, const QStringList &names)
{
    Xml x;
    x << XmlHead << "<workbook xmlns=\"" << MainNs << "\" xmlns:r=\"" << RelNs
      << "\"><bookViews><workbookView/></bookViews><sheets>";
    for (int i = 0; i < names.size(); ++i) {
        x << "<sheet name=\"";
        x.text(names[i], true);
        x << "\" sheetId=\"" << (i + 1) << "\" r:id=\"rId" << (i + 1) << "\"/>";
    }
    x << "</sheets>";
    bool any = false;
    for (int i = 0; i < book.sheets.size(); ++i) {
        const int rows = book.sheets[i].titleRows;
        if (rows <= 0 || rows >= MaxRows)
            continue;
        if (!any)
            x << "<definedNames>";
        any = true;
        // The rows printed at the top of every page: the built-in name of §18.2.6.
        QString sheetName = names[i];
        sheetName.replace(u"'"_s, u"''"_s);
        x << "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"" << i << "\">";
        x.text(u"'%1'!$1:$%2"_s.arg(sheetName).arg(rows));
        x << "</definedName>";
    }
    if (any)
        x << "</definedNames>";
    x << "</workbook>";
    return x.bytes;
}

} // namespace

bool writeXlsx(const Workbook &book, const QString &path, QString *error, const ProgressFn &progress)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    auto failContent = [&fail](const QString &why) {
        return fail(u"无法生成 Excel 文件的内容：%1"_s.arg(why));
    };
    if (book.sheets.isEmpty())
        return fail(u"工作簿中没有工作表。"_s);
    const int sheets = int(book.sheets.size());
    QStringList names;
    QSet<QString> seen;
    for (int i = 0; i < sheets; ++i) {
        names.append(fileSheetName(book.sheets[i].name, i));
        // Sheet names are unique regardless of letter case (§18.2.19).
        if (seen.contains(names.back().toLower()))
            return failContent(u"工作表名称“%1”重复。"_s.arg(names.back()));
        seen.insert(names.back().toLower());
    }
    // The package is made in a scratch folder and copied over the target only when complete.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(u"无法创建临时文件夹：%1"_s.arg(scratch.errorString()));
    const QString tmpFile = scratch.filePath(u"book.xlsx"_s);
    QFile out(tmpFile);
    if (!out.open(QIODevice::WriteOnly))
        return failContent(out.errorString());
    ZipWriter zip(out);
    if (progress)
        progress(0);
    int shown = -1;
    if (!zip.addEntry("[Content_Types].xml", contentTypes(sheets), Level)
        || !zip.addEntry("_rels/.rels", packageRelationships(), Level)
        || !zip.addEntry("xl/workbook.xml", workbookPart(book, names), Level)
        || !zip.addEntry("xl/_rels/workbook.xml.rels", workbookRelationships(sheets), Level))
        return failContent(zip.errorString());
    Styles styles;
    for (int i = 0; i < sheets; ++i) {
        QFile cells(scratch.filePath(u"cells"_s));
        if (!cells.open(QIODevice::ReadWrite | QIODevice::Truncate))
            return failContent(cells.errorString());
        SheetWriter sheet(book.sheets[i], i, styles, cells);
        const bool written = sheet.writeCells([&](double part) {
            const int percent = int((i + part) * 80 / sheets);
            if (progress && percent != shown)
                progress(shown = percent);
        });
        if (!written)
            return failContent(cells.error() != QFileDevice::NoError ? cells.errorString()
                                                                     : u"压缩失败。"_s);
        if (!zip.addEntry("xl/worksheets/sheet" + QByteArray::number(i + 1) + ".xml",
                          sheet.pieces()))
            return failContent(zip.errorString());
    }
    if (!zip.addEntry("xl/styles.xml", styles.part(), Level) || !zip.finish())
        return failContent(zip.errorString());
    out.close();
    if (progress)
        progress(90);
    if (!commitFileFrom(path, tmpFile, error))
        return false;
    if (progress)
        progress(100);
    return true;
}

} // namespace qv::xls
