#include "sheetworkbook.h"

#include "sheet.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::sheetexport {

namespace {

constexpr int FirstCol = SheetCol::Position;
// The width an A4 portrait page prints with a spreadsheet's default margins (0.7 inch on
// either side), in pixels at 96 dots per inch.
constexpr int PortraitPrintablePixels = int((210 / 25.4 - 1.4) * 96);
constexpr int LastCol = SheetCol::IsError;

// A cell carries a format of its own when the program set its background or its row is
// painted in a colour of its own (a summary row, a row in error).
bool hasOwnFormat(const SheetModel &model, int col, int row)
{
    return model.isSummaryRow(row) || model.isErrorRow(row)
           || model.cellBackground(col, row).isValid();
}

xls::HAlign hAlignOf(const SheetModel &model, int col)
{
    const QModelIndex index = model.index(0, col);
    const auto align = Qt::Alignment(model.data(index, Qt::TextAlignmentRole).toInt());
    if (align & Qt::AlignHCenter)
        return xls::HAlign::Center;
    if (align & Qt::AlignRight)
        return xls::HAlign::Right;
    return xls::HAlign::Left;
}

double pointsOf(int pixels)
{
    return pixels * 72.0 / 96.0;
}

// Whether row r holds anything a user typed or the program computed.
bool rowHasContent(const SheetModel &model, int r)
{
    for (int c = FirstCol; c < SheetCol::Kind; ++c) {
        if (!model.cell(c, r).isEmpty())
            return true;
    }
    return model.isSummaryRow(r) || model.isFormerSummaryRow(r);
}

// The row kind as project files store it; rows typed, loaded and imported alike.
int rowKind(const SheetModel &model, int r)
{
    if (model.isSummaryRow(r))
        return 2;
    if (model.isFormerSummaryRow(r))
        return 3;
    return 0;
}

// The width a caption needs, judged from the font size (a CJK glyph is about one em wide;
// a program without a window has no font metrics), with the cell's margins.
int captionPixels(const QString &caption, double fontPoints)
{
    const double em = fontPoints * 96.0 / 72.0;
    double width = 0;
    for (const QChar ch : caption)
        width += ch.unicode() < 0x2E80 ? em * 0.6 : em;
    return int(std::ceil(width)) + 12;
}

} // namespace

int writtenRowCount(const SheetModel &model)
{
    for (int r = model.lastRow(); r >= 1; --r) {
        for (int c = FirstCol; c <= LastCol; ++c) {
            if (!model.cell(c, r).isEmpty() || hasOwnFormat(model, c, r))
                return r;
        }
    }
    return 0;
}

std::map<int, int> estimatedRowHeights(const SheetModel &model, double fontPoints)
{
    // Chinese glyphs come from fonts with tall lines: half the size again per line, and a
    // little room above and below.
    const double linePixels = fontPoints * 1.5 * 96.0 / 72.0;
    std::map<int, int> heights;
    for (int r = 1; r <= model.lastRow(); ++r) {
        if (!model.rowHasLineBreak(r))
            continue;
        int lines = 1;
        for (int c = FirstCol; c <= LastCol; ++c) {
            QString text = model.cell(c, r);
            text.replace(u"\r\n"_s, u"\n"_s);
            lines = std::max(lines, int(text.count(u'\n') + text.count(u'\r')) + 1);
        }
        heights[r] = qRound(lines * linePixels) + 6;
    }
    return heights;
}

xls::Workbook sheetWorkbook(const SheetModel &model, const SheetLook &look, Quantities quantities,
                            int decimals)
{
    xls::Worksheet ws;
    ws.name = QString::fromUtf16(SheetName);

    xls::CellFormat base;
    base.fontName = look.font.family();
    base.fontPoints = look.font.pointSizeF() > 0 ? look.font.pointSizeF()
                                                 : pointsOf(look.font.pixelSize());
    base.bold = look.font.bold();
    base.italic = look.font.italic();
    base.underline = look.font.underline();
    base.strikeOut = look.font.strikeOut();
    base.vAlign = xls::VAlign::Center;
    std::array<xls::HAlign, SheetCol::Count> align{};
    for (int c = FirstCol; c <= LastCol; ++c)
        align[size_t(c)] = hAlignOf(model, c);
    QString numberFormat = u"0"_s;
    if (decimals > 0)
        numberFormat += u'.' + QString(decimals, u'0');

    const int rows = writtenRowCount(model);
    xls::CellFormat caption = base;
    caption.bold = true;
    caption.hAlign = xls::HAlign::Center;
    caption.fill = QColor(0xE8, 0xE8, 0xE8);
    caption.borderBottom = true;
    // The cells are made row by row while the file is written: a long sheet is never held a
    // second time as cells.
    ws.generatedRows = rows + HeaderRows;
    ws.titleRows = HeaderRows;
    ws.generateRow = [&model, base, caption, align, quantities,
                      numberFormat](int row, std::vector<xls::Cell> &out) {
        if (row < HeaderRows) {
            for (int c = FirstCol; c <= LastCol; ++c)
                out.push_back({row, c - 1, SheetModel::headerText(c), caption});
            return;
        }
        const int r = row - HeaderRows + 1;
        const bool hasContent = rowHasContent(model, r);
        for (int c = FirstCol; c <= LastCol; ++c) {
            const QString &text = model.cell(c, r);
            if (c == SheetCol::Kind && hasContent) {
                xls::Cell cell{row, c - 1, double(rowKind(model, r)), base};
                cell.format.hAlign = align[size_t(c)];
                out.push_back(std::move(cell));
                continue;
            }
            if (text.isEmpty() && !hasOwnFormat(model, c, r))
                continue;
            xls::Cell cell{row, c - 1, {}, base};
            cell.format.hAlign = align[size_t(c)];
            // White is the sheet's plain background: left unfilled so that the spreadsheet
            // still draws its grid lines there.
            const QColor fill = model.displayColour(c, r);
            if (fill.isValid() && (fill.rgb() & 0xFFFFFF) != 0xFFFFFF)
                cell.format.fill = fill;
            double number = 0;
            if (c == SheetCol::gcl && quantities == Quantities::AsNumbers
                && Sheet::readNumber(text, number)) {
                cell.value = number;
                cell.format.numberFormat = numberFormat;
            } else if (!text.isEmpty()) {
                QString value = text;
                // Spreadsheets break lines at a line feed alone.
                if (value.contains(u'\r')) {
                    value.replace(u"\r\n"_s, u"\n"_s);
                    value.replace(u'\r', u'\n');
                }
                cell.format.wrap = value.contains(u'\n');
                cell.value = std::move(value);
            }
            out.push_back(std::move(cell));
        }
    };

    std::array<int, SheetCol::Count> widths = look.columnWidths;
    for (int c = FirstCol; c <= LastCol; ++c) {
        if (!look.hidden[size_t(c)])
            widths[size_t(c)] = std::max(widths[size_t(c)],
                                         captionPixels(SheetModel::headerText(c), base.fontPoints));
        ws.columnWidthPixels[c - 1] = widths[size_t(c)];
        if (look.hidden[size_t(c)])
            ws.hiddenColumns.insert(c - 1);
    }
    ws.defaultRowHeightPoints = look.defaultRowHeight > 0 ? pointsOf(look.defaultRowHeight) : 0;
    for (const auto &[row, pixels] : look.rowHeights) {
        if (row >= 1 && row <= rows && pixels > 0)
            ws.rowHeightPoints[row - 1 + HeaderRows] = pointsOf(pixels);
    }
    for (const xls::MergedRange &m : look.mergedAreas) {
        if (m.firstRow >= 1 && m.firstCol >= FirstCol && m.lastCol <= LastCol)
            ws.merges.push_back({m.firstRow - 1 + HeaderRows, m.firstCol - 1,
                                 m.lastRow - 1 + HeaderRows, m.lastCol - 1});
    }
    // Printed as a take-off sheet is read: every visible column on one page wide, turned to
    // landscape when the columns are wider than a portrait page, with the grid lines.
    int visibleWidth = 0;
    for (int c = FirstCol; c <= LastCol; ++c) {
        if (!look.hidden[size_t(c)])
            visibleWidth += widths[size_t(c)];
    }
    xls::PageSetup setup;
    setup.landscape = visibleWidth > PortraitPrintablePixels;
    setup.fitToPageWidth = true;
    setup.printGridlines = true;
    ws.pageSetup = setup;
    xls::Workbook book;
    book.sheets.append(std::move(ws));
    return book;
}

} // namespace qv::sheetexport
