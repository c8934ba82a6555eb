// Field, position and format utilities of the screens.
#include "bwps/screen_utils.h"
#include "bwps/screens.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace {

// Helpers for the screens. They copy colour sets out of 50-byte tables, map Yes/No and
// single-character choice fields to and from option numbers, and fill and clear "First"/"Last"
// range fields. They also build choice captions and character lists from a ChoiceSource array
// ended by a null caption or zero character, compact address lines, and prompt before leaving a
// screen unsaved. State is file-local: a colour table built on first use, quiet and period-heading
// flags read back by getters, and a month buffer that each MonthAbbreviation call overwrites;
// ResetScreenUtils clears it. CBtrPos records a borrowed table's key and position in Save so
// Restore can return to them.
const uint8_t kColour[10][5] = {{0x07, 0x0F, 0x0F, 0x0E, 0x0F}, {0x47, 0x4F, 0x4F, 0x0E, 0x4F},
                                {0x17, 0x1F, 0x4E, 0x0E, 0x1F}, {0x70, 0x71, 0x4E, 0x0E, 0x70},
                                {0x3F, 0x3F, 0x4E, 0x0E, 0x0A}, {0x70, 0x71, 0x4E, 0x0E, 0x70},
                                {0x4F, 0x4F, 0x4E, 0x0E, 0x4F}, {0x0E, 0x0E, 0x0E, 0x0E, 0x0E},
                                {0x07, 0x07, 0x07, 0x07, 0x07}, {0, 0, 0, 0, 0}};
// Copied in place of kColour when BuildColorSetTable gets a nonzero monochrome flag; same ten sets
// of five bytes.
const uint8_t kMono[10][5] = {{0x0A, 0x0F, 0x0F, 0x70, 0x0A}, {0x0A, 0x0F, 0x0F, 0x70, 0x0A},
                              {0x0A, 0x0E, 0x0F, 0x70, 0x0A}, {0x0A, 0x0F, 0x0F, 0x70, 0x0A},
                              {0x0A, 0x0F, 0x0F, 0x70, 0x0A}, {0x0A, 0x0F, 0x0F, 0x70, 0x0A},
                              {0x0A, 0x0F, 0x0F, 0x70, 0x0A}, {0x70, 0x70, 0x70, 0x70, 0x70},
                              {0x70, 0x70, 0x70, 0x70, 0x70}, {0, 0, 0, 0, 0}};

// Filled from kColour by the first LibraryColorSets call; the flag below records that, and
// ResetScreenUtils clears it so the next call fills the table again.
uint8_t g_colours[50];
bool g_coloursBuilt = false;
int g_quiet = 0;
bool g_periodHeadingOff = false;
// Three letters and a terminator; MonthAbbreviation returns this buffer, so its text lasts only
// until the next call.
char g_month[4];

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Option 1 of a Yes/No field reads Yes.
bool YesFirst(FxForm* form, int field)
{
    // Option 1 is selected just long enough to read its caption, then the previous option is put
    // back; with no option selected (0) the field is left on option 1.
    const int current = FxChoiceGet(form, field);
    FxChoiceSet(form, field, 1);
    const char* text = FxFieldGet(form, field);
    // A missing caption counts as not Yes.
    const bool yes = text != nullptr && (text[0] == 'Y' || text[0] == 'y');
    if (current > 0)
        FxChoiceSet(form, field, current);
    return yes;
}

bool On(int c)
{
    // Accepts a letter or the number 1, so callers may pass either a character or a flag.
    return c == 'Y' || c == 'y' || c == 1;
}

// Reads int arguments up to a terminating 0, so 0 itself can never be a candidate and the caller
// must always end the list with it.
std::vector<int> Candidates(va_list args)
{
    std::vector<int> list;
    for (;;) {
        const int c = va_arg(args, int);
        if (c == 0)
            break;
        list.push_back(c);
    }
    return list;
}

// The first match wins; a character not in the list selects option 1. For candidates 'A','B','C'
// and character 'B' the field is set to option 2.
int SetChoiceByChar(FxForm* form, int field, int character, const std::vector<int>& candidates)
{
    int option = 1;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i] == character) {
            option = static_cast<int>(i) + 1;
            break;
        }
    FxChoiceSet(form, field, option);
    return 0;
}

int ChoiceChar(FxForm* form, int field, const std::vector<int>& candidates)
{
    const int option = FxChoiceGet(form, field);
    // No selection (0) or an option past the list gives a space.
    if (option < 1 || option > static_cast<int>(candidates.size()))
        return ' ';
    return candidates[static_cast<size_t>(option) - 1];
}

bool EndOfSource(const ChoiceSource& e)
{
    return e.Caption == nullptr || e.Character == 0;
}

}  // namespace

namespace bwps::detail {
void ResetScreenUtils()
{
    // The colour table's bytes stay, but clearing the flag makes LibraryColorSets copy kColour
    // over them again.
    g_coloursBuilt = false;
    g_quiet = 0;
    g_periodHeadingOff = false;
    std::memset(g_month, 0, sizeof g_month);
}
}  // namespace bwps::detail

extern "C" {

int BuildColorSetTable(uint8_t* table, int monochrome)
{
    // The table must hold 50 bytes, ten sets of five.
    std::memcpy(table, monochrome ? kMono : kColour, 50);
    return 0;
}

int BuildPlainColorSetTable(uint8_t* table)
{
    // Sets 0 to 6 get the same five bytes, sets 7 and 8 (bytes 35 to 44) are all 0x70 and set 9 is
    // zero, the same layout as the built-in tables.
    for (int s = 0; s < 7; ++s) {
        const uint8_t set[5] = {0x70, 0x70, 0x0F, 0x0F, 0x0F};
        std::memcpy(table + s * 5, set, 5);
    }
    std::memset(table + 35, 0x70, 10);
    std::memset(table + 45, 0, 5);
    return 0;
}

const uint8_t* LibraryColorSets(void)
{
    if (!g_coloursBuilt) {
        BuildColorSetTable(g_colours, 0);
        g_coloursBuilt = true;
    }
    return g_colours;
}

int SetColorSet(void* definition, int set)
{
    // A null definition or a set outside the table leaves the definition untouched; set n starts
    // at byte n times COLOR_SET_SIZE.
    if (definition != nullptr && set >= 0 && set < COLOR_TABLE_SETS)
        std::memcpy(definition, LibraryColorSets() + set * COLOR_SET_SIZE, COLOR_SET_SIZE);
    return 0;
}

int SetFieldYesNo(FxForm* form, int field, int character)
{
    const bool yes = On(character);
    const bool yesFirst = YesFirst(form, field);
    // Works whichever way round the field lists Yes and No. For options "No,Yes" and character
    // 'Y', yes is true and yesFirst false, so option 2 is chosen.
    FxChoiceSet(form, field, yes == yesFirst ? 1 : 2);
    return 0;
}

int GetFieldYesNo(FxForm* form, int field)
{
    const bool yesFirst = YesFirst(form, field);
    const bool first = FxChoiceGet(form, field) == 1;
    // Any option other than 1, including none, reads as the second caption.
    return first == yesFirst ? 'Y' : 'N';
}

int SetFieldChoiceByChar(FxForm* form, int field, int character, ...)
{
    va_list args;
    // The characters after this argument must end with 0; the option chosen is the matching
    // character's position, counted from 1.
    va_start(args, character);
    const std::vector<int> candidates = Candidates(args);
    va_end(args);
    return SetChoiceByChar(form, field, character, candidates);
}

int GetFieldChoiceChar(FxForm* form, int field, ...)
{
    va_list args;
    // Takes the same 0-ended candidate list that was used to set the field.
    va_start(args, field);
    const std::vector<int> candidates = Candidates(args);
    va_end(args);
    return ChoiceChar(form, field, candidates);
}

int PutYesNoChoice(FxForm* form, int field, int character)
{
    return SetFieldYesNo(form, field, character);
}
int ReadYesNoChoice(FxForm* form, int field)
{
    return GetFieldYesNo(form, field);
}

int SelectChoiceByValue(FxForm* form, int field, int character, ...)
{
    va_list args;
    // Identical to SetFieldChoiceByChar.
    va_start(args, character);
    const std::vector<int> candidates = Candidates(args);
    va_end(args);
    return SetChoiceByChar(form, field, character, candidates);
}

int GetSelectedChoiceValue(FxForm* form, int field, ...)
{
    va_list args;
    // Identical to GetFieldChoiceChar.
    va_start(args, field);
    const std::vector<int> candidates = Candidates(args);
    va_end(args);
    return ChoiceChar(form, field, candidates);
}

int SetRangeField(FxForm* form, const char* text, int field)
{
    if (form == nullptr)
        return 0;
    // Field 0 means the form's current field. The return is 1 only when text was written; no form,
    // or no current field, gives 0.
    const int f = field != 0 ? field : form->currentField;
    if (f <= 0)
        return 0;
    FxFieldSet(form, f, text);
    return 1;
}

int SetRangeFieldFirst(FxForm* form)
{
    return SetRangeField(form, "First", 0);
}
int SetRangeFieldLast(FxForm* form)
{
    return SetRangeField(form, "Last", 0);
}

int SetupRangeFields(FxForm* form)
{
    if (form == nullptr || form->currentField <= 0)
        return 0;
    const char* text = FxFieldGet(form, form->currentField);
    // Only the placeholders "First" and "Last" are blanked, so the user types over an empty field;
    // other text is kept.
    if (text != nullptr && (std::strcmp(text, "First") == 0 || std::strcmp(text, "Last") == 0))
        FxFieldSet(form, form->currentField, "");
    return 0;
}

int BuildChoiceText(const ChoiceSource* list, char** text)
{
    // The text starts with byte 0x01 and joins the captions with commas. An empty or null list
    // gives that byte alone.
    std::string out(1, '\x01');
    for (int i = 0; list != nullptr && !EndOfSource(list[i]); ++i) {
        if (i)
            out += ',';
        out += list[i].Caption;
    }
    // The block comes from FxAlloc and passes to the caller; on failure 1 is returned and *text is
    // not touched.
    auto* block = static_cast<char*>(FxAlloc(1, static_cast<int>(out.size()) + 1));
    if (block == nullptr)
        return 1;
    std::memcpy(block, out.c_str(), out.size() + 1);
    *text = block;
    return 0;
}

int GetChoiceSourceValue(FxForm* form, const ChoiceSource* list, int field)
{
    const int option = FxChoiceGet(form, field);
    // Option n gives the Value of entry n-1; no selection or an option past the end gives 0.
    for (int i = 0; list != nullptr && !EndOfSource(list[i]); ++i)
        if (i + 1 == option)
            return list[i].Value;
    return 0;
}

int BuildChoiceList(const ChoiceSource* list, char* out)
{
    int count = 0;
    while (list != nullptr && !EndOfSource(list[count])) {
        // out[0] gets the count and the characters follow with no terminator, so out needs room
        // for count plus one bytes.
        out[count + 1] = list[count].Character;
        ++count;
    }
    out[0] = static_cast<char>(count);
    return count > 0 ? 1 : 0;
}

// Moves the five address lines up over empty ones, keeping their order. For lines A, empty, B,
// empty, C and keepSecond 0 the result is A, B, C and two empty lines.
int CompactAddressLines(void* block, int keepSecond)
{
    auto* lines = static_cast<char*>(block);
    char work[5][ADDRESS_LINE_SIZE] = {};
    int next = 0;
    for (int i = 0; i < 5; ++i) {
        const char* line = lines + i * ADDRESS_LINE_SIZE;
        if (keepSecond && i == 1) {
            // The second line keeps its place, empty or not.
            std::memcpy(work[1], line, ADDRESS_LINE_SIZE);
            // Lines after the kept second line go from slot 2 on; when the first line is empty,
            // slot 0 stays blank.
            next = 2;
            continue;
        }
        if (FxIsEmpty(line))
            continue;
        std::memcpy(work[next++], line, ADDRESS_LINE_SIZE);
    }
    char* extra = lines + ADDRESS_EXTRA_OFFSET;
    // The extra text moves into the first free line and is cleared, but only when a free line
    // remains; otherwise it stays where it is.
    if (!FxIsEmpty(extra) && next < 5) {
        std::memcpy(work[next], extra, strnlen(extra, ADDRESS_EXTRA_SIZE));
        std::memset(extra, 0, ADDRESS_EXTRA_SIZE);
    }
    // All five lines are rewritten from the zeroed work copy, so unused lines end up empty.
    std::memcpy(lines, work, sizeof work);
    return 0;
}

int CompactAddressLinesAll(void* block)
{
    return CompactAddressLines(block, 0);
}

const char* MonthAbbreviation(int32_t date)
{
    // The month is the hundreds-and-thousands digits: 1234 / 100 = 12, and 12 % 100 = 12, which
    // gives "Dec". A month outside 1 to 12 gives an empty string.
    const int month = date / 100 % 100;
    std::snprintf(g_month, sizeof g_month, "%s",
                  month >= 1 && month <= 12 ? kMonths[month - 1] : "");
    return g_month;
}

double AmountDifference(double a, double b)
{
    // The result is b minus a, for example 10.00 and 12.50 give 2.50. Amounts the framework counts
    // as equal give exactly 0.
    if (FxAmountsEqual(a, b))
        return 0.0;
    if (a == 0.0)
        return b;
    if (b == 0.0)
        return -a;
    return b - a;
}

int CheckDiskSpace(double bytes)
{
    uint64_t total = 0, available = 0;
    // Checks the disk of the current folder. A failed query and too little space both show a
    // message and return 1; 0 means there is room.
    if (FxDiskSpace(".", &total, &available) != 0) {
        ShowMessage(bwps::msg::kFreeSpaceOfDiskCannotBe, MESSAGE_DEFAULT_CONTEXT);
        return 1;
    }
    if (static_cast<double>(available) < bytes) {
        ShowMessage(bwps::msg::kNotEnoughMemory, MESSAGE_DEFAULT_CONTEXT);
        return 1;
    }
    return 0;
}

int AskChoiceMessage(FxForm* form)
{
    if (form != nullptr) {
        const char* text = FxFieldGet(form, 1);
        // With a form whose field 1 is empty there is nothing to lose, so 1 is returned without
        // asking.
        if (text == nullptr || text[0] == '\0')
            return 1;
    }
    // No is the default: Enter pressed by habit keeps what was typed
    int choice = 2;
    AskMessage(bwps::msg::kLeaveThisScreenWithoutSavingYour, MESSAGE_DEFAULT_CONTEXT, &choice,
               MESSAGE_BUTTONS_YES_NO, LibraryColorSets() + 5 * 5, 0, 0, 0, 0, 0);
    // Only an answer other than 2 returns 1; an unchanged choice counts as No.
    return choice == 2 ? 0 : 1;
}

// Returns 0 when value is 0 or appears in the list, which ends at the first negative number;
// otherwise returns value. FindInShortList(3, 1, 3, -1) gives 0, FindInShortList(4, 1, 3, -1)
// gives 4.
int FindInShortList(int value, ...)
{
    if (value == 0)
        return 0;
    va_list args;
    va_start(args, value);
    int result = value;
    for (;;) {
        const int c = va_arg(args, int);
        if (c < 0)
            break;
        if (c == value) {
            result = 0;
            break;
        }
    }
    va_end(args);
    return result;
}

int CheckedRecordCall(int write, int operation, uint16_t handle, void* key, void* record,
                      int length, int kind, int* status, int fileNumber, ...)
{
    char empty[256] = {};
    // A null key is replaced by a zeroed 256-byte buffer.
    void* k = key != nullptr ? key : empty;
    // Raw handle: the caller hands in its handle, operation and key buffer.
    const int s = write ? BtrWrite(operation, handle, k, record, length)
                        : BtrGet(operation, handle, k, record, length);
    if (status != nullptr)
        *status = s;
    // Status 0, or any status in the trailing list ended by -1, returns 1. Any other status is
    // reported and 0 is returned.
    if (s == 0)
        return 1;
    va_list args;
    va_start(args, fileNumber);
    bool accepted = false;
    for (;;) {
        const int a = va_arg(args, int);
        if (a == -1)
            break;
        if (a == s)
            accepted = true;
    }
    va_end(args);
    if (accepted)
        return 1;
    // The report gets the operation modulo 100, so 105 is reported as 5.
    ReportRecordManagerError(s, kind, operation % 100, fileNumber, 0);
    return 0;
}

int SetScreenFieldAttr(FxForm*, int, int, int)
{
    return 0;
}

int SetScreenFieldEnabled(FxForm* form, int field, int on, int)
{
    // Success gives 0 and failure 0x20.
    return FxEnableField(form, field, on ? 1 : 0) == 0 ? 0 : 0x20;
}

void SetStatusWindowQuiet(int quiet)
{
    // OpenStatusWindow reads this through GetStatusWindowQuiet; while it is nonzero, new status
    // windows get no window on screen.
    g_quiet = quiet;
}
int GetStatusWindowQuiet(void)
{
    return g_quiet;
}

void ReportSetPeriodHeadingOff(int value)
{
    // Any nonzero value turns the flag on.
    g_periodHeadingOff = value != 0;
}

int ReportGetPeriodHeadingOff(void)
{
    return g_periodHeadingOff ? 1 : 0;
}

// Entry points 728-744 that do nothing.
int ScreenUtilityNoOp(void)
{
    return 0;
}
intptr_t ScreenUtilityFirstArgument(intptr_t first)
{
    // Returns its argument unchanged.
    return first;
}
void ScreenUtilityNoOpVoid(void) {}
int ScreenUtilitySpace(void)
{
    return 0x20;
}

}  // extern "C"

// Everything starts at zero, including the handle, so Save and Restore need a handle given here.
CBtrPos::CBtrPos() : position_(0), saveStatus_(0), key_(0), second_(0), handle_(0) {}
CBtrPos::CBtrPos(uint16_t handle) : CBtrPos()
{
    handle_ = handle;
}

void CBtrPos::Init()
{
    // Clears the handle too, so later calls use handle 0 until a new CBtrPos is made.
    position_ = 0;
    saveStatus_ = 0;
    key_ = 0;
    second_ = 0;
    handle_ = 0;
}

bool CBtrPos::Save()
{
    // Borrows the table by handle, without opening or closing it.
    bwps::Table file = bwps::Table::Lent(bwps::FileNo::None, handle_);
    int key = 0, second = 0;
    file.Keys(key, second);
    key_ = key;
    second_ = second;
    uint32_t position = position_;
    // The status is kept so Restore knows whether the remembered position can be used.
    saveStatus_ = static_cast<int16_t>(file.Remember(position).status);
    position_ = position;
    return saveStatus_ == 0;
}

// The argument is ignored.
bool CBtrPos::Save(int)
{
    return Save();
}

bool CBtrPos::Restore()
{
    bwps::Table file = bwps::Table::Lent(bwps::FileNo::None, handle_);
    file.SetKey(key_);
    // The key is always set back, but the position is recalled only after a successful Save;
    // before any Save the status is 0, so position 0 is recalled. The return is always true.
    if (saveStatus_ == 0)
        file.Recall(position_);
    return true;
}

// Pairs each number with a function; several numbers from 728 to 744 share one function.
BWPS_ORDINAL(373, CheckDiskSpace);
BWPS_ORDINAL(381, AmountDifference);
BWPS_ORDINAL(382, SetupRangeFields);
BWPS_ORDINAL(385, SetRangeField);
BWPS_ORDINAL(386, MonthAbbreviation);
BWPS_ORDINAL(387, CompactAddressLinesAll);
BWPS_ORDINAL(388, SetFieldYesNo);
BWPS_ORDINAL(389, GetFieldYesNo);
BWPS_ORDINAL(390, SetFieldChoiceByChar);
BWPS_ORDINAL(391, GetFieldChoiceChar);
BWPS_ORDINAL(394, CompactAddressLines);
BWPS_ORDINAL(287, AskChoiceMessage);
BWPS_ORDINAL(750, BuildPlainColorSetTable);
BWPS_ORDINAL(828, BuildChoiceList);
BWPS_ORDINAL(829, GetChoiceSourceValue);
BWPS_ORDINAL(831, BuildChoiceText);
BWPS_ORDINAL(834, SetRangeFieldFirst);
BWPS_ORDINAL(835, SetRangeFieldLast);
BWPS_ORDINAL(2003, ScreenUtilitySpace);
BWPS_ORDINAL(728, ScreenUtilityNoOp);
BWPS_ORDINAL(729, ScreenUtilityNoOp);
BWPS_ORDINAL(730, ScreenUtilityNoOp);
BWPS_ORDINAL(731, ScreenUtilityFirstArgument);
BWPS_ORDINAL(732, ScreenUtilityFirstArgument);
BWPS_ORDINAL(733, ScreenUtilityFirstArgument);
BWPS_ORDINAL(734, ScreenUtilityNoOp);
BWPS_ORDINAL(735, ScreenUtilityNoOp);
BWPS_ORDINAL(736, ScreenUtilityNoOpVoid);
BWPS_ORDINAL(737, ScreenUtilityNoOp);
BWPS_ORDINAL(738, ScreenUtilityNoOp);
BWPS_ORDINAL(739, ScreenUtilityNoOp);
BWPS_ORDINAL(740, ScreenUtilityNoOp);
BWPS_ORDINAL(741, ScreenUtilityNoOp);
BWPS_ORDINAL(742, ScreenUtilityNoOp);
BWPS_ORDINAL(743, ScreenUtilityNoOp);
BWPS_ORDINAL(744, ScreenUtilityNoOp);
