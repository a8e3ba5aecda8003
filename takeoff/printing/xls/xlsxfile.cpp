// The .xlsx writer: the same workbook model written through libxlsxwriter.
#include "compounddocument.h"
#include "xlsworkbook.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::xls {

namespace {

constexpr int MaxRows = 1048576;
constexpr int MaxCols = 16384;
constexpr size_t MaxPageBreaks = 1023;

lxw_color_t colourOf(const QColor &c)
{
    const lxw_color_t rgb = lxw_color_t(c.rgb() & 0xFFFFFF);
    // 0 means "not set" to the library.
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb;
}

lxw_format *makeFormat(lxw_workbook *wb, const CellFormat &f)
{
    lxw_format *x = workbook_add_format(wb);
    format_set_font_name(x, f.fontName.toUtf8().constData());
    format_set_font_size(x, f.fontPoints);
    if (f.bold)
        format_set_bold(x);
    if (f.italic)
        format_set_italic(x);
    if (f.underline)
        format_set_underline(x, LXW_UNDERLINE_SINGLE);
    if (f.strikeOut)
        format_set_font_strikeout(x);
    if (f.fontColor.isValid() && (f.fontColor.rgb() & 0xFFFFFF) != 0)
        format_set_font_color(x, colourOf(f.fontColor));
    if (f.fill.isValid()) {
        format_set_pattern(x, LXW_PATTERN_SOLID);
        format_set_bg_color(x, colourOf(f.fill));
    }
    switch (f.hAlign) {
    case HAlign::General: break;
    case HAlign::Left: format_set_align(x, LXW_ALIGN_LEFT); break;
    case HAlign::Center: format_set_align(x, LXW_ALIGN_CENTER); break;
    case HAlign::Right: format_set_align(x, LXW_ALIGN_RIGHT); break;
    }
    switch (f.vAlign) {
    case VAlign::Top: format_set_align(x, LXW_ALIGN_VERTICAL_TOP); break;
    case VAlign::Center: format_set_align(x, LXW_ALIGN_VERTICAL_CENTER); break;
    case VAlign::Bottom: break;
    }
    if (f.wrap)
        format_set_text_wrap(x);
    if (f.borderLeft)
        format_set_left(x, LXW_BORDER_THIN);
    if (f.borderTop)
        format_set_top(x, LXW_BORDER_THIN);
    if (f.borderRight)
        format_set_right(x, LXW_BORDER_THIN);
    if (f.borderBottom)
        format_set_bottom(x, LXW_BORDER_THIN);
    if (!f.numberFormat.isEmpty())
        format_set_num_format(x, f.numberFormat.toUtf8().constData());
    return x;
}

// Formats are owned by the workbook; equal cell formats share one.
class FormatCache
{
public:
    explicit FormatCache(lxw_workbook *wb) : m_wb(wb) {}
    lxw_format *of(const CellFormat &f)
    {
        if (m_last < m_formats.size() && m_formats[m_last].first == f)
            return m_formats[m_last].second;
        for (size_t i = 0; i < m_formats.size(); ++i) {
            if (m_formats[i].first == f) {
                m_last = i;
                return m_formats[i].second;
            }
        }
        m_formats.emplace_back(f, makeFormat(m_wb, f));
        m_last = m_formats.size() - 1;
        return m_formats.back().second;
    }

private:
    lxw_workbook *m_wb;
    std::vector<std::pair<CellFormat, lxw_format *>> m_formats;
    size_t m_last = 0;
};

bool validMerge(const MergedRange &m)
{
    return m.firstRow >= 0 && m.firstCol >= 0 && m.lastRow < MaxRows && m.lastCol < MaxCols
           && m.firstRow <= m.lastRow && m.firstCol <= m.lastCol
           && (m.firstRow != m.lastRow || m.firstCol != m.lastCol);
}

void applyPageSetup(lxw_worksheet *ws, const PageSetup &setup)
{
    worksheet_set_paper(ws, 9); // A4
    if (setup.landscape)
        worksheet_set_landscape(ws);
    else
        worksheet_set_portrait(ws);
    if (setup.fitToPageWidth)
        worksheet_fit_to_pages(ws, 1, 0);
    if (setup.printGridlines)
        worksheet_gridlines(ws, LXW_SHOW_ALL_GRIDLINES);
    if (setup.marginMm >= 0) {
        const double inches = setup.marginMm / 25.4;
        worksheet_set_margins(ws, inches, inches, inches, inches);
    }
}

lxw_error writeCell(lxw_worksheet *ws, FormatCache &formats, const Cell &c)
{
    if (c.row < 0 || c.col < 0 || c.row >= MaxRows || c.col >= MaxCols)
        return LXW_NO_ERROR;
    lxw_format *f = formats.of(c.format);
    const lxw_row_t r = lxw_row_t(c.row);
    const lxw_col_t col = lxw_col_t(c.col);
    if (const QString *text = std::get_if<QString>(&c.value); text && !text->isEmpty())
        return worksheet_write_string(ws, r, col, text->left(32767).toUtf8().constData(), f);
    if (const double *n = std::get_if<double>(&c.value); n && std::isfinite(*n))
        return worksheet_write_number(ws, r, col, *n, f);
    return worksheet_write_blank(ws, r, col, f);
}

// Writes the rows in order (the library's constant-memory mode needs that): each row's
// height, then its cells, from the cell list and from the sheet's row generator.
lxw_error writeSheet(lxw_workbook *wb, FormatCache &formats, const Worksheet &sheet, int index,
                     const std::function<void(double)> &rowsDone)
{
    lxw_worksheet *ws = workbook_add_worksheet(wb, fileSheetName(sheet.name, index).toUtf8().constData());
    if (!ws)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (sheet.defaultRowHeightPoints > 0)
        worksheet_set_default_row(ws, sheet.defaultRowHeightPoints, LXW_FALSE);
    std::set<int> columns(sheet.hiddenColumns);
    for (const auto &[col, width] : sheet.columnWidthPixels)
        columns.insert(col);
    for (int col : columns) {
        if (col < 0 || col >= MaxCols)
            continue;
        const auto width = sheet.columnWidthPixels.find(col);
        lxw_row_col_options options{};
        options.hidden = sheet.hiddenColumns.count(col) ? 1 : 0;
        worksheet_set_column_pixels_opt(ws, lxw_col_t(col), lxw_col_t(col),
                                        width != sheet.columnWidthPixels.end() ? width->second
                                                                              : 64,
                                        nullptr, &options);
    }
    if (sheet.pageSetup)
        applyPageSetup(ws, *sheet.pageSetup);
    if (sheet.titleRows > 0 && sheet.titleRows < MaxRows) {
        worksheet_freeze_panes(ws, lxw_row_t(sheet.titleRows), 0);
        worksheet_repeat_rows(ws, 0, lxw_row_t(sheet.titleRows - 1));
    }
    // Merged ranges first: the library blanks their cells, and the cells written after them
    // put the values back. (A workbook with merged ranges is not written in constant memory.)
    for (const MergedRange &m : sheet.merges) {
        if (!validMerge(m))
            continue;
        const auto first = std::find_if(sheet.cells.begin(), sheet.cells.end(), [&m](const Cell &c) {
            return c.row == m.firstRow && c.col == m.firstCol;
        });
        lxw_format *f = first != sheet.cells.end() ? formats.of(first->format) : nullptr;
        worksheet_merge_range(ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstCol),
                              lxw_row_t(m.lastRow), lxw_col_t(m.lastCol), "", f);
    }

    std::vector<const Cell *> fixed;
    fixed.reserve(sheet.cells.size());
    for (const Cell &c : sheet.cells)
        fixed.push_back(&c);
    std::stable_sort(fixed.begin(), fixed.end(), [](const Cell *a, const Cell *b) {
        return a->row != b->row ? a->row < b->row : a->col < b->col;
    });
    int lastRow = std::max(sheet.generateRow ? sheet.generatedRows - 1 : -1,
                           fixed.empty() ? -1 : fixed.back()->row);
    if (!sheet.rowHeightPoints.empty())
        lastRow = std::max(lastRow, sheet.rowHeightPoints.rbegin()->first);
    lastRow = std::min(lastRow, MaxRows - 1);

    size_t fi = 0;
    auto height = sheet.rowHeightPoints.lower_bound(0);
    std::vector<Cell> generated;
    int nextGenerated = sheet.generateRow ? 0 : INT_MAX;
    int shown = 0;
    for (;;) {
        int row = nextGenerated < sheet.generatedRows ? nextGenerated : INT_MAX;
        if (fi < fixed.size())
            row = std::min(row, fixed[fi]->row);
        if (height != sheet.rowHeightPoints.end())
            row = std::min(row, height->first);
        if (row == INT_MAX || row > lastRow)
            break;
        if (height != sheet.rowHeightPoints.end() && height->first == row) {
            if (height->second > 0)
                worksheet_set_row(ws, lxw_row_t(row), height->second, nullptr);
            ++height;
        }
        for (; fi < fixed.size() && fixed[fi]->row == row; ++fi) {
            if (const lxw_error e = writeCell(ws, formats, *fixed[fi]); e != LXW_NO_ERROR)
                return e;
        }
        if (row == nextGenerated) {
            generated.clear();
            sheet.generateRow(row, generated);
            for (const Cell &c : generated) {
                if (c.row != row)
                    continue; // a generator keeps to its row
                if (const lxw_error e = writeCell(ws, formats, c); e != LXW_NO_ERROR)
                    return e;
            }
            ++nextGenerated;
        }
        if ((row & 0xfff) == 0 && row > shown && lastRow > 0) {
            shown = row;
            rowsDone(double(row) / double(lastRow + 1));
        }
    }
    std::vector<lxw_row_t> breaks;
    for (int r : sheet.pageBreaksBefore) {
        if (r > 0 && r < MaxRows)
            breaks.push_back(lxw_row_t(r));
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    if (breaks.size() > MaxPageBreaks)
        breaks.resize(MaxPageBreaks);
    if (!breaks.empty()) {
        breaks.push_back(0);
        worksheet_set_h_pagebreaks(ws, breaks.data());
    }
    return LXW_NO_ERROR;
}

} // namespace

bool writeXlsx(const Workbook &book, const QString &path, QString *error, const ProgressFn &progress)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (book.sheets.isEmpty())
        return fail(u"工作簿中没有工作表。"_s);
    // The library writes a file of its own; it is copied over the target only when complete.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(u"无法创建临时文件夹：%1"_s.arg(scratch.errorString()));
    const QByteArray tmpDir = QFile::encodeName(scratch.path());
    const QString tmpFile = scratch.filePath(u"book.xlsx"_s);
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    // Rows go to the file as they are written, so a long sheet adds little memory. Merged
    // ranges need the cells kept until the end.
    bool anyMerge = false;
    for (const Worksheet &s : book.sheets)
        anyMerge |= std::any_of(s.merges.begin(), s.merges.end(), validMerge);
    options.constant_memory = anyMerge ? LXW_FALSE : LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(tmpFile).constData(), &options);
    if (!wb)
        return fail(u"无法生成 Excel 文件的内容。"_s);

    const int sheets = int(book.sheets.size());
    int shown = -1;
    if (progress)
        progress(0);
    FormatCache formats(wb);
    lxw_error e = LXW_NO_ERROR;
    for (int i = 0; i < sheets && e == LXW_NO_ERROR; ++i) {
        e = writeSheet(wb, formats, book.sheets[i], i, [&](double part) {
            const int percent = int((i + part) * 80 / sheets);
            if (progress && percent != shown)
                progress(shown = percent);
        });
    }
    const lxw_error closed = workbook_close(wb); // frees the workbook in any case
    if (e == LXW_NO_ERROR)
        e = closed;
    if (e != LXW_NO_ERROR)
        return fail(u"无法生成 Excel 文件的内容：%1"_s.arg(QString::fromUtf8(lxw_strerror(e))));
    if (progress)
        progress(90);
    if (!commitFileFrom(path, tmpFile, error))
        return false;
    if (progress)
        progress(100);
    return true;
}

} // namespace qv::xls
