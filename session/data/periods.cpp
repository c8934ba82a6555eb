// Accounting periods: the period of a date in the current or the next
// fiscal year, period numbers, and the period check of postings.
#include "bwps/periods.h"

#include <cstring>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"

namespace {

constexpr int kNextYear = 13;  // entry of the next year's first period

// The record's number of periods, 0 when it lies outside 1-13 (a damaged
// or empty record has no periods).
int PeriodCount(const TagPeriods& record)
{
    return record.Count >= 1 && record.Count <= 13 ? record.Count : 0;
}

// Current-year indexes 0-12 give numbers 1-13; next-year numbers continue after the year's count,
// so with 12 periods index 13 is period 13, and with 13 periods it is 14.
int NumberOfIndex(int index, int count)
{
    return index < kNextYear ? index + 1 : index - 12 + count;
}

// Both ends are inclusive.
bool Holds(const TagPeriodEntry& e, int32_t date)
{
    return date >= e.FirstDate && date <= e.LastDate;
}

// The entry holding the date: the current year's entries first, then the
// next year's; -1 when none.
int EntryOfDate(const TagPeriods& record, int32_t date)
{
    const int count = PeriodCount(record);
    for (int i = 0; i < count; ++i)
        if (Holds(record.Entries[i], date))
            return i;
    for (int i = kNextYear; i < kNextYear + count; ++i)
        if (Holds(record.Entries[i], date))
            return i;
    return -1;
}

}  // namespace

extern "C" {

// Other codes show nothing, and the answer is always 0.
int ShowPeriodError(int error)
{
    if (error == PERIOD_NONE)
        ShowMessage(bwps::msg::kNoPeriod, MESSAGE_DEFAULT_CONTEXT);
    else if (error == -1)
        ShowMessage(bwps::msg::kBadDate, MESSAGE_DEFAULT_CONTEXT);
    return 0;
}

int GetPeriodInfo(int flags, int32_t date, TagPeriodInfo* info)
{
    // A null info is written into a local copy, so a caller can ask only for the status and the
    // messages.
    TagPeriodInfo local{};
    TagPeriodInfo& out = info != nullptr ? *info : local;
    std::memset(&out, 0, sizeof out);
    if (date == 0)
        date = FxToday();

    bwps::Table general;
    bwps::Status s = general.Open(bwps::FileNo::General);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    TagPeriods record{};
    std::memcpy(record.Key, GENERAL_KEY_PERIODS, GENERAL_KEY_SIZE);
    const int status =
        ReadGeneralRecord(0, general, GENERAL_PERIODS_SIZE, GENERAL_KEY_PERIODS, &record);
    general.Close();
    if (status != 0)
        return status;

    const int count = PeriodCount(record);
    if (count == 0) {
        ShowMessage(bwps::msg::kNoPeriod, MESSAGE_DEFAULT_CONTEXT);
        return PERIOD_NONE;
    }
    // Index of the next year's last period, kNextYear + count - 1: 12 periods give 24.
    const int lastNext = count + 12;
    out.YearFirstDate = record.Entries[0].FirstDate;
    out.NextYearFirstDate = record.Entries[kNextYear].FirstDate;
    out.CurrentPeriod = record.CurrentPeriod;
    // The active period is the first of all 26 entries marked A, whatever the count, and is
    // numbered as NumberOfIndex does.
    for (int i = 0; i < 26; ++i) {
        if (record.Entries[i].State == 'A') {
            out.ActivePeriod = static_cast<int16_t>(NumberOfIndex(i, count));
            out.ActiveFirstDate = record.Entries[i].FirstDate;
            out.ActiveLastDate = record.Entries[i].LastDate;
            break;
        }
    }

    const int index = EntryOfDate(record, date);
    // Outside both years the result is Status C, State I, Index -1 and today's date at both ends,
    // with Before or After telling the side; the message appears only with PERIOD_SHOW_OUTSIDE.
    if (index < 0 || date < record.Entries[0].FirstDate ||
        date > record.Entries[lastNext].LastDate) {
        out.Status = 'C';
        out.State = 'I';
        out.Before = date < record.Entries[0].FirstDate ? 1 : 0;
        out.After = date > record.Entries[lastNext].LastDate ? 1 : 0;
        out.Index = -1;
        out.FirstDate = out.LastDate = FxToday();
        if (flags & PERIOD_SHOW_OUTSIDE)
            ShowMessage(bwps::msg::kNoPeriod, MESSAGE_DEFAULT_CONTEXT);
        return PERIOD_NONE;
    }
    const TagPeriodEntry& e = record.Entries[index];
    out.NextYear = index >= kNextYear ? 1 : 0;
    out.Index = static_cast<int16_t>(index);
    out.Period = static_cast<int16_t>(NumberOfIndex(index, count));
    out.Status = e.Status;
    out.State = e.State;
    out.FirstDate = e.FirstDate;
    out.LastDate = e.LastDate;

    // Refusals answer 1 with info already filled; a CurrentPeriod of -1 accepts any period.
    if ((flags & PERIOD_REFUSE_CLOSED) && e.Status == 'C') {
        ShowMessage(bwps::msg::kPeriodClosed, MESSAGE_DEFAULT_CONTEXT);
        return 1;
    }
    if ((flags & PERIOD_REFUSE_OTHER) && record.CurrentPeriod != -1 &&
        record.CurrentPeriod != out.Period) {
        ShowMessage(bwps::msg::kOtherPeriod, MESSAGE_DEFAULT_CONTEXT);
        return 1;
    }
    return 0;
}

// Numbers above the record's Count map into the next year: with 12 periods, number 14 gives index
// 14 - 12 - 1 + 13 = 14. Without a record every number is taken as a current-year index. The
// answer is always 0.
int PeriodIndexOfNumber(int number, int* index, int* nextYear, const TagPeriods* record)
{
    int i = 0, next = 0;
    if (record != nullptr && number > record->Count) {
        i = number - record->Count - 1 + kNextYear;
        next = 1;
    } else {
        i = number - 1;
    }
    if (index)
        *index = i;
    if (nextYear)
        *nextYear = next;
    return 0;
}

// Answers 1 with the index when the date lies in a period; a null record, no periods, or a date
// outside both years answers 0 and leaves the outputs unchanged.
int FindPeriodOfDate(int32_t date, int* index, int* nextYear, const TagPeriods* record)
{
    if (record == nullptr)
        return 0;
    const int count = PeriodCount(*record);
    if (count == 0 || date < record->Entries[0].FirstDate ||
        date > record->Entries[count + 12].LastDate)
        return 0;
    const int i = EntryOfDate(*record, date);
    if (i < 0)
        return 0;
    if (index)
        *index = i;
    if (nextYear)
        *nextYear = i >= kNextYear ? 1 : 0;
    return 1;
}

// The year is that of the period's dates when both fall in one calendar year, else the date's own;
// the position is 1-based within its fiscal year, so index 14 is position 2.
int32_t PeriodDateOfRecord(int32_t date, const TagPeriods* record)
{
    if (record == nullptr)
        return 0;
    const int i = EntryOfDate(*record, date);
    if (i < 0)
        return 0;
    const TagPeriodEntry& e = record->Entries[i];
    const int firstYear = FxDateYear(e.FirstDate);
    const int year = firstYear == FxDateYear(e.LastDate) ? firstYear : FxDateYear(date);
    const int position = i < kNextYear ? i + 1 : i - kNextYear + 1;
    return FxDateOfPeriod(year, position);
}

int32_t PeriodDateOfDate(int32_t date)
{
    TagPeriods record{};
    std::memcpy(record.Key, GENERAL_KEY_PERIODS, GENERAL_KEY_SIZE);
    // A failed read answers 0, as does a date in no period.
    if (ReadGeneralRecord(0, 0, GENERAL_PERIODS_SIZE, GENERAL_KEY_PERIODS, &record) != 0)
        return 0;
    return PeriodDateOfRecord(date, &record);
}

// Number codes: -3 for no usable record or a date before the first period, -4 for a date after the
// next year's last period; otherwise the period number as NumberOfIndex gives it, or 0 with index
// -1 for a date between periods. The function itself always answers 0.
int LocatePeriod(int32_t date, int32_t* first, int32_t* last, int* number, int* index,
                 int* nextYear, const TagPeriods* record)
{
    int32_t f = 0, l = 0;
    int n = 0, i = -1, next = 0;
    const int count = record != nullptr ? PeriodCount(*record) : 0;
    if (record == nullptr || count == 0 || record->Entries[0].FirstDate == 0 ||
        date < record->Entries[0].FirstDate) {
        n = -3;
    } else {
        for (int k = 0; k < count && n == 0; ++k) {
            if (Holds(record->Entries[k], date)) {
                f = record->Entries[k].FirstDate;
                l = record->Entries[k].LastDate;
                n = k + 1;
                i = k;
            }
        }
        if (n == 0 && date > record->Entries[count + 12].LastDate) {
            n = -4;
        } else {
            for (int k = kNextYear; k < kNextYear + count && n == 0; ++k) {
                if (Holds(record->Entries[k], date)) {
                    f = record->Entries[k].FirstDate;
                    l = record->Entries[k].LastDate;
                    n = k - 12 + count;
                    i = k;
                    next = 1;
                }
            }
        }
    }
    if (first)
        *first = f;
    if (last)
        *last = l;
    if (number)
        *number = n;
    if (index)
        *index = i;
    if (nextYear)
        *nextYear = next;
    return 0;
}

}  // extern "C"
