// One column of a record as the text a list or a report shows: dates with
// the month's abbreviation, segmented codes, zip and telephone columns that
// hold only their mask shown blank, and the columns that take their values
// from a second record.
#include "bwps/screen_utils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bwps/fixed_text.h"
#include "bwps/ordinals.h"
#include "bwps/records/dictionary.h"
#include "bwps/records/products.h"
#include "fx.h"

namespace {

// Type codes as they appear in TagColumnFormat::Type and as passed to FxFormatValue. The numeric
// types select which bytes ColumnText reads and how Formatted checks them.
constexpr int kTextType = 2;
constexpr int kDateType = 3;
constexpr int kTimeType = 12;
constexpr int kInt16Type = 5;
constexpr int kUint16Type = 6;
constexpr int kFloatType = 9;
constexpr int kDoubleType = 10;
constexpr int kAmountType = 11;

// Plain byte arithmetic with no bounds check: the caller's column offsets must lie inside the
// record.
const uint8_t* At(const void* record, size_t offset)
{
    return static_cast<const uint8_t*>(record) + offset;
}

// A text column copied out of the record: at most its picture's width, so
// that a column filled to its end is never read past.
std::string TextColumn(const void* record, const TagColumnFormat& column)
{
    // When the picture has no width, the copy is limited to one byte, so an empty or zero-width
    // picture still yields at most one character.
    const int width = FxPictureWidth(column.Picture);
    const char* text =
        reinterpret_cast<const char*>(At(record, static_cast<size_t>(column.Offset)));
    return std::string(text, strnlen(text, static_cast<size_t>(width > 0 ? width : 1)));
}

// The value by the column's type and picture; a floating value that is not
// a number shows blank.
std::string Formatted(const TagColumnFormat& column, int type, const void* value)
{
    // memcpy rather than a cast, because the value may sit at any offset in a packed record. For
    // example, a NaN or an infinity stored in a float column shows blank instead of being
    // formatted.
    if (type == kFloatType) {
        float f;
        std::memcpy(&f, value, sizeof f);
        if (!std::isfinite(f))
            return std::string();
    } else if (type == kDoubleType || type == kAmountType) {
        double d;
        std::memcpy(&d, value, sizeof d);
        if (!std::isfinite(d))
            return std::string();
    }
    // FxFormatValue writes into a zeroed 512-byte buffer; if it writes nothing, the result is the
    // empty string.
    char out[512] = {};
    FxFormatValue(out, column.Picture, type, value);
    return out;
}

// An invalid date, such as zero for an unset date, shows as nothing rather than as a formatted bad
// date.
std::string DateText(int32_t date)
{
    if (!FxDateIsValid(date))
        return std::string();
    char out[16] = {};
    FxDateWithMonth(out, date, MonthAbbreviation(date));
    return out;
}

// A zip or telephone column whose digits are all blank shows as nothing:
// only the mask's literals would be left.
bool OnlyTheMask(const std::string& text)
{
    // For example, a blank telephone formatted as "(   )   -    " contains only spaces,
    // parentheses and dashes, so it is treated as empty; "(555)" is not.
    for (char c : text)
        if (c != ' ' && c != '(' && c != ')' && c != '-')
            return false;
    return true;
}

// Copies at most width characters and always terminates, so out must hold width + 1 bytes. A width
// of 0 writes only the terminator; a null out or a negative width writes nothing.
void Finish(char* out, int width, const std::string& text)
{
    if (out == nullptr || width < 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(width));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The tests run in a fixed order. Date and time types win over every kind, and the code kind wins
// over the pair, flag and product kinds. shortSet switches between the pair kinds (full set only)
// and the flag and product kinds (short set only).
std::string ColumnText(const void* record, const TagColumnSecondRecord* second,
                       const TagColumnFormat& column, bool shortSet)
{
    const int kind = column.Kind;
    if (column.Type == kDateType || column.Type == kTimeType) {
        int32_t value = 0;
        // With a second record, three date kinds read from its Dates array (kind 17 from index 0,
        // 21 from index 1, 25 from index 2) instead of from the column's own offset. Without one,
        // every date comes from the record.
        if (second != nullptr && kind == COLUMN_SHOW_DATE_21)
            value = second->Dates[1];
        else if (second != nullptr && kind == COLUMN_SHOW_DATE_25)
            value = second->Dates[2];
        else if (second != nullptr && kind == COLUMN_SHOW_DATE_17)
            value = second->Dates[0];
        else
            std::memcpy(&value, At(record, static_cast<size_t>(column.Offset)), sizeof value);
        // A time column goes through its picture; a date column goes through DateText, which adds
        // the month abbreviation.
        if (column.Type == kTimeType)
            return Formatted(column, kTimeType, &value);
        return DateText(value);
    }
    if (kind == COLUMN_SHOW_CODE) {
        char out[256] = {};
        // Passes one less than the buffer size, because FormatCodeColumn writes a terminator after
        // width characters.
        FormatCodeColumn(out, sizeof out - 1, record, &column);
        return out;
    }
    // Each pair kind picks its own entry of second->Pairs by its distance from COLUMN_SHOW_PAIR,
    // and shows the two numbers joined by a slash: 3 and 12 show as "3/12". With no second record
    // the column is blank.
    if (!shortSet && kind >= COLUMN_SHOW_PAIR && kind <= COLUMN_SHOW_PAIR_LAST) {
        if (second == nullptr)
            return std::string();
        int32_t pair[2];
        std::memcpy(pair, second->Pairs[kind - COLUMN_SHOW_PAIR], sizeof pair);
        char out[32];
        std::snprintf(out, sizeof out, "%ld/%ld", static_cast<long>(pair[0]),
                      static_cast<long>(pair[1]));
        return out;
    }
    if (shortSet && kind >= COLUMN_SHOW_FLAG && kind <= COLUMN_SHOW_FLAG_LAST) {
        // A one-character flag is padded to three characters: 'Y' shows as " Y ", and a NUL byte
        // shows as three spaces.
        const char c = static_cast<char>(*At(record, static_cast<size_t>(column.Offset)));
        return std::string(" ") + (c != '\0' ? c : ' ') + " ";
    }
    // These kinds ignore the column's offset and read fixed fields of the product record layout,
    // so they apply only when the record is a product.
    if (shortSet && kind == COLUMN_SHOW_AT_270)
        return Formatted(column, kInt16Type, At(record, offsetof(TagProduct, UnitFactor)));
    if (shortSet && kind == COLUMN_SHOW_AT_272)
        return Formatted(column, kUint16Type, At(record, offsetof(TagProduct, SecondUnitFactor)));
    if (column.Type == kTextType) {
        // The text is first copied out bounded by the picture width, then formatted through the
        // picture.
        const std::string text = Formatted(column, kTextType, TextColumn(record, column).c_str());
        const bool masked = kind == COLUMN_SHOW_ZIP ||
                            (kind >= COLUMN_SHOW_PHONE && kind <= COLUMN_SHOW_PHONE_LAST);
        return masked && OnlyTheMask(text) ? std::string() : text;
    }
    // Every other type is formatted straight from the bytes at the column's offset.
    return Formatted(column, column.Type, At(record, static_cast<size_t>(column.Offset)));
}

}  // namespace

extern "C" {

// Always answers 1. A null record or column yields empty text, and the second record may be null.
BWPS_EXPORT int FormatColumnValue(char* out, int width, const void* record, const void* second,
                                  const TagColumnFormat* column)
{
    if (record == nullptr || column == nullptr) {
        Finish(out, width, std::string());
        return 1;
    }
    Finish(out, width,
           ColumnText(record, static_cast<const TagColumnSecondRecord*>(second), *column, false));
    return 1;
}

// With shortSet, the date kinds read from the record itself, because no second record is passed
// here.
BWPS_EXPORT int FormatColumnValueShort(char* out, int width, const void* record,
                                       const TagColumnFormat* column)
{
    if (record == nullptr || column == nullptr) {
        Finish(out, width, std::string());
        return 1;
    }
    Finish(out, width, ColumnText(record, nullptr, *column, true));
    return 1;
}

// Trims the code, then sets the segment off with dashes. For example, code "ABC1234XY" with start
// 4 and length 4 gives "ABC" + "-" + "1234" + "-" + "XY", i.e. "ABC-1234-XY". A start of 1 adds no
// leading dash, and a segment that ends the code adds no trailing dash. Answers 0, or
// COLUMN_SEGMENT_OUTSIDE.
BWPS_EXPORT int FormatCodeColumn(char* out, int width, const void* record,
                                 const TagColumnFormat* column)
{
    if (record == nullptr || column == nullptr) {
        Finish(out, width, std::string());
        return 0;
    }
    const std::string code = bwps::text::Trim(TextColumn(record, *column));
    // Zero or negative segment fields mean no segment, so the trimmed code is shown unchanged.
    if (column->SegmentStart <= 0 || column->SegmentLength <= 0) {
        Finish(out, width, code);
        return 0;
    }
    const size_t start = static_cast<size_t>(column->SegmentStart - 1);
    const size_t length = static_cast<size_t>(column->SegmentLength);
    // A segment reaching past the trimmed code shows a message box and then the code without
    // dashes. SegmentStart is 1-based, which is why it was reduced by one.
    if (start + length > code.size()) {
        FxMessageBox(nullptr, "The code is shorter than its segments.", nullptr,
                     FX_MB_ICONINFORMATION, 0);
        Finish(out, width, code);
        return COLUMN_SEGMENT_OUTSIDE;
    }
    std::string text = code.substr(0, start);
    if (!text.empty())
        text += '-';
    text += code.substr(start, length);
    if (start + length < code.size())
        text += '-' + code.substr(start + length);
    Finish(out, width, text);
    return 0;
}

}  // extern "C"

// These three ordinals export the formatting entry points.
BWPS_ORDINAL(235, FormatColumnValue);
BWPS_ORDINAL(236, FormatCodeColumn);
BWPS_ORDINAL(289, FormatColumnValueShort);
