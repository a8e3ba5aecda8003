#pragma once

// The anchorage and lap rules and the bar-weight arithmetic of anchorlen: pure functions of
// their inputs, no window and no state, so the window, the command-line checker and the tests
// all run the very same code.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace qv::anchor {

// Item texts of the parameter lists, in list order; the indexes below refer to them.
QStringList seismicGradeItems();  // seismic grade
QStringList concreteGradeItems(); // concrete strength
QStringList anchorageFormItems();  // anchorage form
QStringList steelGradeItems();  // steel grade
QStringList barKindItems();  // bar type
QStringList constructionStateItems();  // construction state
QStringList lappedShareItems(); // joint area percentage
// Bar diameters in millimetres, as shown in the diameter list.
QStringList barDiameters();

inline constexpr int kSeismicGrades = 3;
inline constexpr int kConcreteStrengths = 5;
inline constexpr int kSteelGrades = 3;
inline constexpr int kBarTypes = 2;
inline constexpr int kAnchorCells = kSeismicGrades * kConcreteStrengths * kSteelGrades * kBarTypes;

// Base anchorage multiples (anchorage length / d): one for d <= 25 mm, one for d > 25 mm.
// 0 means the combination has no rule.
struct AnchorCell
{
    int upTo25;
    int over25;
};

// Seismic grade varies slowest, bar type fastest: see anchorCellIndex().
extern const std::array<AnchorCell, kAnchorCells> AnchorTable;

// Position of a combination in AnchorTable; -1 when an index is out of range.
int anchorCellIndex(int seismic, int concrete, int grade, int type);

// What the window passes in: the selected index of each list (-1 = nothing selected) and
// the number of decimals of the metre results.
struct AnchorInputs
{
    int seismicGrade = -1;
    int concreteGrade = -1;
    int anchorageForm = -1;
    int steelGrade = -1;
    int barKind = -1;
    int constructionState = -1;
    int lappedShare = -1;
    int barDiameter = -1;
    int lengthDecimals = 0;
};

// The five result texts, in the boxes' order. All empty when the combination has no rule.
struct AnchorResults
{
    QString anchorageMultiple; // anchorage multiple
    QString anchorageLength; // anchorage length, m
    QString bentAnchorageLength; // bent-anchorage length, m (0.4 Lae + 15 d)
    QString lapMultiple; // lap multiple
    QString lapLength; // lap length, m

    bool operator==(const AnchorResults &) const = default;
};

// Anchorage and lap lengths. std::nullopt when no diameter is chosen: the caller then leaves
// its result boxes as they are. A combination index out of range counts as "no rule".
std::optional<AnchorResults> calculateAnchorageAndLap(const AnchorInputs &in);

struct BarWeight
{
    QString barWeight; // single bar, t
    QString totalWeight; // all bars, t

    bool operator==(const BarWeight &) const = default;
};

// Weight of `barCount` bars of length `barLength` (m) and diameter `barDiameter` (mm), from the boxes' texts;
// a text that is not a number counts as 0. std::nullopt when `barLength` is empty: the weights
// shown stay as they are.
std::optional<BarWeight> calculateBarWeight(const QString &barLength, const QString &barCount,
                                            const QString &barDiameter);

// A box's text read as a decimal number; 0 when it is not a finite number.
double readNumber(const QString &text);

} // namespace qv::anchor
