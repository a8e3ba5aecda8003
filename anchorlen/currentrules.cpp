#include "currentrules.h"

#include "numberformat.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::anchor {

namespace {

struct Grade
{
    const char16_t *name;
    int alphaPercent; // α × 100: 16 plain, 14 ribbed
    int fy;
};

constexpr Grade kGrades[] = {
    {u"HPB300", 16, 270},  {u"HRB335", 14, 300},  {u"HRBF335", 14, 300}, {u"HRB400", 14, 360},
    {u"HRBF400", 14, 360}, {u"RRB400", 14, 360},  {u"HRB500", 14, 435},  {u"HRBF500", 14, 435},
};

// ft × 100 for C20, C25 ... C60; the higher classes take C60's value.
constexpr int kFtHundredths[] = {110, 127, 143, 157, 171, 180, 189, 196, 204};

constexpr double kMinimumLa = 200;
constexpr double kMinimumLap = 300;

const Grade *findGrade(const QString &name)
{
    for (const Grade &g : kGrades) {
        if (name == QStringView(g.name))
            return &g;
    }
    return nullptr;
}

long double lapFactor(double share)
{
    if (share <= 25)
        return 1.2L;
    if (share <= 50)
        return 1.2L + 0.2L * (share - 25) / 25;
    return 1.4L + 0.2L * (share - 50) / 50;
}

long double coverFactor(double k)
{
    if (k < 3)
        return 1;
    if (k >= 5)
        return 0.7L;
    return 0.8L - 0.05L * (k - 3);
}

QString seismicName(int seismic)
{
    switch (seismic) {
    case 1: return u"一级抗震"_s;
    case 2: return u"二级抗震"_s;
    case 3: return u"三级抗震"_s;
    case 4: return u"四级抗震"_s;
    default: return u"非抗震"_s;
    }
}

QString num(long double v)
{
    return formatGeneral(double(v));
}

// A length on its way through the formulas: a multiple of d until a minimum replaces it by
// millimetres.
struct Length
{
    bool inD;
    long double value;

    QString text() const { return num(value) + (inD ? u"d"_s : u" mm"_s); }
};

// "name = factor × base = product → result mm", with the minimum spelt out when it applies.
QString formulaLine(const QString &name, long double factor, Length base, double d,
                    double minimum, int result, Length *product)
{
    QString line = name + u" = "_s + num(factor) + u" × "_s + base.text();
    const long double value = factor * base.value;
    const long double mm = base.inD ? value * d : value;
    if (base.inD)
        line += u" = "_s + num(value) + u'd';
    if (minimum > 0 && mm < minimum) {
        line += u" = "_s + num(mm) + u" mm < "_s + num(minimum) + u" mm → "_s
                + QString::number(result) + u" mm"_s;
        if (product)
            *product = {false, minimum};
        return line;
    }
    line += u" → "_s + QString::number(result) + u" mm"_s;
    if (product)
        *product = {base.inD, value};
    return line;
}

} // namespace

QStringList currentGrades()
{
    QStringList names;
    for (const Grade &g : kGrades)
        names << QString::fromUtf16(g.name);
    return names;
}

QStringList currentConcreteClasses()
{
    QStringList names;
    for (int c = 20; c <= 80; c += 5)
        names << u"C"_s + QString::number(c);
    return names;
}

int roundUpToMm(long double mm)
{
    return int(std::ceil(mm - 1e-6L));
}

CurrentAnchorResults calcCurrentAnchorage(const CurrentAnchorInputs &in)
{
    CurrentAnchorResults out;
    const Grade *grade = findGrade(in.grade);
    if (!grade) {
        out.error = u"未知的钢筋牌号：%1"_s.arg(in.grade);
        return out;
    }
    if (in.concrete < 20 || in.concrete > 80 || in.concrete % 5 != 0) {
        out.error = u"混凝土强度等级应为C20～C80（每级5）"_s;
        return out;
    }
    if (in.seismic < 0 || in.seismic > 4) {
        out.error = u"抗震等级应为一级至四级或非抗震"_s;
        return out;
    }
    if (!(in.d >= 6 && in.d <= 50)) {
        out.error = u"钢筋直径应在6～50 mm之间"_s;
        return out;
    }
    if (!(in.share >= 0 && in.share <= 100)) {
        out.error = u"搭接钢筋面积百分率应在0～100%之间"_s;
        return out;
    }
    if (in.cover && !(*in.cover >= 0 && std::isfinite(*in.cover))) {
        out.error = u"保护层厚度应为不小于0的直径倍数"_s;
        return out;
    }
    const bool plain = grade->alphaPercent == 16;
    if (in.epoxy && plain) {
        out.error = u"环氧树脂涂层修正只用于带肋钢筋，HPB300无此规则"_s;
        return out;
    }

    const int ftHundredths = kFtHundredths[std::min(in.concrete, 60) / 5 - 4];
    out.alpha = grade->alphaPercent / 100.0;
    out.fy = grade->fy;
    out.ft = ftHundredths / 100.0;
    // α·fy/ft = alphaPercent·fy/ftHundredths exactly; rounded half up in whole numbers so that
    // no binary fraction decides a tie.
    const int numerator = grade->alphaPercent * grade->fy;
    out.exactMultiple = double(numerator) / ftHundredths;
    out.labd = (2 * numerator + ftHundredths) / (2 * ftHundredths);
    out.lab = roundUpToMm((long double)out.labd * in.d);

    long double zetaA = 1;
    if (!plain && in.d > 25)
        zetaA *= 1.1L;
    if (in.epoxy)
        zetaA *= 1.25L;
    if (in.disturbed)
        zetaA *= 1.1L;
    if (in.cover)
        zetaA *= coverFactor(*in.cover);
    zetaA = std::max(zetaA, 0.6L);
    out.zetaA = zetaA;

    const long double zetaAE = in.seismic == 1 || in.seismic == 2 ? 1.15L
                               : in.seismic == 3                  ? 1.05L
                                                                  : 1.0L;
    out.zetaAE = zetaAE;
    const long double zetaL = lapFactor(in.share);
    out.zetaL = zetaL;

    out.laExact = std::max<long double>(zetaA * out.labd * in.d, kMinimumLa);
    out.laEExact = zetaAE * out.laExact;
    out.llExact = std::max<long double>(zetaL * out.laExact, kMinimumLap);
    out.llEExact = std::max<long double>(zetaL * out.laEExact, kMinimumLap);
    out.la = roundUpToMm(out.laExact);
    out.laE = roundUpToMm(out.laEExact);
    out.ll = roundUpToMm(out.llExact);
    out.llE = roundUpToMm(out.llEExact);

    if (plain)
        out.notes << u"HPB300钢筋末端应做180°弯钩，弯后平直段长度不应小于3d"_s;
    // The lap lengths shown are tension laps: lapping stops at 25 mm in tension and at 28 mm
    // in compression (GB 50010-2010 §8.4.2).
    if (in.d > 25)
        out.notes << u"受拉钢筋直径大于25 mm时不宜采用绑扎搭接"_s;
    if (in.d > 28)
        out.notes << u"受压钢筋直径大于28 mm时不宜采用绑扎搭接"_s;
    return out;
}

QStringList currentAnchorageText(const CurrentAnchorInputs &in, const CurrentAnchorResults &out)
{
    if (!out.error.isEmpty())
        return {out.error};
    QStringList lines;
    const QString exact = QString::number(out.exactMultiple, 'f', 2);
    const bool whole = std::round(out.exactMultiple * 100) == out.exactMultiple * 100;
    lines << u"lab = α·fy/ft·d = %1 × %2 / %3 × d %4 %5d → %6d = %7 mm"_s
                 .arg(num(out.alpha), QString::number(out.fy), QString::number(out.ft, 'f', 2),
                      whole ? u"="_s : u"≈"_s, whole ? num(out.exactMultiple) : exact,
                      QString::number(out.labd), QString::number(out.lab));

    QStringList factors;
    if (out.alpha < 0.15 && in.d > 25)
        factors << u"1.1（带肋钢筋d>25）"_s;
    if (in.epoxy)
        factors << u"1.25（环氧树脂涂层）"_s;
    if (in.disturbed)
        factors << u"1.1（施工扰动）"_s;
    if (in.cover && *in.cover >= 3)
        factors << u"%1（保护层%2d）"_s.arg(num(coverFactor(*in.cover)), num(*in.cover));
    QString zeta = u"ζa = "_s;
    if (factors.isEmpty())
        zeta += u"1（无修正）"_s;
    else if (factors.size() == 1)
        zeta += factors.first();
    else
        zeta += factors.join(u" × "_s) + u" = "_s + num(out.zetaA);
    if (out.zetaA == 0.6L && !factors.isEmpty())
        zeta += u"（不小于0.6）"_s;
    lines << zeta;
    lines << u"ζaE = %1（%2）"_s.arg(num(out.zetaAE), seismicName(in.seismic));
    lines << u"ζl = %1（搭接钢筋面积百分率%2%）"_s.arg(num(out.zetaL), num(in.share));

    Length la, laE;
    lines << formulaLine(u"la"_s, out.zetaA, {true, (long double)out.labd}, in.d, kMinimumLa,
                         out.la, &la);
    lines << formulaLine(u"laE"_s, out.zetaAE, la, in.d, 0, out.laE, &laE);
    lines << formulaLine(u"ll"_s, out.zetaL, la, in.d, kMinimumLap, out.ll, nullptr);
    lines << formulaLine(u"llE"_s, out.zetaL, laE, in.d, kMinimumLap, out.llE, nullptr);
    for (const QString &note : out.notes)
        lines << u"注：%1"_s.arg(note);
    return lines;
}

} // namespace qv::anchor
