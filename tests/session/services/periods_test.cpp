// Accounting periods: the period of a date in both years, the checks of
// postings, and period numbers.
#include <gtest/gtest.h>

#include <cstring>

#include "bwps/periods.h"
#include "bwps/settings.h"
#include "fx.h"
#include "tests/session/services/fixture.h"

namespace svctest {
namespace {

// Packs a calendar date into the yyyymmdd integer that the period calls take and return. For
// example, D(2030, 3, 1) gives 2030*10000 + 3*100 + 1 = 20300301.
int32_t D(int y, int m, int d)
{
    return y * 10000 + m * 100 + d;
}

// Periods of a fiscal year of `count` four-week periods from 1 January of
// `year`; the next year follows on.
TagPeriods FourWeekPeriods(int year, int count)
{
    // Fields not set below keep what Keyed gives them, so slots outside the two runs, such as 12
    // and 25 when count is 12, are never filled.
    auto record = Keyed<TagPeriods>(GENERAL_KEY_PERIODS);
    record.Count = static_cast<int16_t>(count);
    // With -1 there is no current period; tests that need one set it afterwards.
    record.CurrentPeriod = -1;
    int32_t start = D(year, 1, 1);
    for (int i = 0; i < 26; ++i) {
        // The first `count` slots hold this year. The loop then jumps to slot 13, so the next year
        // always starts at index 13 whatever the count. When count is 13 the jump changes nothing.
        if (i == count)
            i = 13;
        // The loop stops after `count` slots of the next year. With count 12 the slots are 0-11
        // and 13-24; with 13 the loop bound ends it at 25.
        if (i >= 13 + count)
            break;
        TagPeriodEntry& e = record.Entries[i];
        e.Status = 'O';
        e.State = 'I';
        e.Name[0] = 'P';
        e.FirstDate = start;
        // Each period runs 28 days inclusive. Starting at 1 January, the first ends on the 28th
        // and the second starts on the 29th.
        e.LastDate = FxDateAddDays(start, 27);
        start = FxDateAddDays(start, 28);
    }
    return record;
}

class PeriodsTest : public ServicesTest {};

// No accounting record is written here, so GetPeriodInfo works from calendar months. This year's
// month m is period m at index m-1. Next year's month m is period 12+m at index 13+m-1; June gives
// 18 and 18.
TEST_F(PeriodsTest, StandAloneDatesOfBothYears)
{
    const int y = ReadCurrentYear();
    struct Case {
        int32_t date;
        int flags;
        int result;
        int period;
        int index;
        int next, before, after;
    };
    const Case cases[] = {
        {D(y, 1, 1), 4, 0, 1, 0, 0, 0, 0},
        {D(y, 12, 31), 4, 0, 12, 11, 0, 0, 0},
        {D(y + 1, 6, 15), 4, 0, 18, 18, 1, 0, 0},  // sixth month of the next year
        {D(y + 1, 12, 31), 4, 0, 24, 24, 1, 0, 0},
        {D(y - 1, 12, 31), 1, PERIOD_NONE, 0, -1, 0, 1, 0},
        {D(y + 2, 1, 1), 0, PERIOD_NONE, 0, -1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        FxTranscriptClear();
        TagPeriodInfo info;
        ASSERT_EQ(GetPeriodInfo(c.flags, c.date, &info), c.result);
        EXPECT_EQ(+info.Period, +c.period);
        EXPECT_EQ(+info.Index, +c.index);
        EXPECT_EQ(+info.NextYear, +c.next);
        EXPECT_EQ(+info.Before, +c.before);
        EXPECT_EQ(+info.After, +c.after);
        EXPECT_EQ(+info.CurrentPeriod, -1);
        EXPECT_EQ(+info.YearFirstDate, D(y, 1, 1));
        EXPECT_EQ(+info.NextYearFirstDate, D(y + 1, 1, 1));
        const bool shown = Transcript().find("no accounting period") != std::string::npos;
        // The "no accounting period" message appears only when the lookup fails and bit 0 of the
        // flags is set. The y-1 case has flags 1 and shows it; the y+2 case has flags 0 and stays
        // silent.
        EXPECT_EQ(shown, c.result == PERIOD_NONE && (c.flags & 1));
        if (c.result == 0) {
            EXPECT_EQ(+info.Status, 'O');
            EXPECT_LE(+info.FirstDate, +c.date);
            EXPECT_GE(+info.LastDate, +c.date);
        } else {
            // A failed lookup still fills the info: status 'C' and today's date as the first date.
            EXPECT_EQ(+info.Status, 'C');
            EXPECT_EQ(+info.FirstDate, FxToday());
        }
    }
}

// Record in use: 13 four-week periods from 2030. Slot 2 is closed, slot 4 has State 'A', and
// current period 5 is 1-based, because the active first date expected is that of Entries[4].
TEST_F(PeriodsTest, AccountingRecordChecksOfPostings)
{
    Interface();
    const int y = 2030;
    TagPeriods record = FourWeekPeriods(y, 13);
    record.Entries[2].Status = 'C';
    record.Entries[4].State = 'A';
    record.CurrentPeriod = 5;
    PutAccounting(&record, sizeof record);

    struct Case {
        const char* what;
        int32_t date;
        int flags;
        int result;
        const char* message;
        int period;
    };
    // The day offsets fall into periods by whole 28-day steps. Day 60 is 60/28 = 2, giving index
    // 2, period 3, which is closed. Day 115 gives index 4, period 5. Day 336 gives index 12,
    // period 13. Next-year slots 13 and 25 are numbered 14 and 26.
    const Case cases[] = {
        {"closed period refused", FxDateAddDays(D(y, 1, 1), 60), 2, 1, "is closed", 3},
        {"closed period without the flag", FxDateAddDays(D(y, 1, 1), 60), 4, 1, "current period",
         3},
        {"current period accepted", FxDateAddDays(D(y, 1, 1), 115), 6, 0, nullptr, 5},
        {"thirteenth period", FxDateAddDays(D(y, 1, 1), 12 * 28), 0, 0, nullptr, 13},
        {"first of the next year", record.Entries[13].FirstDate, 0, 0, nullptr, 14},
        {"last of the next year", record.Entries[25].LastDate, 0, 0, nullptr, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FxTranscriptClear();
        TagPeriodInfo info;
        EXPECT_EQ(GetPeriodInfo(c.flags, c.date, &info), c.result);
        EXPECT_EQ(+info.Period, +c.period);
        EXPECT_EQ(+info.ActivePeriod, 5);
        EXPECT_EQ(+info.ActiveFirstDate, +record.Entries[4].FirstDate);
        if (c.message)
            EXPECT_NE(Transcript().find(c.message), std::string::npos) << Transcript();
        else
            EXPECT_EQ(Transcript().find("message"), std::string::npos) << Transcript();
    }
}

// Even with flags 0 the message is shown here, unlike the stand-alone case. A count outside 1 to
// 13 makes the record unusable for both calls.
TEST_F(PeriodsTest, PeriodCountOutsideOneToThirteenHasNoPeriods)
{
    Interface();
    for (int count : {0, 14, -3}) {
        SCOPED_TRACE(count);
        TagPeriods record = FourWeekPeriods(2030, 12);
        record.Count = static_cast<int16_t>(count);
        PutAccounting(&record, sizeof record);
        FxTranscriptClear();
        TagPeriodInfo info;
        EXPECT_EQ(GetPeriodInfo(0, D(2030, 2, 1), &info), PERIOD_NONE);
        EXPECT_NE(Transcript().find("no accounting period"), std::string::npos);
        int index = 0, next = 0;
        EXPECT_FALSE(FindPeriodOfDate(D(2030, 2, 1), &index, &next, &record));
    }
}

TEST(PeriodNumbers, NumbersIndexesAndLocations)
{
    TagPeriods record = FourWeekPeriods(2030, 12);
    struct Case {
        int number, index, next;
    };
    // With 12 periods, number 13 is the first of the next year. It maps to index 13 with the
    // next-year flag set, and 18 maps to 18.
    for (const Case& c : {Case{1, 0, 0}, Case{12, 11, 0}, Case{13, 13, 1}, Case{18, 18, 1}}) {
        // Starting at -9 shows the call really wrote both outputs.
        int index = -9, next = -9;
        EXPECT_EQ(PeriodIndexOfNumber(c.number, &index, &next, &record), 0);
        EXPECT_EQ(index, c.index) << c.number;
        EXPECT_EQ(next, c.next) << c.number;
    }
    struct Locate {
        int32_t date;
        int number, index, next;
    };
    // Dates outside the record still return 0, but with a negative number: -3 before this year and
    // -4 past the last next-year period. The index is -1 in both cases.
    const Locate locates[] = {
        {D(2029, 12, 31), -3, -1, 0},
        {D(2030, 1, 1), 1, 0, 0},
        {record.Entries[18].FirstDate, 18, 18, 1},
        {FxDateAddDays(record.Entries[24].LastDate, 1), -4, -1, 0},
    };
    for (const Locate& l : locates) {
        int32_t first = -1, last = -1;
        int number = 0, index = 0, next = 0;
        EXPECT_EQ(LocatePeriod(l.date, &first, &last, &number, &index, &next, &record), 0);
        EXPECT_EQ(number, l.number) << l.date;
        EXPECT_EQ(index, l.index) << l.date;
        EXPECT_EQ(next, l.next) << l.date;
        // First and last are checked only for dates found in a period.
        if (l.number > 0) {
            EXPECT_LE(first, l.date);
            EXPECT_GE(last, l.date);
        }
    }
    int index = 0, next = 0;
    EXPECT_TRUE(FindPeriodOfDate(record.Entries[15].LastDate, &index, &next, &record));
    EXPECT_EQ(index, 15);
    EXPECT_EQ(next, 1);
    // The date's position in its year: the third period gives month 3.
    EXPECT_EQ(PeriodDateOfRecord(record.Entries[2].FirstDate, &record), D(2030, 3, 1));
    // A date outside both years gives 0.
    EXPECT_EQ(PeriodDateOfRecord(D(2020, 1, 1), &record), 0);
}

TEST_F(PeriodsTest, DefaultNextYearHoldsItsLeapDay)
{
    // Whatever the current year, each default period is a calendar month of
    // its own year, so 29 February of a leap next year lies in period 14.
    const int y = ReadCurrentYear();
    // Zero-initialised so that only what BuildDefaultPeriods writes is tested.
    TagPeriods record{};
    BuildDefaultPeriods(&record);
    // Index 14 is the second next-year slot, so February of the next year; FxMonthEnd gives 28 or
    // 29 as that year needs.
    EXPECT_EQ(+record.Entries[14].FirstDate, D(y + 1, 2, 1));
    EXPECT_EQ(+record.Entries[14].LastDate, FxMonthEnd(D(y + 1, 2, 1)));
    EXPECT_EQ(+record.Entries[1].LastDate, FxMonthEnd(D(y, 2, 1)));
}

}  // namespace
}  // namespace svctest
