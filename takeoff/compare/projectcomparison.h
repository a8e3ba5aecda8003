#pragma once

#include <QString>

#include <vector>

namespace qv {

// One line of a take-off as the comparison sees it. A content row is one line; a summary row
// is one line per item it totals (its title as the position, the item name, the total).
struct ComparedLine
{
    int row = 0;          // sheet row
    QString position;     // 计算部位; the title on a summary row
    QString item;         // 项目名称
    QString expression;   // 计算表达式 without its "=result"; empty on a summary line
    QString quantity;     // 工程量 as shown
    QString unit;         // 单位
    bool summary = false; // a line of a summary row
    bool error = false;   // the row's evaluation failed
};

// The lines of one side and what the header of a printed comparison names.
struct ComparedProject
{
    QString path;
    QString name;    // the project name of the project header (the file name when empty)
    QString created; // dates as shown in the header, yyyy-MM-dd hh:mm
    QString modified;
    std::vector<ComparedLine> lines;
};

enum class ChangeKind { Added, Removed, Changed };

// One change between the old side (送审) and the new side (审定). Indexes point into the
// lines of each side; -1 where a side has none.
struct LineChange
{
    ChangeKind kind = ChangeKind::Changed;
    int oldLine = -1;
    int newLine = -1;
};

// The totals of one item (by name and unit) on each side.
struct ItemTotal
{
    QString item;
    QString unit;
    double oldTotal = 0;
    double newTotal = 0;
    bool onOld = false; // the item has a counted row on that side
    bool onNew = false;
    double difference() const { return newTotal - oldTotal; }
};

// The totals of all items of one unit.
struct UnitTotal
{
    QString unit;
    double oldTotal = 0;
    double newTotal = 0;
    double difference() const { return newTotal - oldTotal; }
};

struct Comparison
{
    std::vector<LineChange> changes; // in sheet order
    std::vector<ItemTotal> items;    // every item of either side, sorted by name and unit
    std::vector<UnitTotal> units;    // sorted by unit
    int decimals = 2;                // the rounding under which totals count as equal
    // Items whose totals differ at that rounding, or that exist on one side only.
    int changedItemCount() const;
};

// Compares two takes of a take-off as a text diff compares lines: the lines are matched on
// their position, item and expression (a longest common subsequence, found by a Myers diff);
// an unmatched removed line and added line in the same gap with the same position and item
// are paired as one changed line, and a matched pair whose quantity, unit or error mark
// differs is a changed line as well. Item totals count the content rows with an item name
// and a quantity, as the summary rows do. `decimals` is the rounding under which two totals
// count as equal.
Comparison compareProjects(const std::vector<ComparedLine> &oldLines,
                           const std::vector<ComparedLine> &newLines, int decimals);

// Is a total difference zero at the display rounding of `decimals`?
bool isZeroDifference(double difference, int decimals);

// Shown texts of the kinds: 新增, 删除, 修改; and the tool's added, removed, changed.
QString changeKindText(ChangeKind kind);
const char *changeKindKeyword(ChangeKind kind);

} // namespace qv
