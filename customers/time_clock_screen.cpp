// The back-office screen of the salesperson time clock: a salesperson is
// chosen on the header, the entries of BPOSSPTM.DB under that code are
// listed one a line, and the operator corrects dates, times, amounts and
// status or removes an entry. New entries are made only by the register.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include <bwps/message_names.h>
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/salespersons.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "fx.h"

namespace bwps {
namespace {

enum HeaderField {
    kCode = 1,
    kName,
    kShortCode
};
enum LineField {
    kDateIn = 1,
    kDateOut,
    kTimeIn,
    kTimeOut,
    kAmount1,
    kAmount4 = kAmount1 + 3,
    kStatus
};

constexpr int kKeyLookUp = FX_KEY_F5;
constexpr int kKeyDelete = FX_KEY_F6;
constexpr int kKeyNoAction = FX_KEY_F8;
constexpr int kKeyEditList = FX_KEY_F9;
constexpr int kKeyDeleteLine = FX_KEY_SHIFT_F6;
constexpr uint16_t kStatusPrompt = str::kTimeEntryStatus;
constexpr char kChoices[] = "A|Active,C|Closed,E|Error";
constexpr char kStatusLetters[] = "ACE";  // the options of kChoices, in order

// The status letter of the choice field; 0 when none is chosen.
char StatusOf(FxForm* grid)
{
    const int option = FxChoiceGet(grid, kStatus);
    return option >= 1 && option <= 3 ? kStatusLetters[option - 1] : '\0';
}

// One line of the grid: the entry as read and where it lies in the file
// (0: not a stored entry).
struct Line {
    TimeClockRecord entry;
    uint32_t position;
};

struct TimeScreen {
    FxContext fx{};  // first: handlers receive the context
    FxWindow window{};
    FxForm header{};
    FxForm grid{};
    std::array<ScreenField, 4> headerTable{};
    std::array<ScreenField, 10> gridTable{};
    std::string choices;
    Table people;
    Table entries;
    SalespersonRecord person{};
    bool twelveHour = false;        // times on the 12-hour clock with AM or PM
    const Line* editing = nullptr;  // the line the cursor is on, null outside the lines
    bool onBlank = false;           // the cursor is on the blank line below the entries
};

TimeScreen* gScreen = nullptr;

// Leaving backwards skips the checks.
bool LeavingBack(const TimeScreen& s)
{
    const int key = s.fx.key;
    return key == FX_KEY_UP || key == FX_KEY_PGUP || key == FX_KEY_CTRL_HOME;
}

int32_t DateOf(const char* text)
{
    const std::string t = bwps::text::FieldTrim(text, 16);
    return t.empty() ? 0 : FxDateParse(t.c_str());
}

// Where the interface settings ask for it (byte 446 "Y"), times are shown
// and typed on the 12-hour clock.
bool TwelveHourClock()
{
    const TagSysInterface* settings = GetSysInterfaceRecord();
    return settings != nullptr && settings->InterfacedChar == 'Y';
}

// "HH:MM", or "HH:MM AM" / "HH:MM PM" on the 12-hour clock, to minutes
// since midnight; -1 when it is not a time.
int TimeOf(const char* text, bool twelveHour)
{
    int hours = 0, minutes = 0;
    const std::string t = bwps::text::FieldTrim(text, 16);
    if (t.empty())
        return 0;
    if (twelveHour) {
        char half = 0, m = 0;
        if (std::sscanf(t.c_str(), "%d:%d %c%c", &hours, &minutes, &half, &m) != 4 || hours < 1 ||
            hours > 12 || minutes < 0 || minutes > 59 || (m != 'M' && m != 'm'))
            return -1;
        half = static_cast<char>(std::toupper(static_cast<unsigned char>(half)));
        if (half != 'A' && half != 'P')
            return -1;
        return (hours % 12 + (half == 'P' ? 12 : 0)) * 60 + minutes;
    }
    if (std::sscanf(t.c_str(), "%d:%d", &hours, &minutes) != 2 || hours < 0 || hours > 23 ||
        minutes < 0 || minutes > 59)
        return -1;
    return hours * 60 + minutes;
}

double Number(const char* text)
{
    double value = 0;
    if (FxParseNumber(text, 0, &value) != 0)
        value = 0;
    return value;
}

void ShowLine(TimeScreen& s, const Line& line)
{
    TimeClockRecord e = line.entry;
    NormalizeTimeClockAmounts(&e);
    char text[32];
    FxFieldSet(&s.grid, kDateIn, FxDateFormat(text, e.DateIn));
    FxFieldSet(&s.grid, kDateOut, FxDateFormat(text, e.DateOut));
    const int style = s.twelveHour ? 4 : 0;
    FxFieldSet(&s.grid, kTimeIn, FxTimeFormat(text, e.TimeIn, style));
    FxFieldSet(&s.grid, kTimeOut, FxTimeFormat(text, e.TimeOut, style));
    for (int i = 0; i < 4; ++i)
        FxFieldSet(&s.grid, kAmount1 + i, FxFormatAmount(e.Amounts[i], text, 2));
    const char* found = std::strchr(kStatusLetters, e.Status);
    if (e.Status != '\0' && found != nullptr)
        FxChoiceSet(&s.grid, kStatus, static_cast<int>(found - kStatusLetters) + 1);
    else
        FxFieldSet(&s.grid, kStatus, "");
}

int LineEnter(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    s.editing = static_cast<const Line*>(FxGridCurrent(&s.grid));
    s.onBlank = s.editing == nullptr || s.editing->position == 0;
    if (s.editing != nullptr)
        ShowLine(s, *s.editing);
    return FX_GO_ON;
}

int LineShow(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    if (const Line* line = static_cast<const Line*>(FxGridCurrent(&s.grid)))
        ShowLine(s, *line);
    return FX_GO_ON;
}

void ShowHeader(TimeScreen& s)
{
    s.person.ShortCode[sizeof s.person.ShortCode - 1] = '\0';
    FxFieldSet(&s.header, kCode,
               bwps::text::FieldTrim(s.person.Code, sizeof s.person.Code).c_str());
    FxFieldSet(&s.header, kName,
               bwps::text::FieldTrim(s.person.Name, sizeof s.person.Name).c_str());
    FxFieldSet(&s.header, kShortCode,
               bwps::text::FieldTrim(s.person.ShortCode, sizeof s.person.ShortCode).c_str());
}

// The entries of the shown salesperson into the grid.
void LoadLines(TimeScreen& s)
{
    s.editing = nullptr;
    s.onBlank = false;
    FxGridClear(&s.grid);
    TimeClockRecord e{};
    KeyBuffer key;
    std::memcpy(key.bytes, s.person.Code, sizeof s.person.Code);
    s.entries.SetKey(0);
    Status st = s.entries.Get(B_GET_GE, key, e);
    while (st.Ok() && std::strncmp(e.Code, s.person.Code, sizeof e.Code) == 0) {
        uint32_t position = 0;
        st = s.entries.Position(position);
        if (!st.Ok())
            break;
        Line* line = static_cast<Line*>(FxGridNewLine(&s.grid, sizeof(Line)));
        if (line == nullptr)
            break;
        line->entry = e;
        line->position = position;
        FxGridLine(&s.fx, &s.grid, line, 0x200000);
        st = s.entries.Get(B_GET_NEXT, key, e);
    }
    if (!st.Ok() && !st.Is(B_END_OF_FILE) && !st.Is(B_KEY_NOT_FOUND))
        st.Report();
    FxGridRedraw(&s.grid);
    // the leave question is the header's: with lines shown it always runs,
    // and asks only when the cursor line was changed
    FxFormSetChanged(&s.header, 1);
}

// Reads the salesperson of the code field: FX_GO_ON when known.
int CheckCode(TimeScreen& s)
{
    const std::string code = bwps::text::FieldTrim(FxFieldGet(&s.header, kCode), 16);
    if (code.empty()) {
        ShowMessage(bwps::msg::kSalespersonBlankCode, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(&s.header, kCode);
        return FX_STAY_FOCUSED;
    }
    SalespersonRecord found{};
    KeyBuffer key;
    std::memcpy(key.bytes, code.data(), std::min(code.size(), sizeof found.Code - 1));
    const Status st = s.people.Get(B_GET_EQUAL, key, found);
    if (st.Is(B_KEY_NOT_FOUND)) {
        ShowMessage(bwps::msg::kUnknownPerson, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(&s.header, kCode);
        return FX_STAY_FOCUSED;
    }
    if (!st.Ok()) {
        st.Report();
        FxFocusField(&s.header, kCode);
        return FX_STAY_FOCUSED;
    }
    s.person = found;
    ShowHeader(s);
    LoadLines(s);
    return FX_GO_ON;
}

int CodeLeft(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    if (LeavingBack(s))
        return FX_GO_ON;
    return CheckCode(s);
}

// The header accepted: the cursor goes into the lines.
int HeaderDone(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    if (LeavingBack(s))
        return FX_GO_ON;
    const int answer = CheckCode(s);
    if (answer != FX_GO_ON)
        return answer;
    return FX_GRID_FILLED | FX_RECORD_DONE;
}

// F5 looks up salespersons on the header's code only.
int LooksUp(void*, FxForm* form, int field)
{
    return form == &gScreen->header && field == kCode;
}

int LookUpKey(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    SalespersonRecord picked{};
    const std::string start = bwps::text::FieldTrim(FxFieldGet(&s.header, kCode), 16);
    if (!FlySalespersons(start.empty() ? nullptr : start.c_str(), 0, s.people.Handle(), &picked, 5,
                         13, 13, 54, nullptr))
        return FX_STAY;
    s.person = picked;
    ShowHeader(s);
    LoadLines(s);
    FxFormRedrawAfterPick(&s.fx, &s.header);
    return FX_LOOKUP_SET;
}

int NoAction(void*)
{
    return FX_STAY;
}

// The line as the screen shows it, unchecked; false when a time cannot be
// read.
bool ReadLine(TimeScreen& s, const Line& line, TimeClockRecord& out)
{
    out = line.entry;
    out.DateIn = DateOf(FxFieldGet(&s.grid, kDateIn));
    out.DateOut = DateOf(FxFieldGet(&s.grid, kDateOut));
    const int in = TimeOf(FxFieldGet(&s.grid, kTimeIn), s.twelveHour),
              outTime = TimeOf(FxFieldGet(&s.grid, kTimeOut), s.twelveHour);
    if (in < 0 || outTime < 0)
        return false;
    out.TimeIn = static_cast<int16_t>(in);
    out.TimeOut = static_cast<int16_t>(outTime);
    for (int i = 0; i < 4; ++i)
        out.Amounts[i] = Number(FxFieldGet(&s.grid, kAmount1 + i));
    out.Status = StatusOf(&s.grid);
    ComputeTimeClockHours(&out, 0);
    NormalizeTimeClockAmounts(&out);
    return true;
}

// The line as the screen shows it; false when a field is refused (shown).
bool TakeLine(TimeScreen& s, const Line& line, TimeClockRecord& out)
{
    if (!ReadLine(s, line, out))
        return false;
    // an entry closed on its own day before it began would be kept as no
    // hours without a word
    if (out.DateOut != 0 && out.DateOut == out.DateIn && out.TimeOut < out.TimeIn) {
        ShowMessage(bwps::msg::kTimeOutBeforeIn, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(&s.grid, kTimeOut);
        return false;
    }
    return true;
}

bool SameAsShown(const TimeClockRecord& a, const Line& line)
{
    TimeClockRecord b = line.entry;
    NormalizeTimeClockAmounts(&b);
    bool same = a.DateIn == b.DateIn && a.DateOut == b.DateOut && a.TimeIn == b.TimeIn &&
                a.TimeOut == b.TimeOut && a.Status == b.Status;
    for (int i = 0; i < 4; ++i) {
        char x[32], y[32];
        same = same && std::strcmp(FxFormatAmount(a.Amounts[i], x, 2),
                                   FxFormatAmount(b.Amounts[i], y, 2)) == 0;
    }
    return same;
}

// Writes the cursor line when it changed: FX_GO_ON, or FX_STAY with the
// failure shown.
int WriteLine(TimeScreen& s, bool movingBack)
{
    Line* line = static_cast<Line*>(FxGridCurrent(&s.grid));
    if (line == nullptr || line->position == 0)
        return movingBack || line == nullptr ? FX_GO_ON : FX_STAY;
    TimeClockRecord taken{};
    if (!TakeLine(s, *line, taken))
        return FX_STAY;
    if (SameAsShown(taken, *line))
        return FX_GO_ON;
    KeyBuffer key;
    TimeClockRecord current{};
    Status st = s.entries.Direct(line->position, key, current);
    if (st.Ok()) {
        TimeClockRecord write = taken;
        st = s.entries.Update(write);
        if (st.Is(B_CONFLICT)) {
            st = s.entries.Direct(line->position, key, current);
            if (st.Ok()) {
                write = taken;
                st = s.entries.Update(write);
            }
        }
    }
    if (!st.Ok()) {
        st.Report();
        return FX_STAY;
    }
    line->entry = taken;
    return FX_GO_ON;
}

// Whether the cursor line of a stored entry shows anything but the entry:
// a time that cannot be read counts as a change.
bool LineChanged(TimeScreen& s)
{
    const Line* line = s.editing;
    if (line == nullptr || line != FxGridCurrent(&s.grid) || line->position == 0)
        return false;
    TimeClockRecord shown{};
    return !ReadLine(s, *line, shown) || !SameAsShown(shown, *line);
}

bool BlankLineTyped(TimeScreen& s, int lastField = kStatus);

// Esc asks before a corrected line, or one typed on the blank line below
// the entries (which the screen does not keep: new entries come from the
// register), is dropped; with nothing changed, or on the header, the screen
// closes at once.
int AskLeave(FxForm* form)
{
    TimeScreen& s = *gScreen;
    // (the blank line starts with its status shown: what counts is typed)
    return LineChanged(s) || (s.onBlank && BlankLineTyped(s, kAmount4)) ? AskChoiceMessage(form)
                                                                        : 1;
}

int LineLeave(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    const int answer = WriteLine(s, LeavingBack(s));
    if (answer == FX_GO_ON) {
        s.editing = nullptr;
        s.onBlank = false;
    }
    return answer;
}

// Whether anything was typed on the blank line below the entries (in its
// fields up to `lastField`).
bool BlankLineTyped(TimeScreen& s, int lastField)
{
    for (int field = kDateIn; field <= lastField; ++field) {
        const char* text = FxFieldGet(&s.grid, field);
        if (text != nullptr && std::strspn(text, " /:") != std::strlen(text))
            return true;
    }
    return false;
}

int GridSave(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    const Line* line = static_cast<const Line*>(FxGridCurrent(&s.grid));
    const bool typedOnBlank = (line == nullptr || line->position == 0) && BlankLineTyped(s);
    const int answer = WriteLine(s, true);
    if (answer != FX_GO_ON)
        return answer;
    FxShowStatusText(typedOnBlank
                         ? "New entries are made at the register: the blank line was not kept."
                         : "Saved.");
    return FX_RECORD_DONE_MAIN;
}

int HeaderSave(void* context)
{
    (void)context;
    const int answer = CheckCode(*gScreen);
    return answer != FX_GO_ON ? answer : FX_GRID_FILLED | FX_RECORD_DONE;
}

int DeleteLine(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    const Line* line = static_cast<const Line*>(FxGridCurrent(&s.grid));
    if (line == nullptr || line->position == 0)
        return FX_STAY;
    KeyBuffer key;
    TimeClockRecord current{};
    Status st = s.entries.Direct(line->position, key, current);
    if (st.Ok())
        st = s.entries.Delete();
    if (!st.Ok()) {
        st.Report();
        return FX_STAY;
    }
    FxGridLine(&s.fx, &s.grid, nullptr, 0x400000);
    s.editing = nullptr;
    s.onBlank = false;
    return 0x80002;
}

bool ValidDateText(const char* text)
{
    const std::string t = bwps::text::FieldTrim(text, 16);
    return t.empty() || FxDateCheck(t.c_str()) != 0;
}

int DateLeft(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    const int field = s.grid.currentField;
    if (!ValidDateText(FxFieldGet(&s.grid, field))) {
        ShowMessage(bwps::msg::kBadDate, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    const int32_t in = DateOf(FxFieldGet(&s.grid, kDateIn)),
                  out = DateOf(FxFieldGet(&s.grid, kDateOut));
    if (out != 0 && in > out) {
        ShowMessage(bwps::msg::kDateOrder, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    return FX_GO_ON;
}

int TimeLeft(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    if (TimeOf(FxFieldGet(&s.grid, s.grid.currentField), s.twelveHour) >= 0)
        return FX_GO_ON;
    FxShowStatusText(s.twelveHour ? "Type a time as HH:MM AM or PM, with hours 1 to 12."
                                  : "Type a time of 00:00 to 23:59.");
    return FX_STAY;
}

int StatusLeft(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    if (StatusOf(&s.grid) == '\0') {
        ShowMessage(bwps::msg::kBadStatus, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    return FX_GO_ON;
}

int NewHeader(void* context)
{
    (void)context;
    TimeScreen& s = *gScreen;
    std::memset(&s.person, 0, sizeof s.person);
    s.editing = nullptr;
    s.onBlank = false;
    FxSetKeyHandler(&s.header, kKeyLookUp, LookUpKey);
    FxHandler handler = nullptr;
    for (int key : {kKeyDelete, kKeyEditList})
        if (FxKeyBinding(&s.header, key, &handler) != 0)
            FxSetKeyState(&s.header, key, 0);
    FxGridEmpty(&s.grid);
    ShowHeader(s);
    return FX_GO_ON;
}

int RunTimeClockScreen()
{
    TimeScreen s;
    TimeScreen* outer = gScreen;
    gScreen = &s;
    // the status column has room for the option's letter ("A|Active" shows
    // as A); its prompt names the three
    char statusPicture[16];
    std::snprintf(statusPicture, sizeof statusPicture, "%%-%dsm", 1);
    s.choices = std::string(1, '\001') + kChoices;
    s.headerTable[0] = bwps::Field(kCode, 1, 16, "%-5sC")
                           .Flags(FX_FIELD_UPPER)
                           .Exit(CodeLeft)
                           .Prompt(str::kSalespersonCode);
    s.headerTable[1] = bwps::Field(kName, 2, 16, "%-40s").DisplayOnly().Flags(FX_FIELD_SKIP);
    s.headerTable[2] =
        bwps::Field(kShortCode, 3, 16, "%-5s").Exit(HeaderDone).Prompt(str::kSalespersonShortCode);
    // the 12-hour times take three more columns each: the amounts are a
    // column narrower then (up to 999999.99)
    s.twelveHour = TwelveHourClock();
    static constexpr uint8_t k24HourColumns[] = {1, 10, 19, 25, 31, 42, 53, 64, 76};
    static constexpr uint8_t k12HourColumns[] = {1, 10, 19, 28, 37, 47, 57, 67, 77};
    const uint8_t* columns = s.twelveHour ? k12HourColumns : k24HourColumns;
    const char* timePicture = s.twelveHour ? "nn:nn aM" : "nn:nn";
    s.gridTable[0] = bwps::Field(kDateIn, 5, columns[0], "nn/nn/nn")
                         .Exit(DateLeft)
                         .Prompt(str::kDateAsMonthDayYear);
    s.gridTable[1] = bwps::Field(kDateOut, 5, columns[1], "nn/nn/nn")
                         .Exit(DateLeft)
                         .Prompt(str::kDateAsMonthDayYear);
    s.gridTable[2] = bwps::Field(kTimeIn, 5, columns[2], "nn:nn aM")
                         .Exit(TimeLeft)
                         .Flags(FX_FIELD_UPPER)
                         .Prompt(str::kTimeClockedIn);
    s.gridTable[3] = bwps::Field(kTimeOut, 5, columns[3], "nn:nn aM")
                         .Exit(TimeLeft)
                         .Flags(FX_FIELD_UPPER)
                         .Prompt(str::kTimeClockedOut);
    for (size_t i : {2u, 3u})
        std::snprintf(s.gridTable[i].picture, sizeof s.gridTable[i].picture, "%s", timePicture);
    for (int i = 0; i < 4; ++i)
        s.gridTable[static_cast<size_t>(4 + i)] =
            bwps::Field(static_cast<uint8_t>(kAmount1 + i), 5, columns[4 + i], "%10.2f")
                .Prompt(str::kTimeEntryAmount);
    if (s.twelveHour)
        for (size_t i = 4; i < 8; ++i)
            std::snprintf(s.gridTable[i].picture, sizeof s.gridTable[i].picture, "%%9.2f");
    s.gridTable[8] =
        bwps::Field(kStatus, 5, columns[8], "%-25sm").Prompt(kStatusPrompt).Exit(StatusLeft);
    std::memcpy(s.gridTable[8].picture, statusPicture, sizeof statusPicture);
    s.gridTable[8].choices = s.choices.c_str();

    int result = 0;
    FxAppBegin(&s.fx);
    const Status opened = s.people.Open(FileNo::Salespersons);
    Status openedEntries = opened.Ok() ? s.entries.Open(FileNo::TimeClock) : opened;
    if (!openedEntries.Ok()) {
        openedEntries.Report();
    } else if (FxFormLoad(&s.header, s.headerTable.data(), 1) != 0 &&
               FxFormLoad(&s.grid, s.gridTable.data(), 1) != 0 &&
               FxWindowCreate(&s.window, 5, 0, 20, 79, 1, 0, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, "RSEditSPTime");
        SetupStandardScreen(&s.header, 39, 0);
        // F8 (add) has no work on this screen: off the key bar
        FxReleaseKey(&s.header, kKeyDelete);
        FxReleaseKey(&s.header, kKeyNoAction);
        FxSetKeyHandler(&s.header, kKeyLookUp, LookUpKey);
        FxSetKeyFields(&s.header, kKeyLookUp, LooksUp);
        FxSetKeyHandler(&s.header, FX_KEY_F10, HeaderSave);
        FxSetKeyHandler(&s.grid, FX_KEY_F10, GridSave);
        FxSetKeyHandler(&s.grid, kKeyNoAction, NoAction);
        FxSetKeyHandler(&s.grid, kKeyDeleteLine, DeleteLine);
        s.header.newRecord = NewHeader;
        s.header.question = AskLeave;
        s.grid.lineEnter = LineEnter;
        s.grid.lineShow = LineShow;
        s.grid.lineLeave = LineLeave;
        FxWindowAttachForm(&s.window, &s.header, 0);
        // over each column of the lines; amounts are right-aligned
        static constexpr const char* kHeadings[] = {"Date in",  "Date out", "In",
                                                    "Out",      "Amount 1", "Amount 2",
                                                    "Amount 3", "Amount 4", "St"};
        for (size_t i = 0; i < std::size(kHeadings); ++i)
            FxWindowText(&s.window, 4, columns[i] + (i >= 4 && i < 8 ? (s.twelveHour ? 1 : 2) : 0),
                         -1, kHeadings[i], 0);
        FxGridBlock block{10, 1, 78, 1};
        FxGridAttach(&s.header, &s.grid, &block);
        FxAppRun(&s.fx, 0);
        result = s.fx.exitKey;
        FxGridClear(&s.grid);  // the lines are the screen's to free
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    s.entries.Close();
    s.people.Close();
    gScreen = outer;
    return result;
}

}  // namespace
}  // namespace bwps

extern "C" int RSEditSPTime(void)
{
    return bwps::RunTimeClockScreen();
}

BWPS_ORDINAL(630, RSEditSPTime);
