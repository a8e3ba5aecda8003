#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace qv {

class Sheet;
class SheetModel;

// What to look for in the sheet: the text, one column or all the columns a user types in
// (计算部位, 项目名称, 计算表达式, 单位, 引用), and how a cell must match.
struct SearchOptions
{
    QString text;
    int column = 0; // 0: every searchable column; otherwise one of them (SheetCol)
    bool matchCase = false;
    bool wholeCell = false;
};

// A cell in sheet numbering.
struct SheetCell
{
    int col = 0;
    int row = 0;
    bool isValid() const { return row > 0; }
    friend bool operator==(const SheetCell &, const SheetCell &) = default;
};

// Find and replace on the sheet, without a window. Cells are visited row by row, the columns
// of a row from left to right. In the expression column only the expression and its notes
// count, never the 「=result」 after it; on a summary row, the item names of its lines.
// Replacing hands every changed cell to the sheet as a typed edit (evaluation, error rows,
// reference names, summaries, units), leaves summary rows alone, and makes a replace of
// all cells one undo step in which each question of the sheet is asked at most once.
class SheetSearch
{
public:
    // The searchable columns, in visiting order.
    static const std::vector<int> &searchableColumns();

    explicit SheetSearch(Sheet &sheet);

    void setOptions(const SearchOptions &options) { m_options = options; }
    const SearchOptions &options() const { return m_options; }

    // The part of a cell the search reads.
    static QString searchedText(const SheetModel &model, int col, int row);
    bool matches(int col, int row) const;
    int countMatches() const;
    // Every matching cell, in visiting order.
    std::vector<SheetCell> matchingCells() const;

    // The next (or previous) matching cell after (before) `from`, wrapping at the end (start)
    // of the sheet; `wrapped` tells whether it did. Invalid when nothing matches or the text
    // is empty.
    SheetCell find(SheetCell from, bool forward, bool *wrapped = nullptr) const;

    // The cell's text after the replace (for the expression column: the new expression,
    // without a result); empty optional-like: `changed` false when nothing would change.
    QString replacedText(int col, int row, const QString &replacement, bool *changed) const;
    // May this cell be replaced in? A matching cell of a searched column, not on a summary row.
    bool canReplace(int col, int row) const;

    struct ReplaceCount
    {
        int cells = 0;     // cells changed
        int errorRows = 0; // rows whose expression now fails
    };
    // Replaces in the one cell as a typed edit of it. False when it cannot be replaced there.
    bool replaceCell(int col, int row, const QString &replacement, ReplaceCount *count = nullptr);
    // Replaces in every matching cell: one undo step, behind the progress window for long work.
    ReplaceCount replaceAll(const QString &replacement);

private:
    bool columnSearched(int col) const;
    bool textMatches(QStringView text) const;

    Sheet &m_sheet;
    SearchOptions m_options;
};

} // namespace qv
