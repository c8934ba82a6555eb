// Dates as year*10000 + month*100 + day and the clock.
#include "fx.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case is parsed, checked for validity and formatted back. A date is refused as 0, so the
// validity check must agree with whether the parse gave a nonzero date. Two-digit years 00 to 49
// fall in the 2000s and 50 to 99 in the 1900s: "01/01/49" gives 20490101 and "01/01/50" gives
// 19500101. Six digits read as MMDDYY ("110524" gives 20241105), and eight as YYYYMMDD.
TEST(Dates, ParseAndFormat)
{
    struct Case {
        const char* text;
        int32_t date;  // 0: refused
        const char* shown;
    };
    const Case cases[] = {
        {"02/29/24", 20240229, "02/29/24"},
        {"2/29/2024", 20240229, "02/29/24"},
        {"02/29/23", 0, ""},
        {"02/29/2000", 20000229, "02/29/00"},
        {"02/29/1900", 0, ""},
        {"12/31/99", 19991231, "12/31/99"},
        {"01/01/49", 20490101, "01/01/49"},
        {"01/01/50", 19500101, "01/01/50"},
        {"13/01/24", 0, ""},
        {"04/31/24", 0, ""},
        {"20241105", 20241105, "11/05/24"},
        {"110524", 20241105, "11/05/24"},
        {" 11-05-2024 ", 20241105, "11/05/24"},
        {"11/05", 0, ""},
        {"11/05/024", 0, ""},
        {"", 0, ""},
        {"  /  /  ", 0, ""},
        {"ab/cd/ef", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.date, FxDateParse(c.text)) << "'" << c.text << "'";
        EXPECT_EQ(c.date != 0, FxDateValid(c.text) != 0) << "'" << c.text << "'";
        // The buffer starts as "x", so an empty expected text shows that the format wrote an empty
        // result for a refused date rather than leaving the buffer as it was.
        char out[16] = "x";
        EXPECT_STREQ(c.shown, FxDateFormat(out, c.date)) << "'" << c.text << "'";
    }
    char out[16];
    // The long form keeps all four digits of the year, where the short form keeps the last two.
    EXPECT_STREQ("02/29/2024", FxDateFormatLong(out, 20240229));
    EXPECT_STREQ("", FxDateFormat(out, 20240230));  // not a date
}

TEST(Dates, MonthEndsAndArithmetic)
{
    struct Case {
        int32_t date;
        int32_t monthEnd;
        int32_t nextDay;
        int32_t plusMonth;
        int32_t plusYear;
    };
    // Adding a month or a year keeps the day unless the target month is shorter, then it falls to
    // that month's last day. For example, 20240131 plus one month gives 20240229, and 20240229
    // plus one year gives 20250228.
    const Case cases[] = {
        {20240101, 20240131, 20240102, 20240201, 20250101},
        {20240131, 20240131, 20240201, 20240229, 20250131},  // into a leap February
        {20230131, 20230131, 20230201, 20230228, 20240131},
        {20240229, 20240229, 20240301, 20240329, 20250228},  // Feb 29 one year on
        {20231231, 20231231, 20240101, 20240131, 20241231},
        {21000215, 21000228, 21000216, 21000315, 21010215},  // 2100 is not leap
        {20000210, 20000229, 20000211, 20000310, 20010210},  // 2000 is
        {20240430, 20240430, 20240501, 20240530, 20250430},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.monthEnd, FxMonthEnd(c.date)) << c.date;
        // An adjustment of -1 lands on the month's end and +1 on the next day, so both must agree
        // with FxMonthEnd and FxDateAddDays.
        EXPECT_EQ(c.monthEnd, FxDateAdjust(c.date, -1)) << c.date;
        EXPECT_EQ(c.nextDay, FxDateAdjust(c.date, 1)) << c.date;
        EXPECT_EQ(c.nextDay, FxDateAddDays(c.date, 1)) << c.date;
        EXPECT_EQ(c.plusMonth, FxDateAddMonths(c.date, 1)) << c.date;
        EXPECT_EQ(c.plusYear, FxDateAddYears(c.date, 1)) << c.date;
        // The function that FxOrdinal(70) returns is cast to the add-years signature and must give
        // the same results as FxDateAddYears.
        EXPECT_EQ(c.plusYear, reinterpret_cast<int32_t (*)(int32_t, int)>(FxOrdinal(70))(c.date, 1))
            << c.date;
    }
    EXPECT_EQ(20231201, FxDateAddMonths(20240101, -1));
    EXPECT_EQ(20231231, FxDateAddDays(20240101, -1));
    EXPECT_EQ(20240301, FxDateAddDays(20240228, 2));
    // An impossible date such as February 30 yields 0 from the arithmetic calls and from
    // FxMonthEnd, never a nearby date.
    EXPECT_EQ(0, FxDateAddDays(20240230, 1));  // no date from a bad date
    EXPECT_EQ(0, FxMonthEnd(0));
    EXPECT_EQ(20240301, FxDateOfPeriod(2024, 3));
    EXPECT_EQ(0, FxDateOfPeriod(2024, 13));
    EXPECT_EQ(2024, FxDateYear(20241105));
    EXPECT_EQ(2024, FxYearOfDate(20241105));
}

TEST(Dates, DayNumbersKeepCalendarOrder)
{
    // Day numbers count from 19000101 as day 1, and an invalid date gets 0.
    EXPECT_EQ(1, FxDayNumber(19000101));
    EXPECT_EQ(0, FxDayNumber(20240230));
    EXPECT_EQ(365, FxDayNumber(20240101) - FxDayNumber(20230101));
    EXPECT_EQ(366, FxDayNumber(20250101) - FxDayNumber(20240101));
    EXPECT_EQ(30, FxDayNumber(20240301) - FxDayNumber(20240131));  // through February 29
    // With prev at 0 the first day compares only with itself. Every later day must then be exactly
    // one more than the one before and map back to the same date, across both the year end and
    // February 29, 2024.
    int32_t prev = 0;
    for (int32_t d = 20231225; d != 20240310; d = FxDateAddDays(d, 1)) {
        int32_t n = FxDayNumber(d);
        EXPECT_EQ(prev ? prev + 1 : n, n);
        EXPECT_EQ(d, FxDateOfDayNumber(n));
        prev = n;
    }
}

TEST(Dates, TodayFollowsTheProgramDate)
{
    // Resetting before and after keeps the program date set here from leaking into other tests,
    // which expect the system date.
    FxReset();
    int32_t system = FxSystemDate();
    EXPECT_NE(0, FxDateIsValid(system));
    EXPECT_EQ(system, FxToday());
    FxSetProgramDate(20240515);
    EXPECT_EQ(20240515, FxToday());
    EXPECT_EQ(2024, FxYearOfDate(FxToday()));
    FxSetProgramDate(0);
    EXPECT_EQ(system, FxToday());
    FxReset();
}

TEST(Clock, ValuesAndTexts)
{
    // The clock counts minutes since midnight, so it stays below 24 * 60 = 1440.
    EXPECT_LT(FxClock(), 1440);
    EXPECT_DOUBLE_EQ(1.5, FxTimeToHours(90));
    char out[16];
    // With 0 the time shows in 24-hour form. With 4 the same minutes show in 12-hour form with AM
    // or PM, and midnight becomes "12:00 AM".
    EXPECT_STREQ("13:05", FxTimeFormat(out, 13 * 60 + 5, 0));
    EXPECT_STREQ("01:05 PM", FxTimeFormat(out, 13 * 60 + 5, 4));
    EXPECT_STREQ("12:00 AM", FxTimeFormat(out, 0, 4));
    EXPECT_STREQ("12:30 PM", FxTimeFormat(out, 12 * 60 + 30, 4));
    EXPECT_STREQ("09:00", FxTimeToText(out, 540));
}

}  // namespace
