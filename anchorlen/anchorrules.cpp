#include "anchorrules.h"

#include "numberformat.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::anchor {

QStringList seismicGradeItems() { return {u"一、二级"_s, u"三级"_s, u"四级及非抗震"_s}; }
QStringList concreteGradeItems() { return {u"C20"_s, u"C25"_s, u"C30"_s, u"C35"_s, u"≥C40"_s}; }
QStringList anchorageFormItems() { return {u"通常配筋形式"_s, u"末端采用机械锚固"_s}; }
QStringList steelGradeItems()
{
    return {u"HPB235(Ⅰ级)"_s, u"HRB335(Ⅱ级)"_s, u"HRB400/RRB400(Ⅲ级)"_s};
}
QStringList barKindItems() { return {u"普通钢筋"_s, u"环氧树脂涂层钢筋"_s}; }
QStringList constructionStateItems() { return {u"正常施工"_s, u"扰动施工"_s}; }
QStringList lappedShareItems() { return {u"≤25%"_s, u"50%"_s, u"100%"_s}; }

QStringList barDiameters()
{
    return {u"5.5"_s, u"6"_s,  u"6.5"_s, u"8"_s,  u"10"_s, u"12"_s, u"14"_s, u"16"_s,
            u"18"_s,  u"20"_s, u"22"_s,  u"24"_s, u"25"_s, u"26"_s, u"28"_s, u"30"_s,
            u"32"_s,  u"34"_s, u"36"_s,  u"40"_s, u"45"_s, u"50"_s};
}

// Columns: HPB235 plain, HPB235 coated, HRB335 plain, HRB335 coated, HRB400 plain,
// HRB400 coated. Coated HPB235 bars have no rule.
const std::array<AnchorCell, kAnchorCells> AnchorTable = {{
    {36, 36}, { 0,  0}, {44, 49}, {55, 61}, {53, 58}, {66, 73}, // 一、二级 C20
    {31, 31}, { 0,  0}, {38, 42}, {48, 53}, {46, 51}, {57, 63}, // 一、二级 C25
    {27, 27}, { 0,  0}, {34, 38}, {43, 47}, {41, 45}, {51, 56}, // 一、二级 C30
    {25, 25}, { 0,  0}, {31, 34}, {39, 43}, {37, 41}, {47, 51}, // 一、二级 C35
    {23, 23}, { 0,  0}, {29, 32}, {36, 39}, {34, 38}, {43, 47}, // 一、二级 ≥C40
    {33, 33}, { 0,  0}, {41, 45}, {51, 56}, {49, 53}, {61, 67}, // 三级 C20
    {28, 28}, { 0,  0}, {35, 39}, {44, 48}, {42, 46}, {53, 58}, // 三级 C25
    {25, 25}, { 0,  0}, {31, 34}, {39, 43}, {37, 41}, {47, 51}, // 三级 C30
    {23, 23}, { 0,  0}, {29, 31}, {36, 39}, {34, 38}, {43, 47}, // 三级 C35
    {21, 21}, { 0,  0}, {26, 29}, {33, 36}, {31, 34}, {39, 43}, // 三级 ≥C40
    {31, 31}, { 0,  0}, {39, 42}, {48, 53}, {46, 51}, {58, 63}, // 四级及非抗震 C20
    {27, 27}, { 0,  0}, {34, 37}, {42, 46}, {40, 44}, {50, 55}, // 四级及非抗震 C25
    {24, 24}, { 0,  0}, {30, 33}, {37, 41}, {36, 39}, {45, 49}, // 四级及非抗震 C30
    {22, 22}, { 0,  0}, {27, 30}, {34, 37}, {33, 36}, {41, 45}, // 四级及非抗震 C35
    {20, 20}, { 0,  0}, {25, 27}, {31, 34}, {30, 33}, {37, 41}, // 四级及非抗震 ≥C40
}};

int anchorCellIndex(int seismic, int concrete, int grade, int type)
{
    if (seismic < 0 || seismic >= kSeismicGrades || concrete < 0 || concrete >= kConcreteStrengths
        || grade < 0 || grade >= kSteelGrades || type < 0 || type >= kBarTypes)
        return -1;
    return ((seismic * kConcreteStrengths + concrete) * kSteelGrades + grade) * kBarTypes + type;
}

double readNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "inf" and "nan" parse, but they are no lengths or counts.
    return ok && std::isfinite(value) ? value : 0.0;
}

std::optional<AnchorResults> calculateAnchorageAndLap(const AnchorInputs &in)
{
    static const QStringList diameters = barDiameters();
    if (in.barDiameter < 0 || in.barDiameter >= diameters.size())
        return std::nullopt;

    AnchorResults out;
    const double d = diameters.at(in.barDiameter).toDouble();

    const int cell = anchorCellIndex(in.seismicGrade, in.concreteGrade, in.steelGrade, in.barKind);
    if (cell < 0)
        return out;
    double q = d > 25 ? AnchorTable[cell].over25 : AnchorTable[cell].upTo25;
    if (in.constructionState == 1) // disturbed construction
        q = q * 1.1;
    if (in.anchorageForm == 1) // mechanical anchorage at the bar end
        q = q * 0.7;
    if (q == 0)
        return out;

    out.anchorageMultiple = formatGeneral(q);
    // Lengths are worked out in extended precision from the stored q: in double, lengths that
    // end in a half millimetre fall just below the half (302.5 / 1000 -> 0.30249999999999999)
    // and the half-away rounding of the fixed form would shorten them.
    const long double qx = q;
    const long double qd = qx * d;
    // The minimum is judged on the straight length, also for the bent form.
    if (qd < 250) {
        out.anchorageLength = formatFixed(0.25, in.lengthDecimals);
        out.bentAnchorageLength = out.anchorageLength;
    } else {
        out.anchorageLength = formatFixedExtended(qd / 1000, in.lengthDecimals);
        out.bentAnchorageLength = formatFixedExtended((0.4L * qx * d + 15.0L * d) / 1000, in.lengthDecimals);
    }

    long double f = 0;
    switch (in.lappedShare) {
    case 0: f = 1.2L; break;
    case 1: f = 1.4L; break;
    case 2: f = 1.6L; break;
    default: return out; // no joint percentage: no lap
    }
    const long double lap = f * qx;
    out.lapMultiple = formatGeneral(double(lap));
    out.lapLength = lap * d < 300 ? formatFixed(0.3, in.lengthDecimals)
                            : formatFixedExtended(lap * d / 1000, in.lengthDecimals);
    return out;
}

std::optional<BarWeight> calculateBarWeight(const QString &barLength, const QString &barCount,
                                            const QString &barDiameter)
{
    if (barLength.isEmpty())
        return std::nullopt;
    const double d = readNumber(barDiameter);
    const double w = d * d * 0.00617; // kg per metre
    const double s = readNumber(barLength) * w / 1000;
    const double t = readNumber(barCount) * s;
    return BarWeight{formatFixed(s, 4), formatFixed(t, 4)};
}

} // namespace qv::anchor
