// The system options record "0System        " and the session's copy of its
// option bytes; terms dates and the sign check of amounts.
#include "bwps/files.h"
#include "bwps/options.h"

#include <cstring>

#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "session/services_internal.h"

namespace {

using bwps::FileNo;

// The session copy of the option bytes. ReadSystemRecord fills it and SetSystemOption changes it.
// Every reader goes through Option, which bounds the index.
uint8_t g_options[SYSTEM_OPTIONS_SIZE];

bool On(uint8_t byte)
{
    // Both cases of 'Y' and the byte value 1 count as on. Anything else, zero included, is off.
    return byte == 'Y' || byte == 'y' || byte == 1;
}

uint8_t Option(int index)
{
    // An out-of-range index reads as 0, which On treats as off.
    return index >= 0 && index < SYSTEM_OPTIONS_SIZE ? g_options[index] : 0;
}

// Offsets passed to at are positions in the whole record, so offset - SYSTEM_OPTIONS_OFFSET
// indexes Options. Some bytes are fixed letters, and others are copied by raw byte offset from the
// system interface record. When interfaced, every sysByte is 'N' and no password is copied.
void Defaults(TagSystemPref& record)
{
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.Key, "0System        ", 16);
    const bool standAlone = !IsInterfacedToAccounting();
    const TagSysInterface* sys = GetSysInterfaceRecord();
    auto at = [&](int offset) -> uint8_t& {
        return record.Options[offset - SYSTEM_OPTIONS_OFFSET];
    };
    auto sysByte = [&](int offset) -> uint8_t {
        // sys is read only in stand-alone mode, so GetSysInterfaceRecord must return a readable
        // record then.
        return standAlone ? reinterpret_cast<const uint8_t*>(sys)[offset] : 'N';
    };
    for (int o = 304; o <= 309; ++o)
        at(o) = 'N';
    at(310) = 'T';
    at(311) = 'I';
    at(312) = 'A';
    at(313) = at(314) = 'N';
    at(315) = sysByte(75);
    at(316) = at(317) = 'N';
    at(324) = 'N';
    at(326) = sysByte(449);
    at(327) = sysByte(450);
    at(328) = sysByte(451);
    // Eight groups of seven bytes start at offset 344. Group g starts at 344 + 7g: group 2 at 358,
    // and group 7 at 393, ending at 399.
    for (int g = 0; g < 8; ++g) {
        const int o = 344 + 7 * g;
        at(o) = 'Y';
        at(o + 1) = at(o + 2) = at(o + 3) = 'N';
        at(o + 4) = sysByte(73);
        at(o + 5) = sysByte(75);
        at(o + 6) = 'Y';
    }
    if (standAlone)
        std::memcpy(&at(414), sys->Password, sizeof sys->Password);
}

int DaysIn(int32_t date)
{
    // The last two digits of the month-end date are the day count. For example, 20240215 gives
    // 20240229, so 29.
    return FxMonthEnd(date) % 100;
}

// Day `day` (1-31, cut to the month's end) of the month of `month`.
int32_t DayOf(int32_t month, int day)
{
    const int last = DaysIn(month);
    if (day > last)
        day = last;
    if (day < 1)
        day = 1;
    // For example, month 20240215 with day 31 is cut to 29, giving 20240229. Day 0 gives 20240201.
    return month / 100 * 100 + day;
}

int32_t NextMonth(int32_t date, int months = 1)
{
    return FxDateAddMonths(date, months);
}

int GroupOption(int group, int byte)
{
    if (group < 0 || group > 7)
        return 0;
    // Byte b of group g sits at Options index 344 - SYSTEM_OPTIONS_OFFSET + 7g + b. A group
    // outside 0-7 answers 0.
    return On(Option(344 - SYSTEM_OPTIONS_OFFSET + 7 * group + byte)) ? 1 : 0;
}

void TermsKey(char* key, const char* code)
{
    // The key buffer must hold 256 bytes. At most six characters of the code are copied, stopping
    // at its NUL, and the rest stays zero.
    std::memset(key, 0, 256);
    if (code != nullptr)
        std::memcpy(key, code, strnlen(code, 6));
}

}  // namespace

namespace bwps::detail {
void ResetSystemOptions()
{
    std::memset(g_options, 0, sizeof g_options);
}
}  // namespace bwps::detail

extern "C" {

// Only fills the caller's record with defaults; g_options is not loaded. The record must not be
// null.
int LoadSystemOptions(TagSystemPref* record)
{
    Defaults(*record);
    return 0;
}

int ReadSystemRecord(uint16_t handle, TagSystemPref* record)
{
    // Used when the caller passes null, so the options still reach g_options.
    static TagSystemPref internal;
    TagSystemPref& out = record != nullptr ? *record : internal;
    int status = 0;
    if (!IsInterfacedToAccounting()) {
        Defaults(out);
    } else {
        bwps::Table general;
        bwps::Status s = general.Borrow(FileNo::AccountingGeneral, handle);
        if (!s.Ok()) {
            // An open failure returns before g_options is touched, so the session keeps its
            // earlier options. A missing file is not reported.
            if (s.status != B_FILE_NOT_FOUND)
                s.Report();
            return s.status;
        }
        char key[256] = {};
        std::memcpy(key, "0System        ", 16);
        status = general.Get(B_GET_EQUAL, key, &out, SYSTEM_PREF_SIZE).status;
        if (status != 0) {
            ReportRecordManagerError(status, 1, B_GET_EQUAL,
                                     bwps::No(bwps::FileNo::AccountingGeneral), 0);
            // A failed read falls back to the defaults, but its error status is still returned.
            Defaults(out);
        }
    }
    // Both the successful path and the read-failure path refresh the session copy here.
    std::memcpy(g_options, out.Options, sizeof g_options);
    return status;
}

int IsSystemOptionEqual(int index, int character)
{
    return Option(index) == static_cast<uint8_t>(character) ? 1 : 0;
}

int IsSystemOptionOn(int index)
{
    return On(Option(index)) ? 1 : 0;
}

int GetSystemOption(int index)
{
    const uint8_t byte = Option(index);
    // Costing reads as 'A' unless it holds 'A', 'S' or 'L'. Option 20 reads as 'N' unless it holds
    // 'Y' or 'N'. Every other option returns the raw byte.
    if (index == OPTION_COSTING && byte != 'A' && byte != 'S' && byte != 'L')
        return 'A';
    if (index == OPTION_YES_NO_20 && byte != 'Y' && byte != 'N')
        return 'N';
    return byte;
}

int SetSystemOption(int index, int character)
{
    // Only the session copy changes; nothing is written to the file. An out-of-range index is
    // ignored, and 0 is always returned.
    if (index >= 0 && index < SYSTEM_OPTIONS_SIZE)
        g_options[index] = static_cast<uint8_t>(character);
    return 0;
}

int IsGroupOptionOn(int group, int byte)
{
    // The byte must be 0-6, one of a group's seven bytes.
    return byte >= 0 && byte < 7 ? GroupOption(group, byte) : 0;
}
int IsGroupOption1On(int group)
{
    return GroupOption(group, 1);
}
int IsGroupOption0On(int group)
{
    return GroupOption(group, 0);
}
int IsGroupOption2On(int group)
{
    return GroupOption(group, 2);
}
int IsGroupOption3On(int group)
{
    return GroupOption(group, 3);
}
int IsGroupOption6On(int group)
{
    return GroupOption(group, 6);
}

int IsGeneralLedgerOnline(void)
{
    return IsSystemOptionOn(OPTION_LEDGER_ONLINE);
}
int IsCheckRegisterOnline(void)
{
    return IsSystemOptionOn(OPTION_REGISTER_ONLINE);
}

int TermsDayOfMonth(int day, int32_t date)
{
    // 99 means the month's last day and 0 means the first. Other values pass through unchecked: 31
    // in a 30-day month stays 31 until DayOf cuts it.
    if (day == 99)
        return DaysIn(date);
    if (day == 0)
        return 1;
    return day;
}

int ComputeTermsDates(const TagTermsRecord* terms, int32_t date, double amount, int32_t* dueDate,
                      int32_t* discountDate, double* discountAmount)
{
    // A zero date means today.
    if (date == 0)
        date = FxToday();
    int32_t due = date, discount = date;
    // Mode 'N' counts days from the date. Every other mode places the days within months, relative
    // to the cut-off day.
    if (terms->Mode == 'N') {
        due = FxDateAddDays(date, terms->DueDay);
        discount = FxDateAddDays(date, terms->DiscountDay);
    } else {
        const int cutOff = TermsDayOfMonth(terms->CutOffDay, date);
        const int d = terms->DiscountDay;
        const int u = terms->DueDay;
        int32_t month = date;
        // Day values compared with the cut-off as they fall in the date's month.
        const int dDay = TermsDayOfMonth(d, date);
        const int uDay = TermsDayOfMonth(u, date);
        // For example, take date 20240320 with cut-off 15, discount day 10 and due day 25. The
        // date is past the cut-off, so the month moves to April. Because 10 < 15, it moves on to
        // May, giving a discount date of 20240510 and a due date of 20240525.
        if (date % 100 > cutOff) {
            month = NextMonth(DayOf(date, cutOff));
            if (d == 0) {
                if (uDay < cutOff)
                    month = NextMonth(month);
            } else if (dDay < cutOff || (uDay < cutOff && dDay < uDay)) {
                month = NextMonth(month);
            }
        } else {
            if (d == 0) {
                if (uDay < cutOff)
                    month = NextMonth(month);
            } else if (dDay < cutOff) {
                month = NextMonth(month);
            }
        }
        // With no discount day, the discount date is the document date itself.
        discount = d == 0 ? date : DayOf(month, TermsDayOfMonth(d, month));
        due = DayOf(month, TermsDayOfMonth(u, month));
        // A due date before the discount date moves one month on, with day 99 resolved again
        // against the new month. NextMonth 'Y' moves it one more month.
        if (due < discount)
            due = DayOf(NextMonth(DayOf(due, 1)), TermsDayOfMonth(u, NextMonth(DayOf(due, 1))));
        if (terms->NextMonth == 'Y')
            due = DayOf(NextMonth(DayOf(due, 1)), TermsDayOfMonth(u, NextMonth(DayOf(due, 1))));
    }
    if (dueDate)
        *dueDate = due;
    if (discountDate)
        *discountDate = discount;
    if (discountAmount)
        *discountAmount = discount < date ? 0.0 : terms->DiscountPercent / 100.0 * amount;
    return 0;
}

int IsAmountSignValid(int side, int type, double amount)
{
    const bool negative = amount < 0.0;
    // 'I' accepts zero or positive amounts. 'D' wants a non-negative amount when side is nonzero
    // and a negative one when side is zero. Every other type wants the reverse.
    if (type == 'I')
        return negative ? 0 : 1;
    if (type == 'D')
        return (side && !negative) || (!side && negative) ? 1 : 0;
    return (side && negative) || (!side && !negative) ? 1 : 0;
}

int ReadTermsRecord(const char* code, TagTermsRecord* record)
{
    // The record is zeroed on every path. A missing code answers 0 without a report.
    std::memset(record, 0, sizeof *record);
    bwps::Table terms;
    bwps::Status s = terms.Open(FileNo::Terms);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    char key[256];
    TermsKey(key, code);
    const int status = terms.Get(B_GET_EQUAL, key, record, TERMS_RECORD_SIZE).status;
    if (status != 0) {
        std::memset(record, 0, sizeof *record);
        if (status != B_KEY_NOT_FOUND)
            ReportRecordManagerError(status, 1, B_GET_EQUAL, bwps::No(FileNo::Terms), 0);
        return 0;
    }
    return 1;
}

int ApplyTermsCode(const char* code, int windowFlag)
{
    bwps::Table terms;
    bwps::Status s = terms.Open(FileNo::Terms);
    if (!s.Ok()) {
        if (windowFlag)
            ShowDatabaseErrorWindow(6, 0, s.status, OPEN_OPERATION, bwps::No(FileNo::Terms),
                                    nullptr);
        else
            s.Report();
        return 0;
    }
    char key[256];
    TermsKey(key, code);
    TagTermsRecord record{};
    // Only checks that the code exists; the record that is read is discarded.
    return terms.Get(B_GET_EQUAL, key, &record, TERMS_RECORD_SIZE).Ok() ? 1 : 0;
}

int ApplyTermsToDocument(TagTermsDates* document, const TagTermsRecord* terms, int32_t date)
{
    document->DocumentDate = date;
    // A null terms record, or a code starting with a NUL or a blank, means no terms. Both dates
    // become the document date and there is no discount.
    const bool empty = terms == nullptr || terms->Code[0] == '\0' || terms->Code[0] == ' ';
    if (empty) {
        document->DueDate = document->DiscountDate = date;
        document->DiscountPercent = 0.0f;
        return 1;
    }
    int32_t due = 0, discount = 0;
    ComputeTermsDates(terms, date, 0.0, &due, &discount, nullptr);
    // For month-based terms with no discount day, ComputeTermsDates gives the document date as the
    // discount date. The document stores 0 instead.
    if (terms->Mode != 'N' && terms->DiscountDay == 0)
        discount = 0;
    document->DueDate = due;
    document->DiscountDate = discount;
    document->DiscountPercent = terms->DiscountPercent;
    return 1;
}

}  // extern "C"

BWPS_ORDINAL(185, LoadSystemOptions);
BWPS_ORDINAL(186, ReadSystemRecord);
BWPS_ORDINAL(187, IsSystemOptionEqual);
BWPS_ORDINAL(188, IsSystemOptionOn);
BWPS_ORDINAL(189, GetSystemOption);
BWPS_ORDINAL(190, SetSystemOption);
BWPS_ORDINAL(191, IsGroupOption1On);
BWPS_ORDINAL(192, IsGroupOption0On);
BWPS_ORDINAL(193, IsGroupOption2On);
BWPS_ORDINAL(194, IsGroupOption3On);
BWPS_ORDINAL(195, IsGroupOption6On);
BWPS_ORDINAL(196, ComputeTermsDates);
BWPS_ORDINAL(197, TermsDayOfMonth);
BWPS_ORDINAL(198, IsAmountSignValid);
BWPS_ORDINAL(199, ApplyTermsCode);
BWPS_ORDINAL(200, ReadTermsRecord);
BWPS_ORDINAL(757, ApplyTermsToDocument);
