#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace qv::xls {

// A workbook as the spreadsheet writers take it: worksheets of cells, each with its value and
// format, plus merged ranges, column widths, hidden columns, row heights and page breaks. The
// sheet export and the report's export both build one and hand it to writeXls or writeXlsx.

enum class HAlign { General, Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct CellFormat
{
    QString fontName = QString::fromUtf16(u"宋体");
    double fontPoints = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor fontColor = QColor(0, 0, 0);
    QColor fill; // invalid: no fill
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool wrap = false;
    // Thin frame lines.
    bool borderLeft = false;
    bool borderTop = false;
    bool borderRight = false;
    bool borderBottom = false;
    QString numberFormat; // number cells, e.g. "0.00"; empty: General

    bool operator==(const CellFormat &) const = default;
};

struct Cell
{
    int row = 0; // zero-based
    int col = 0;
    std::variant<std::monostate, QString, double> value; // monostate: a blank with a format
    CellFormat format;
};

struct MergedRange
{
    int firstRow = 0;
    int firstCol = 0;
    int lastRow = 0;
    int lastCol = 0;
};

// How a worksheet prints: on A4, in an orientation, perhaps scaled to one page wide (as many
// pages tall as it needs), with or without grid lines.
struct PageSetup
{
    bool landscape = false;
    bool fitToPageWidth = false;
    bool printGridlines = false;
    double marginMm = -1; // on every side; negative: the reader's default
};

struct Worksheet
{
    QString name;
    std::vector<Cell> cells; // at most one per (row, col), any order
    std::vector<MergedRange> merges;
    std::map<int, int> columnWidthPixels; // by column, at 96 dpi
    std::set<int> hiddenColumns;
    double defaultRowHeightPoints = 0; // 0: the writer's default
    std::map<int, double> rowHeightPoints; // by row
    std::vector<int> pageBreaksBefore; // rows that start a new printed page
    std::optional<PageSetup> pageSetup; // none: the reader's defaults
    // The top rows that stay in view while the rest scrolls (frozen) and print at the top of
    // every page: a header row.
    int titleRows = 0;
    // Rows produced while the file is written, for sheets too large to hold as cells: called
    // for rows 0 .. generatedRows - 1 in order, it appends that row's cells. Used together
    // with `cells`, which must then hold no cell in those rows.
    int generatedRows = 0;
    std::function<void(int row, std::vector<Cell> &out)> generateRow;
};

struct Workbook
{
    QList<Worksheet> sheets;
};

// Called with 0..100 while a long workbook is written.
using ProgressFn = std::function<void(int percent)>;

// Both write to a temporary file beside path and rename it over path, so a failure never
// leaves a damaged file or removes an existing one. On failure: false, *error says why.
bool writeXls(const Workbook &book, const QString &path, QString *error,
              const ProgressFn &progress = {});
bool writeXlsx(const Workbook &book, const QString &path, QString *error,
               const ProgressFn &progress = {});

// Empty when writeXls can hold the workbook; otherwise why not (more than 65,536 rows or
// 256 columns, no sheet).
QString checkXlsLimits(const Workbook &book);

// The name a worksheet gets in a file: at most 31 characters, none of : \ / ? * [ ], and
// "Sheet<n>" for an empty one (index counts from 0).
QString fileSheetName(const QString &name, int index);

} // namespace qv::xls
