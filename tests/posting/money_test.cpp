// The one rounding of money: a table of amounts, and the screens' own rule
// (the framework's FxRound) on every half cent up to ten thousand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "bwps/money.h"
#include "fx.h"

namespace {

TEST(Money, RoundsHalfAwayFromZeroOverTheNoiseOfBinaryFractions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double value;
        int decimals;
        double rounded;
    } cases[] = {
        {"1.005 is stored a hair below the half", 1.005, 2, 1.01},
        {"and so is minus 1.005", -1.005, 2, -1.01},
        {"three units at 1.005", 3 * 1.005, 2, 3.02},
        {"2.675", 2.675, 2, 2.68},
        {"below the half", 1.0049, 2, 1.0},
        {"a sum of cents keeps its cents", 0.1 + 0.2, 2, 0.3},
        {"to whole units", 2.5, 0, 3.0},
        {"to four places", 1.00005, 4, 1.0001},
        {"decimals below 0 count as 0", 7.5, -3, 8.0},
        {"a negative that rounds to nothing is 0", -0.004, 2, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bwps::money::Round(c.value, c.decimals), c.rounded) << c.what;
        if (c.rounded == 0.0) {
            EXPECT_FALSE(std::signbit(bwps::money::Round(c.value, c.decimals))) << c.what;
        }
    }
    EXPECT_TRUE(std::isnan(bwps::money::Round(nan)));
    EXPECT_EQ(bwps::money::Cents(1.005), 1.01);
}

TEST(Money, AgreesWithTheScreensOnEveryHalfCent)
{
    int differ = 0;
    for (int cents = -1000000; cents <= 1000000; ++cents) {
        const double half = cents / 100.0 + (cents < 0 ? -0.005 : 0.005);
        if (bwps::money::Cents(half) != FxRound(half, 2))
            ++differ;
    }
    EXPECT_EQ(differ, 0);
}

// The money rounding and the screens' FxRound are one rule: the same
// double, to the bit, at the edges of its range as well as on the halves.
TEST(Money, IsTheScreensRuleAtTheEdges)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int decimals;
    } const cases[] = {
        {0.0, 2},
        {-0.0, 2},
        {-0.004, 2},
        {-0.005, 2},
        {0.5, 0},
        {-0.5, 0},
        {1.5, 0},
        {2.5, 0},
        {1.00005, 4},
        {0.0000005, 6},
        {1.0000000000005, 12},
        {7.5, -3},
        {7.123456789012345, 15},
        {4503599627370495.5, 0},  // the last half below 2^52
        {4503599627370496.0, 0},  // 2^52: every double above is whole
        {9007199254740993.0, 2},
        {-9007199254740993.0, 2},
        {45035996273704.955, 2},  // 2^52 once scaled
        {1e300, 2},
        {-1e300, 12},
        {std::numeric_limits<double>::denorm_min(), 2},
        {std::numeric_limits<double>::max(), 0},
        {inf, 2},
        {-inf, 2},
        {0.1 + 0.2, 2},
        {19.99 * 3, 2},
        {-2.675, 2},
        {1e-9, 9},
        {5e-10, 9},
    };
    for (const Case& c : cases) {
        const double money = bwps::money::Round(c.value, c.decimals);
        const double screens = FxRound(c.value, c.decimals);
        EXPECT_EQ(std::memcmp(&money, &screens, sizeof money), 0)
            << c.value << " to " << c.decimals << ": " << money << " and " << screens;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(bwps::money::Round(nan, 2)) && std::isnan(FxRound(nan, 2)));
}

// A number past the places a double has is whole already: it comes back as
// it is, never moved by the noise allowance, never made infinite.
TEST(Money, AWholeNumberPastTheDoublesPlacesStaysItself)
{
    const double cases[] = {4503599627370496.0, -4503599627370496.0, 9007199254740994.0, 1e300,
                            std::numeric_limits<double>::max()};
    for (const double value : cases)
        for (int decimals : {0, 2, 12})
            EXPECT_EQ(bwps::money::Round(value, decimals), value) << value << " to " << decimals;
}

TEST(Money, ATenthOfACentIsNoAmount)
{
    EXPECT_TRUE(bwps::money::IsZero(0.0009));
    EXPECT_TRUE(bwps::money::IsZero(-0.0009));
    EXPECT_TRUE(bwps::money::IsZero(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(bwps::money::IsZero(0.001));
    EXPECT_TRUE(bwps::money::IsNegative(-0.0011));
    EXPECT_FALSE(bwps::money::IsNegative(-0.0009));
}

}  // namespace
