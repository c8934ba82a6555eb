// bwps/money.h: the one rounding of money. Every amount the posting
// computes (a line's cost, a ledger line, a history bucket, an activity's
// value, a running total) is rounded here, so that the ledger, the
// statistics and the stock agree to the cent.
//
// The rule is the screens' own: half away from zero, and a product that
// binary arithmetic left a hair below the half (1.005 is stored as
// 1.00499999999999989...) still counts as the half: 1.005 -> 1.01,
// -2.675 -> -2.68, 3 x 1.005 -> 3.02.
#ifndef BWPS_MONEY_H
#define BWPS_MONEY_H

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace bwps::money {

// `value` rounded to `decimals` places (0 to 12); not a number and the
// infinities come back as they are, and a rounded zero is never negative.
inline double Round(double value, int decimals = 2)
{
    if (!std::isfinite(value))
        return value;
    static constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                         1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    const double scale = kScales[decimals < 0 ? 0 : decimals > 12 ? 12 : decimals];
    const double scaled = value * scale;
    const double size = std::fabs(scaled);
    // The noise of one multiplication and of the sums before it: a few
    // units of the last place, and never less than a billionth of a unit.
    const double ulps = size * 4 * DBL_EPSILON;
    const double noise = ulps > 1e-9 ? ulps : 1e-9;
    // Above 2^52 every double is whole already; below it a cut toward zero
    // is the floor of a value that is not negative.
    const double half = size + 0.5 + noise;
    const double whole =
        half < 4503599627370496.0 ? static_cast<double>(static_cast<int64_t>(half)) : half;
    const double out = (scaled >= 0 ? whole : -whole) / scale;
    return out == 0.0 ? 0.0 : out;
}

// To the cent.
inline double Cents(double value)
{
    return Round(value, 2);
}

// Less than a tenth of a cent either way (or not a number): no amount.
inline bool IsZero(double value)
{
    return !std::isfinite(value) || std::fabs(value) < 0.001;
}

// Below minus a tenth of a cent.
inline bool IsNegative(double value)
{
    return value < -0.001;
}

}  // namespace bwps::money

#endif
