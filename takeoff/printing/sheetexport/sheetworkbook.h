#pragma once

#include "sheetmodel.h"
#include "xlsworkbook.h"

#include <QFont>

#include <array>
#include <map>

namespace qv::sheetexport {

// The worksheet name of an exported sheet.
inline constexpr char16_t SheetName[] = u"Qelvo工程量计算稿";

// How the grid shows the sheet, as far as the workbook keeps it. The window fills it from
// its grid; a program without a window gives the grid's defaults.
struct SheetLook
{
    QFont font;                                    // the grid's font
    std::array<int, SheetCol::Count> columnWidths{}; // pixels, hidden columns included
    std::array<bool, SheetCol::Count> hidden{};
    int defaultRowHeight = 0;      // pixels; 0: the writer's default
    std::map<int, int> rowHeights; // sheet row -> pixels, rows taller or shorter than default
    // Grid areas shown as one cell, in sheet numbering (the grid merges none today).
    std::vector<xls::MergedRange> mergedAreas;
};

// How the quantity column is written: as the text the sheet keeps, or as a number with the
// sheet's decimals as its number format (so that a spreadsheet can sum it).
enum class Quantities { AsText, AsNumbers };

// The worksheet rows above the sheet's rows: the column captions.
inline constexpr int HeaderRows = 1;

// The data area of the sheet (rows 1.., columns 1..8) as a one-sheet workbook under a header
// row of the column captions (frozen, and printed at the top of every page): grid cell
// (c, r) goes to worksheet cell (c - 1, r). A cell is written when it holds text or carries
// a format of its own (a background the program set, the colour of a summary row or of a
// row in error); each takes the grid's font, fill colour and alignment. The row-kind column
// holds a number for every row with content: 0 a content row, 2 a summary row, 3 a former
// one, as project files store it. Widths, hidden columns and row heights follow the look,
// each column at least as wide as its caption. The sheet is set up to print one page wide, with grid lines, in
// the orientation its columns fit. The cells are made from `model` while the workbook is
// written, so the model must outlive the workbook and stay unchanged until then.
xls::Workbook sheetWorkbook(const SheetModel &model, const SheetLook &look, Quantities quantities,
                            int decimals);

// Heights in pixels for the rows whose cells hold several lines, judged from the font size
// alone, for a program that has no grid to measure them.
std::map<int, int> estimatedRowHeights(const SheetModel &model, double fontPoints);

// The number of sheet rows sheetWorkbook writes below the header row (the last row with
// content or format).
int writtenRowCount(const SheetModel &model);

} // namespace qv::sheetexport
