// Dates (year*10000 + month*100 + day) and clock values (minutes).
#include "internal.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The date set by FxSetProgramDate, which FxToday returns in place of the system date. 0 means
// none, and FxSetProgramDate stores only dates that pass FxDateIsValid.
int32_t gProgramDate = 0;
int32_t gSystemDate = 0;  // 0: read the clock at each call

bool leap(int y)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12, because d is indexed by m - 1; split checks the month before it calls this.
    // Example: daysInMonth(2024, 2) is 29.
    return m == 2 && leap(y) ? 29 : d[m - 1];
}

bool split(int32_t date, int& y, int& m, int& d)
{
    // Zero and negatives are never dates, so 0 can serve as the "no date" result in every function
    // below.
    if (date <= 0)
        return false;
    y = date / 10000;
    m = date / 100 % 100;
    d = date % 100;
    // Example: 20240230 splits into 2024, 2, 30 and is refused, because February 2024 has 29 days.
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

// Days from 0001-01-01 (day 0) of a civil date.
long daysFromCivil(int y, int m, int d)
{
    // The year is counted from March, so the leap day falls at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    long era = y / 400;
    long yoe = y - era * 400;
    // Day of the March-based year. For March 1 it is (153*0+2)/5 + 0 = 0; for January 1 it is
    // (153*10+2)/5 = 306.
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in a 400-year cycle. The count is only used as a difference
    // from kDay1900, so its origin cancels out.
    return era * 146097 + doe;
}

void civilFromDays(long z, int& y, int& m, int& d)
{
    long era = z / 146097;
    long doe = z - era * 146097;
    // The year of the era, corrected for the leap days skipped every 4, 100 and 400 years; this is
    // the inverse of daysFromCivil.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long yy = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Maps the March-based month back (mp 10 is January) and moves January and February into the
    // next year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// The offset that makes 1900-01-01 day 1 in FxDayNumber and FxDateOfDayNumber.
const long kDay1900 = daysFromCivil(1900, 1, 1);

int32_t make(int y, int m, int d)
{
    // No range check here; callers validate the result. make(2024, 3, 5) is 20240305.
    return y * 10000 + m * 100 + d;
}

int32_t clockDate()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return make(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Reads at most maxDigits digits starting at i and advances i past them. digits reports how many
// were read, so 0 means there was no number at i.
int readNumber(const std::string& s, size_t& i, int maxDigits, int& digits)
{
    int v = 0;
    digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && digits < maxDigits) {
        v = v * 10 + (s[i] - '0');
        ++i;
        ++digits;
    }
    return v;
}

int fullYear(int y, int digits)
{
    // Two-digit years are windowed: 49 becomes 2049 and 50 becomes 1950. Years of three or four
    // digits are kept as they are.
    if (digits <= 2)
        return y < 50 ? 2000 + y : 1900 + y;
    return y;
}

}  // namespace

namespace fx {
void resetDates()
{
    gProgramDate = 0;
    gSystemDate = 0;
}
}  // namespace fx

extern "C" {

int FxDateIsValid(int32_t date)
{
    int y, m, d;
    return split(date, y, m, d) ? 1 : 0;
}

int32_t FxSystemDate(void)
{
    // A nonzero gSystemDate overrides the clock.
    return gSystemDate ? gSystemDate : clockDate();
}

void FxTodayRefresh(void)
{
    gSystemDate = 0;
}

int32_t FxToday(void)
{
    // The program date takes precedence over the system date.
    return gProgramDate ? gProgramDate : FxSystemDate();
}

int FxSetProgramDate(int32_t date)
{
    // An invalid date clears the override instead of being stored; the result is always 0.
    gProgramDate = FxDateIsValid(date) ? date : 0;
    return 0;
}

int32_t FxDateParse(const char* text)
{
    if (!text)
        return 0;
    std::string s = fx::trimmed(text);
    if (s.empty())
        return 0;
    bool allDigits = true;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            allDigits = false;
    int y = 0, m = 0, d = 0;
    if (allDigits) {
        // "20240305" gives 2024, 3, 5.
        if (s.size() == 8) {  // YYYYMMDD
            y = std::stoi(s.substr(0, 4));
            m = std::stoi(s.substr(4, 2));
            d = std::stoi(s.substr(6, 2));
        } else if (s.size() == 6) {  // MMDDYY
            m = std::stoi(s.substr(0, 2));
            d = std::stoi(s.substr(2, 2));
            y = fullYear(std::stoi(s.substr(4, 2)), 2);
        } else {
            return 0;
        }
    } else {
        size_t i = 0;
        int dm, dd, dy;
        m = readNumber(s, i, 2, dm);
        // The month must be 1 or 2 digits, followed by one of '/', '-' or '.'.
        if (!dm || i >= s.size() || !std::strchr("/-.", s[i]))
            return 0;
        char sep = s[i++];
        d = readNumber(s, i, 2, dd);
        // The day must be followed by the same separator, so "3/5-24" is refused.
        if (!dd || i >= s.size() || s[i] != sep)
            return 0;
        ++i;
        y = readNumber(s, i, 4, dy);
        // Nothing may follow the year, and the year must have 2 or 4 digits, so "3/5/202" is
        // refused.
        if (i != s.size() || (dy != 2 && dy != 4))
            return 0;
        y = fullYear(y, dy);
    }
    int32_t date = make(y, m, d);
    // Catches impossible dates such as 2/30/2024 or month 13 and returns 0 for them.
    return FxDateIsValid(date) ? date : 0;
}

int FxDateValid(const char* text)
{
    return FxDateParse(text) != 0 ? 1 : 0;
}

int FxDateCheck(const char* text)
{
    int32_t date = FxDateParse(text);
    int year = date / 10000;
    // Accepts only years 1900 through 2099, on top of the parse.
    return date != 0 && year >= 1900 && year <= 2099 ? 1 : 0;
}

int FxDateMonth(int32_t date)
{
    int y, m, d;
    return split(date, y, m, d) ? m : 0;
}

char* FxDateWithMonth(char* out, int32_t date, const char* month)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!out)
        return out;
    int y, m, d;
    if (!split(date, y, m, d)) {
        out[0] = '\0';
        return out;
    }
    char name[4] = {};
    // A caller's month name is cut to 3 characters; name is zero-filled, so it stays terminated.
    std::strncpy(name, month && *month ? month : kMonths[m - 1], 3);
    // "Mar 05, 2024" is 12 characters, so out needs 13 bytes.
    std::snprintf(out, 13, "%s %02d, %04d", name, d, y);
    return out;
}

char* FxDateFormat(char* out, int32_t date)
{
    if (!out)
        return out;
    int y, m, d;
    if (!split(date, y, m, d)) {
        out[0] = '\0';
        return out;
    }
    // split() keeps month and day in range; the modulo tells the compiler so.
    std::snprintf(out, 9, "%02u/%02u/%02u", unsigned(m) % 100u, unsigned(d) % 100u,
                  unsigned(y) % 100u);
    return out;
}

char* FxDateFormatLong(char* out, int32_t date)
{
    if (!out)
        return out;
    int y, m, d;
    if (!split(date, y, m, d)) {
        out[0] = '\0';
        return out;
    }
    // "03/05/2024" needs 11 bytes.
    std::snprintf(out, 11, "%02d/%02d/%04d", m, d, y);
    return out;
}

int32_t FxDateOfPeriod(int year, int month)
{
    int32_t date = make(year, month, 1);
    // The first day of the period, or 0 when the month is outside 1..12 or the year is outside
    // 1..9999.
    return FxDateIsValid(date) ? date : 0;
}

int FxDateYear(int32_t date)
{
    // Only the sign is checked; the month and day are not validated.
    return date > 0 ? date / 10000 : 0;
}

int FxYearOfDate(int32_t date)
{
    return FxDateYear(date);
}

int32_t FxMonthEnd(int32_t date)
{
    int y, m, d;
    if (!split(date, y, m, d))
        return 0;
    // FxMonthEnd(20240215) is 20240229.
    return make(y, m, daysInMonth(y, m));
}

int32_t FxDayNumber(int32_t date)
{
    int y, m, d;
    if (!split(date, y, m, d))
        return 0;
    // 1900-01-01 is day 1 and 1900-01-02 is day 2.
    return static_cast<int32_t>(daysFromCivil(y, m, d) - kDay1900 + 1);
}

int32_t FxDateOfDayNumber(int32_t day)
{
    int y, m, d;
    civilFromDays(day - 1 + kDay1900, y, m, d);
    int32_t date = make(y, m, d);
    // The rebuilt date is checked with FxDateIsValid before it is returned.
    return FxDateIsValid(date) ? date : 0;
}

int32_t FxDateAddDays(int32_t date, int days)
{
    int32_t n = FxDayNumber(date);
    if (!n)
        return 0;
    // FxDateAddDays(20240228, 2) is 20240301.
    return FxDateOfDayNumber(n + days);
}

int32_t FxDateAdjust(int32_t date, int n)
{
    // n == -1 is taken as "end of month", not as one day back.
    return n == -1 ? FxMonthEnd(date) : FxDateAddDays(date, n);
}

int32_t FxDateAddMonths(int32_t date, int months)
{
    int y, m, d;
    if (!split(date, y, m, d))
        return 0;
    // Months counted from year 0. January 2024 plus 13 gives total 24301, which is February 2025.
    long total = static_cast<long>(y) * 12 + (m - 1) + months;
    // The result's year must stay within 1..9999.
    if (total < 12 || total >= 10000L * 12)
        return 0;
    y = static_cast<int>(total / 12);
    m = static_cast<int>(total % 12) + 1;
    // The day is clamped to the month's end: January 31 plus one month gives February 29, 2024.
    if (d > daysInMonth(y, m))
        d = daysInMonth(y, m);
    return make(y, m, d);
}

int32_t FxDateAddYears(int32_t date, int years)
{
    int y, m, d;
    if (!split(date, y, m, d))
        return date;  // not a date: kept as it is
    int32_t moved = FxDateAddMonths(date, years * 12);
    // Out of range, the date is kept unchanged, unlike FxDateAddMonths, which returns 0. February
    // 29 plus one year gives February 28.
    return moved ? moved : date;
}

uint16_t FxClock(void)
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Minutes since local midnight, from 0 to 1439.
    return static_cast<uint16_t>(tm.tm_hour * 60 + tm.tm_min);
}

double FxTimeToHours(int32_t time)
{
    // 90 minutes gives 1.5.
    return time / 60.0;
}

char* FxTimeFormat(char* out, int32_t time, int style)
{
    if (!out)
        return out;
    if (time < 0)
        time = 0;
    // Hours wrap at 24, so 1500 minutes is shown as 01:00; negative times were raised to 0 above.
    int h = time / 60 % 24, mi = time % 60;
    // Style 4 is 12-hour: hour 0 shows as 12 AM and hour 13 as 01 PM. "01:05 PM" is 8 characters
    // and needs 9 bytes.
    if (style == 4)
        std::snprintf(out, 9, "%02d:%02d %s", h % 12 == 0 ? 12 : h % 12, mi, h < 12 ? "AM" : "PM");
    else
        std::snprintf(out, 6, "%02d:%02d", h, mi);
    return out;
}

char* FxTimeNowText(char* out, int style)
{
    return FxTimeFormat(out, FxClock(), style);
}

char* FxTimeToText(char* out, int32_t value)
{
    if (!out)
        return out;
    // Values under 1440 are taken as clock minutes; larger ones are tried as dates, so 20240305
    // gives 03/05/2024, and out must then hold 11 bytes.
    if (value >= 0 && value < 24 * 60)
        return FxTimeFormat(out, value, 0);
    int y, m, d;
    if (split(value, y, m, d))
        return FxDateFormatLong(out, value);
    out[0] = '\0';
    return out;
}

}  // extern "C"
