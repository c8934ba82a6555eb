// The outputs of the text report driver: the temporary report file and its
// line index for the screen, the printer ports with the printer entry's
// control codes, report files under the existing-file rule, and the HTML
// and spreadsheet writers.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "aside_file.h"
#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/text_report.h"
#include "fx.h"
#include "reports/writer/writer_internal.h"

namespace bwps::textreport {
namespace {

// Count of 16-bit codes in a printer entry's control-code area: 48 bytes.
constexpr int kCodeCount = 24;
struct HtmlWriter {
    char* lines[TEXT_REPORT_HTML_TEMPLATE + 2] = {};
    int count = 0;
    int fontSize = 3;
    ~HtmlWriter() { FxTextListFree(lines); }
};

// Raw storage that FxSheetOpen fills and that Sheet() hands out as an FxSheet.
struct SheetWriter {
    alignas(8) unsigned char block[FX_SHEET_BLOCK] = {};
};

// The objects the driver keeps for open reports, by the number a state's
// 32-bit slot holds.
struct Objects {
    // Numbers start at 1 because 0 in a state's slot means nothing is kept.
    uint32_t next = 1;
    std::map<uint32_t, std::unique_ptr<HtmlWriter>> html;
    std::map<uint32_t, std::unique_ptr<SheetWriter>> sheets;
    std::map<uint32_t, FxStatus*> windows;
    // the files reports are written into, by their targets
    std::map<std::string, bwps::AsideFile> asides;
};

Objects& Kept()
{
    static Objects objects;
    return objects;
}

// Hands out the next number, skipping 0 on wrap. For example, with next at 0xFFFFFFFF that value
// is returned and next becomes 0. The following call resets next to 1 and returns 1.
uint32_t NewNumber()
{
    Objects& o = Kept();
    if (o.next == 0)
        o.next = 1;
    return o.next++;
}

HtmlWriter* Html(const TextReportState& state)
{
    auto& map = Kept().html;
    // The unary plus reads the slot as a plain value before the lookup.
    const auto it = map.find(+state.HtmlBlock);
    return it == map.end() ? nullptr : it->second.get();
}

void DropHtml(TextReportState& state)
{
    // Erasing destroys the writer, which frees its template lines.
    Kept().html.erase(+state.HtmlBlock);
    state.HtmlBlock = 0;
}

void DropSheet(TextReportState& state)
{
    Kept().sheets.erase(+state.SheetBlock);
    state.SheetBlock = 0;
}

// The program folder with a trailing slash, for example "/opt/bw" becomes "/opt/bw/". The
// session's program path is used when GetProgramPath gives null or empty. An empty result stays
// empty.
std::string ProgramFolder()
{
    std::string folder = GetProgramPath() != nullptr ? GetProgramPath() : "";
    if (folder.empty())
        folder = GetSessionPaths()->ProgramPath;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Text longer than 259 characters is cut; the field is always NUL-terminated.
void SetName(char (&field)[260], const std::string& text)
{
    std::snprintf(field, sizeof field, "%s", text.c_str());
}

std::string TargetOf(const TextReportState& state)
{
    return bwps::text::FieldText(state.FileName, sizeof state.FileName);
}

// A printer entry's control-code area as the text a serial port takes: the
// bytes up to the first zero, never past the area.
std::string CodeText(const uint16_t* codes)
{
    // The extra zero byte ends the text when the 48-byte area holds no zero.
    char bytes[kCodeCount * 2 + 1] = {};
    std::memcpy(bytes, codes, kCodeCount * 2);
    return std::string(bytes);
}

// A serial port gets the codes as text, and nothing is sent when the first byte is zero. A
// parallel port gets all 24 codes through its control call. The serial port is used when both are
// set.
void SendCodes(TextReportState& state, const uint16_t* codes)
{
    if (state.SerialPort >= 0) {
        const std::string text = CodeText(codes);
        if (!text.empty())
            FxSerialSend(state.SerialPort, text.c_str(), 0);
    } else if (state.ParallelPort >= 0) {
        FxParallelControl(state.ParallelPort, kCodeCount, codes, 1);
    }
}

const uint16_t* NormalCodes(const TextReportState& state)
{
    return state.Printer.normalCodes;
}

const uint16_t* CondensedCodes(const TextReportState& state)
{
    return state.Printer.condensedCodes;
}

// ---- the screen destination

bool OpenScreen(TextReportState& state)
{
    // Tries VF0.PRN, VF1.PRN and so on in the program folder. O_EXCL skips a name that is already
    // taken, and any other open error stops the search. The matching .NDX index is created or
    // truncated. If the index cannot be opened, the report file just made is closed and deleted.
    const std::string folder = ProgramFolder();
    for (int n = 0; n < TEXT_REPORT_TEMP_NAMES; ++n) {
        const std::string report = folder + "VF" + std::to_string(n) + ".PRN";
        const int handle = ::open(report.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        const std::string index = folder + "VF" + std::to_string(n) + ".NDX";
        const int indexHandle = ::open(index.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (indexHandle < 0) {
            ::close(handle);
            FxFileDelete(report.c_str());
            break;
        }
        SetName(state.FileName, report);
        SetName(state.IndexName, index);
        state.FileHandle = handle;
        state.IndexHandle = indexHandle;
        // The line count and offset start at zero for the viewer.
        state.ScreenLines = 0;
        state.ScreenOffset = 0;
        return true;
    }
    Show(bwps::msg::kCannotOpen);
    return false;
}

// Sends the temporary report file to the printer port that the print
// screen opened, up to 256 bytes at a time; Esc asks whether to stop.
void PrintViewed(TextReportState& state)
{
    state.Quiet = 0;
    OpenStatusWindow(state);
    // The report file was written through to its end, so it is read again from the start.
    FxFileSeek(state.FileHandle, 0, 0);
    char bytes[256];
    for (;;) {
        int32_t key = 0;
        // A leave key stops sending only if the user answers Yes to the stop question.
        if (FxKeyRead(&key, 0, 1) != 0 && FxIsLeaveKey(&key) != 0 &&
            Ask(bwps::msg::kStopNow, MESSAGE_BUTTONS_YES_NO) == 1)
            break;
        int count = 0;
        if (FxFileRead(state.FileHandle, bytes, sizeof bytes, &count) != 0) {
            Show(bwps::msg::kShortRead);
            break;
        }
        // A read of zero bytes is the end of the file.
        if (count <= 0)
            break;
        // A send or write failure, including a short parallel write, ends printing without a
        // message.
        if (state.SerialPort >= 0) {
            if (FxSerialSend(state.SerialPort, bytes, count) != 0)
                break;
        } else {
            int written = 0;
            if (FxFileWrite(state.ParallelHandle, bytes, count, &written) != 0 || written != count)
                break;
        }
        PollStatus(state);
    }
}

// Sends the normal codes before closing, so condensed mode is not left set on the printer. All
// three port fields are reset to -1 even when no port was open.
void ClosePrinter(TextReportState& state)
{
    if (state.SerialPort >= 0) {
        SendCodes(state, NormalCodes(state));
        FxSerialClose(state.SerialPort);
    } else if (state.ParallelPort >= 0) {
        SendCodes(state, NormalCodes(state));
        FxParallelClose(state.ParallelPort, state.ParallelHandle);
    }
    state.ParallelHandle = -1;
    state.ParallelPort = -1;
    state.SerialPort = -1;
}

void CloseScreen(TextReportState& state)
{
    // The viewer runs only when lines were written. The optional print afterwards also needs a
    // serial port or a parallel handle, opened by the print screen.
    if (state.ScreenLines > 0) {
        FxFileSeek(state.IndexHandle, 0, 0);
        RunViewer(state);
        if (state.PrintAfterView != 0 && (state.SerialPort >= 0 || state.ParallelHandle >= 0)) {
            PrintViewed(state);
            ClosePrinter(state);
        }
    }
    FxFileClose(state.FileHandle);
    FxFileClose(state.IndexHandle);
    state.FileHandle = state.IndexHandle = -1;
    // Both temporary files are deleted by name after their handles are closed.
    FxFileDelete(state.FileName);
    FxFileDelete(state.IndexName);
}

// ---- the printer destination

bool OpenPrinter(TextReportState& state)
{
    // A port outside 1 to 6 becomes 1. Ports 1 to 3 are parallel indexes 0 to 2, and ports 4 to 6
    // are serial ports 0 to 2; for example, port 5 is serial port 1.
    const int port = state.Port >= 1 && state.Port <= 6 ? state.Port : 1;
    state.Port = static_cast<uint8_t>(port);
    const uint16_t* codes = state.Condensed != 0 ? CondensedCodes(state) : NormalCodes(state);
    if (port <= 3) {
        const int index = port - 1;
        // Waits for the printer; any answer other than 1 gives up the open.
        while (FxPrinterReady(index, 0, 1, 1) == 0)
            if (Ask(bwps::msg::kPrinterNotReady) != 1)
                return false;
        int handle = -1;
        if (FxParallelOpen(1, index, &handle, 0) != 0 || handle < 0) {
            Show(bwps::msg::kCannotOpen);
            return false;
        }
        state.ParallelPort = index;
        state.ParallelHandle = handle;
        SendCodes(state, codes);
        return true;
    }
    const int serial = port - 4;
    // The four serial-setting fields are combined with a bitwise OR into one value for the open.
    const uint32_t settings = state.SerialSettings[0] | state.SerialSettings[1] |
                              state.SerialSettings[2] | state.SerialSettings[3];
    if (FxSerialOpen(serial, static_cast<int>(settings)) != 0) {
        Show(bwps::msg::kSerialPortOfDeviceCouldNot);
        return false;
    }
    const std::string text = CodeText(codes);
    // The serial port is closed again if the start codes cannot be sent.
    if (!text.empty() && FxSerialSend(serial, text.c_str(), 0) != 0) {
        Show(bwps::msg::kSerialSendFailed);
        FxSerialClose(serial);
        return false;
    }
    state.SerialPort = serial;
    return true;
}

// ---- the file destination

// Formats a template line that takes one value: used as a format only when
// it holds exactly one conversion of the expected kind ('s' or 'd').
std::string TemplateLine(const char* line, char kind, const char* text, int number)
{
    // Counts conversions, skipping "%%" and any flag, width or precision characters, and keeps the
    // letter after the last one. For example, "<font size=%d>" with 'd' is formatted, while "%s
    // %s" or "%ld" is returned unchanged. The output is limited to 1023 characters.
    int conversions = 0;
    char found = 0;
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        ++conversions;
        const char* q = p + 1;
        while (*q != '\0' && std::strchr("-+ #0123456789.", *q) != nullptr)
            ++q;
        found = *q;
    }
    if (conversions != 1 || found != kind)
        return line;
    char out[1024];
    if (kind == 's')
        std::snprintf(out, sizeof out, line, text);
    else
        std::snprintf(out, sizeof out, line, number);
    return out;
}

bool StartHtml(TextReportState& state)
{
    // Loads up to TEXT_REPORT_HTML_TEMPLATE + 1 template lines and needs at least
    // TEXT_REPORT_HTML_TEMPLATE of them. On failure the writer is destroyed and nothing is kept.
    auto writer = std::make_unique<HtmlWriter>();
    int width = 0;
    if (FxTextListLoad(TEXT_REPORT_HTML_LIST, writer->lines, &width, &writer->count,
                       TEXT_REPORT_HTML_TEMPLATE + 1) != 0 ||
        writer->count < TEXT_REPORT_HTML_TEMPLATE)
        return false;
    writer->fontSize = state.Condensed != 0 ? 1 : 3;
    const std::string version = bwps::writer::ProgramVersionText();
    std::string head;
    for (int i = 0; i <= 9; ++i) {
        const char* line = writer->lines[i];
        if (i == 4 || i == 5)
            head += TemplateLine(line, 's', version.c_str(), 0);
        else if (i == 6)
            head += TemplateLine(line, 'd', nullptr, writer->fontSize);
        else
            head += line;
        // Each head line ends with CR LF.
        head += "\r\n";
    }
    int written = 0;
    if (FxFileWrite(state.FileHandle, head.data(), static_cast<int>(head.size()), &written) != 0 ||
        written != static_cast<int>(head.size()))
        return false;
    const uint32_t number = NewNumber();
    Kept().html[number] = std::move(writer);
    state.HtmlBlock = number;
    return true;
}

bool StartSheet(TextReportState& state, const std::string& path)
{
    auto writer = std::make_unique<SheetWriter>();
    // WK3 and WKW exports are written comma-separated; every other sheet kind is tab-separated.
    const int kind = state.ExportKind == TEXT_EXPORT_WK3 || state.ExportKind == TEXT_EXPORT_WKW
                         ? FX_SHEET_COMMAS
                         : FX_SHEET_TABS;
    if (FxSheetOpen(kind, 0, 0, path.c_str(), writer->block) != 0)
        return false;
    const uint32_t number = NewNumber();
    Kept().sheets[number] = std::move(writer);
    state.SheetBlock = number;
    return true;
}

// Opens the report file. The report is written beside the target and put
// in its place when it is closed whole; an existing target is asked about
// first (overwrite, append or cancel; exports: overwrite or cancel).
bool OpenFile(TextReportState& state)
{
    // An empty target, one ending in '/', or one of 260 characters or more is refused.
    const std::string target = bwps::text::FieldText(state.FileName, sizeof state.FileName);
    if (target.empty() || target.back() == '/' || target.size() >= 260) {
        Show(bwps::msg::kCannotOpen);
        return false;
    }
    const bool exports = state.ExportKind >= TEXT_EXPORT_HTML;
    bool append = false;
    if (FxFileAccess(target.c_str(), 0) == 0) {
        if (!exports) {
            // Answer 1 overwrites and answer 2 appends; any other answer cancels.
            const int answer = Ask(bwps::msg::kTextExists);
            if (answer != 1 && answer != 2)
                return false;
            append = answer == 2;
        } else if (Ask(bwps::msg::kExportExists) != 1) {
            return false;
        }
    }
    bwps::AsideFile made;
    if (!made.Make(target)) {
        // a folder that is not there names the work file, as an open does
        const bool named = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
        Show(named ? bwps::msg::kWorkFileNameNotValid : bwps::msg::kCannotOpen);
        return false;
    }
    const std::string aside = made.Path();
    // Sheet exports start in the aside file without copying the target, so an append answer never
    // reaches them.
    if (state.ExportKind >= TEXT_EXPORT_XLS) {
        if (!StartSheet(state, aside)) {
            Show(bwps::msg::kCannotOpen);
            return false;
        }
        // Kept under the target name, which CloseFile finds again from state.FileName. The name
        // therefore must not change while the report is open.
        Kept().asides[target] = std::move(made);
        return true;
    }
    if (append && !made.CopyFrom(target)) {
        Show(bwps::msg::kCannotOpen);
        return false;
    }
    int handle = -1;
    const int status =
        FxFileOpen(aside.c_str(), 0x8002 | 0x100 | (append ? 0 : 0x200), 0x180, 0, &handle);
    if (status != 0) {
        Show(status == 4 ? bwps::msg::kWorkFileNameNotValid : bwps::msg::kCannotOpen);
        return false;
    }
    Kept().asides[target] = std::move(made);
    // On append the aside already holds the target's bytes, so writing starts at its end.
    if (append)
        FxFileSeek(handle, 0, 2);
    state.FileHandle = handle;
    // If the HTML head cannot be started, the handle is closed and the aside is forgotten, leaving
    // the target as it was.
    if (state.ExportKind == TEXT_EXPORT_HTML && !StartHtml(state)) {
        FxFileClose(handle);
        state.FileHandle = -1;
        Kept().asides.erase(target);
        Show(bwps::msg::kCannotOpen);
        return false;
    }
    return true;
}

void CloseFile(TextReportState& state)
{
    // Taken before the handles are cleared, so a report that never opened leaves any kept aside
    // alone.
    const bool wasOpen = state.FileHandle >= 0 || state.SheetBlock != 0;
    if (HtmlWriter* html = Html(state)) {
        std::string tail;
        for (int i = 10; i <= 12 && i < html->count; ++i)
            tail += std::string(html->lines[i]) + "\r\n";
        // The HTML tail is written only for a report that was not aborted.
        if (state.Aborted == 0)
            WriteFileBytes(state, tail.data(), static_cast<int>(tail.size()));
        DropHtml(state);
    }
    if (state.FileHandle >= 0) {
        // A failed close counts as a short write and aborts the report, so its aside is not
        // placed.
        if (FxFileClose(state.FileHandle) != 0 && state.Aborted == 0) {
            Show(bwps::msg::kShortWrite);
            state.Aborted = 1;
        }
        state.FileHandle = -1;
    }
    if (FxSheet* sheet = Sheet(state)) {
        if (FxSheetClose(sheet) != 0 && state.Aborted == 0) {
            Show(bwps::msg::kShortWrite);
            state.Aborted = 1;
        }
        DropSheet(state);
    }
    if (!wasOpen)
        return;
    auto& asides = Kept().asides;
    const auto it = asides.find(TargetOf(state));
    if (it == asides.end())
        return;
    // The aside is taken out of the map before it is placed, so it is forgotten whether or not
    // placing succeeds.
    bwps::AsideFile made = std::move(it->second);
    asides.erase(it);
    // an aborted report is dropped: the target keeps what it held
    if (state.Aborted == 0 && !made.Place())
        Show(bwps::msg::kCannotOpen);
}

}  // namespace

void Show(int message)
{
    ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
}

// Returns the chosen button, starting at 1, or 0 when the message cannot be shown. Callers treat 0
// like a refusal.
int Ask(int message, const char* buttons)
{
    uint8_t colours[COLOR_SET_SIZE] = {};
    SetColorSet(colours, 5);
    int choice = 1;
    if (AskMessage(message, MESSAGE_DEFAULT_CONTEXT, &choice, buttons, colours, -1, -1, 0, 0, 0) !=
        0)
        return 0;
    return choice;
}

FxSheet* Sheet(const TextReportState& state)
{
    auto& map = Kept().sheets;
    const auto it = map.find(+state.SheetBlock);
    // The kept block is the FxSheet that FxSheetOpen set up in it.
    return it == map.end() ? nullptr : reinterpret_cast<FxSheet*>(it->second->block);
}

void OpenStatusWindow(TextReportState& state)
{
    // At most one window per report. If opening fails, the slot stays 0 and polling does nothing.
    if (state.StatusWindow != 0)
        return;
    FxStatus* window = FxStatusOpen("RSEscStopPrn", 0);
    if (window == nullptr)
        return;
    const uint32_t number = NewNumber();
    Kept().windows[number] = window;
    state.StatusWindow = number;
}

void CloseStatusWindow(TextReportState& state)
{
    auto& map = Kept().windows;
    const auto it = map.find(+state.StatusWindow);
    if (it != map.end()) {
        FxStatusClose(it->second);
        map.erase(it);
    }
    state.StatusWindow = 0;
}

void PollStatus(TextReportState& state)
{
    auto& map = Kept().windows;
    const auto it = map.find(+state.StatusWindow);
    if (it != map.end())
        FxStatusUpdate(it->second, 0);
}

// A length of zero or less succeeds without writing. A missing handle, a failed write or a short
// write shows the message and aborts the report.
bool WriteFileBytes(TextReportState& state, const char* bytes, int length)
{
    if (length <= 0)
        return true;
    int written = 0;
    if (state.FileHandle < 0 || FxFileWrite(state.FileHandle, bytes, length, &written) != 0 ||
        written != length) {
        Show(bwps::msg::kShortWrite);
        state.Aborted = 1;
        return false;
    }
    return true;
}

void SendPrinterBytes(TextReportState& state, const char* bytes, int length)
{
    if (length <= 0)
        return;
    // Printer errors are ignored here; the serial port is used before the parallel handle.
    if (state.SerialPort >= 0) {
        FxSerialSend(state.SerialPort, bytes, length);
    } else if (state.ParallelHandle >= 0) {
        int written = 0;
        FxFileWrite(state.ParallelHandle, bytes, length, &written);
    }
}

bool OpenOutput(TextReportState& state)
{
    switch (state.Destination) {
        case TEXT_REPORT_TO_SCREEN:
            return OpenScreen(state);
        case TEXT_REPORT_TO_PRINTER:
            return OpenPrinter(state);
        case TEXT_REPORT_TO_FILE:
            return OpenFile(state);
        default:
            return false;
    }
}

void CloseOutput(TextReportState& state)
{
    // An open index handle marks the screen destination whatever Destination holds.
    if (state.IndexHandle >= 0) {
        CloseScreen(state);
        return;
    }
    switch (state.Destination) {
        case TEXT_REPORT_TO_PRINTER:
            ClosePrinter(state);
            break;
        case TEXT_REPORT_TO_FILE:
            CloseFile(state);
            break;
        default:
            break;
    }
}

// Weak default, used when no destination screen is linked in: it tells the user and declines.
__attribute__((weak)) bool RunDestinationScreen(TextReportState& /*state*/)
{
    FxMessageBox(nullptr, "The report destination screen is not available in this build.", nullptr,
                 FX_MB_ICONINFORMATION, 0);
    return false;
}

__attribute__((weak)) void RunViewer(TextReportState& /*state*/) {}

}  // namespace bwps::textreport

using namespace bwps::textreport;

extern "C" {

// Acts only on a printer report that is not aborted. It sends the other code set and flips
// Condensed. It always returns 0.
BWPS_EXPORT int TextReportToggleCondensed(TextReportState* state)
{
    if (state == nullptr || state->Aborted != 0 || state->Destination != TEXT_REPORT_TO_PRINTER)
        return 0;
    if (state->Condensed == 0) {
        SendCodes(*state, CondensedCodes(*state));
        state->Condensed = 1;
    } else {
        SendCodes(*state, NormalCodes(*state));
        state->Condensed = 0;
    }
    return 0;
}

// Returns 1 for a state that is not a printer report. The parallel handle is always closed; with
// flag 0 the same port is opened again. A failed reopen returns 0.
BWPS_EXPORT int TextReportReopenPrinter(TextReportState* state, int flag)
{
    if (state == nullptr || state->Destination != TEXT_REPORT_TO_PRINTER)
        return 1;
    if (state->ParallelHandle >= 0) {
        FxParallelClose(state->ParallelPort, state->ParallelHandle);
        state->ParallelHandle = -1;
    }
    if (state->ParallelPort >= 0) {
        if (flag == 0) {
            int handle = -1;
            if (FxParallelOpen(1, state->ParallelPort, &handle, 1) != 0 || handle < 0)
                return 0;
            state->ParallelHandle = handle;
        }
    } else if (state->SerialPort >= 0) {
        const uint32_t settings = state->SerialSettings[0] | state->SerialSettings[1] |
                                  state->SerialSettings[2] | state->SerialSettings[3];
        if (FxSerialReopen(state->SerialPort, static_cast<int>(settings)) != 0) {
            Show(bwps::msg::kSerialPortOfDeviceCouldNot);
            return 0;
        }
        FxSerialClose(state->SerialPort);
    }
    return 1;
}

// Forgets the writers and windows of reports left open (tests).
BWPS_EXPORT void ResetTextReportState(void)
{
    // Open status windows are closed first. Clearing the maps destroys the writers, and numbering
    // restarts at 1.
    Objects& o = Kept();
    for (auto& [number, window] : o.windows)
        FxStatusClose(window);
    o.windows.clear();
    o.html.clear();
    o.sheets.clear();
    o.asides.clear();
    o.next = 1;
    ForgetKeptLines();
}

}  // extern "C"

BWPS_ORDINAL(769, TextReportReopenPrinter);
BWPS_ORDINAL(770, TextReportToggleCondensed);
