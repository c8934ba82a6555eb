// The screens of the text reports: the destination screen (screen, printer
// or file, and the export type), the report viewer over the screen report's
// page file and its line index, and the print screen that sends a viewed
// report to a printer.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/desk_tools.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/text_report.h"
#include "fx.h"
#include "lookup.h"
#include "recman.h"

namespace bwps::textreport {

// The extensions an export kind's file must carry (none for plain reports
// and delimited text).
std::vector<std::string> RequiredExtensions(int exportKind);

namespace {

// Number of the text list that ExportTypes loads with FxTextListLoad.
constexpr int kExportList = 265;
// At most this many lines of that list are read, and ExportTypes keeps only the first six.
constexpr int kExportTypes = 10;
// Shown in the lines field when the printer's linesPerPage is 0.
constexpr int kDefaultLines = 62;
// Choice lists open with the same leading byte as the printer list, then comma-separated names. A
// choice's number is its position counted from 1, which matches the clamps to 1..3 for
// destinations and 1..6 for ports.
constexpr const char* kDestinations = "\001Screen,Printer,File";
constexpr const char* kPorts = "\001LPT1,LPT2,LPT3,COM1,COM2,COM3";
constexpr const char* kOutputs = "\001Report,Export";

// Works byte by byte on a copy. The cast to unsigned char keeps bytes above 127 from reaching
// toupper as negative values.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Takes GetProgramPath, or the session's ProgramPath when that is null or empty, and adds a
// trailing '/'. If both are empty the result stays "", so file names built on it stay relative.
std::string ProgramFolder()
{
    std::string folder = GetProgramPath() != nullptr ? GetProgramPath() : "";
    if (folder.empty())
        folder = GetSessionPaths()->ProgramPath;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// ---- printers of the station

struct PrinterChoice {
    std::string list;        // choice text: default byte, then the names
    std::vector<int> slots;  // the StationPrinters entry of each choice
};

// Scans the three StationPrinters slots and skips those with blank names. Choice n therefore maps
// to slots[n-1], not to slot n-1: with only slots 0 and 2 named, the list is the two names and
// slots is {0,2}, so choice 2 is slot 2. The name is bounded by strnlen because the raw entry need
// not hold a terminator.
PrinterChoice Printers()
{
    PrinterChoice choice;
    choice.list = "\001";
    const SessionBlock* session = GetSessionPaths();
    for (int i = 0; i < 3; ++i) {
        StationPrinterEntry entry;
        std::memcpy(&entry, session->StationPrinters[i], sizeof entry);
        const std::string name =
            bwps::text::TrimSpace(std::string(entry.name, strnlen(entry.name, sizeof entry.name)));
        if (name.empty())
            continue;
        if (!choice.slots.empty())
            choice.list += ',';
        choice.list += name;
        choice.slots.push_back(i);
    }
    // "(none)" is only shown. slots stays empty, so TakePrinter ignores any choice of it.
    if (choice.slots.empty())
        choice.list += "(none)";
    return choice;
}

// A choice outside 1..slots.size(), including 0 and the "(none)" entry, leaves state.Printer as it
// was.
void TakePrinter(TextReportState& state, const PrinterChoice& printers, int choice)
{
    if (choice < 1 || choice > static_cast<int>(printers.slots.size()))
        return;
    const int slot = printers.slots[static_cast<size_t>(choice - 1)];
    std::memcpy(&state.Printer, GetSessionPaths()->StationPrinters[slot], sizeof state.Printer);
}

// ---- export types

struct ExportType {
    int value;
    char hotKey;
    std::string name;
};

std::vector<ExportType> ExportTypes()
{
    std::vector<ExportType> types;
    char* lines[kExportTypes + 1] = {};
    int width = 0, count = 0;
    if (FxTextListLoad(kExportList, lines, &width, &count, kExportTypes + 1) != 0)
        return types;
    for (int i = 0; i < kExportTypes && lines[i] != nullptr; ++i) {
        const std::string line = lines[i];
        ExportType t;
        t.value = i < 6 ? i + 1 : -1;
        t.hotKey = line.empty() ? ' ' : line[0];
        t.name = line.size() > 2 ? line.substr(2) : "";
        if (t.value > 0)
            types.push_back(t);
    }
    // The names were copied into std::string, so the loaded lines can be freed here.
    FxTextListFree(lines);
    return types;
}

// ---- the destination screen

enum DestField {
    // These numbers match the first argument of each Field in RunDestinationScreen's table, in the
    // same order.
    kDestination = 1,
    kPrinter,
    kPort,
    kLines,
    kFile,
    kOutput,
    kType,
    kQualifier,
    kSeparator
};

// Handlers reach this struct by casting their context through Screen, and the same context is
// given to FxFormRedraw, so fx stays the first member.
struct DestinationScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    TextReportState* state = nullptr;
    PrinterChoice printers;
    std::vector<ExportType> types;
    int chosenType = 0;  // value of the chosen export type, 0 none
    // Set only after OnProcess has opened the output; RunDestinationScreen returns it.
    bool opened = false;
};

DestinationScreen& Screen(void* context)
{
    return *static_cast<DestinationScreen*>(context);
}

// Disabling also clears the field. A cleared qualifier or separator then reads empty, and
// OnProcess keeps the state's stored character.
void Switch(FxForm* form, std::initializer_list<int> fields, bool on)
{
    for (int f : fields) {
        FxEnableField(form, f, on ? 1 : 0);
        if (!on)
            FxFieldSet(form, f, "");
    }
}

// A zero byte shows as an empty field rather than as a string that holds a NUL.
std::string OneCharacter(uint8_t c)
{
    return c != 0 ? std::string(1, static_cast<char>(c)) : std::string();
}

// Shows the state's printer settings: a port outside 1..6 shows as 1, and linesPerPage 0 shows as
// 62.
void ShowPrinter(DestinationScreen& s)
{
    const int port =
        s.state->Printer.port >= 1 && s.state->Printer.port <= 6 ? s.state->Printer.port : 1;
    FxChoiceSet(&s.form, kPort, port);
    const int lines =
        s.state->Printer.linesPerPage != 0 ? s.state->Printer.linesPerPage : kDefaultLines;
    FxFieldSet(&s.form, kLines, std::to_string(lines).c_str());
}

// Lays out the form for the chosen destination. For File, a file name already typed is kept, and
// the state's name is filled in only when the field is empty; Output falls back to Report (1) when
// unset. For Screen or Printer, the printer choice goes back to the first entry and the port and
// lines come from state.Printer.
void ShowDestination(DestinationScreen& s)
{
    const int destination = FxChoiceGet(&s.form, kDestination);
    if (destination == TEXT_REPORT_TO_FILE) {
        Switch(&s.form, {kPrinter, kPort}, false);
        Switch(&s.form, {kFile, kOutput, kQualifier, kSeparator}, true);
        if (FxIsEmpty(FxFieldGet(&s.form, kFile)) != 0)
            FxFieldSet(&s.form, kFile, s.state->FileName);
        FxFieldSet(&s.form, kQualifier, OneCharacter(s.state->Qualifier).c_str());
        FxFieldSet(&s.form, kSeparator, OneCharacter(s.state->Separator).c_str());
        if (FxChoiceGet(&s.form, kOutput) == 0)
            FxChoiceSet(&s.form, kOutput, 1);
    } else {
        Switch(&s.form, {kFile, kOutput, kQualifier, kSeparator}, false);
        Switch(&s.form, {kPrinter, kPort}, true);
        FxChoiceSet(&s.form, kPrinter, 1);
        ShowPrinter(s);
    }
}

// Exit handler of the destination field: it lays out the form again and lets the focus move on.
int OnDestination(void* context)
{
    DestinationScreen& s = Screen(context);
    ShowDestination(s);
    FxFormRedraw(context, &s.form);
    return FX_GO_ON;
}

// Copies the chosen station printer into the state before its port and lines are shown.
int OnPrinter(void* context)
{
    DestinationScreen& s = Screen(context);
    TakePrinter(*s.state, s.printers, FxChoiceGet(&s.form, kPrinter));
    ShowPrinter(s);
    FxFormRedraw(context, &s.form);
    return FX_GO_ON;
}

// Output choice 2 is Export. Going back to Report clears the type, qualifier and separator and
// resets chosenType, so OnProcess then writes a plain report.
int OnOutput(void* context)
{
    DestinationScreen& s = Screen(context);
    const bool exports = FxChoiceGet(&s.form, kOutput) == 2;
    FxEnableField(&s.form, kType, exports ? 1 : 0);
    if (!exports) {
        Switch(&s.form, {kType, kQualifier, kSeparator}, false);
        s.chosenType = 0;
    }
    FxFormRedraw(context, &s.form);
    return FX_GO_ON;
}

// current is the position, counted from 1, of the type already chosen (0 if none) in the popup.
// Only a valid pick that differs from it changes chosenType. Delimited export opens the qualifier
// and separator. Any other kind clears them and sends the focus to Output.
int OnType(void* context)
{
    DestinationScreen& s = Screen(context);
    std::string list;
    int current = 0;
    for (size_t i = 0; i < s.types.size(); ++i) {
        list += (i == 0 ? "" : ",") + s.types[i].name;
        if (s.types[i].value == s.chosenType)
            current = static_cast<int>(i) + 1;
    }
    const int picked = list.empty() ? 0 : FxPopupChoose(list.c_str(), 13, 24, current);
    if (picked >= 1 && picked <= static_cast<int>(s.types.size()) && picked != current) {
        s.chosenType = s.types[static_cast<size_t>(picked - 1)].value;
        FxFieldSet(&s.form, kType, s.types[static_cast<size_t>(picked - 1)].name.c_str());
    }
    if (s.chosenType == TEXT_EXPORT_DELIMITED) {
        FxEnableField(&s.form, kQualifier, 1);
        FxEnableField(&s.form, kSeparator, 1);
        FxFieldSet(&s.form, kQualifier, OneCharacter(s.state->Qualifier).c_str());
        FxFieldSet(&s.form, kSeparator, OneCharacter(s.state->Separator).c_str());
        FxFormRedraw(context, &s.form);
        return FX_GO_ON;
    }
    Switch(&s.form, {kQualifier, kSeparator}, false);
    FxFocusField(&s.form, kOutput);
    FxFormRedraw(context, &s.form);
    return FX_STAY_FOCUSED;
}

// Up from the qualifier goes to the Output field, past the export type field.
int OnQualifier(void* context)
{
    DestinationScreen& s = Screen(context);
    if (s.fx.key == FX_KEY_UP) {
        FxFocusField(&s.form, kOutput);
        return FX_STAY_FOCUSED;
    }
    return FX_GO_ON;
}

// Kinds with no required list always pass. The extension runs from the last dot to the end, dot
// included, and only counts when that dot lies after the last '/'. It is uppercased before
// comparing. For example, "/out/a.b/report" gives "" and fails for HTML, while "sheet.xlsx" gives
// ".XLSX".
bool ExtensionFits(const std::string& path, int kind)
{
    const std::vector<std::string> wanted = RequiredExtensions(kind);
    if (wanted.empty())
        return true;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash)
            ? ""
            : Upper(path.substr(dot));
    return std::find(wanted.begin(), wanted.end(), extension) != wanted.end();
}

// Shows the message, puts the focus on the field at fault and keeps the screen open.
int Refuse(DestinationScreen& s, int message, int field)
{
    ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
    FxFocusField(&s.form, field);
    return FX_STAY_FOCUSED;
}

// F10 handler. An export uses the chosen type (0 when none is picked, and never below 0);
// everything else uses TEXT_EXPORT_REPORT. File names are completed and checked first, and only
// then is the state written and the output opened.
int OnProcess(void* context)
{
    DestinationScreen& s = Screen(context);
    TextReportState& state = *s.state;
    const int destination = FxChoiceGet(&s.form, kDestination);
    const bool exports = destination == TEXT_REPORT_TO_FILE && FxChoiceGet(&s.form, kOutput) == 2;
    const int kind = exports ? std::max(s.chosenType, 0) : TEXT_EXPORT_REPORT;
    std::string path;
    if (destination == TEXT_REPORT_TO_FILE) {
        if (bwps::desk::CompleteReportFileName(FxFieldGet(&s.form, kFile), kind, path) != 0)
            return Refuse(s, bwps::msg::kReportFileNameMissing, kFile);
        // The name is checked before anything is opened, so that a refused
        // name never touches a file of that name.
        if (!ExtensionFits(path, kind))
            return Refuse(
                s,
                kind == TEXT_EXPORT_HTML ? bwps::msg::kHtmlExtension : bwps::msg::kSheetExtension,
                kFile);
        // A name that fills FileName exactly would leave no room for its terminator, so it is
        // refused with the same message as a missing name.
        if (path.size() >= sizeof state.FileName)
            return Refuse(s, bwps::msg::kReportFileNameMissing, kFile);
    } else {
        // Screen and printer reports carry the program folder in FileName.
        path = ProgramFolder();
    }
    state.Destination = static_cast<uint8_t>(destination);
    // Clamped to 1..6 whatever the port field holds, including when File left it cleared.
    state.Port = static_cast<uint8_t>(std::clamp(FxChoiceGet(&s.form, kPort), 1, 6));
    // atoi of an empty or non-numeric field gives 0.
    state.LinesPerPage = std::atoi(FxFieldGet(&s.form, kLines));
    if (destination == TEXT_REPORT_TO_FILE) {
        const char* qualifier = FxFieldGet(&s.form, kQualifier);
        if (qualifier[0] != '\0')
            state.Qualifier = static_cast<uint8_t>(qualifier[0]);
        const char* separator = FxFieldGet(&s.form, kSeparator);
        if (separator[0] != '\0')
            state.Separator = static_cast<uint8_t>(separator[0]);
    }
    // For files the length was checked above; a program folder longer than FileName is truncated
    // here.
    std::snprintf(state.FileName, sizeof state.FileName, "%s", path.c_str());
    state.ExportKind = static_cast<uint8_t>(kind);
    if (!OpenOutput(state)) {
        // Resetting Destination to 0 keeps a failed open from leaving a destination set; the
        // screen stays open.
        state.Destination = 0;
        return FX_STAY;
    }
    GetSessionPaths()->ReportDestination = state.Destination;
    s.opened = true;
    return FX_LEAVE;
}

// ---- the viewer

struct ViewerHandlers {
    std::vector<FxHandler> handlers;  // number n is handlers[n - 1]
};

// A function-local static, so the viewer keys and TextReportViewerHandler share one table, built
// on first use.
ViewerHandlers& Handlers()
{
    static ViewerHandlers kept;
    return kept;
}

struct Viewer {
    TextReportState* state = nullptr;
    int width = 80;
    int line = -1;           // the line in the record buffer
    std::vector<char> text;  // its shown text
    bool leave = false;
};

// Source is set to the viewer in RunViewer.
Viewer& ViewerOf(TagLookUp* lookup)
{
    return *static_cast<Viewer*>(lookup->Source);
}

// Reads line n of the report through its index: 0, or 9 past either end
// (and after a read that failed, with its message shown).
int ReadLine(Viewer& v, int n)
{
    TextReportState& state = *v.state;
    // ScreenLines is the number of indexed lines. An out-of-range n returns before text or line
    // change, so moving past either end keeps the line on show.
    if (n < 0 || n >= state.ScreenLines)
        return B_END_OF_FILE;
    // Record n sits at n times TEXT_REPORT_INDEX_RECORD in the index file.
    unsigned char index[TEXT_REPORT_INDEX_RECORD] = {};
    int count = 0;
    if (FxFileSeek(state.IndexHandle, n * TEXT_REPORT_INDEX_RECORD, 0) < 0 ||
        FxFileRead(state.IndexHandle, index, sizeof index, &count) != 0 ||
        count != static_cast<int>(sizeof index)) {
        ShowMessage(bwps::msg::kReportLineIndexUnreadable, MESSAGE_DEFAULT_CONTEXT);
        return B_END_OF_FILE;
    }
    // Bytes 0-1 give the length and bytes 2-5 the offset, low byte first. For example, 10 00 gives
    // 16, and 00 02 00 00 gives 512.
    const int length = index[0] | index[1] << 8;
    const uint32_t offset = static_cast<uint32_t>(index[2]) | static_cast<uint32_t>(index[3]) << 8 |
                            static_cast<uint32_t>(index[4]) << 16 |
                            static_cast<uint32_t>(index[5]) << 24;
    // A zero length is allowed; the read is then skipped and the line shows blank.
    std::vector<char> bytes(static_cast<size_t>(length));
    count = 0;
    if (FxFileSeek(state.FileHandle, static_cast<int32_t>(offset), 0) < 0 ||
        (length > 0 &&
         (FxFileRead(state.FileHandle, bytes.data(), length, &count) != 0 || count != length))) {
        ShowMessage(bwps::msg::kShortRead, MESSAGE_DEFAULT_CONTEXT);
        return B_END_OF_FILE;
    }
    std::string shown;
    // A line that begins with a form feed or a carriage return shows blank. Otherwise trailing CR
    // and LF are stripped and the text is cut to the viewer width.
    if (length > 0 && bytes[0] != '\f' && bytes[0] != '\r') {
        shown.assign(bytes.data(), bytes.size());
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
            shown.pop_back();
        if (static_cast<int>(shown.size()) > v.width)
            shown.resize(static_cast<size_t>(v.width));
    }
    // Zeroing the whole buffer keeps the tail of a longer earlier line from showing. The copy
    // leaves at least the last byte zero, so the text stays terminated for FormatField.
    std::fill(v.text.begin(), v.text.end(), '\0');
    std::memcpy(v.text.data(), shown.data(), std::min(shown.size(), v.text.size() - 1));
    // The current line drives Next and Previous and is also mirrored in state.ViewerLine.
    v.line = n;
    state.ViewerLine = n;
    return 0;
}

int ReadMove(TagLookUp* lookup)
{
    Viewer& v = ViewerOf(lookup);
    switch (lookup->Data->Move) {
        case LK_MOVE_FIRST:
            return ReadLine(v, 0);
        case LK_MOVE_LAST:
            return ReadLine(v, v.state->ScreenLines - 1);
        case LK_MOVE_NEXT:
            return ReadLine(v, v.line + 1);
        case LK_MOVE_PREVIOUS:
            return ReadLine(v, v.line - 1);
        default:
            return 1;
    }
}

// The two marks hold line numbers.
int ReadMark(TagLookUp* lookup)
{
    // Keeping stores the current line, and going back reads that line again. A mark kept before
    // any read stores -1 as 0xFFFFFFFF, which casts back to -1 and reads as end of file.
    Viewer& v = ViewerOf(lookup);
    TagLookUpData* d = lookup->Data;
    switch (d->Move) {
        case LK_KEEP_A:
            d->SlotA = static_cast<uint32_t>(v.line);
            return 0;
        case LK_KEEP_B:
            d->SlotB = static_cast<uint32_t>(v.line);
            return 0;
        case LK_BACK_A:
            return ReadLine(v, static_cast<int>(d->SlotA));
        case LK_BACK_B:
            return ReadLine(v, static_cast<int>(d->SlotB));
        default:
            return 1;
    }
}

// Ignores the record it is given and prints the viewer's current text; snprintf cuts it to the
// cell size.
class LineColumn : public CDbLookupColumn {
public:
    LineColumn(TagLookUpField* field, Viewer* viewer)
        : CDbLookupColumn(field, nullptr), viewer_(viewer)
    {
    }
    void FormatField(const void*, int, char* out, int size) override
    {
        std::snprintf(out, static_cast<size_t>(size), "%s", viewer_->text.data());
    }

private:
    Viewer* viewer_;
};

// Makes every column of the list a LineColumn bound to the same viewer.
class LineList : public CEnhListCtrl {
public:
    explicit LineList(Viewer* viewer) : viewer_(viewer) {}
    CDbLookupColumn* CreateColumn(TagLookUpField* field, tagTEXTMETRICA*) override
    {
        return new LineColumn(field, viewer_);
    }
    using CEnhListCtrl::CreateColumn;

private:
    Viewer* viewer_;
};

bool RunPrintScreen(TextReportState& state);

// F7 in the viewer. When the print screen has started printing, the viewer is marked to leave;
// otherwise it stays.
int PrintKey(void* argument)
{
    auto* lookup = static_cast<TagLookUp*>(argument);
    Viewer& v = ViewerOf(lookup);
    if (RunPrintScreen(*v.state)) {
        v.leave = true;
        return LK_ANSWER_LEAVE;
    }
    return FX_STAY;
}

// Slot K of the six extra keys. ViewerKeys holds pairs: entry 2K is the key and entry 2K+1 is a
// handler number from TextReportViewerHandler, counted from 1. For example, K=2 reads
// ViewerKeys[5], and number 3 calls handlers[2]. A number of 0, or one the table does not hold,
// does nothing. FX_LEAVE from the handler ends the viewer, and anything else refreshes the list.
template <int K>
int ExtraKey(void* argument)
{
    auto* lookup = static_cast<TagLookUp*>(argument);
    Viewer& v = ViewerOf(lookup);
    const uint32_t number = v.state->ViewerKeys[K * 2 + 1];
    const auto& handlers = Handlers().handlers;
    if (number == 0 || number > handlers.size())
        return FX_STAY;
    const int answer = handlers[number - 1](v.state);
    if (answer == FX_LEAVE) {
        v.leave = true;
        return LK_ANSWER_LEAVE;
    }
    return LK_ANSWER_REFRESH;
}

int StayKey(void*)
{
    return FX_STAY;
}

// One instantiation per slot, since each handler receives only the lookup and K has to say which
// pair it serves.
constexpr FxHandler kExtraKeys[6] = {ExtraKey<0>, ExtraKey<1>, ExtraKey<2>,
                                     ExtraKey<3>, ExtraKey<4>, ExtraKey<5>};

// ---- the print screen

struct PrintScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    TextReportState* state = nullptr;
    PrinterChoice printers;
    // Set only after OnPrintProcess has opened the printer.
    bool started = false;
};

PrintScreen& Print(void* context)
{
    return *static_cast<PrintScreen*>(context);
}

// Exit handler of the printer field: it takes the station printer and shows its port, or 1 if that
// port is outside 1..6.
int OnPrintPrinter(void* context)
{
    PrintScreen& p = Print(context);
    TakePrinter(*p.state, p.printers, FxChoiceGet(&p.form, 1));
    FxChoiceSet(
        &p.form, 2,
        p.state->Printer.port >= 1 && p.state->Printer.port <= 6 ? p.state->Printer.port : 1);
    FxFormRedraw(context, &p.form);
    return FX_GO_ON;
}

int OnPrintProcess(void* context)
{
    PrintScreen& p = Print(context);
    TextReportState& state = *p.state;
    // The viewer keeps the report's own handles: the printer is opened on a
    // copy and only its port slots are taken over.
    TextReportState printer = state;
    printer.Port = static_cast<uint8_t>(std::clamp(FxChoiceGet(&p.form, 2), 1, 6));
    printer.Destination = TEXT_REPORT_TO_PRINTER;
    // The copy's port slots start at -1, so each slot copied back below is either -1 or set by
    // OpenOutput.
    printer.ParallelHandle = printer.ParallelPort = printer.SerialPort = -1;
    // When the open fails, the print screen stays open and the report's state is left untouched.
    if (!OpenOutput(printer))
        return FX_STAY;
    state.Port = printer.Port;
    state.ParallelHandle = printer.ParallelHandle;
    state.ParallelPort = printer.ParallelPort;
    state.SerialPort = printer.SerialPort;
    state.Destination = TEXT_REPORT_TO_PRINTER;
    state.PrintAfterView = 1;
    p.started = true;
    return FX_LEAVE;
}

// PrintAfterView is cleared first, so it is 1 afterwards only when OnPrintProcess succeeded. The
// result is whether printing started.
bool RunPrintScreen(TextReportState& state)
{
    state.PrintAfterView = 0;
    static constexpr std::array<ScreenField, 3> kFields{{
        bwps::Field(1, 1, 12, "%-46sm").Exit(OnPrintPrinter),
        bwps::Field(2, 2, 12, "%-4sm"),
        {},
    }};
    // The static table is copied so that the choice pointers can be set on each call. They point
    // into p, which outlives the form.
    std::array<ScreenField, kFields.size()> fields = kFields;
    PrintScreen p{};
    p.state = &state;
    p.printers = Printers();
    fields[0].choices = p.printers.list.c_str();
    fields[1].choices = kPorts;
    FxAppBegin(&p.fx);
    if (FxFormLoad(&p.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&p.window, 4, 9, 8, 71, 1, 2, ' ', nullptr) == 0) {
        FxWindowSetName(&p.window, "RSDosReportRedirect");
        SetupStandardScreen(&p.form, 0x400, 0);
        FxSetKeyHandler(&p.form, FX_KEY_F10, OnPrintProcess);
        FxWindowAttachForm(&p.window, &p.form, 0);
        FxWindowText(&p.window, 1, 2, -1, "Printer:", 0);
        FxWindowText(&p.window, 2, 2, -1, "Port:", 0);
        FxChoiceSet(&p.form, 1, 1);
        // The first printer is preselected and copied into the state before the screen runs, so
        // F10 with the field untouched prints on it; this stays in the state even if the screen is
        // left.
        TakePrinter(state, p.printers, 1);
        FxChoiceSet(&p.form, 2,
                    state.Printer.port >= 1 && state.Printer.port <= 6 ? state.Printer.port : 1);
        FxAppRun(&p.fx, 1);
        FxWindowClose(&p.window, 1);
    }
    FxAppEnd(&p.fx);
    return p.started;
}

}  // namespace

}  // namespace bwps::textreport

// Returns 1 for a blank name and 2 when no file part is left, as with "dir/" or ".prn".
// Backslashes become '/'. A relative folder is put under the program folder. A missing extension,
// or a lone '.', gets the kind's default; any other extension is kept as typed. For example,
// "out\sales" with kind 0 gives the program folder plus "out/sales.PRN". Kinds outside 0..6 get
// ".PRN".
int bwps::desk::CompleteReportFileName(const std::string& typed, int exportKind, std::string& out)
{
    std::string name = bwps::text::TrimSpace(typed);
    if (name.empty())
        return 1;
    std::replace(name.begin(), name.end(), '\\', '/');
    const size_t slash = name.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    if (dot != std::string::npos)
        file.resize(dot);
    if (file.empty())
        return 2;
    if (folder.empty() || folder[0] != '/')
        folder = textreport::ProgramFolder() + folder;
    if (extension.empty() || extension == ".") {
        // Every spreadsheet kind is written as a workbook (.xlsx).
        static const char* const kExtensions[] = {".PRN",  ".PRN",  ".HTM", ".XLSX",
                                                  ".XLSX", ".XLSX", ".XLSX"};
        extension = exportKind >= 0 && exportKind <= 6 ? kExtensions[exportKind] : ".PRN";
    }
    out = folder + file + extension;
    return 0;
}

namespace bwps::textreport {

// Upper case, because ExtensionFits uppercases the name before comparing. Kinds not listed accept
// any extension.
std::vector<std::string> RequiredExtensions(int exportKind)
{
    switch (exportKind) {
        case TEXT_EXPORT_HTML:
            return {".HTM", ".HTML"};
        case TEXT_EXPORT_XLS:
        case TEXT_EXPORT_XLS2:
        case TEXT_EXPORT_WK3:
        case TEXT_EXPORT_WKW:
            return {".XLSX"};
        default:
            return {};
    }
}

bool RunDestinationScreen(TextReportState& state)
{
    static constexpr std::array<ScreenField, 10> kFields{{
        bwps::Field(1, 1, 22, "%-7sm").Exit(OnDestination),
        bwps::Field(2, 2, 22, "%-40sm").Exit(OnPrinter),
        bwps::Field(3, 3, 22, "%-4sm"),
        bwps::Field(4, 4, 22, "%3u"),
        bwps::Field(5, 5, 22, "%-40sP"),
        bwps::Field(6, 6, 22, "%-6sm").Exit(OnOutput),
        bwps::Field(7, 7, 22, "%-30s").Exit(OnType),
        bwps::Field(8, 8, 22, "%-1s").Exit(OnQualifier),
        bwps::Field(9, 9, 22, "%-1s"),
        {},
    }};
    std::array<ScreenField, kFields.size()> fields = kFields;
    DestinationScreen s{};
    s.state = &state;
    s.types = ExportTypes();
    s.printers = Printers();
    fields[0].choices = kDestinations;
    fields[1].choices = s.printers.list.c_str();
    fields[2].choices = kPorts;
    fields[5].choices = kOutputs;
    FxAppBegin(&s.fx);
    // FxFormLoad signals success with a nonzero result, while FxWindowCreate signals it with 0.
    if (FxFormLoad(&s.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&s.window, 4, 8, 16, 73, 1, 5, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, "RSDosReportDispScreen");
        SetupStandardScreen(&s.form, 0x400, 0);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnProcess);
        FxWindowAttachForm(&s.window, &s.form, 0);
        const char* labels[] = {
            "Destination:", "Printer:",     "Port:",           "Lines per page:", "File name:",
            "Output:",      "Export type:", "Text qualifier:", "Field separator:"};
        // One label per field row, 1 to 9.
        for (int i = 0; i < 9; ++i)
            FxWindowText(&s.window, i + 1, 2, -1, labels[i], 0);
        const int destination =
            state.Destination >= 1 && state.Destination <= 3 ? state.Destination : 1;
        FxChoiceSet(&s.form, kDestination, destination);
        FxChoiceSet(&s.form, kOutput, 1);
        Switch(&s.form, {kType}, false);
        ShowDestination(s);
        FxAppRun(&s.fx, 1);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    return s.opened;
}

// The width is clamped to 1..TEXT_REPORT_LINE_CHARS, and text gets one byte more so that a full
// line keeps its terminator; for example, width 132 gives 133 bytes. ViewerWindow holds row,
// column, height and width. When all four are zero, the viewer uses 1, 1, 21, 76.
void RunViewer(TextReportState& state)
{
    Viewer v;
    v.state = &state;
    v.width = std::clamp<int>(state.Width, 1, TEXT_REPORT_LINE_CHARS);
    v.text.assign(static_cast<size_t>(v.width) + 1, '\0');
    const uint8_t* w = state.ViewerWindow;
    const bool placed = w[0] != 0 || w[1] != 0 || w[2] != 0 || w[3] != 0;

    TagLookUpField columns[2] = {};
    // For width 80 the picture is "%-80s".
    std::snprintf(columns[0].Picture, sizeof columns[0].Picture, "%%-%ds", v.width);
    columns[0].Type = 2;
    columns[0].Align = 1;
    TagLookUpData data{};
    data.RecordLength = static_cast<uint16_t>(v.text.size());
    data.Record = v.text.data();
    uint8_t work[32] = {};
    TagLookUp lookup{};
    lookup.Row = placed ? w[0] : 1;
    lookup.Column = placed ? w[1] : 1;
    lookup.Height = placed ? w[2] : 21;
    lookup.Width = placed ? w[3] : 76;
    lookup.Title = state.NoTitle != 0 ? "" : " Report Viewing ";
    SetColorSet(lookup.Colours, 3);
    lookup.Source = &v;
    lookup.Read = ReadMove;
    lookup.ReadAtPosition = ReadMark;
    lookup.Data = &data;
    lookup.Columns = columns;
    lookup.WorkArea = work;
    lookup.StartMode = LK_START_FIRST;

    FxForm keys{};
    // The caller's key table is used only when KeysGiven is set.
    SetupStandardScreen(&keys, 0x10, state.KeysGiven != 0 ? static_cast<int>(state.KeyTable) : 0);
    FxSetKeyHandler(&keys, FX_KEY_ESC, nullptr);
    FxSetKeyHandler(&keys, FX_KEY_F7, PrintKey);
    // An extra key is installed only when both its key and its handler number are nonzero.
    if (state.KeysGiven != 0)
        for (int k = 0; k < 6; ++k)
            if (state.ViewerKeys[k * 2] != 0 && state.ViewerKeys[k * 2 + 1] != 0)
                FxSetKeyHandler(&keys, static_cast<int>(state.ViewerKeys[k * 2]), kExtraKeys[k]);

    // Enter and F10 pick nothing in a report.
    FxSetKeyHandler(&keys, FX_KEY_ENTER, StayKey);
    FxSetKeyHandler(&keys, FX_KEY_F10, StayKey);
    lookup.Form = &keys;

    // The line is reset to 0 before the run; control and dialog live on this stack frame until
    // DuVaVeduUpProcessImpl returns.
    state.ViewerLine = 0;
    LineList control(&v);
    CEnhLookDlg dialog(&lookup, LK_DIALOG_ID, &control);
    DuVaVeduUpProcessImpl(&dialog);
}

}  // namespace bwps::textreport

// Returns the handler's number, counted from 1, which is the value ViewerKeys' odd entries hold. A
// handler registered twice gets the same number. Null, or a new handler once 64 are held, gives 0.
extern "C" BWPS_EXPORT uint32_t TextReportViewerHandler(FxHandler handler)
{
    auto& handlers = bwps::textreport::Handlers().handlers;
    if (handler == nullptr)
        return 0;
    const auto it = std::find(handlers.begin(), handlers.end(), handler);
    if (it != handlers.end())
        return static_cast<uint32_t>(it - handlers.begin()) + 1;
    if (handlers.size() >= 64)
        return 0;
    handlers.push_back(handler);
    return static_cast<uint32_t>(handlers.size());
}

// Forgets the viewer's key handlers (tests).
extern "C" BWPS_EXPORT void ResetReportScreens(void)
{
    // Numbers handed out earlier no longer resolve afterwards, because ExtraKey ignores any number
    // above the table's size.
    bwps::textreport::Handlers().handlers.clear();
}
