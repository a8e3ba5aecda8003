#pragma once

#include "table.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qv::tableimport {

// The sheet columns a workbook column can give.
enum class Field { Position, Item, Expression, Quantity, Unit, Reference };
inline constexpr int FieldCount = 6;

// "计算部位", "项目名称", "计算表达式", "工程量", "单位", "引用"
QString fieldName(Field field);
// The short names of the tool's --map: "部位", "名称", "表达式", "工程量", "单位", "引用".
QString fieldKey(Field field);

// Which workbook column (0 = A) gives each field; -1 for none.
struct ColumnMap
{
    std::array<int, FieldCount> columns{-1, -1, -1, -1, -1, -1};

    int &operator[](Field f) { return columns[size_t(f)]; }
    int operator[](Field f) const { return columns[size_t(f)]; }
    bool operator==(const ColumnMap &) const = default;
    bool isEmpty() const;
    // "部位=A,名称=B,…" (fields without a column left out), and back; nullopt for a text
    // that names an unknown field or column.
    QString toText() const;
    static std::optional<ColumnMap> fromText(const QString &text);
};

// The worksheet name our own sheet export writes: its columns are the sheet's from
// 计算部位 on, without a header row, followed by the row kind.
inline constexpr char16_t ExportSheetName[] = u"Qelvo工程量计算稿";
bool isOwnExport(const table::Sheet &sheet);
ColumnMap ownExportMapping();

// The header row: the first of the first rows whose cells name at least two fields by the
// words surveyors use; an index into sheet.rows, -1 when none does.
int guessHeaderRow(const table::Sheet &sheet);
// The mapping the header words suggest (the first column that names a field wins). Without a
// header row, the sheet's own column order A..F.
ColumnMap guessMapping(const table::Sheet &sheet, int headerIndex);
// The header texts joined by tabs: the key under which a chosen mapping is remembered.
QString headerLayout(const table::Sheet &sheet, int headerIndex);

// Is a formula plain arithmetic the evaluator reads as the spreadsheet does: numbers,
// + - * / ^, brackets and the functions that mean the same in both (SQRT, ABS, LN)?
bool isPlainArithmetic(const QString &formula);
// A text as a note of an expression may hold it: without brackets and "=".
QString noteText(const QString &text);

// One row for the sheet.
struct ImportRow
{
    int sourceRow = 0; // row number in the file
    bool hidden = false;
    bool summary = false; // a summary row (its title in position)
    QString position;
    QString item;
    QString expression;
    QString unit;
    QString reference;
    std::optional<double> workbookQuantity; // the workbook's own quantity, when it gives one
};

// A workbook row that totals the rows above it and is not imported.
struct SubtotalRow
{
    int sourceRow = 0;
    QString name;
    QString quantity;
};

struct BuildOptions
{
    ColumnMap map;
    int headerIndex = -1;          // rows up to this one are not imported
    bool subtotalSummaries = false; // a summary row above the rows of each subtotal
};

struct BuiltRows
{
    std::vector<ImportRow> rows;
    std::vector<SubtotalRow> subtotals;
};

// Turns the rows below the header into sheet rows: empty rows left out, subtotal rows
// (no expression and an item name ending in 合计, 小计 or 汇总, or a SUM over the rows above
// in the quantity column) set aside; each expression by the formula rule.
BuiltRows buildRows(const table::Sheet &sheet, const BuildOptions &options);

} // namespace qv::tableimport
