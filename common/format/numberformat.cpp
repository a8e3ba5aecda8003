#include "numberformat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv {
namespace {

// Decimal expansion of |value| (finite, non-zero) to `sig` significant digits:
// digits d1 d2 ... dsig and exponent e such that |value| ~ d1.d2d3... x 10^e.
struct Expansion
{
    char digits[40];
    int count = 0;
    int exponent = 0;
};

template <typename Real>
Expansion expand(Real magnitude, int sig)
{
    // std::to_chars gives the same exact expansion as printf's "%.*e", several times faster
    // (the whole-sheet recalculation formats every row).
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf - 1, magnitude,
                                   std::chars_format::scientific, sig - 1).ptr;
    *end = '\0';
    Expansion x;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            x.digits[x.count++] = *p;
    }
    if (*p == 'e')
        x.exponent = std::atoi(p + 1);
    return x;
}

template <typename Real>
const char *nonFiniteText(Real value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

template <typename Real>
QString nonFinite(Real value)
{
    return QString::fromLatin1(nonFiniteText(value));
}

// Formats with at most (trim) or exactly (!trim) `decimals` decimals from the expansion to
// `significant` digits, halves away from zero.
// The text goes into `out` (its room reused from call to call).
template <typename Real>
void formatDecimals(std::string &out, Real value, int decimals, bool trim, int significant)
{
    if (!std::isfinite(value)) {
        out = nonFiniteText(value);
        return;
    }
    if (decimals < 0)
        decimals = 0;
    const Real magnitude = std::fabs(value);
    if (magnitude >= Real(1e18)) {
        out = formatGeneral(double(value)).toLatin1().toStdString();
        return;
    }

    // kept digits (ASCII), integer digit count
    char kept[64];
    int keptCount = 0;
    int intDigits = 0; // number of digits before the point; may be <= 0
    bool negative = std::signbit(value);

    if (magnitude != 0) {
        const Expansion x = expand(magnitude, significant);
        intDigits = x.exponent + 1;
        int keep = intDigits + decimals; // how many expansion digits stay
        if (keep >= 0) {
            const int take = keep < x.count ? keep : x.count;
            for (int i = 0; i < take; ++i)
                kept[keptCount++] = x.digits[i];
            if (keep < x.count && x.digits[keep] >= '5') {
                int i = keptCount - 1;
                while (i >= 0 && kept[i] == '9') {
                    kept[i] = '0';
                    --i;
                }
                if (i >= 0) {
                    ++kept[i];
                } else {
                    // carry out of the first digit: prepend "1"
                    for (int j = keptCount; j > 0; --j)
                        kept[j] = kept[j - 1];
                    kept[0] = '1';
                    ++keptCount;
                    ++intDigits;
                }
            }
        }
        // keep < 0: even the first dropped digit is a leading zero; the result is zero
    }

    // digit at position k of the number (k = 0 is the first integer digit when
    // intDigits > 0); positions outside the kept digits are zero
    auto digitAt = [&](int k) -> char {
        return (k >= 0 && k < keptCount) ? kept[k] : '0';
    };

    bool allZero = true;
    for (int i = 0; i < keptCount; ++i)
        if (kept[i] != '0') {
            allZero = false;
            break;
        }

    // sign, integer digits (at least one), point, decimals
    out.resize(std::size_t(2 + (intDigits > 0 ? intDigits : 1) + decimals));
    int n = 0;
    if (negative && !allZero)
        out[n++] = '-';
    if (allZero || intDigits <= 0) {
        out[n++] = '0';
    } else {
        for (int k = 0; k < intDigits; ++k)
            out[n++] = digitAt(k);
    }
    if (decimals > 0) {
        const int pointAt = n;
        out[n++] = '.';
        for (int i = 0; i < decimals; ++i)
            out[n++] = allZero ? '0' : digitAt(intDigits + i);
        if (trim) {
            while (n > pointAt + 1 && out[n - 1] == '0')
                --n;
            if (n == pointAt + 1)
                n = pointAt;
        }
    }
    out.resize(std::size_t(n));
}

template <typename Real>
QString formatDecimals(Real value, int decimals, bool trim, int significant)
{
    std::string out;
    formatDecimals(out, value, decimals, trim, significant);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// The quantity text of the common case, where nothing is rounded away: the value's shortest
// round-trip text has at most 15 significant digits and at most `decimals` decimals. That text
// is then the value to 15 significant digits (decimals of 15 digits lie further apart than
// two doubles, so the shortest text is the nearest of them), which is what formatDecimals
// writes, trailing zeros dropped. False when the general path must decide.
bool formatQuantityExactly(std::string &out, double value, int decimals)
{
    if (!std::isfinite(value) || value == 0 || std::fabs(value) >= 1e15 || decimals < 0)
        return false;
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (ec != std::errc())
        return false;
    int significant = 0;
    int fraction = -1; // digits after the point, -1 without a point
    bool leading = true;
    for (const char *p = text; p != end; ++p) {
        if (*p == '.') {
            fraction = 0;
            continue;
        }
        if (*p < '0' || *p > '9')
            continue;
        if (fraction >= 0)
            ++fraction;
        if (leading && *p == '0')
            continue;
        leading = false;
        ++significant;
    }
    if (significant > 15 || fraction > decimals)
        return false;
    out.assign(text, end);
    return true;
}

} // namespace

QString formatQuantity(double value, int decimals)
{
    // 15 significant digits are the decimal number the user typed or meant: 2.675 is stored
    // as 2.67499999999999982 and must still round up, as a surveyor rounds it by hand.
    std::string out;
    if (formatQuantityExactly(out, value, decimals))
        return QString::fromLatin1(out.data(), qsizetype(out.size()));
    return formatDecimals(value, decimals, true, 15);
}

QLatin1StringView formatQuantityInto(std::string &buffer, double value, int decimals)
{
    if (!formatQuantityExactly(buffer, value, decimals))
        formatDecimals(buffer, value, decimals, true, 15);
    return QLatin1StringView(buffer.data(), qsizetype(buffer.size()));
}

QString formatFixed(double value, int decimals)
{
    return formatDecimals(value, decimals, false, 18);
}

QString formatFixedExtended(long double value, int decimals)
{
    return formatDecimals(value, decimals, false, 18);
}

QString formatGeneral(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0)
        return QStringLiteral("0");
    const Expansion x = expand(std::fabs(value), 15);
    int count = x.count;
    while (count > 1 && x.digits[count - 1] == '0')
        --count;
    const int e = x.exponent;
    char out[64];
    int n = 0;
    if (value < 0)
        out[n++] = '-';
    if (e < 15 && e >= -5) {
        if (e < 0) {
            out[n++] = '0';
            out[n++] = '.';
            for (int i = 0; i < -e - 1; ++i)
                out[n++] = '0';
            for (int i = 0; i < count; ++i)
                out[n++] = x.digits[i];
        } else {
            for (int k = 0; k <= e; ++k)
                out[n++] = k < count ? x.digits[k] : '0';
            if (count > e + 1) {
                out[n++] = '.';
                for (int k = e + 1; k < count; ++k)
                    out[n++] = x.digits[k];
            }
        }
    } else {
        out[n++] = x.digits[0];
        if (count > 1) {
            out[n++] = '.';
            for (int k = 1; k < count; ++k)
                out[n++] = x.digits[k];
        }
        n += std::snprintf(out + n, sizeof out - n, "E%d", e);
    }
    return QString::fromLatin1(out, n);
}

} // namespace qv
