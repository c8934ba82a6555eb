// The dictionary of form variables (BPOSVAR.DB) held in memory, and the
// tags of printed forms: finding a tag in a line, reading its name, looking
// it up, formatting a value to the tag's width and acting on the control
// variables.
#include "bwps/form_variables.h"
#include <bwps/message_names.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/report_services.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "bwps/text_report.h"
#include "bwps/text_report_state.h"
#include "fx.h"
#include "recman.h"
#include "reports/forms_internal.h"

using bwps::FileNo;
using bwps::No;

namespace {

// All kNameField bytes take part in name comparisons, including the last one, which PadName leaves
// as the terminator.
constexpr int kNameField = sizeof(TagColumnVar::Name);  // 19
// The dictionary is read by this key. LoadFormVarsGroup seeds its first two 16-bit values with the
// group and 0, and FormVarsWriteSource walks the whole file in this key's order.
constexpr int kFormVarKey = 2;

// The one in-memory table of FORM_VARS_CAPACITY records. It stays null until FormVarsAlloc and
// again after ResetFormVariables, and both loaders return -1 while it is null.
TagColumnVar* g_table = nullptr;
// Entries g_table[0..g_count) are filled and, after LoadFormVars, sorted by CompareNames.
// FormVarsFind's binary search relies on that order.
int g_count = 0;

using bwps::text::Trim;

using bwps::text::FieldText;

// A name in the table's form: blank-padded to 18 characters, NUL at 18.
void PadName(char (&name)[kNameField])
{
    // Only the first kNameField-1 bytes are read as the name, so whatever sits in the last byte
    // never becomes part of it.
    const std::string text = bwps::text::FieldText(name, kNameField - 1);
    bwps::text::Put(name, text, ' ');
}

// Because stored names and search keys are both padded by PadName, trailing blanks never separate
// two names. The sort in LoadFormVars and the lower_bound in FormVarsFind must both use this same
// order.
int CompareNames(const TagColumnVar& a, const TagColumnVar& b)
{
    return std::strncmp(a.Name, b.Name, kNameField);
}

// Zero is left out on purpose: under fill 'W', a value made only of zeros, blanks and punctuation,
// such as "  0.00", counts as empty.
bool IsDigit1To9(char c)
{
    return c >= '1' && c <= '9';
}

// Fills %s and %d of a text of the resources, in order, from the values
// given; any other conversion is copied as it stands. The texts are data:
// they never reach printf.
std::string FillText(const std::string& text, const std::vector<std::string>& values)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            const char c = text[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (c == 's' || c == 'd') {
                // When the values run out, the placeholder is dropped rather than left in the
                // text.
                if (next < values.size())
                    out += values[next];
                ++next;
                ++i;
                continue;
            }
        }
        // Reached for plain characters and for a '%' before any other letter, so "%x" comes out as
        // "%x" over two passes.
        out += text[i];
    }
    return out;
}

// The tag at text[start] ('{'): its name as the parser reads it (every
// character above blank and below '{', points left out) and its length
// through the '}'. False when no '}' closes it.
bool ReadTag(const char* text, int start, std::string& name, int& length)
{
    // Outputs are cleared first, so every false return leaves an empty name and length 0. Example:
    // "{CUST.NAME}" at 0 gives name "CUSTNAME" and length 11.
    name.clear();
    length = 0;
    if (text == nullptr || start < 0)
        return false;
    const size_t size = std::strlen(text);
    // The start must point at the '{'; any other character there is not a tag.
    if (static_cast<size_t>(start) >= size || text[start] != '{')
        return false;
    for (size_t i = static_cast<size_t>(start) + 1; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '}') {
            // The length counts both braces: '}' at index 10 with start 0 gives 10 - 0 + 1 = 11.
            length = static_cast<int>(i - static_cast<size_t>(start) + 1);
            return true;
        }
        // Blanks, control bytes, '.', '{' and every byte from '{' upward are skipped. A second '{'
        // inside a tag therefore never ends or restarts it.
        if (c > ' ' && c < '{' && c != '.')
            name += static_cast<char>(c);
    }
    // An unclosed tag returns false, with whatever name characters were read and length still 0.
    return false;
}

// Today's date by a date format of the dictionary (1 to 9).
std::string DateText(int format)
{
    static const char* const kMonths[12] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                            "MAY",       "JUNE",     "JULY",     "AUGUST",
                                            "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
    // The arithmetic reads the day number as the decimal digits YYYYMMDD.
    const int32_t date = FxToday();
    const int year = date / 10000, month = date / 100 % 100, day = date % 100;
    // A month outside 1 to 12 prints an empty month name instead of indexing past kMonths.
    const char* name = month >= 1 && month <= 12 ? kMonths[month - 1] : "";
    char out[64];
    // The case numbers follow the order of kDates in FormVarsWriteSource. Format 1, 0 and any
    // value outside 2 to 9 fall to the default MM/DD/YY.
    switch (format) {
        case 2:
            std::snprintf(out, sizeof out, "%02d/%02d/%04d", month, day, year);
            break;
        case 3:
            std::snprintf(out, sizeof out, "%s %02d, %04d", name, day, year);
            break;
        case 4:
            std::snprintf(out, sizeof out, "%02d/%02d/%02d", day, month, year % 100);
            break;
        case 5:
            std::snprintf(out, sizeof out, "%02d/%02d/%04d", day, month, year);
            break;
        case 6:
            std::snprintf(out, sizeof out, "%02d %s %04d", day, name, year);
            break;
        case 7:
            std::snprintf(out, sizeof out, "%02d/%02d/%02d", year % 100, month, day);
            break;
        case 8:
            std::snprintf(out, sizeof out, "%04d/%02d/%02d", year, month, day);
            break;
        case 9:
            std::snprintf(out, sizeof out, "%04d %s %02d", year, name, day);
            break;
        default:
            std::snprintf(out, sizeof out, "%02d/%02d/%02d", month, day, year % 100);
            break;
    }
    return out;
}

std::string TimeText()
{
    const TagSysInterface* settings = GetSysInterfaceRecord();
    // A missing settings record counts as not 'Y', so it gets style 1.
    const int style = settings != nullptr && settings->InterfacedChar == 'Y' ? 4 : 1;
    char out[32] = {};
    FxTimeFormat(out, FxClock(), style);
    return out;
}

// Copies at most 255 characters plus the NUL, so the target must hold 256 bytes. A null target is
// ignored.
void PutText(char* text, const std::string& value)
{
    if (text == nullptr)
        return;
    const size_t n = std::min<size_t>(value.size(), 255);
    std::memcpy(text, value.data(), n);
    text[n] = '\0';
}

// Opens the dictionary: the copy in the files folder when there is one,
// else the catalogue's.
bwps::Status OpenFormVariables(bwps::Table& file)
{
    // The files-folder copy wins when FxFileAccess returns 0 for it. Otherwise, or when the folder
    // or name is null, the catalogue path is used; a null catalogue path opens "".
    std::string path;
    const char* folder = GetFilesPath();
    const char* name = GetDataFileName(No(FileNo::FormVariables));
    if (folder != nullptr && name != nullptr) {
        // The folder and the name are joined with no separator, so the folder text must already
        // end with one.
        path = std::string(folder) + name;
        if (FxFileAccess(path.c_str(), 0) != 0)
            path.clear();
    }
    if (path.empty()) {
        const char* catalogue = GetDataFilePath(No(FileNo::FormVariables));
        path = catalogue != nullptr ? catalogue : "";
    }
    return file.OpenPath(FileNo::FormVariables, path.c_str());
}

}  // namespace

namespace bwps::forms {

void ResetFormVariables()
{
    // After this, FormVarsAlloc must run again before any load; both loaders return -1 while the
    // table is null.
    FxFree(g_table);
    g_table = nullptr;
    g_count = 0;
}

std::string ReaderLine(const FxTextReader& reader)
{
    // A negative length gives an empty line, and one past the buffer is capped one short of its
    // size.
    const int length = std::clamp<int>(reader.length, 0, static_cast<int>(sizeof reader.line) - 1);
    std::string line(reader.line, static_cast<size_t>(length));
    // The later tag searches use strlen, so an embedded NUL would cut the line short; blanks keep
    // the whole line searchable.
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

}  // namespace bwps::forms

extern "C" {

BWPS_EXPORT int FormVarsAlloc(void)
{
    // The table is allocated once; later calls keep it and its contents and just report success.
    if (g_table == nullptr)
        g_table = static_cast<TagColumnVar*>(FxAlloc(FORM_VARS_CAPACITY, sizeof(TagColumnVar)));
    return g_table != nullptr ? 1 : 0;
}

BWPS_EXPORT int FormVarsFree(void)
{
    // Always returns 0, whether or not a table was held.
    bwps::forms::ResetFormVariables();
    return 0;
}

BWPS_EXPORT int OpenFormVarsFile(uint16_t* handle)
{
    // A null handle pointer is refused with B_INVALID_FILE_NAME before anything is opened.
    if (handle == nullptr)
        return B_INVALID_FILE_NAME;
    *handle = 0;
    bwps::Table file;
    const bwps::Status opened = OpenFormVariables(file);
    if (!opened.Ok()) {
        opened.Report();
        return opened.status;
    }
    *handle = file.Release();  // the caller closes it
    return 0;
}

BWPS_EXPORT int LoadFormVarsGroup(uint16_t handle, int pageEnd, int group, int* count,
                                  TagColumnVar* firstFree)
{
    // Each accepted record goes to *firstFree onward and raises *count. Any read failure is
    // reported and its status returned.
    if (count == nullptr || firstFree == nullptr || g_table == nullptr)
        return -1;
    bwps::Table file = bwps::Table::Lent(FileNo::FormVariables, handle);
    file.SetKey(kFormVarKey);
    bwps::KeyBuffer key;
    // The second part of the key is 0, so the greater-or-equal read lands on the first record of
    // the group.
    const int16_t start[2] = {static_cast<int16_t>(group), 0};
    std::memcpy(key.bytes, start, sizeof start);
    TagColumnVar record{};
    bwps::Status read = file.Get(B_GET_GE, key, record);
    if (!read.Ok()) {
        read.Report();
        return read.status;
    }
    TagColumnVar* out = firstFree;
    // The key leads with the group, so a group's records sit together. The loop stops at the first
    // record of another group, or at end of file.
    while (record.Category == group) {
        const bool pageEndVariable =
            record.Category == FORM_GROUP_CTRL && record.Number == FORM_CTRL_PAGE_END;
        // The page-end control variable is loaded only when pageEnd is non-zero; every other
        // record of the group always is.
        if (!pageEndVariable || pageEnd != 0) {
            // A full table shows a message but returns 0, so LoadFormVars treats it as success and
            // stops on its own g_count check.
            if (*count >= FORM_VARS_CAPACITY) {
                ShowMessage(bwps::msg::kFormVariablesFull, MESSAGE_DEFAULT_CONTEXT);
                return 0;
            }
            *out = record;
            // The last byte of Picture is forced to NUL so FxTrimText gets a terminated string
            // even from a full field.
            out->Picture[sizeof out->Picture - 1] = '\0';
            FxTrimText(5, out->Picture);
            // Stored names are padded so they compare equal with FormVarsFind's padded key.
            PadName(out->Name);
            ++out;
            ++*count;
        }
        read = file.Get(B_GET_NEXT, key, record);
        if (read.Is(B_END_OF_FILE))
            break;
        if (!read.Ok()) {
            read.Report();
            return read.status;
        }
    }
    return 0;
}

BWPS_EXPORT int LoadFormVars(int pageEnd, int group, ...)
{
    if (g_table == nullptr)
        return -1;
    bwps::Table file;
    const bwps::Status opened = OpenFormVariables(file);
    if (!opened.Ok()) {
        opened.Report();
        return opened.status;
    }
    int status = 0;
    g_count = 0;
    std::va_list groups;
    va_start(groups, group);
    for (int g = group; g != FORM_VARS_END; g = va_arg(groups, int)) {
        // Each group is appended right after the entries loaded so far, sharing g_count as the
        // running total.
        status = LoadFormVarsGroup(file.Handle(), pageEnd, g, &g_count, g_table + g_count);
        if (status != 0 || g_count >= FORM_VARS_CAPACITY)
            break;
    }
    va_end(groups);
    // The sort runs even after an error, so whatever was loaded can still be searched. Being
    // stable, it keeps load order among equal names, so for a duplicate name FormVarsFind returns
    // the one from the group listed first.
    std::stable_sort(g_table, g_table + g_count, [](const TagColumnVar& a, const TagColumnVar& b) {
        return CompareNames(a, b) < 0;
    });
    return status;
}

BWPS_EXPORT int FormVarsFind(const char* name, TagColumnVar* entry)
{
    if (name == nullptr || g_table == nullptr)
        return 0;
    // A name longer than the field names no variable.
    std::string wanted = name;
    // On an all-blank name, find_last_not_of gives npos and npos + 1 wraps to 0, so the whole text
    // is erased and the name becomes empty. Leading blanks are kept.
    wanted.erase(wanted.find_last_not_of(' ') + 1);
    if (wanted.size() > FORM_VAR_NAME_CHARS)
        return 0;
    TagColumnVar key{};
    std::memcpy(key.Name, wanted.data(), wanted.size());
    PadName(key.Name);
    const TagColumnVar* begin = g_table;
    const TagColumnVar* end = g_table + g_count;
    const TagColumnVar* found = std::lower_bound(
        begin, end, key,
        [](const TagColumnVar& a, const TagColumnVar& b) { return CompareNames(a, b) < 0; });
    // lower_bound gives the first entry not below the key; anything other than an exact padded
    // match is "not found". Before any load, g_count is 0 and nothing is found.
    if (found == end || CompareNames(*found, key) != 0)
        return 0;
    if (entry != nullptr) {
        *entry = *found;
        // The caller's copy has its name trimmed, while the table keeps the padded form the search
        // needs.
        FxTrimText(5, entry->Name);
    }
    return 1;
}

BWPS_EXPORT int FormVarsDump(void)
{
    // Prints the padded names in table order, which is name order after LoadFormVars.
    for (int i = 0; i < g_count; ++i)
        std::printf(" Name = %s\n", FieldText(g_table[i].Name, kNameField).c_str());
    std::fflush(stdout);
    return 1;
}

BWPS_EXPORT int FormParseTagName(int tagStart, int* tagLength, char* name, const char* text)
{
    std::string parsed;
    int length = 0;
    const bool closed = ReadTag(text, tagStart, parsed, length);
    if (tagLength != nullptr)
        *tagLength = length;
    if (name != nullptr) {
        // The name is cut to FORM_VAR_NAME_CHARS characters, so the buffer needs one more byte
        // than that for the NUL.
        const size_t n = std::min<size_t>(parsed.size(), FORM_VAR_NAME_CHARS);
        std::memcpy(name, parsed.data(), n);
        name[n] = '\0';
    }
    // An unclosed tag still hands back its partial name, with *tagLength 0.
    return closed ? 1 : 0;
}

BWPS_EXPORT int FormFindNextVariable(int blank, int* position, int* tagStart, int* tagLength,
                                     int* status, char* text, TagColumnVar* entry)
{
    int start = 0, length = 0, result = 0;
    // The outputs are written on every return path, so a caller always sees the start, length and
    // status of the last attempt.
    const auto answer = [&](bool found) {
        if (tagStart != nullptr)
            *tagStart = start;
        if (tagLength != nullptr)
            *tagLength = length;
        if (status != nullptr)
            *status = result;
        return found ? 1 : 0;
    };
    if (text == nullptr || position == nullptr)
        return answer(false);
    const int size = static_cast<int>(std::strlen(text));
    // A position outside the text means no more tags: the return is 0 with status 0, unlike the
    // two error statuses.
    if (*position < 0 || *position >= size)
        return answer(false);
    const char* brace = std::strchr(text + *position, '{');
    if (brace == nullptr)
        return answer(false);
    start = static_cast<int>(brace - text);
    std::string name;
    if (!ReadTag(text, start, name, length)) {
        result = FORM_TAG_UNCLOSED;
        return answer(false);
    }
    TagColumnVar found{};
    if (name.size() > FORM_VAR_NAME_CHARS || !FormVarsFind(name.c_str(), &found)) {
        // On an unknown tag *position does not move, so a caller that goes on must step past the
        // reported tag itself or it will find the same one again.
        result = FORM_TAG_UNKNOWN;
        return answer(false);
    }
    if (entry != nullptr)
        *entry = found;
    *position = start + length;
    if (blank != 0)
        std::memset(text + start, ' ', static_cast<size_t>(length));
    return answer(true);
}

BWPS_EXPORT int FormKeepTagsOnly(char* output, const char* text)
{
    if (output == nullptr || text == nullptr)
        return 0;
    const size_t size = std::strlen(text);
    bool inTag = false;
    // Only characters outside tags are written, as blanks. Tag characters, braces included, are
    // left as they already are in output, so output must already hold a copy of text, or be text
    // itself, and be strlen(text)+1 long.
    for (size_t i = 0; i < size; ++i) {
        // '{' turns tag mode on before the check and '}' turns it off after it, so both braces are
        // kept. An unclosed '{' keeps everything to the end.
        if (text[i] == '{')
            inTag = true;
        if (!inTag)
            output[i] = ' ';
        if (text[i] == '}')
            inTag = false;
    }
    output[size] = '\0';
    return 0;
}

BWPS_EXPORT int FormFormatVariable(char* value, int width, const TagColumnVar* entry)
{
    if (value == nullptr || entry == nullptr)
        return 1;
    std::string text = value;
    // The value is cut only for a width from 0 up to one below entry->Width; -1 or a width of at
    // least entry->Width never truncates.
    if (width >= 0 && width < entry->Width && text.size() > static_cast<size_t>(width))
        text.resize(static_cast<size_t>(width));
    // Justifying keeps this length, so the copy back at the end never outgrows the caller's
    // buffer.
    const size_t size = text.size();
    const std::string trimmed = Trim(text);
    switch (entry->Justify) {
        case 'C': {
            // Example: a 9-character value whose trimmed text is "AB" gets (9-2)/2 = 3 leading
            // blanks, then is filled with blanks back to 9.
            const size_t left = (size - trimmed.size()) / 2;
            text = std::string(left, ' ') + trimmed;
            text.resize(size, ' ');
            break;
        }
        case 'L':
            // An all-blank value under 'L' is left as it stands.
            if (!trimmed.empty()) {
                text = trimmed;
                text.resize(size, ' ');
            }
            break;
        case 'R':
            // Example: a 5-character value whose trimmed text is "AB" becomes three blanks and
            // then "AB".
            text = std::string(size - trimmed.size(), ' ') + trimmed;
            break;
        default:
            break;
    }
    std::memcpy(value, text.c_str(), text.size() + 1);
    return 1;
}

BWPS_EXPORT int FormTrimNumericValue(char* value, int, const TagColumnVar* entry)
{
    if (value == nullptr || entry == nullptr)
        return 0;
    // The skipped types are those FormVarsWriteSource names _CHAR, _STRING, _DATE, _UNS_CHAR,
    // _EXT_DATE and _TIME, plus 16.
    switch (entry->Type) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 12:
        case 13:
        case 16:
            return 0;
        default:
            break;
    }
    const size_t size = std::strlen(value);
    // Fill 'W' blanks the whole value when it has no digit from 1 to 9 and returns 1. Any such
    // digit leaves it unchanged and returns 0.
    if (entry->Fill == 'W') {
        if (std::any_of(value, value + size, IsDigit1To9))
            return 0;
        std::memset(value, ' ', size);
        return 1;
    }
    if (entry->Fill != 'F')
        return 0;
    // The work is done on a copy, so every early return of 0 leaves the value untouched.
    std::string text = value;
    size_t i = size;
    for (; i > 0; --i) {
        const char c = text[i - 1];
        if (c == '.') {
            text[i - 1] = ' ';
            break;
        }
        // Only zeros and blanks may follow the point. "12.50" stops at the 5 and stays as it is,
        // while "12.00" becomes "12" followed by three blanks.
        if (c != ' ' && c != '0')
            return 0;
        text[i - 1] = ' ';
    }
    if (i == 0)
        return 0;  // no decimal point: nothing to drop
    // Types 9 to 11 (_FLOAT, _DOUBLE, _FRACTION in FormVarsWriteSource) are then right-aligned to
    // the original length, giving three blanks followed by "12".
    if (entry->Type == 9 || entry->Type == 10 || entry->Type == 11) {
        const std::string shortened = Trim(text);
        text = std::string(size - shortened.size(), ' ') + shortened;
    }
    std::memcpy(value, text.c_str(), size + 1);
    return 1;
}

BWPS_EXPORT int FormShowTagError(const char* buttons, int status, int line, int column,
                                 const char* name)
{
    char* texts[8] = {};
    int width = 0, count = 0;
    // Up to eight texts are loaded. A missing index yields an empty line rather than a failure.
    FxTextListLoad(FORM_TAG_ERROR_LIST, texts, &width, &count, 8);
    const auto text = [&](int i) {
        return i < count && texts[i] != nullptr ? std::string(texts[i]) : std::string();
    };
    std::string first, second;
    // Unknown tags use texts 2 and 3, filled with the name and the line. Every other status uses
    // texts 0 and 1, with the line and column.
    if (status == FORM_TAG_UNKNOWN) {
        first = FillText(text(2), {name != nullptr ? name : ""});
        second = FillText(text(3), {std::to_string(line)});
    } else {
        first = text(0);
        second = FillText(text(1), {std::to_string(line), std::to_string(column)});
    }
    // The list is freed before the dialog, so the texts were already copied into strings. They are
    // copied again into vectors because the dialog takes non-const char pointers.
    FxTextListFree(texts);
    std::vector<char> a(first.begin(), first.end()), b(second.begin(), second.end());
    a.push_back('\0');
    b.push_back('\0');
    char* lines[3] = {a.data(), b.data(), nullptr};
    FxChoiceDialog(lines,
                   buttons != nullptr && *buttons != '\0' ? buttons : MESSAGE_BUTTONS_CONTINUE,
                   MESSAGE_STYLE_SHOW, 0, nullptr, 0);
    return 0;
}

BWPS_EXPORT int FormFindTag(const char* tag, const char* line, int* position)
{
    // Null, or -1 in *position, means "from the start". *position is set to -1 before searching,
    // so a miss always leaves it at -1. To go on after a hit, pass the found position plus one.
    int from = position != nullptr && *position != -1 ? *position : 0;
    if (position != nullptr)
        *position = -1;
    if (tag == nullptr || line == nullptr || from < 0)
        return 0;
    const size_t size = std::strlen(line);
    const size_t tagSize = std::strlen(tag);
    // The tag text is given with its '{' or without it.
    const bool withBrace = tagSize > 0 && tag[0] == '{';
    for (size_t i = static_cast<size_t>(from); i < size; ++i) {
        if (line[i] != '{')
            continue;
        const size_t at = withBrace ? i : i + 1;
        // The match is on a prefix: "{ADDR3" also matches "{ADDR3_X}". An empty tag matches the
        // first '{' found.
        if (std::strncmp(line + at, tag, tagSize) == 0) {
            if (position != nullptr)
                *position = static_cast<int>(i);
            return 1;
        }
    }
    return 0;
}

BWPS_EXPORT int FormBlankTag(int position, char* line)
{
    // The text from position through the next '}' is blanked without checking that position holds
    // a '{'. A position past the end, or no '}', changes nothing but still returns 1.
    if (line == nullptr || line[0] == '\0' || position < 0)
        return 0;
    const size_t size = std::strlen(line);
    if (static_cast<size_t>(position) >= size)
        return 1;
    const char* close = std::strchr(line + position, '}');
    if (close != nullptr)
        std::memset(line + position, ' ', static_cast<size_t>(close - line - position + 1));
    return 1;
}

BWPS_EXPORT int FormScanLayout(int* lineCount, uint8_t* flags, FxTextReader* layout)
{
    static const char* const kAddress3[] = {"{ADDR3", "{CV_ADDR3", "{S_ADDR3"};
    static const char* const kCountry[] = {"{CNTRY", "{CV_CNTRY", "{S_CNTRY"};
    static const char* const kContact[] = {"{CONTACT", "{CV_CONT", "{S_CONTACT"};
    int count = 0, pageLine = -1;
    bool address3 = false, country = false, contact = false;
    const auto any = [](const char* const(&tags)[3], const char* line) {
        for (const char* tag : tags)
            if (FormFindTag(tag, line, nullptr))
                return true;
        return false;
    };
    // A null reader or a failed rewind yields a count of 0 and all flags 0. Otherwise the reader
    // is left at its end.
    if (layout != nullptr && FxTextRewind(layout) == 0) {
        while (FxTextNext(layout) == 0) {
            const std::string line = bwps::forms::ReaderLine(*layout);
            // Empty lines are counted but not searched.
            if (!line.empty()) {
                // pageLine keeps the last line holding {NEW_PG}. Example: 10 lines with the page
                // tag on index 9 give 10 == 9 + 1, so the layout ends with a page break.
                if (FormFindTag("{NEW_PG}", line.c_str(), nullptr))
                    pageLine = count;
                // Once a family is found, || skips further searches for it.
                address3 = address3 || any(kAddress3, line.c_str());
                country = country || any(kCountry, line.c_str());
                contact = contact || any(kContact, line.c_str());
            }
            ++count;
        }
    }
    if (flags != nullptr) {
        flags[FORM_SCAN_ADDRESS3] = address3 ? 1 : 0;
        flags[FORM_SCAN_COUNTRY] = country ? 1 : 0;
        flags[FORM_SCAN_CONTACT] = contact ? 1 : 0;
        flags[FORM_SCAN_ENDS_WITH_PAGE] = pageLine >= 0 && count == pageLine + 1 ? 1 : 0;
    }
    if (lineCount != nullptr)
        *lineCount = count;
    return count;
}

BWPS_EXPORT int FormScanLayoutTags(int* lineCount, int* endsWithPageBreak, int* hasAddress3,
                                   FxTextReader* layout)
{
    // The scan fills all flags, and only these two are handed on.
    uint8_t flags[6] = {};
    const int count = FormScanLayout(lineCount, flags, layout);
    if (endsWithPageBreak != nullptr)
        *endsWithPageBreak = flags[FORM_SCAN_ENDS_WITH_PAGE];
    if (hasAddress3 != nullptr)
        *hasAddress3 = flags[FORM_SCAN_ADDRESS3];
    return count;
}

BWPS_EXPORT int FormFormatFieldValue(char* value, int width, const void* record,
                                     const TagColumnVar* entry)
{
    if (value == nullptr)
        return 1;
    // The value is cleared first, so every early exit after this leaves an empty string.
    value[0] = '\0';
    if (record == nullptr || entry == nullptr || entry->SourceOffset < 0)
        return 1;
    // Picture may fill its field with no NUL; the copy is one byte longer, so FxFormatValue gets a
    // terminated string.
    char picture[sizeof entry->Picture + 1] = {};
    std::memcpy(picture, entry->Picture, sizeof entry->Picture);
    char formatted[1024] = {};
    FxFormatValue(formatted, picture, entry->Type,
                  static_cast<const uint8_t*>(record) + entry->SourceOffset);
    // A value is at most 255 characters: the caller's buffer holds 256.
    PutText(value, formatted);
    return FormFormatVariable(value, width, entry);
}

BWPS_EXPORT int ReportControlVariable(char* text, int page, const TagColumnVar* entry,
                                      TagRepInfo* report)
{
    if (text != nullptr)
        text[0] = '\0';
    if (entry == nullptr)
        return 0;
    // Date, time and page write text. The other codes act on the report and leave text empty.
    const int code = entry->Number;
    switch (code) {
        case FORM_CTRL_DATE:
            PutText(text, DateText(entry->DateFormat));
            break;
        case FORM_CTRL_TIME:
            PutText(text, TimeText());
            break;
        case FORM_CTRL_PAGE:
            PutText(text, std::to_string(page));
            break;
        case FORM_CTRL_PAGE_END:
            ReportEndPage(report);
            break;
        case FORM_CTRL_NORMAL:
            // The width is toggled only when it differs from the wanted state, so repeated normal
            // or condensed tags do nothing more.
            if (report != nullptr && report->wide)
                ReportToggleWidth(report);
            break;
        case FORM_CTRL_CONDENSED:
            if (report != nullptr && !report->wide)
                ReportToggleWidth(report);
            break;
        case FORM_CTRL_LINE_FEED:
            ReportNewLines(report, 1);
            break;
        case FORM_CTRL_ESCAPE:
            ReportWriteText(report, "\x1b", 1, 1);
            break;
        case FORM_CTRL_FIRST_CUT:
        case FORM_CTRL_SECOND_CUT:
            // The report's printer belongs to the engine: re-opening it is all
            // there is to do for raw bytes.
            ReportReopenPort(report);
            break;
        default:
            break;
    }
    // Returns 1 for any code numerically below FORM_CTRL_PAGE_END, even one with no case here, and
    // 0 for the rest and for a null entry.
    return code < FORM_CTRL_PAGE_END ? 1 : 0;
}

BWPS_EXPORT int TextReportControlVariable(char* text, int page, const TagColumnVar* entry,
                                          TextReportState* state)
{
    if (text != nullptr)
        text[0] = '\0';
    if (entry == nullptr)
        return 0;
    const int code = entry->Number;
    switch (code) {
        case FORM_CTRL_DATE:
            PutText(text, DateText(entry->DateFormat));
            break;
        case FORM_CTRL_TIME:
            PutText(text, TimeText());
            break;
        case FORM_CTRL_PAGE:
            PutText(text, std::to_string(page));
            break;
        case FORM_CTRL_PAGE_END:
            if (state != nullptr)
                TextReportEndPage(state);
            break;
        case FORM_CTRL_NORMAL:
            if (state != nullptr && state->Condensed)
                TextReportToggleCondensed(state);
            break;
        case FORM_CTRL_CONDENSED:
            if (state != nullptr && !state->Condensed)
                TextReportToggleCondensed(state);
            break;
        case FORM_CTRL_LINE_FEED:
            if (state != nullptr)
                TextReportNewLines(state, 1);
            break;
        case FORM_CTRL_ESCAPE:
            if (state != nullptr)
                TextReportWriteText(state, "\x1b", 1, 1);
            break;
        case FORM_CTRL_FIRST_CUT:
        case FORM_CTRL_SECOND_CUT: {
            if (state == nullptr)
                break;
            static const char kFirst[] = {0x1B, 0x40, 0x1B, 0x69};
            static const char kSecond[] = {0x1B, 0x64, 0x30};
            // The first cut sends four bytes and the second three; the lengths below must match
            // these arrays.
            const char* bytes = code == FORM_CTRL_FIRST_CUT ? kFirst : kSecond;
            const int length = code == FORM_CTRL_FIRST_CUT ? 4 : 3;
            // If reopening with 0 returns 0, nothing is sent and the second reopen is skipped.
            if (TextReportReopenPrinter(state, 0) == 0)
                break;
            // A serial port of 0 or above wins over the parallel handle. With neither open, the
            // bytes are dropped, but the printer is still reopened with 1.
            if (state->SerialPort >= 0)
                FxSerialSend(state->SerialPort, bytes, length);
            else if (state->ParallelHandle > 0) {
                int count = 0;
                FxFileWrite(state->ParallelHandle, bytes, length, &count);
            }
            TextReportReopenPrinter(state, 1);
            break;
        }
        default:
            break;
    }
    return code < FORM_CTRL_PAGE_END ? 1 : 0;
}

BWPS_EXPORT int FormVarsCount(void)
{
    // The count of loaded entries; it is 0 until LoadFormVars runs and after ResetFormVariables.
    return g_count;
}

BWPS_EXPORT TagColumnVar* FormVarsTable(void)
{
    // Null before FormVarsAlloc. The first FormVarsCount() entries are name-sorted once
    // LoadFormVars has run.
    return g_table;
}

BWPS_EXPORT int FormVarsWriteSource(const char* path)
{
    static const char* const kGroups[] = {"NONE",     "CTRL",       "COMP_ID",  "PROD",    "CUST",
                                          "INV_HEAD", "INV_DETAIL", "INV_ADDR", "INV_FOOT"};
    static const char* const kDates[] = {
        "0",           "_MM_DD_YY",      "_MM_DD_YYYY", "_MONTH_DD_YYYY", "_DD_MM_YY",
        "_DD_MM_YYYY", "_DD_MONTH_YYYY", "_YY_MM_DD",   "_YYYY_MM_DD",    "_YYYY_MONTH_DD"};
    static const char* const kTypes[] = {"",          "_CHAR",  "_STRING",  "_DATE",
                                         "_UNS_CHAR", "_INT",   "_UNS_INT", "_LONG",
                                         "_UNS_LONG", "_FLOAT", "_DOUBLE",  "_FRACTION",
                                         "_EXT_DATE", "_TIME",  "_MENU",    "_TEXTLABEL"};
    // Returns -1 for a null or unwritable path or a failed write, or a record manager status on a
    // read error.
    if (path == nullptr)
        return -1;
    bwps::Table dictionary;
    const bwps::Status opened = OpenFormVariables(dictionary);
    if (!opened.Ok()) {
        opened.Report();
        return opened.status;
    }
    std::string out;
    // The whole text is built in memory before the file is opened, so a read error leaves any
    // existing file at path untouched. Every line ends in CR LF.
    for (const char* line :
         {"//", "//", "//", "//", "#include <bwamain.h>", "#include <bwaccol.off>", "", "",
          "struct TagColumnVar VARIABLES[] = {"})
        out += std::string(line) + "\r\n";
    dictionary.SetKey(kFormVarKey);
    bwps::KeyBuffer key;
    TagColumnVar v{};
    bwps::Status read;
    for (read = dictionary.Get(B_GET_FIRST, key, v); read.Ok();
         read = dictionary.Get(B_GET_NEXT, key, v)) {
        // Out-of-range values fall back rather than index past the tables: group to NONE, date
        // format to "0" and type to "".
        const std::string group =
            std::string("_DD_GROUP_") +
            (v.Category >= 0 && v.Category <= 8 ? kGroups[v.Category] : "NONE");
        const char* date = v.DateFormat >= 1 && v.DateFormat <= 9 ? kDates[v.DateFormat] : "0";
        const char* type = v.Type >= 1 && v.Type <= 15 ? kTypes[v.Type] : "";
        char line[512];
        // Lines longer than 512 bytes are cut by snprintf, and the name is right-aligned in 18
        // columns.
        std::snprintf(line, sizeof line,
                      "   {\"%18s\", %-24s, %3d, '%c', '%c', %3d, %3d, %4d, %4d, %-12s, %-12s, "
                      "%3d, \"%-18s\", "
                      "\"%-39s\"},\r\n",
                      FieldText(v.Name, sizeof v.Name).c_str(), group.c_str(), v.Number, v.Justify,
                      v.Fill, v.SourceFile, v.Width, v.SourceOffset, v.Value31, date, type,
                      v.WidthFollows, FieldText(v.Picture, sizeof v.Picture).c_str(),
                      FieldText(v.Description, sizeof v.Description).c_str());
        out += line;
    }
    dictionary.Close();
    // The loop stops at the first non-OK read; only end of file counts as completing the dump.
    if (!read.Is(B_END_OF_FILE)) {
        ReportRecordManagerError(read.status, 1, B_GET_NEXT, No(FileNo::FormVariables), 0);
        return read.status;
    }
    // The array ends with a {0} entry after the last record.
    out += "   {0}\r\n   };\r\n";
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return -1;
    const size_t written = std::fwrite(out.data(), 1, out.size(), file);
    const bool closed = std::fclose(file) == 0;
    // Success needs both every byte written and a clean close.
    return written == out.size() && closed ? 0 : -1;
}

}  // extern "C"

// Each BWPS_ORDINAL line pairs one exported function of this file with a distinct number. 204
// through 222 are consecutive, and the last four stand apart.
BWPS_ORDINAL(204, FormVarsAlloc);
BWPS_ORDINAL(205, FormVarsFree);
BWPS_ORDINAL(206, OpenFormVarsFile);
BWPS_ORDINAL(207, LoadFormVars);
BWPS_ORDINAL(208, LoadFormVarsGroup);
BWPS_ORDINAL(209, FormVarsFind);
BWPS_ORDINAL(210, FormVarsDump);
BWPS_ORDINAL(211, FormFindNextVariable);
BWPS_ORDINAL(212, FormParseTagName);
BWPS_ORDINAL(213, FormKeepTagsOnly);
BWPS_ORDINAL(214, FormFormatVariable);
BWPS_ORDINAL(215, FormTrimNumericValue);
BWPS_ORDINAL(216, FormShowTagError);
BWPS_ORDINAL(217, FormScanLayoutTags);
BWPS_ORDINAL(218, FormFormatFieldValue);
BWPS_ORDINAL(219, ReportControlVariable);
BWPS_ORDINAL(220, FormFindTag);
BWPS_ORDINAL(221, FormBlankTag);
BWPS_ORDINAL(222, FormScanLayout);
BWPS_ORDINAL(778, TextReportControlVariable);
BWPS_ORDINAL(781, FormVarsCount);
BWPS_ORDINAL(782, FormVarsTable);
BWPS_ORDINAL(783, FormVarsWriteSource);
