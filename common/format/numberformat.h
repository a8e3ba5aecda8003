#pragma once

// Number formats shared by the sheet, the expression commands, the shapes and the companion
// programs (the quantity format, "0.###" of the expression commands, "0.##" of the shapes).
// Pure functions of the format library: no GUI, no locale (the decimal point is always ".").

#include <QLatin1StringView>
#include <QString>

#include <string>

namespace qv {

// The quantity format: the pattern "0." followed by `decimals` times "#".
// At most `decimals` decimals (negative `decimals` counts as 0); trailing zeros and a bare
// trailing point are dropped, so decimals 0 gives an integer text.
// Rounding: the value is first rounded to 15 significant decimal digits (the decimal number
// meant, not its binary neighbour), then the first dropped digit decides, 5 and above
// rounding away from zero:
//   formatQuantity(1.125, 2) == "1.13", formatQuantity(2.675, 2) == "2.68"
//   (2.675 is stored as 2.67499999999999982), formatQuantity(3.7, 0) == "4",
//   formatQuantity(-1.005, 2) == "-1.01", formatQuantity(0.5*0.5*3.3, 2) == "0.83".
// Negative values carry a leading "-"; a result that rounds to zero reads "0" (never "-0").
// Values of magnitude 1e18 and above are written in the general form.
// NaN and infinities give "NAN", "INF", "-INF".
QString formatQuantity(double value, int decimals);
// The same text without a new string: written into `buffer`, whose room is reused from call
// to call, and returned as a view of it (valid until the buffer changes).
QLatin1StringView formatQuantityInto(std::string &buffer, double value, int decimals);

// The fixed form of the anchorage calculator: exactly `decimals` decimals (0: integer text
// without a point), rounded from the 18-significant-digit expansion, halves away from
// zero. A result that rounds to zero has no sign ("0.00"). Magnitudes of 1e18 and above
// and non-finite values as in formatQuantity.
QString formatFixed(double value, int decimals);

// The fixed form of a value computed in extended precision (long double), expanded from that
// precision: a length such as 302.5 mm / 1000 is the half 0.3025 there and rounds to 0.303,
// where its nearest double, 0.30249999999999999, would give 0.302. Where long double is no
// wider than double this is formatFixed().
QString formatFixedExtended(long double value, int decimals);

// The general form: the shortest text with at most 15 significant digits (value rounded to
// 15 significant digits, trailing zeros dropped). Fixed notation when the value has at most
// 15 integer digits and its magnitude is at least 1e-5; otherwise scientific notation with
// an "E", a "-" for negative exponents and no leading zeros in the exponent ("1E20",
// "1.5E-6"). Zero (also -0) gives "0". NaN and infinities give "NAN", "INF", "-INF".
QString formatGeneral(double value);

} // namespace qv
