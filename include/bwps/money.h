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

#include <cmath>

#include "fx.h"

namespace bwps::money {

// `value` rounded to `decimals` places (0 to 12) by the screens' own rule
// (FxRound); not a number and the infinities come back as they are, and a
// rounded zero is never negative.
inline double Round(double value, int decimals = 2)
{
    return FxRound(value, decimals);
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
