// The text report driver: opening a report on a TextReportState, placing
// text, rows of values and rules in its line buffer, ending lines and pages
// (with the copies of each page), page headings, and closing the report.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/ordinals.h"
#include "bwps/records/general.h"
#include "bwps/reports.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/text_report.h"
#include "csv_writer.h"
#include "fx.h"
#include "markup.h"
#include "text_encoding.h"

namespace bwps::textreport {
namespace {

// Builds report output in a fixed line buffer held in a TextReportState and sends each finished
// line to the screen file with its index, the printer or a UTF-8 file, or, for sheet exports, as
// sheet cells and rows. TextReportOpen must run first: it resets the state, loads the company
// record for headings and opens the output. The write functions then place text in the buffer,
// TextReportNewLines emits and blanks it, TextReportEndPage adds the page break and replays kept
// lines for extra copies, and TextReportClose releases the output and the kept lines. The copies
// block packed into state.Copies ties each report to one list in a single program-wide map of kept
// lines.
constexpr int kCompanyFields[] = {16, 98, 139, 180};
// TextReportOpen trims each heading field to one less than this width and then zeroes the whole
// width, so every field stays NUL-ended.
constexpr int kCompanyFieldWidth = 41;
// Byte offsets in the company record of the phone and fax texts, each read for at most kPhoneWidth
// characters.
constexpr int kPhoneOffset = 252;
constexpr int kFaxOffset = 284;
constexpr int kPhoneWidth = 15;

// The copies block: i32 number of copies, u8 list started, u8 list failed,
// the number of the list of kept lines.
struct CopiesBlock {
    // How many times each page is printed; below 2 no lines are kept.
    int32_t copies;
    // Set once Emit has begun a list for the current page; it stays set across pages until the
    // list is emptied.
    uint8_t started;
    // Set when a page passes TEXT_REPORT_KEPT_LINES_MAX lines; from then on nothing is kept or
    // replayed until the next open.
    uint8_t failed;
    // Key into Lists().lists; 0 means no list.
    uint32_t list;
};

// Unpacks the ten bytes at state.Copies field by field with memcpy, so the bytes need no alignment
// and are read in the host's byte order.
CopiesBlock ReadCopies(const TextReportState& state)
{
    CopiesBlock block{};
    std::memcpy(&block.copies, state.Copies, 4);
    block.started = state.Copies[4];
    block.failed = state.Copies[5];
    std::memcpy(&block.list, state.Copies + 6, 4);
    return block;
}

// Packs the block back in the same layout that ReadCopies reads.
void WriteCopies(TextReportState& state, const CopiesBlock& block)
{
    std::memcpy(state.Copies, &block.copies, 4);
    state.Copies[4] = block.started;
    state.Copies[5] = block.failed;
    std::memcpy(state.Copies + 6, &block.list, 4);
}

// Kept lines of every report, keyed by list number; numbers are handed out from 1, so 0 can mean
// no list.
struct KeptLines {
    uint32_t next = 1;
    std::map<uint32_t, std::vector<std::string>> lists;
};

// A single instance for the whole program, created on first use.
KeptLines& Lists()
{
    static KeptLines lists;
    return lists;
}

// Drops the report's kept list and marks it unstarted, so the next kept line begins a fresh list;
// the copies count and the failed flag stay as they are.
void EmptyKeptLines(TextReportState& state)
{
    CopiesBlock block = ReadCopies(state);
    if (block.list != 0)
        Lists().lists.erase(block.list);
    block.list = 0;
    block.started = 0;
    WriteCopies(state, block);
}

// The sheet export kinds, TEXT_EXPORT_XLS through TEXT_EXPORT_WKW, write through the sheet rather
// than through the line buffer.
bool IsExport(const TextReportState& state)
{
    return state.ExportKind >= TEXT_EXPORT_XLS && state.ExportKind <= TEXT_EXPORT_WKW;
}

// Only plain reports and HTML take placed text, rules and headings; other non-sheet kinds, such as
// delimited text, get rows alone.
bool PlacesText(const TextReportState& state)
{
    return state.ExportKind == TEXT_EXPORT_REPORT || state.ExportKind == TEXT_EXPORT_HTML;
}

// A negative width gives 0, and anything beyond TEXT_REPORT_LINE_CHARS gives the buffer size.
int LineWidth(const TextReportState& state)
{
    return std::clamp<int>(state.Width, 0, TEXT_REPORT_LINE_CHARS);
}

void Blank(TextReportState& state)
{
    // Writes the NUL at index TEXT_REPORT_LINE_CHARS, so Line must hold one byte more than that;
    // Pending 0 tells TextReportNewLines that no line is waiting.
    std::memset(state.Line, ' ', TEXT_REPORT_LINE_CHARS);
    state.Line[TEXT_REPORT_LINE_CHARS] = '\0';
    state.Pending = 0;
    state.LineLength = 0;
}

// Copies text into the line buffer at a column, cut at the buffer's end.
void Put(TextReportState& state, const char* text, size_t length, int column)
{
    // A negative column starts at 0, a column at or past the end writes nothing, and text longer
    // than the room left is cut (with 8 columns left, 10 bytes keep their first 8); no NUL is
    // copied.
    if (column < 0)
        column = 0;
    if (column >= TEXT_REPORT_LINE_CHARS)
        return;
    const size_t room = static_cast<size_t>(TEXT_REPORT_LINE_CHARS - column);
    std::memcpy(state.Line + column, text, std::min(length, room));
}

// Writes one line of bytes to the destination; keeps it for the copies.
void Emit(TextReportState& state, const char* bytes, int length)
{
    // An aborted report neither writes nor keeps anything more.
    if (state.Aborted != 0)
        return;
    CopiesBlock block = ReadCopies(state);
    // Lines are kept only when two or more copies are wanted and keeping has not failed; the first
    // kept line takes a fresh list number and empties that list.
    if (block.copies >= 2 && block.failed == 0) {
        KeptLines& kept = Lists();
        if (block.started == 0 || block.list == 0) {
            block.list = kept.next++;
            block.started = 1;
            kept.lists[block.list].clear();
        }
        std::vector<std::string>& list = kept.lists[block.list];
        // When a page has too many lines, kCopies is shown, the list is dropped and failed is set;
        // the current line is still written, but no page is replayed after that.
        if (list.size() >= TEXT_REPORT_KEPT_LINES_MAX) {
            Show(bwps::msg::kCopies);
            kept.lists.erase(block.list);
            block.list = 0;
            block.failed = 1;
        } else {
            list.emplace_back(bytes, static_cast<size_t>(length));
        }
        WriteCopies(state, block);
    }
    switch (state.Destination) {
        case TEXT_REPORT_TO_SCREEN: {
            // On the screen the bytes go to the report file first; if that write fails, the line
            // gets no index record.
            if (!WriteFileBytes(state, bytes, length))
                return;
            ++state.ScreenLines;
            // The first six bytes of each index record hold the line's length in two bytes, low
            // byte first, then its offset in the file in four bytes, low byte first; length 82 at
            // offset 300 gives hex 52 00 2C 01 00 00.
            unsigned char record[TEXT_REPORT_INDEX_RECORD];
            const uint16_t size = static_cast<uint16_t>(length);
            record[0] = static_cast<unsigned char>(size & 0xFF);
            record[1] = static_cast<unsigned char>(size >> 8);
            for (int i = 0; i < 4; ++i)
                record[2 + i] = static_cast<unsigned char>((state.ScreenOffset >> (8 * i)) & 0xFF);
            int written = 0;
            // A failed or short index write aborts the report.
            if (FxFileWrite(state.IndexHandle, record, sizeof record, &written) != 0 ||
                written != static_cast<int>(sizeof record)) {
                Show(bwps::msg::kShortWrite);
                state.Aborted = 1;
                return;
            }
            // The offset advances by the raw length, so the next record points just past this
            // line.
            state.ScreenOffset += static_cast<uint32_t>(length);
            break;
        }
        case TEXT_REPORT_TO_PRINTER:
            SendPrinterBytes(state, bytes, length);
            break;
        case TEXT_REPORT_TO_FILE: {
            // report files are UTF-8
            const std::string_view line(bytes, static_cast<std::size_t>(length));
            // HTML lines are escaped before the conversion, and other kinds are converted as they
            // stand.
            const std::string text = bwps::encoding::Utf8FromStored(
                state.ExportKind == TEXT_EXPORT_HTML ? bwps::markup::Escaped(line)
                                                     : std::string(line));
            WriteFileBytes(state, text.data(), static_cast<int>(text.size()));
            break;
        }
        default:
            break;
    }
}

// Writes the kept lines of the page again, copies - 1 times, then forgets
// them.
void ReplayCopies(TextReportState& state)
{
    // Replays only when copies were wanted, the page started a list, keeping never failed and a
    // list number exists.
    const CopiesBlock block = ReadCopies(state);
    if (block.copies < 2 || block.started == 0 || block.failed != 0 || block.list == 0)
        return;
    // Swapping the lines out leaves the map entry empty while the replay writes.
    std::vector<std::string> lines;
    const auto it = Lists().lists.find(block.list);
    if (it != Lists().lists.end())
        lines.swap(it->second);
    uint8_t saved[sizeof state.Copies];
    std::memcpy(saved, state.Copies, sizeof saved);
    // With the block zeroed, the copies count reads as 0 during the replay, so Emit keeps none of
    // the replayed lines; the saved block is put back afterwards.
    std::memset(state.Copies, 0, sizeof state.Copies);
    // Counting starts at 1 because the page has already been written once, so copies 3 writes the
    // kept lines twice more; an abort stops the loop before the next copy.
    for (int copy = 1; copy < block.copies && state.Aborted == 0; ++copy)
        for (const std::string& line : lines)
            Emit(state, line.data(), static_cast<int>(line.size()));
    std::memcpy(state.Copies, saved, sizeof saved);
    // The list stays under its number but empty, and started is left set, so the next page's lines
    // go into the same list.
    Lists().lists[block.list].clear();
}

// The number in a picture that is too wide for the line buffer.
bool PictureTooWide(const char* format)
{
    // Reads each run of digits in the picture as a number; any number above TEXT_REPORT_LINE_CHARS
    // makes the picture too wide.
    for (const char* p = format; *p != '\0'; ++p)
        if (*p >= '0' && *p <= '9') {
            const long value = std::strtol(p, nullptr, 10);
            if (value > TEXT_REPORT_LINE_CHARS || value < 0)
                return true;
            while (*p >= '0' && *p <= '9')
                ++p;
            if (*p == '\0')
                break;
        }
    return false;
}

// Types 9 through 11 are treated as numbers: their decimal point is normalised, and sheets receive
// them as numbers when they parse.
bool IsNumberType(int type)
{
    return type >= 9 && type <= 11;
}

// The entry's value as text; false when the entry has no usable picture.
bool FormatEntry(const TextReportState& state, const TagReportColumn& entry, std::string& text)
{
    // entry.format may fill its field without a NUL, so it is copied into a buffer one byte longer
    // that stays zero-ended.
    char format[sizeof entry.format + 1] = {};
    std::memcpy(format, entry.format, sizeof entry.format);
    if (PictureTooWide(format))
        return false;
    char out[1024] = {};
    // Type 10 reads a double from entry.value; decimals of 1 or more first pass the picture
    // through FxPictureAdjust, and decimals above 1 divide by ten to the power of decimals minus
    // 1, so decimals 3 turns 12345 into 123.45.
    if (entry.type == 10) {
        double value = 0;
        std::memcpy(&value, entry.value, sizeof value);
        if (entry.decimals >= 1) {
            FxPictureAdjust(0, format);
            if (entry.decimals > 1)
                value /= std::pow(10.0, entry.decimals - 1);
        }
        FxFormatValue(out, format, 10, &value);
    } else {
        FxFormatValue(out, format, entry.type, entry.value);
    }
    // Forces out to end in a NUL, whatever the formatter wrote.
    out[sizeof out - 1] = '\0';
    if (IsNumberType(entry.type))
        FxDecimalPoint('.', out);
    // Zero blanking applies only where text is placed, so sheets and delimited text keep their
    // zeros.
    if (entry.blankZero != 0 && PlacesText(state))
        FxBlankZero(out, '.');
    // The result is cut at TEXT_REPORT_LINE_CHARS characters.
    text.assign(out, strnlen(out, TEXT_REPORT_LINE_CHARS));
    return true;
}

using bwps::text::Trim;

// Writes one cell per usable entry and stops at TEXT_REPORT_COLUMN_LIMIT or at the first entry of
// type 0; skipped entries, entries with no value or no usable picture, and a missing sheet give no
// cell.
void SheetRow(TextReportState& state, const TagReportColumn* columns, int newLines)
{
    FxSheet* sheet = Sheet(state);
    for (int i = 0; i < TEXT_REPORT_COLUMN_LIMIT && columns[i].type != 0; ++i) {
        const TagReportColumn& entry = columns[i];
        if (entry.skip != 0 || entry.value == nullptr)
            continue;
        std::string text;
        if (!FormatEntry(state, entry, text) || sheet == nullptr)
            continue;
        if (IsNumberType(entry.type)) {
            // Numbers lose their commas and spaces and go in as numbers only when the whole
            // remainder parses, so "1,234.50" becomes 1234.5; an empty or partly numeric text goes
            // in trimmed, as text.
            std::string digits;
            for (char c : text)
                if (c != ',' && c != ' ')
                    digits += c;
            char* end = nullptr;
            const double value = std::strtod(digits.c_str(), &end);
            if (!digits.empty() && end != nullptr && *end == '\0')
                FxSheetNumber(sheet, value);
            else
                FxSheetText(sheet, Trim(text).c_str());
        } else {
            FxSheetText(sheet, Trim(text).c_str());
        }
    }
    // The row is ended only when newLines is nonzero; a missing sheet or a failed row end shows
    // kSheetRow and aborts. LinesOnPage grows by newLines, although the sheet gets a single row
    // end.
    if (newLines != 0) {
        if (sheet == nullptr || FxSheetEndRow(sheet) != 0) {
            Show(bwps::msg::kSheetRow);
            state.Aborted = 1;
            return;
        }
        state.LinesOnPage += newLines;
    }
}

const char* HeadingLine(const TextReportState& state, int index)
{
    // HeadingLines holds offsets into the company record, set by TextReportOpen; 0 marks an empty
    // slot, and only the first four slots are read.
    if (index < 0 || index >= 4 || state.HeadingLines[index] == 0)
        return nullptr;
    return reinterpret_cast<const char*>(state.Company) + state.HeadingLines[index];
}

// Reads at most width bytes of a company field and drops trailing spaces, so an all-space field
// gives an empty string.
std::string CompanyText(const TextReportState& state, int offset, int width)
{
    const char* field = reinterpret_cast<const char*>(state.Company) + offset;
    std::string text(field, strnlen(field, static_cast<size_t>(width)));
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

// Empties the kept lines of every report and numbers new lists from 1 again.
void ForgetKeptLines()
{
    Lists().lists.clear();
    Lists().next = 1;
}

}  // namespace bwps::textreport

using namespace bwps::textreport;

extern "C" {

// Treats *state as the request: it copies the request aside, zeroes the state and keeps only the
// request fields taken below. It returns 1 once the output is open, and 0 for a null state, an
// unreadable company record, a preset destination out of range or a failed open.
uint8_t TextReportOpen(TextReportState* state)
{
    if (state == nullptr)
        return 0;
    SessionBlock* session = GetSessionPaths();
    GetDefaultProfileName(session->StationPrinters);

    const TextReportState request = *state;
    std::memset(state, 0, sizeof *state);
    // A preset destination skips the destination screen and keeps the request's printer choice;
    // without one, the session's last destination is the starting point.
    if (request.PresetDestination != 0) {
        state->Destination = request.PresetDestination;
        state->PresetDestination = request.PresetDestination;
        state->PrinterChoice = request.PrinterChoice;
    } else {
        state->Destination = session->ReportDestination;
    }
    state->Condensed = request.Condensed;
    state->Quiet = request.Quiet;
    state->Kept3 = request.Kept3;
    state->Width = request.Width;
    state->Kept2197 = request.Kept2197;
    std::memcpy(state->ViewerWindow, request.ViewerWindow, sizeof state->ViewerWindow);
    state->NoTitle = request.NoTitle;
    if (request.KeysGiven != 0) {
        state->KeysGiven = request.KeysGiven;
        std::memcpy(state->ViewerKeys, request.ViewerKeys, sizeof state->ViewerKeys);
        state->KeyTable = request.KeyTable;
    }
    state->FirstPage = request.FirstPage;
    // Page numbering starts at FirstPage, or at 1 when it is 0.
    state->Page = request.FirstPage != 0 ? request.FirstPage : 1;
    state->FullHeading = 1;
    state->ExportKind = TEXT_EXPORT_REPORT;
    state->Qualifier = '"';
    state->Separator = ',';
    state->Port = 1;
    // FileName defaults to the program folder with a trailing slash.
    std::string folder = GetSessionPaths()->ProgramPath;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::snprintf(state->FileName, sizeof state->FileName, "%s", folder.c_str());
    state->FileHandle = state->IndexHandle = state->ParallelHandle = -1;
    state->ParallelPort = state->SerialPort = -1;
    char clock[16] = {};
    FxTimeNowText(clock, 1);
    std::snprintf(state->Heading1, sizeof state->Heading1, "Time : %s", clock);
    char date[16] = {};
    FxDateFormat(date, FxToday());
    std::snprintf(state->Heading2, sizeof state->Heading2, "Date : %s", date);
    // The copies count comes from the request, while the list, started and failed parts are reset,
    // so no kept lines carry over from before.
    std::memcpy(state->Copies, request.Copies, sizeof state->Copies);
    CopiesBlock copies = ReadCopies(*state);
    copies.started = 0;
    copies.failed = 0;
    copies.list = 0;
    WriteCopies(*state, copies);

    // The company record is read straight into state.Company, and a read failure ends the open
    // with 0.
    if (ReadGeneralRecord(0, 0, GENERAL_COMPANY_SIZE, GENERAL_KEY_COMPANY, state->Company) != 0)
        return 0;
    int count = 0;
    // Each heading field is trimmed in place and NUL-padded; the offsets of non-empty fields are
    // recorded in order, so empty fields leave no gap, and HeadingCount is one more than the
    // number found (three filled fields give 4).
    for (int offset : kCompanyFields) {
        const std::string text = CompanyText(*state, offset, kCompanyFieldWidth - 1);
        char* field = reinterpret_cast<char*>(state->Company) + offset;
        std::memset(field, 0, kCompanyFieldWidth);
        std::memcpy(field, text.data(), text.size());
        if (!text.empty())
            state->HeadingLines[count++] = static_cast<uint32_t>(offset);
    }
    state->HeadingCount = static_cast<int8_t>(count + 1);
    const std::string phone = CompanyText(*state, kPhoneOffset, kPhoneWidth);
    // The phone line is built only when the phone matches the picture, and the fax is added only
    // when it matches too; otherwise PhoneFax stays empty from the zeroing.
    if (FxPictureMatch(phone.c_str(), "(nnn) nnn-nnnn") == 0) {
        std::string line = "Phone : " + phone;
        const std::string fax = CompanyText(*state, kFaxOffset, kPhoneWidth);
        if (FxPictureMatch(fax.c_str(), "(nnn) nnn-nnnn") == 0)
            line += "  Fax : " + fax;
        std::snprintf(state->PhoneFax, sizeof state->PhoneFax, "%s", line.c_str());
    }

    // The first station printer is the default until a printer choice is applied.
    std::memcpy(&state->Printer, session->StationPrinters[0], sizeof state->Printer);
    state->SerialSettings[0] = 3;
    state->SerialSettings[1] = 0;
    state->SerialSettings[2] = 0;
    state->SerialSettings[3] = 0xE0;
    Blank(*state);
    // A width of 0 or less falls back to 136 columns for condensed print and 80 otherwise.
    if (state->Width <= 0)
        state->Width = state->Condensed != 0 ? 136 : 80;

    // Without a preset, the destination screen's result alone decides success, and the status
    // window opens only for a report that is not quiet.
    if (state->PresetDestination == 0) {
        const bool opened = RunDestinationScreen(*state);
        if (opened && state->Quiet == 0)
            OpenStatusWindow(*state);
        return opened ? 1 : 0;
    }
    // A preset must name the screen, printer or file destination.
    if (state->Destination < TEXT_REPORT_TO_SCREEN || state->Destination > TEXT_REPORT_TO_FILE)
        return 0;
    // A printer choice of 1 to 3 takes that station printer; the port and page length then come
    // from whichever printer is set.
    if (state->Destination == TEXT_REPORT_TO_PRINTER) {
        const int choice = state->PrinterChoice;
        if (choice >= 1 && choice <= 3)
            std::memcpy(&state->Printer, session->StationPrinters[choice - 1],
                        sizeof state->Printer);
        state->Port = state->Printer.port;
        state->LinesPerPage = state->Printer.linesPerPage;
    }
    // The destination is remembered in the session before the output is opened.
    session->ReportDestination = state->Destination;
    if (state->Destination == TEXT_REPORT_TO_FILE) {
        // The request's file name replaces the default and is cut to fit, with a NUL at the end.
        std::memcpy(state->FileName, request.FileName, sizeof state->FileName);
        state->FileName[sizeof state->FileName - 1] = '\0';
        // A preset file report may be an export: the request names its kind
        // and the delimited text's two characters.
        if (request.ExportKind <= TEXT_EXPORT_WKW)
            state->ExportKind = request.ExportKind;
        if (request.Qualifier != 0)
            state->Qualifier = request.Qualifier;
        if (request.Separator != 0)
            state->Separator = request.Separator;
    }
    // A failed open clears Destination, so later writes reach no destination.
    if (!OpenOutput(*state)) {
        state->Destination = 0;
        return 0;
    }
    return 1;
}

// Emits the first LineLength characters of the buffer, clamped to its size, with no line end
// added, then blanks it; sheet exports and aborted reports write nothing. It always returns 0.
int TextReportWriteLine(TextReportState* state)
{
    if (state == nullptr || state->Aborted != 0 || IsExport(*state))
        return 0;
    const int length = std::clamp<int>(state->LineLength, 0, TEXT_REPORT_LINE_CHARS);
    Emit(*state, state->Line, length);
    Blank(*state);
    return 0;
}

int TextReportClose(TextReportState* state)
{
    if (state == nullptr)
        return 0;
    CloseStatusWindow(*state);
    CloseOutput(*state);
    // The kept list is dropped last, after the output has closed.
    EmptyKeptLines(*state);
    return 0;
}

BWPS_EXPORT int TextReportClearLine(TextReportState* state)
{
    if (state != nullptr)
        Blank(*state);
    return 0;
}

BWPS_EXPORT int TextReportNewLines(TextReportState* state, int count)
{
    // Ends the pending line and writes line ends, count in all, then blanks the buffer, adds count
    // to LinesOnPage and polls the status; a count below 1 does nothing.
    if (state == nullptr || state->Aborted != 0 || count < 1)
        return 0;
    // CrOnly ends lines with CR alone, but files always use CRLF, and so do the screen's blank
    // lines.
    const char* end = state->CrOnly != 0 ? "\r" : "\r\n";
    switch (state->Destination) {
        case TEXT_REPORT_TO_SCREEN: {
            // The screen gets one Emit per line, so each line has its own index record; a pending
            // line counts as the first of count and is written at the full clamped width, trailing
            // spaces included.
            int blank = count;
            if (state->Pending != 0) {
                std::string line(state->Line, static_cast<size_t>(LineWidth(*state)));
                line += end;
                Emit(*state, line.data(), static_cast<int>(line.size()));
                --blank;
            }
            for (int i = 0; i < blank && state->Aborted == 0; ++i)
                Emit(*state, "\r\n", 2);
            break;
        }
        case TEXT_REPORT_TO_PRINTER: {
            // The printer gets a single Emit with the pending line, if any, then count line ends,
            // so count 2 gives the line followed by one blank line, the same result as on the
            // screen.
            std::string line;
            if (state->Pending != 0)
                line.assign(state->Line, static_cast<size_t>(LineWidth(*state)));
            for (int i = 0; i < count; ++i)
                line += end;
            Emit(*state, line.data(), static_cast<int>(line.size()));
            break;
        }
        case TEXT_REPORT_TO_FILE: {
            // Sheet exports end the row once, whatever count is; a failure aborts.
            if (IsExport(*state)) {
                FxSheet* sheet = Sheet(*state);
                if (sheet == nullptr || FxSheetEndRow(sheet) != 0) {
                    Show(bwps::msg::kSheetRow);
                    state->Aborted = 1;
                }
                break;
            }
            std::string line;
            if (state->Pending != 0) {
                int length = LineWidth(*state);
                if (state->ExportKind == TEXT_EXPORT_DELIMITED) {
                    // The separator that ends the last field gives way to the
                    // line end.
                    length = 0;
                    // The length becomes the position after the last non-space character, and a
                    // separator there is dropped, so "a,b," ends at 4 and goes out as "a,b".
                    for (int i = TEXT_REPORT_LINE_CHARS - 1; i >= 0; --i)
                        if (state->Line[i] != ' ') {
                            length = i + 1;
                            break;
                        }
                    if (length > 0 &&
                        state->Line[length - 1] == static_cast<char>(state->Separator))
                        --length;
                }
                line.assign(state->Line, static_cast<size_t>(length));
            }
            for (int i = 0; i < count; ++i)
                line += "\r\n";
            Emit(*state, line.data(), static_cast<int>(line.size()));
            break;
        }
        default:
            break;
    }
    Blank(*state);
    state->LinesOnPage += count;
    PollStatus(*state);
    return 0;
}

BWPS_EXPORT int TextReportLineFeed(TextReportState* state, int count)
{
    // Destinations 4 and 5 return 1 without writing; every other case goes to TextReportNewLines.
    if (state != nullptr && (state->Destination == 4 || state->Destination == 5))
        return 1;
    return TextReportNewLines(state, count);
}

BWPS_EXPORT int TextReportEndPage(TextReportState* state)
{
    if (state == nullptr)
        return 0;
    // Only placed-text reports that are not aborted and have a screen, printer or file destination
    // write the page break and replay their copies.
    if (state->Aborted == 0 && PlacesText(*state) && state->Destination >= TEXT_REPORT_TO_SCREEN &&
        state->Destination <= TEXT_REPORT_TO_FILE) {
        if (state->ExportKind != TEXT_EXPORT_HTML) {
            // Outside HTML, the page break is a one-byte line holding a form feed; for HTML, the
            // line is written with whatever LineLength it has.
            state->Line[0] = '\f';
            state->LineLength = 1;
        }
        TextReportWriteLine(state);
        ReplayCopies(*state);
        PollStatus(*state);
    }
    // The line count resets and the page number advances in every case, aborted or not.
    state->LinesOnPage = 0;
    ++state->Page;
    return 0;
}

BWPS_EXPORT int TextReportWriteText(TextReportState* state, const char* text, int column,
                                    int newLines)
{
    if (state == nullptr || text == nullptr || state->Aborted != 0 || !PlacesText(*state))
        return 0;
    const size_t length = std::strlen(text);
    // Column -1 centres the text on Width, so width 80 and 20 characters start at column 30; the
    // length is capped at 100000 first so that the int conversion stays in range.
    if (column == -1)
        column = (state->Width - static_cast<int>(std::min<size_t>(length, 100000))) / 2;
    Put(*state, text, length, column);
    // Pending is set even for empty text, so the next line end writes the buffer.
    state->Pending = 1;
    if (newLines != 0)
        TextReportNewLines(state, newLines);
    return 0;
}

BWPS_EXPORT int TextReportWriteColumnRow(TextReportState* state, TagReportColumn* columns,
                                         int newLines)
{
    // Sheets get cells, placed-text reports get each value at the entry's column, and delimited
    // text gets one record placed at column 0.
    if (state == nullptr || columns == nullptr || state->Aborted != 0)
        return 0;
    if (IsExport(*state)) {
        SheetRow(*state, columns, newLines);
        return 0;
    }
    const bool delimited = !PlacesText(*state);
    // Separated values: one record of the CSV writer, texts in the
    // qualifier, values trimmed and enclosed only when they hold the
    // separator, the qualifier or a line break; an entry that would pass
    // the line's end stops the record whole.
    bwps::csv::Row record(static_cast<char>(state->Separator), static_cast<char>(state->Qualifier));
    for (int i = 0; i < TEXT_REPORT_COLUMN_LIMIT && columns[i].type != 0; ++i) {
        const TagReportColumn& entry = columns[i];
        if (entry.skip != 0 || entry.value == nullptr)
            continue;
        std::string text;
        if (!FormatEntry(*state, entry, text))
            continue;
        // Pending is set as soon as an entry formats, even when that entry then stops the row.
        state->Pending = 1;
        if (!delimited) {
            // An entry ending past TEXT_REPORT_ROW_LIMIT stops the row, and the entries placed
            // before it stay.
            if (entry.column + static_cast<long>(text.size()) > TEXT_REPORT_ROW_LIMIT)
                break;
            Put(*state, text.data(), text.size(), entry.column);
            continue;
        }
        // Each entry is added to a copy of the record, so one that would reach
        // TEXT_REPORT_LINE_CHARS is dropped and the record is left as it was; type 2 entries are
        // added as text, all others as values.
        bwps::csv::Row longer = record;
        if (entry.type == 2)
            longer.Text(Trim(text));
        else
            longer.Value(Trim(text));
        if (longer.Stored().size() >= TEXT_REPORT_LINE_CHARS)
            break;
        record = longer;
    }
    if (delimited && !record.Empty()) {
        // the separator after the last value gives way to the line end
        const std::string line = record.Stored() + static_cast<char>(state->Separator);
        Put(*state, line.data(), line.size(), 0);
    }
    if (newLines != 0)
        TextReportNewLines(state, newLines);
    return 0;
}

BWPS_EXPORT int TextReportWriteColumnRule(TextReportState* state, TagReportColumn* columns,
                                          int newLines, int fill)
{
    // Fills each entry's span of the line with the fill character.
    if (state == nullptr || columns == nullptr || state->Aborted != 0 || !PlacesText(*state))
        return 0;
    // When the first entry's width is 0, every entry's width is set from its picture length, which
    // changes the caller's array.
    if (columns[0].width == 0)
        for (int i = 0; i < TEXT_REPORT_COLUMN_LIMIT && columns[i].type != 0; ++i)
            columns[i].width =
                static_cast<int16_t>(strnlen(columns[i].format, sizeof columns[i].format));
    for (int i = 0; i < TEXT_REPORT_COLUMN_LIMIT && columns[i].type != 0; ++i) {
        const TagReportColumn& entry = columns[i];
        if (entry.skip != 0)
            continue;
        // An entry ending past TEXT_REPORT_ROW_LIMIT stops the rule, while negative columns and
        // empty widths are only passed over.
        if (entry.column + static_cast<long>(entry.width) > TEXT_REPORT_ROW_LIMIT)
            break;
        if (entry.column < 0 || entry.width <= 0)
            continue;
        std::memset(state->Line + entry.column, fill, static_cast<size_t>(entry.width));
        state->Pending = 1;
    }
    if (newLines != 0)
        TextReportNewLines(state, newLines);
    return 0;
}

BWPS_EXPORT int TextReportWriteHeadingLine1(TextReportState* state, int column, int newLines)
{
    if (state != nullptr)
        TextReportWriteText(state, state->Heading1, column, newLines);
    return 0;
}

BWPS_EXPORT int TextReportWriteHeadingLine2(TextReportState* state, int column, int newLines)
{
    if (state != nullptr)
        TextReportWriteText(state, state->Heading2, column, newLines);
    return 0;
}

BWPS_EXPORT int TextReportWritePageNumber(TextReportState* state, int column, int newLines)
{
    if (state == nullptr)
        return 0;
    char text[32];
    std::snprintf(text, sizeof text, "Page no. %d", static_cast<int>(state->Page));
    // Column -1 makes the text end nine columns before Width, so width 80 and "Page no. 3" (10
    // characters) start at column 61.
    if (column == -1)
        column = state->Width - static_cast<int>(std::strlen(text)) - 9;
    return TextReportWriteText(state, text, column, newLines);
}

BWPS_EXPORT int TextReportWritePageHeading(TextReportState* state, int halfWidth, int column,
                                           int extraLines)
{
    if (state == nullptr || state->Aborted != 0 || !PlacesText(*state))
        return 0;
    // A nonzero halfWidth sets Width to twice its value, which moves the centred text and the page
    // number; the caller's width is restored at the end.
    const int32_t width = state->Width;
    if (halfWidth != 0)
        state->Width = halfWidth * 2;
    if (state->FullHeading != 0) {
        // In the full heading, the first line has the date at column 1, the first company line
        // centred and the page number; the second has the time and the second company line;
        // company lines three and four each get a line of their own.
        TextReportWriteText(state, state->Heading2, 1, 0);
        if (const char* name = HeadingLine(*state, 0))
            TextReportWriteText(state, name, -1, 0);
        TextReportWritePageNumber(state, -1, 1);
        TextReportWriteText(state, state->Heading1, 1, 0);
        if (const char* line = HeadingLine(*state, 1))
            TextReportWriteText(state, line, column, 0);
        for (int i = 2; i < 4; ++i)
            if (const char* line = HeadingLine(*state, i)) {
                TextReportNewLines(state, 1);
                TextReportWriteText(state, line, column, 0);
            }
    } else {
        for (int i = 0; i < 4; ++i)
            if (const char* line = HeadingLine(*state, i))
                TextReportWriteText(state, line, column, 1);
    }
    // The trailing line ends follow from HeadingCount, so with HeadingCount 4 and extraLines 1,
    // three line ends are written.
    TextReportNewLines(state, extraLines + (6 - state->HeadingCount));
    state->Width = width;
    return 0;
}

BWPS_EXPORT int TextReportWriteCentredHeading(TextReportState* state, int halfWidth, int newLines)
{
    // The same heading with every company line centred.
    return TextReportWritePageHeading(state, halfWidth, -1, newLines);
}

BWPS_EXPORT int TextReportWriteDashLine(int count, int newLines, TextReportState* state)
{
    if (state == nullptr)
        return 0;
    // A count is clamped to the buffer; a count of 0 or below gives empty text at column 1, which
    // still marks the line pending.
    const std::string dashes(static_cast<size_t>(std::clamp<int>(count, 0, TEXT_REPORT_LINE_CHARS)),
                             '-');
    return TextReportWriteText(state, dashes.c_str(), 1, newLines);
}

BWPS_EXPORT int TextReportColumnLimit(void)
{
    // Rows and rules stop at this many entries, or earlier at the first entry of type 0.
    return TEXT_REPORT_COLUMN_LIMIT;
}

}  // extern "C"

// Ordinal bindings of the functions in this file; TextReportOpen, TextReportClose and
// TextReportWriteLine are bound alongside their weak definitions.
BWPS_ORDINAL(761, TextReportWritePageHeading);
BWPS_ORDINAL(762, TextReportWriteHeadingLine1);
BWPS_ORDINAL(763, TextReportWriteHeadingLine2);
BWPS_ORDINAL(764, TextReportWritePageNumber);
BWPS_ORDINAL(765, TextReportLineFeed);
BWPS_ORDINAL(768, TextReportEndPage);
BWPS_ORDINAL(771, TextReportClearLine);
BWPS_ORDINAL(772, TextReportNewLines);
BWPS_ORDINAL(773, TextReportWriteText);
BWPS_ORDINAL(774, TextReportWriteColumnRow);
BWPS_ORDINAL(775, TextReportWriteColumnRule);
BWPS_ORDINAL(776, TextReportWriteCentredHeading);
BWPS_ORDINAL(777, TextReportWriteDashLine);
BWPS_ORDINAL(822, TextReportColumnLimit);
