// The report writer: one report record, four destinations, lines counted
// into pages, headings, column tables and rules, copies, blocks, abort.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <bwps/message_names.h>
#include "aside_file.h"
#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/progress.h"
#include "bwps/records/general.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/status_windows.h"
#include "bwps/table.h"
#include "bwps/version.h"
#include "csv_writer.h"
#include "fx.h"
#include "markup.h"
#include "report_engine.h"
#include "reports/writer/form_layout.h"
#include "reports/writer/writer_internal.h"
#include "text_encoding.h"

namespace bwps::writer {
namespace {

// Files open for reports, by handle: the file written aside that replaces
// the target.
struct OpenFile {
    // target is the path the caller named; aside is the file actually written, put in the target's
    // place when CommitTextFile keeps it.
    std::string target;
    bwps::AsideFile aside;
};
// Keyed by the handle OpenReportTextFile returns. CommitTextFile removes an entry, and
// ResetReportWriterState empties the map.
std::map<int, OpenFile>& Files()
{
    static std::map<int, OpenFile> files;
    return files;
}

// Copy lists and sheet blocks, by the numbers the record keeps.
struct Kept {
    // The next number to hand out. 0 is never handed out, so a record field holding 0 means none.
    uint32_t next = 1;
    // A print's lines kept for extra copies, by the record's copyList number. sheets holds an
    // FX_SHEET_BLOCK byte block for each spreadsheet writer, by sheetWriter.
    std::map<uint32_t, std::vector<std::string>> copies;
    std::map<uint32_t, std::vector<unsigned char>> sheets;
    // A print's count of its pages on standard error (see ShowPagePrinted).
    std::map<const TagRepInfo*, FxStatus*> pages;
    // One count serves both copy lists and sheet blocks. Once next wraps round to 0, it starts
    // again at 1.
    uint32_t New()
    {
        if (next == 0)
            next = 1;
        return next++;
    }
};
Kept& Objects()
{
    static Kept kept;
    return kept;
}

// A headless print whose standard error is a terminal counts its pages
// there as they are printed ("Printing: page 12"); nothing is shown or
// kept otherwise.
void ShowPagePrinted(const TagRepInfo& r, uint32_t page)
{
    // Nothing happens unless progress shows on standard error.
    if (!FxProgressOnStandardError())
        return;
    // Indexing creates a null entry the first time, so each record address opens its window once.
    FxStatus*& window = Objects().pages[&r];
    if (window == nullptr)
        window = FxProgressOpen("RSPrintingPages", 0);
    const std::string text = "page " + std::to_string(page);
    FxProgressSetLine(window, 1, text.c_str());
}

void EndPagesShown(const TagRepInfo& r)
{
    // Called from ReportClose and keyed by the record's address, so a later report at the same
    // address opens a fresh window.
    const auto it = Objects().pages.find(&r);
    if (it == Objects().pages.end())
        return;
    FxProgressClose(it->second);
    Objects().pages.erase(it);
}

bool Writes(const TagRepInfo* r)
{
    // Every output entry checks this first; once aborted is set, a record takes no more text.
    return r != nullptr && r->aborted == 0;
}

bool SheetMode(const TagRepInfo& r)
{
    // The text-file destination with output modes 3 to 6 writes a workbook through
    // StartSheetWriter rather than a text file.
    return r.destination == REPORT_TO_TEXT_FILE && r.outputMode >= 3 && r.outputMode <= 6;
}

FxSheet* Sheet(const TagRepInfo& r)
{
    // The unary plus passes the field's value to find, not a reference to the field.
    auto it = Objects().sheets.find(+r.sheetWriter);
    // Null when the record has no sheet writer; the block's bytes are the FxSheet itself.
    return it == Objects().sheets.end() ? nullptr : reinterpret_cast<FxSheet*>(it->second.data());
}

void Blank(TagRepInfo& r)
{
    // All but the last byte become spaces and the last is the terminator, so text can be placed
    // anywhere up to REPORT_LINE_LAST. The pending flag and length are reset, so a blanked line is
    // not flushed as text.
    std::memset(r.lineBuffer, ' ', REPORT_LINE_SIZE - 1);
    r.lineBuffer[REPORT_LINE_SIZE - 1] = '\0';
    r.linePending = 0;
    r.lineLength = 0;
}

// Writes stored text to the report's file, as UTF-8.
bool PutBytes(TagRepInfo& r, const std::string& text)
{
    // Empty text succeeds without a write. A failed or short write shows a message, sets aborted
    // and returns false, and the aborted flag stops every later write.
    int written = 0;
    if (text.empty())
        return true;
    const std::string bytes = bwps::encoding::Utf8FromStored(text);
    if (FxFileWrite(r.fileHandle, bytes.data(), static_cast<int>(bytes.size()), &written) != 0 ||
        written != static_cast<int>(bytes.size())) {
        ShowMessage(bwps::msg::kShortWrite, MESSAGE_DEFAULT_CONTEXT);
        r.aborted = 1;
        return false;
    }
    return true;
}

// Where a text goes in the line buffer: its column, or -1 when it cannot
// be placed.
int BufferColumn(const TagRepInfo& r, int column, int length)
{
    // Alignment codes stand in for a column. Right puts the end at the report width and centre
    // halves the space left: width 80 and length 10 give 70 and 35. Left and the cell alignments
    // start at 0. Any other value is a column, held between 0 and REPORT_LINE_LAST, and a text
    // that would run past the last column gives -1.
    const int width = static_cast<int>(r.width);
    switch (column) {
        case REPORT_ALIGN_RIGHT:
            column = width - length;
            break;
        case REPORT_ALIGN_CENTRE:
            column = (width - length) / 2;
            break;
        case REPORT_ALIGN_LEFT:
        case REPORT_ALIGN_CENTRE_CELL:
        case REPORT_ALIGN_LEFT_CELL:
        case REPORT_ALIGN_RIGHT_CELL:
            column = 0;
            break;
        default:
            break;
    }
    if (column < 0)
        column = 0;
    if (column > REPORT_LINE_LAST)
        column = REPORT_LINE_LAST;
    if (column + length > REPORT_LINE_LAST + 1)
        return -1;
    return column;
}

void Place(TagRepInfo& r, const std::string& text, int column)
{
    const int at = BufferColumn(r, column, static_cast<int>(text.size()));
    if (at < 0)
        return;
    // No terminator is copied, so the text overwrites what is already on the line. A text that
    // does not fit is dropped whole.
    std::memcpy(r.lineBuffer + at, text.data(), text.size());
    r.linePending = 1;
}

std::string NowDate()
{
    char date[16] = {};
    FxDateFormat(date, FxToday());
    return date;
}

std::string NowTime()
{
    const int minutes = FxClock();
    char text[16];
    // FxClock counts minutes; the hour wraps at 24, so 805 gives "13:25".
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60 % 24, minutes % 60);
    return text;
}

// A phone or fax without a digit is left out of the heading.
bool HasDigit(const std::string& s)
{
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The company record's texts: trimmed in place, the heading lines listed.
bool ReadCompany(TagRepInfo& r)
{
    // Read quietly: a company without the record has no report, and says
    // nothing more about it.
    TagCompanyRecord company;
    // A missing table or company record makes ReportOpen return 0 with no message.
    bwps::Table general;
    if (!general.Open(bwps::FileNo::General).Ok())
        return false;
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_COMPANY, GENERAL_KEY_SIZE - 1);
    if (!general.Get(B_GET_EQUAL, key, company).Ok())
        return false;
    // The whole record is copied into the report, and the texts are trimmed in that copy, not in
    // company.
    std::memcpy(r.companyRecord, &company, sizeof company);
    // Replaces the field with its trimmed text, zero-filled and cut to size-1 so it stays
    // terminated. Returns whether any text is left.
    auto trim = [&](size_t offset, size_t size) {
        char* text = reinterpret_cast<char*>(r.companyRecord) + offset;
        const std::string t = bwps::text::TrimSpace(Terminated(text, size));
        std::memset(text, 0, size);
        std::memcpy(text, t.data(), std::min(t.size(), size - 1));
        return !t.empty();
    };
    int n = 0;
    const size_t lines[4] = {offsetof(TagCompanyRecord, Name), offsetof(TagCompanyRecord, Address1),
                             offsetof(TagCompanyRecord, Address2),
                             offsetof(TagCompanyRecord, Address3)};
    // Only non-empty name and address lines are listed, in order and without gaps;
    // ReportWritePageHeading reads the list until an entry is 0.
    for (size_t offset : lines)
        if (trim(offset, 41))
            r.headingLines[n++] = static_cast<uint32_t>(offset);
    // One more than the lines listed.
    r.headingCount = static_cast<uint8_t>(n + 1);
    const std::string phone =
        bwps::text::TrimSpace(Terminated(company.Phone, sizeof company.Phone));
    const std::string fax = bwps::text::TrimSpace(Terminated(company.Fax, sizeof company.Fax));
    std::string line;
    // A fax is shown only after a phone: both with digits give "Phone : <phone>  Fax : <fax>", and
    // a fax alone gives an empty line.
    if (HasDigit(phone)) {
        line = "Phone : " + phone;
        if (HasDigit(fax))
            line += "  Fax : " + fax;
    }
    SetText(r.phoneFax, line);
    return true;
}

// Only modes 3 to 6 need ".XLSX" in any case, and the dot must be in the last path part:
// "/out/rep.xlsx" passes, "/out.d/rep" fails.
bool RequiredExtension(const std::string& path, int mode)
{
    if (mode < 3 || mode > 6)
        return true;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    return Upper(path.substr(dot)) == ".XLSX";
}

void SetFontNow(TagRepInfo& r)
{
    // Acts only with the engine running and a font chosen. Inside a block, the block's font is
    // switched instead of the page's.
    if (r.engine >= 0 && r.font.id != 0) {
        if (r.blockStartLine >= 0)
            ReportEngineSwitchBlockFont(&r, r.font.id);
        else
            ReportEngineSelectFont(&r, r.font.id);
    }
}

}  // namespace

std::string ProgramVersionText()
{
    // Two-digit major, minor and patch fields from the build, and a three-digit last field that is
    // always 0.
    char text[48];
    std::snprintf(text, sizeof text, "Version %02d.%02d.%02d.%03d", BWPS_VERSION_MAJOR,
                  BWPS_VERSION_MINOR, BWPS_VERSION_PATCH, 0);
    return text;
}

namespace {

bool StartHtml(TagRepInfo& r)
{
    char* lines[16] = {};
    int width = 0, count = 0;
    std::string head;
    if (FxTextListLoad(455, lines, &width, &count, 14) == 0 && count >= 13) {
        for (int i = 0; i <= 9; ++i) {
            char buffer[512];
            if (i == 4 || i == 5)
                std::snprintf(buffer, sizeof buffer, lines[i], ProgramVersionText().c_str());
            else if (i == 6)
                std::snprintf(buffer, sizeof buffer, lines[i], r.wide ? 1 : 3);
            else
                std::snprintf(buffer, sizeof buffer, "%s", lines[i]);
            head += std::string(buffer) + "\r\n";
        }
        // The list is freed in both branches, also when its load failed part way.
        FxTextListFree(lines);
    } else {
        FxTextListFree(lines);
        head =
            "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta "
            "charset=\"utf-8\">\r\n</head>\r\n<body>\r\n<pre>\r\n";
    }
    r.htmlWriter = 1;
    return PutBytes(r, head);
}

bool EndHtml(TagRepInfo& r)
{
    char* lines[16] = {};
    int width = 0, count = 0;
    std::string tail;
    if (FxTextListLoad(455, lines, &width, &count, 14) == 0 && count >= 13) {
        for (int i = 10; i <= 12; ++i)
            tail += std::string(lines[i]) + "\r\n";
    } else {
        tail = "</pre>\r\n</body>\r\n</html>\r\n";
    }
    FxTextListFree(lines);
    r.htmlWriter = 0;
    return PutBytes(r, tail);
}

// A zeroed block is made and handed to FxSheetOpen with the output file: kind 3 for modes 5 and 6,
// kind 1 otherwise. On failure the block is removed and sheetWriter stays 0.
bool StartSheetWriter(TagRepInfo& r)
{
    const uint32_t number = Objects().New();
    auto& block = Objects().sheets[number];
    block.assign(FX_SHEET_BLOCK, 0);
    const int kind = r.outputMode == 5 || r.outputMode == 6 ? 3 : 1;
    if (FxSheetOpen(kind, 0, 0, r.outputFile, block.data()) != 0) {
        Objects().sheets.erase(number);
        ShowMessage(bwps::msg::kCannotOpen, MESSAGE_DEFAULT_CONTEXT);
        return false;
    }
    r.sheetWriter = number;
    return true;
}

// Erasing number 0 finds nothing, so this can run on a record that kept no copies.
void DropCopies(TagRepInfo& r)
{
    Objects().copies.erase(+r.copyList);
    r.copyList = 0;
    r.copyListInUse = 0;
}

// Lines are kept only for two or more copies, and never again for this record once keeping has
// failed.
void KeepCopyLine(TagRepInfo& r, const std::string& line)
{
    if (r.copies < 2 || r.copyListFailed)
        return;
    if (r.copyList == 0)
        r.copyList = Objects().New();
    auto& list = Objects().copies[+r.copyList];
    // The list holds one page: a page longer than any printer's is not kept.
    if (list.size() >= 10000) {
        ShowMessage(bwps::msg::kCopies, MESSAGE_DEFAULT_CONTEXT);
        list.clear();
        r.copyListFailed = 1;
        return;
    }
    r.copyListInUse = 1;
    list.push_back(line);
}

}  // namespace

// The session's program path stands in when GetProgramPath gives nothing. A slash is added unless
// the folder is empty.
std::string ProgramFolder()
{
    std::string folder = GetProgramPath() != nullptr ? GetProgramPath() : "";
    if (folder.empty())
        folder = GetSessionPaths()->ProgramPath;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Without an open company folder, the program folder is used.
std::string CompanyFolder()
{
    const std::string folder = bwps::OpenCompanyFolder();
    return folder.empty() ? ProgramFolder() : folder;
}

// As ProgramFolder, for the base path.
std::string BaseFolder()
{
    std::string folder = GetBasePath() != nullptr ? GetBasePath() : "";
    if (folder.empty())
        folder = GetSessionPaths()->BasePath;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Terminated(const char* text, size_t size)
{
    return bwps::text::FieldText(text, size);
}

std::string StationId()
{
    return bwps::text::TrimSpace(
        Terminated(GetSessionPaths()->StationId, sizeof GetSessionPaths()->StationId));
}

// Preview, printer, and every export kind but the office one go through the report engine.
bool EngineDestination(const TagRepInfo& r)
{
    return r.destination == REPORT_TO_PREVIEW || r.destination == REPORT_TO_PRINTER ||
           (r.destination == REPORT_TO_EXPORT && r.exportKind != REPORT_EXPORT_OFFICE);
}

bool OfficeActive(const TagRepInfo& r)
{
    return r.destination == REPORT_TO_EXPORT && r.exportKind == REPORT_EXPORT_OFFICE;
}

bool IsNumberType(int type)
{
    return type >= REPORT_TYPE_NUMBER_FIRST && type <= REPORT_TYPE_NUMBER_LAST;
}

bool IsTextType(int type)
{
    return (type >= 1 && type <= 8) || (type >= 0x0C && type <= 0x0E);
}

// Turns one column's value into line text. The format is copied into a buffer one byte longer, so
// it is terminated even when c.format is full.
std::string FormatColumn(const TagRepColumn& c, bool editBlankZero)
{
    char out[512] = {};
    char format[sizeof c.format + 1] = {};
    std::memcpy(format, c.format, sizeof c.format);
    bool asGiven = false;
    if (c.type == REPORT_TYPE_DOUBLE) {
        double value = 0;
        std::memcpy(&value, c.value, sizeof value);
        // NaN and infinities print as words and skip the format, the blank-zero step and the
        // control-byte filter.
        if (!std::isfinite(value)) {
            std::snprintf(out, sizeof out, "%s",
                          std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"));
            return out;
        }
        // With decimals of 1 or more the picture format is adjusted. With 0 it is kept as given,
        // which later makes FxBlankZero keep the decimal point.
        if (c.decimals >= 1)
            FxPictureAdjust(0, format);
        else
            asGiven = true;
        // The stored value is scaled by 10^(decimals-1): decimals 3 and 12345 give 123.45, printed
        // with the format or "%.2f".
        if (c.decimals > 1)
            value /= std::pow(10.0, c.decimals - 1);
        std::snprintf(out, sizeof out, format[0] != '\0' ? format : "%.2f", value);
    } else if (c.type == REPORT_TYPE_FORMATTED) {
        // Formatted and text columns use their format as a printf format on the value as a string,
        // or "%s" without one.
        std::snprintf(out, sizeof out, format[0] != '\0' ? format : "%s",
                      static_cast<const char*>(c.value));
    } else if (c.type == REPORT_TYPE_PICTURE) {
        std::snprintf(out, sizeof out, "%s", static_cast<const char*>(c.value));
    } else if (c.type == REPORT_TYPE_TEXT || c.type == REPORT_TYPE_TEXT12) {
        std::snprintf(out, sizeof out, format[0] != '\0' ? format : "%s",
                      static_cast<const char*>(c.value));
    } else {
        if (IsNumberType(c.type)) {
            double value = 0;
            // Type 9 holds a float and the other number types a double. Non-finite values print as
            // words before FxFormatValue sees them.
            if (c.type == 9) {
                float f = 0;
                std::memcpy(&f, c.value, sizeof f);
                value = f;
            } else {
                std::memcpy(&value, c.value, sizeof value);
            }
            if (!std::isfinite(value)) {
                std::snprintf(out, sizeof out, "%s",
                              std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"));
                return out;
            }
        }
        FxFormatValue(out, format, c.type, c.value);
    }
    // Number texts always get '.' as the decimal point.
    if (IsNumberType(c.type))
        FxDecimalPoint('.', out);
    // Blank zeros apply only when the caller asks: line text does, sheets and separated values do
    // not. What FxBlankZero leaves is trimmed and set right in a field of out's length after the
    // step, so columns keep their width.
    if (c.blankZero && editBlankZero) {
        FxBlankZero(out, asGiven ? '.' : 0);
        std::string kept = bwps::text::TrimSpace(out);
        char laid[512];
        std::memset(laid, ' ', sizeof laid);
        const size_t n = std::min(std::strlen(out), sizeof laid - 1);
        laid[n] = '\0';
        FxRightAlign(laid, kept.c_str());
        std::snprintf(out, sizeof out, "%s", laid);
    }
    // Control bytes never reach a report; the shown check mark is a character.
    std::string text;
    // Bytes below 0x20 become spaces, except the shown check mark.
    for (const char* p = out; *p != '\0'; ++p)
        text += static_cast<unsigned char>(*p) < 0x20 && *p != bwps::encoding::kShownCheckMark ? ' '
                                                                                               : *p;
    return text;
}

// The handle is closed and cleared first. A handle not in Files, such as one already committed, is
// only closed. keep false drops the aside file, so the target stays as it was. keep true puts it
// in place, and a failure shows a message and returns false.
bool CommitTextFile(TagRepInfo& r, bool keep)
{
    if (r.fileHandle < 0)
        return true;
    auto it = Files().find(+r.fileHandle);
    FxFileClose(r.fileHandle);
    r.fileHandle = -1;
    if (it == Files().end())
        return true;
    // Moved out before erase, so the aside file outlives its map entry.
    OpenFile file = std::move(it->second);
    Files().erase(it);
    if (!keep) {
        file.aside.Drop();
        return true;
    }
    if (!file.aside.Place()) {
        ShowMessage(bwps::msg::kNotPutInPlace, MESSAGE_DEFAULT_CONTEXT);
        return false;
    }
    return true;
}

}  // namespace bwps::writer

using namespace bwps::writer;

extern "C" {

// Returns -1 for bad arguments or a failure, -10 for an existing file when refuseExisting is set,
// 1 when the person cancels, and 0 with *handle set.
BWPS_EXPORT int OpenReportTextFile(int refuseExisting, int* handle, const char* path,
                                   int outputMode)
{
    if (handle == nullptr || path == nullptr || path[0] == '\0')
        return -1;
    *handle = -1;
    const std::string target = path;
    int existing = -1;
    // The file exists if it opens; it is closed again at once.
    const bool exists = FxFileOpen(path, 0, 0, 0, &existing) == 0;
    if (exists)
        FxFileClose(existing);
    bool append = false;
    if (exists) {
        if (refuseExisting)
            return -10;
        int choice = 1;
        // Above mode 1 the export question is asked and choice 2 cancels. Otherwise the text
        // question is asked: 3 cancels, 2 appends, and any other choice replaces.
        if (outputMode > 1) {
            AskMessage(bwps::msg::kExportExists, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr, nullptr,
                       -1, -1, 0, 0, 0);
            if (choice == 2)
                return 1;
        } else {
            AskMessage(bwps::msg::kTextExists, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr, nullptr,
                       -1, -1, 0, 0, 0);
            if (choice == 3)
                return 1;
            append = choice == 2;
        }
    }
    // The report goes to a file beside the target; an appended report
    // starts from a copy of the old one.
    bwps::AsideFile made;
    // The aside file is made beside the target with mode 0600; a name too long gets its own
    // message.
    if (!made.Make(target, 0600)) {
        const int error = errno;
        if (error == ENAMETOOLONG)
            ShowMessage(bwps::msg::kWorkFileNameNotValid, MESSAGE_DEFAULT_CONTEXT);
        else
            ShowMessageWithReason(bwps::msg::kCannotOpen, MESSAGE_DEFAULT_CONTEXT,
                                  std::strerror(error));
        return -1;
    }
    int h = -1;
    if (FxFileOpen(made.Path().c_str(), 0x8002, 0x180, 0, &h) != 0) {
        const int error = errno;
        ShowMessageWithReason(bwps::msg::kCannotOpen, MESSAGE_DEFAULT_CONTEXT,
                              std::strerror(error));
        return -1;
    }
    // The old file is copied into the aside file in 8192-byte pieces before any report text, so
    // the report follows its old content. A failed read ends the copy without error; a failed or
    // short write closes the handle and returns -1.
    if (append) {
        int old = -1;
        bool copied = FxFileOpen(path, 0x8000, 0, 0, &old) == 0;
        char buffer[8192];
        int count = 0;
        while (copied && FxFileRead(old, buffer, sizeof buffer, &count) == 0 && count > 0) {
            int written = 0;
            copied = FxFileWrite(h, buffer, count, &written) == 0 && written == count;
        }
        if (old >= 0)
            FxFileClose(old);
        if (!copied) {
            FxFileClose(h);
            ShowMessage(bwps::msg::kShortWrite, MESSAGE_DEFAULT_CONTEXT);
            return -1;
        }
    }
    // Recorded so that CommitTextFile can put the aside file under the target's name.
    Files()[h] = OpenFile{target, std::move(made)};
    *handle = h;
    return 0;
}

// The name is trimmed, backslashes become slashes, and it is split into folder, file and
// extension. A folder not starting with '/' is put under folder. A missing extension, or a lone
// dot, becomes .PRN for types 0 and 1, .HTM for 2, .XLSX otherwise: "rep" with folder "/co" and
// type 2 gives "/co/rep.HTM". Returns 1 for an empty name, 2 for no file name or a result too
// long, and 0 with path rewritten.
BWPS_EXPORT int CompleteOutputFileName(char* path, const char* folder, int type)
{
    if (path == nullptr)
        return 1;
    std::string name = bwps::text::TrimSpace(path);
    if (name.empty())
        return 1;
    std::replace(name.begin(), name.end(), '\\', '/');
    const size_t slash = name.find_last_of('/');
    std::string part = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    if (dot != std::string::npos)
        file.resize(dot);
    if (file.empty())
        return 2;
    std::string base = folder != nullptr ? folder : "";
    if (!base.empty() && base.back() != '/')
        base += '/';
    if (part.empty() || part[0] != '/')
        part = base + part;
    if (extension.empty() || extension == ".") {
        extension = type == 0 || type == 1 ? ".PRN" : type == 2 ? ".HTM" : ".XLSX";
    }
    const std::string full = part + file + extension;
    if (full.size() >= REPORT_OUTPUT_SIZE)
        return 2;
    std::snprintf(path, REPORT_OUTPUT_SIZE, "%s", full.c_str());
    return 0;
}

// A file name that is empty or starts with a dot returns 2. A relative name is put under folder,
// and an extension is added only when the file name has no dot: .HTM for HTML, .XLSX when office
// is active, none otherwise. For example, "sales" for HTML under "/co" gives "/co/sales.HTM".
BWPS_EXPORT int CompleteExportFileName(char* path, const char* folder, int exportKind,
                                       int officeActive)
{
    if (path == nullptr)
        return 1;
    std::string name = bwps::text::TrimSpace(path);
    if (name.empty())
        return 1;
    std::replace(name.begin(), name.end(), '\\', '/');
    const size_t slash = name.find_last_of('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    if (file.empty() || file.front() == '.')
        return 2;
    if (name[0] != '/') {
        std::string base = folder != nullptr ? folder : "";
        if (!base.empty() && base.back() != '/')
            base += '/';
        name = base + name;
    }
    if (file.find('.') == std::string::npos) {
        if (exportKind == REPORT_EXPORT_HTML)
            name += ".HTM";
        else if (officeActive)
            name += ".XLSX";
    }
    if (name.size() >= REPORT_EXPORT_FILE_SIZE)
        return 2;
    std::snprintf(path, REPORT_EXPORT_FILE_SIZE, "%s", name.c_str());
    return 0;
}

// Returns 1 to go ahead and 0 otherwise, after telling the person why.
BWPS_EXPORT int ConfirmOverwrite(const char* path)
{
    static const char* kNoAccess =
        "The file could not be accessed. Try one of the following:\n\nMake sure the specified "
        "folder exists.\n"
        "Make sure the folder that contains the file is not read-only.\nMake sure the file name "
        "does not contain "
        "any of the following characters: | / < > ? [ ] : or *\nMake sure the file/path name "
        "doesn't contain more "
        "than 218 characters.";
    const std::string p = path != nullptr ? path : "";
    const size_t slash = p.find_last_of('/');
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    // An empty path, one over 218 characters, one with no file name, or a name with any listed
    // character gets the access message.
    if (p.empty() || p.size() > 218 || name.empty() ||
        name.find_first_of("|<>?[]:*\\") != std::string::npos) {
        FxMessageBoxEx(kNoAccess, FxGetAppCaption(0), FX_MB_OK | 0x30);
        return 0;
    }
    int h = -1;
    // For an existing file, a second open with mode 2 must succeed, and then only the answer value
    // 6 goes ahead.
    if (FxFileOpen(p.c_str(), 0, 0, 0, &h) == 0) {
        FxFileClose(h);
        h = -1;
        if (FxFileOpen(p.c_str(), 2, 0, 0, &h) != 0) {
            FxMessageBoxEx(
                "The destination file may be in use by another application. Please, try againg.",
                FxGetAppCaption(0), FX_MB_OK | FX_MB_ICONERROR);
            return 0;
        }
        FxFileClose(h);
        if (FxMessageBoxEx("File already exists. Do you want to overwrite this file?",
                           FxGetAppCaption(0), FX_MB_YESNO | FX_MB_ICONQUESTION) != 6)
            return 0;
        // The old file stays until the new one is written whole: the
        // report is written beside it and renamed over it at the close.
        return 1;
    }
    // A new file: the folder must take it.
    if (bwps::AsideFile probe; !probe.Make(p, 0600)) {
        FxMessageBoxEx(kNoAccess, FxGetAppCaption(0), FX_MB_OK | 0x30);
        return 0;
    }
    return 1;
}

// Returns 1 when the report is ready to write and 0 otherwise. The caller's record holds requests,
// and the fields listed below are taken back after the record is cleared.
BWPS_EXPORT int ReportOpen(TagRepInfo* report, const char* title)
{
    if (report == nullptr)
        return 0;
    TagRepInfo& r = *report;
    // Copied before the clear, so the caller's values can still be read.
    const TagRepInfo caller = r;
    std::memset(&r, 0, sizeof r);
    // 1. what the caller's record gives
    r.silent = caller.silent;
    SessionBlock* session = GetSessionPaths();
    // A silent report keeps the caller's destination; any other starts at the session's last
    // destination, if it is 1 to 4, or at preview.
    if (r.silent) {
        r.destination = caller.destination;
        r.preset5 = caller.preset5;
    } else {
        r.destination = session->ReportDestination >= 1 && session->ReportDestination <= 4
                            ? session->ReportDestination
                            : static_cast<uint8_t>(REPORT_TO_PREVIEW);
    }
    r.wide = caller.wide;
    // 136 columns wide or 80 narrow, unless the caller gave a nonzero width.
    r.width = r.wide ? 136 : 80;
    r.font = TagRepFont{r.wide ? REPORT_FONT_WIDE : REPORT_FONT_NARROW, -1, -1};
    r.options = caller.options;
    r.preset15 = caller.preset15;
    r.endPageOnClose = caller.endPageOnClose;
    r.keepStatus = caller.keepStatus;
    r.reserved4 = caller.reserved4;
    if (caller.width != 0)
        r.width = caller.width;
    r.fixedPageLines = caller.fixedPageLines;
    r.dialogValue1 = caller.dialogValue1;
    r.dialogValue2 = caller.dialogValue2;
    r.dialogFlag = caller.dialogFlag;
    r.dialogOptions = caller.dialogOptions;
    r.layoutTable = caller.layoutTable;
    r.exportKind = caller.exportKind;
    std::memcpy(r.exportFile, caller.exportFile, sizeof r.exportFile);
    r.exportFile[sizeof r.exportFile - 1] = '\0';
    r.openWhenDone = caller.openWhenDone;
    r.copies = caller.copies;
    std::memcpy(r.engineSetup, caller.engineSetup, sizeof r.engineSetup);
    r.firstPage = caller.firstPage;
    // Numbering starts at the caller's first page, or 1 when it is 0.
    r.page = caller.firstPage != 0 ? caller.firstPage : 1;
    r.phoneLine = caller.phoneLine;
    // 2. the writer's own starting values
    r.headingBlock = 1;
    r.outputMode = REPORT_MODE_TEXT;
    r.quoteChar = '"';
    r.separatorChar = ',';
    r.portMode = 1;
    SetText(r.outputFile, ProgramFolder());
    // A silent report to a file goes where its caller says, in its mode.
    if (r.silent && r.destination == REPORT_TO_TEXT_FILE) {
        std::memcpy(r.outputFile, caller.outputFile, sizeof r.outputFile);
        r.outputFile[sizeof r.outputFile - 1] = '\0';
        // A silent file mode above 6 falls back to mode 0.
        r.outputMode = caller.outputMode <= 6 ? caller.outputMode : 0;
        if (caller.quoteChar != 0)
            r.quoteChar = caller.quoteChar;
        if (caller.separatorChar != 0)
            r.separatorChar = caller.separatorChar;
    }
    // The file a caller names is what the layout dialog offers first.
    if (!r.silent && caller.outputFile[0] != '\0' &&
        caller.outputFile[strnlen(caller.outputFile, sizeof caller.outputFile) - 1] != '/') {
        std::memcpy(r.outputFile, caller.outputFile, sizeof r.outputFile);
        r.outputFile[sizeof r.outputFile - 1] = '\0';
    }
    // -1 in each handle, the engine and blockStartLine means none is open.
    r.fileHandle = -1;
    r.engine = -1;
    for (size_t i = 0; i < sizeof r.portHandles / sizeof r.portHandles[0]; ++i)
        r.portHandles[i] = -1;
    r.blockStartLine = -1;
    SetText(r.headingTime, "Time : " + NowTime());
    SetText(r.headingDate, "Date : " + NowDate());
    // 3. the company
    if (!ReadCompany(r))
        return 0;
    // 4.
    Blank(r);
    if (r.width == 0)
        r.width = r.wide ? 136 : 80;
    // 'Y' marks the setup loaded; ReportEndPage and PageBufferFlush test it.
    r.engineSetup[REPORT_SETUP_LOADED_AT] = 'Y';
    r.dialogOptions |= 2;
    // The title is cut to REPORT_TITLE_SIZE characters.
    std::snprintf(r.title, sizeof r.title, "%.*s", REPORT_TITLE_SIZE,
                  title != nullptr ? title : "");
    if (!r.silent) {
        // 5. the dialog
        if ((r.dialogOptions & 1) && !ExcelAutomationAvailable(0, 1, 0))
            r.dialogOptions = static_cast<uint8_t>(r.dialogOptions & ~1);
        const int opened = ReportRunLayoutDialog(&r);
        if (opened == 1 && !r.keepStatus)
            OpenStatusWindow(5, -1, -1, 5, 40, "Printing");
        return opened == 1 ? 1 : 0;
    }
    // 6. silent: the default printer and its setup for the engine's jobs
    if (EngineDestination(r)) {
        // A silent engine report needs a default printer, or it is refused with a message.
        char printer[64] = {};
        if (!BrmReportGetDefaultPrinterName(printer)) {
            ShowMessage(bwps::msg::kNoPrinter, MESSAGE_DEFAULT_CONTEXT);
            return 0;
        }
        EnsureSetup(r);
    }
    if (r.destination == REPORT_TO_PREVIEW || r.destination == REPORT_TO_EXPORT)
        SetText(r.outputFile, ProgramFolder());
    // Export and file names are completed under the company folder. A bad name shows a message and
    // returns 0, and a sheet mode name without .XLSX gets the extension message.
    if (r.destination == REPORT_TO_EXPORT) {
        if (CompleteExportFileName(r.exportFile, CompanyFolder().c_str(), r.exportKind,
                                   OfficeActive(r)) != 0) {
            ShowMessage(bwps::msg::kBadName, MESSAGE_DEFAULT_CONTEXT);
            return 0;
        }
    }
    if (r.destination == REPORT_TO_TEXT_FILE) {
        if (CompleteOutputFileName(r.outputFile, CompanyFolder().c_str(), r.outputMode) != 0 ||
            !RequiredExtension(r.outputFile, r.outputMode)) {
            ShowMessage(r.outputFile[0] != '\0' && r.outputMode >= 3 ? bwps::msg::kSheetExtension
                                                                     : bwps::msg::kBadName,
                        MESSAGE_DEFAULT_CONTEXT);
            return 0;
        }
    }
    // Stored before the destination opens, so the next report that asks starts there even if this
    // one fails.
    session->ReportDestination = r.destination;
    if (ReportOpenDestination(&r) != 1)
        return 0;
    if (!r.keepStatus)
        OpenStatusWindow(5, -1, -1, 5, 40, "Printing");
    return 1;
}

// Run after the layout dialog. Returns 1 when the destination opened, 0x80 for a bad name or a
// declined overwrite, and, when the open fails, 27 if no page length is known or 0x20 otherwise.
BWPS_EXPORT int ReportApplyLayout(TagRepInfo* report)
{
    TagRepInfo& r = *report;
    const std::string program = ProgramFolder();
    if (r.destination == REPORT_TO_TEXT_FILE) {
        if (CompleteOutputFileName(r.outputFile, CompanyFolder().c_str(), r.outputMode) != 0) {
            ShowMessage(bwps::msg::kBadName, MESSAGE_DEFAULT_CONTEXT);
            return 0x80;
        }
        if (!RequiredExtension(r.outputFile, r.outputMode)) {
            ShowMessage(bwps::msg::kSheetExtension, MESSAGE_DEFAULT_CONTEXT);
            return 0x80;
        }
    } else if (r.destination == REPORT_TO_PREVIEW) {
        SetText(r.outputFile, program);
    } else if (r.destination == REPORT_TO_EXPORT) {
        SetText(r.outputFile, program);
        if (CompleteExportFileName(r.exportFile, CompanyFolder().c_str(), r.exportKind,
                                   OfficeActive(r)) != 0) {
            ShowMessage(bwps::msg::kBadName, MESSAGE_DEFAULT_CONTEXT);
            return 0x80;
        }
        if (!ConfirmOverwrite(r.exportFile))
            return 0x80;
    }
    if (ReportOpenDestination(&r) != 1)
        return r.linesPerPage == -1 ? 27 : 0x20;
    // Here the session keeps the destination only after it opened.
    GetSessionPaths()->ReportDestination = r.destination;
    return 1;
}

// A text file opens through an aside file with a fixed page length, and HTML writes its head at
// once. For sheet modes the text file just opened is dropped and a workbook opens on outputFile
// instead.
BWPS_EXPORT int ReportOpenDestination(TagRepInfo* report)
{
    TagRepInfo& r = *report;
    if (r.destination == REPORT_TO_TEXT_FILE) {
        int handle = -1;
        if (OpenReportTextFile(0, &handle, r.outputFile, r.outputMode) != 0)
            return 0;
        r.fileHandle = handle;
        r.linesPerPage = REPORT_TEXT_PAGE_LINES;
        if (r.outputMode == REPORT_MODE_HTML) {
            if (!StartHtml(r)) {
                CommitTextFile(r, false);
                return 0;
            }
        } else if (r.outputMode >= 3 && r.outputMode <= 6) {
            CommitTextFile(r, false);
            if (!StartSheetWriter(r))
                return 0;
        }
        return 1;
    }
    // An office export starts its own workbook. Any other destination outside preview to export is
    // refused, and the rest start the engine with the report's base font.
    if (OfficeActive(r))
        return SheetExportStart(r) ? 1 : 0;
    if (r.destination < REPORT_TO_PREVIEW || r.destination > REPORT_TO_EXPORT)
        return 0;
    if (!ReportEngineStart(&r))
        return 0;
    r.font = TagRepFont{r.wide ? REPORT_FONT_WIDE : REPORT_FONT_NARROW, -1, -1};
    // Exports other than kind 4 get a fixed page length. Otherwise an unknown page length (-1)
    // ends the engine and fails.
    if (r.destination == REPORT_TO_EXPORT && r.exportKind != 4) {
        r.linesPerPage = REPORT_EXPORT_PAGE_LINES;
    } else if (r.linesPerPage == -1) {
        ShowMessage(bwps::msg::kNoPageLength, MESSAGE_DEFAULT_CONTEXT);
        ReportEngineEnd(r.engine);
        r.engine = -1;
        return 0;
    }
    return 1;
}

// Writes only in text and HTML modes. The text becomes a one-column table whose second, zeroed
// entry ends it, as the zeroed last entry of ReportBuildColumnTable does. column is also the
// alignment, so alignment codes pass through.
BWPS_EXPORT int ReportWriteText(TagRepInfo* report, const char* text, int column, int newLines)
{
    if (!Writes(report) || text == nullptr)
        return 0;
    TagRepInfo& r = *report;
    if (r.outputMode != REPORT_MODE_TEXT && r.outputMode != REPORT_MODE_HTML)
        return 0;
    TagRepColumn c[2] = {};
    c[0].type = REPORT_TYPE_TEXT;
    std::memcpy(c[0].format, "%s", 3);
    c[0].value = text;
    c[0].width = static_cast<int16_t>(std::min<size_t>(std::strlen(text), 511));
    c[0].column = column;
    c[0].align = column;
    // The text stays on the line until the caller moves on; a new-line
    // count only counts the row.
    ReportWriteColumnRow(&r, c, 0);
    r.linePending = 1;
    if (newLines > 0)
        ++r.rowCount;
    return 0;
}

// Office exports, sheet modes, separated values and the line buffer each take their own path.
// Columns are read until REPORT_TYPE_END, and skipped ones or ones without a value are passed
// over.
BWPS_EXPORT int ReportWriteColumnRow(TagRepInfo* report, const TagRepColumn* columns, int newLines)
{
    if (!Writes(report) || columns == nullptr)
        return 0;
    TagRepInfo& r = *report;
    if (OfficeActive(r))
        return SheetExportWriteRow(r, columns, newLines);
    if (r.font.id != 0)
        SetFontNow(r);
    if (SheetMode(r)) {
        FxSheet* sheet = Sheet(r);
        if (sheet == nullptr)
            return 0;
        for (const TagRepColumn* c = columns; c->type != REPORT_TYPE_END; ++c) {
            if (c->skip || c->value == nullptr)
                continue;
            const std::string text = bwps::text::TrimSpace(FormatColumn(*c, false));
            // Thousands commas are dropped, and a text that parses whole to a finite number goes
            // in as that number with its text: "1,234.50" gives 1234.5. Anything else goes in as
            // text.
            if (IsNumberType(c->type)) {
                char* end = nullptr;
                std::string plain;
                for (char ch : text)
                    if (ch != ',')
                        plain += ch;
                const double value = std::strtod(plain.c_str(), &end);
                if (!plain.empty() && end != nullptr && *end == '\0' && std::isfinite(value))
                    FxSheetNumberAs(sheet, value, plain.c_str());
                else
                    FxSheetText(sheet, text.c_str());
            } else {
                FxSheetText(sheet, text.c_str());
            }
        }
        // A sheet row ends only when lines are asked for; a failure aborts the report and returns
        // 1.
        if (newLines > 0) {
            if (FxSheetEndRow(sheet) != 0) {
                ShowMessage(bwps::msg::kSheetRow, MESSAGE_DEFAULT_CONTEXT);
                r.aborted = 1;
                return 1;
            }
            r.line += static_cast<uint32_t>(newLines);
        }
        return 0;
    }
    // Alignment rows print each column as X's of its width, at least one, for lining up forms.
    const bool alignmentRows = (r.options & REPORT_OPTION_ALIGNMENT_ROWS) != 0;
    // Text columns go through ReportText and the rest as plain values. The record is copied into
    // the line buffer up to REPORT_LINE_LAST and terminated.
    if (r.outputMode == REPORT_MODE_SEPARATED) {
        bwps::csv::Row row(static_cast<char>(r.separatorChar), static_cast<char>(r.quoteChar));
        for (const TagRepColumn* c = columns; c->type != REPORT_TYPE_END; ++c) {
            if (c->skip || c->value == nullptr)
                continue;
            const std::string text = bwps::text::TrimSpace(FormatColumn(*c, false));
            if (c->type == REPORT_TYPE_TEXT || c->type == REPORT_TYPE_CHAR ||
                c->type == REPORT_TYPE_TEXT12)
                row.Text(bwps::csv::ReportText(text));
            else
                row.Value(text);
        }
        // the line buffer holds the record (stored text) up to its NUL
        const size_t n = std::min<size_t>(row.Stored().size(), REPORT_LINE_LAST);
        std::memcpy(r.lineBuffer, row.Stored().data(), n);
        r.lineBuffer[n] = '\0';
        r.linePending = 1;
        return newLines > 0 ? ReportNewLines(&r, newLines) : 0;
    }
    for (const TagRepColumn* c = columns; c->type != REPORT_TYPE_END; ++c) {
        if (c->skip || c->value == nullptr)
            continue;
        std::string text = alignmentRows
                               ? std::string(static_cast<size_t>(std::max<int>(c->width, 1)), 'X')
                               : FormatColumn(*c, true);
        if (text.size() > ENGINE_TEXT_MAX)
            text.resize(ENGINE_TEXT_MAX);
        // a text set right or centred in a cell wider than itself stands
        // there in the line too, as the engine sets it
        int placed = c->column;
        const int room = c->width - static_cast<int>(text.size());
        if (placed >= 0 && room > 0) {
            if (c->align == REPORT_ALIGN_RIGHT_CELL || IsNumberType(c->type))
                placed += room;
            else if (c->align == REPORT_ALIGN_CENTRE_CELL)
                placed += room / 2;
        }
        Place(r, text, placed);
        // The engine gets the same text. A negative column passes as the alignment, else a
        // negative align, else left in cell. Numbers are set right in a cell at least as wide as
        // the text.
        if (EngineDestination(r) && r.engine >= 0) {
            const int align =
                c->column < 0 ? c->column : (c->align < 0 ? c->align : REPORT_ALIGN_LEFT_CELL);
            const int at = c->column < 0 ? 0 : c->column;
            if (c->type == REPORT_TYPE_PICTURE) {
                ReportEnginePicture(&r, text.c_str(), 0, 0, 4, c->align);
            } else if (c->type == REPORT_TYPE_FORMATTED) {
                ReportEngineFormattedText(&r, at, static_cast<int>(r.line), align, text.c_str());
            } else if (IsNumberType(c->type)) {
                EngineWriteCell(r, at, static_cast<int>(r.line),
                                c->column < 0 ? c->column : REPORT_ALIGN_RIGHT_CELL, text.c_str(),
                                std::max<int>(c->width, static_cast<int>(text.size())), nullptr,
                                true);
            } else {
                ReportEngineWriteString(&r, at, static_cast<int>(r.line), align, text.c_str(),
                                        std::max<int>(c->width, static_cast<int>(text.size())),
                                        nullptr);
            }
        }
    }
    return newLines > 0 ? ReportNewLines(&r, newLines) : 0;
}

// A zero width takes the format string's length, so "%-10s" gives 5. Only columns before
// REPORT_TYPE_END are measured.
BWPS_EXPORT int ReportMeasureColumns(TagRepInfo*, TagRepColumn* columns)
{
    if (columns == nullptr)
        return 0;
    for (TagRepColumn* c = columns; c->type != REPORT_TYPE_END; ++c)
        if (c->width == 0)
            c->width = static_cast<int16_t>(strnlen(c->format, sizeof c->format));
    return 0;
}

// Fills each column's span of the line with fill and draws it in the engine too. Kind 4 exports
// draw nothing and only move on, one line fewer in fonts 12 and 13. Sheets and separated values
// get only the line breaks. A column ending past REPORT_LINE_LAST stops the rest.
BWPS_EXPORT int ReportWriteColumnRule(TagRepInfo* report, TagRepColumn* columns, int newLines,
                                      int fill)
{
    if (!Writes(report) || columns == nullptr)
        return 0;
    TagRepInfo& r = *report;
    if (OfficeActive(r))
        return SheetExportWriteRule(r, columns, newLines, fill);
    if (r.destination == REPORT_TO_EXPORT && r.exportKind == 4) {
        const int lines = (r.font.id == 12 || r.font.id == 13) ? newLines - 1 : newLines;
        return lines > 0 ? ReportNewLines(&r, lines) : 0;
    }
    // Widths are measured only when the first column has none.
    if (columns[0].type != REPORT_TYPE_END && columns[0].width == 0)
        ReportMeasureColumns(&r, columns);
    if (SheetMode(r) || r.outputMode == REPORT_MODE_SEPARATED)
        return newLines > 0 ? ReportNewLines(&r, newLines) : 0;
    for (const TagRepColumn* c = columns; c->type != REPORT_TYPE_END; ++c) {
        if (c->skip)
            continue;
        const int start = std::max(0, static_cast<int>(c->column));
        if (start + c->width > REPORT_LINE_LAST)
            break;
        const int width = std::min<int>(c->width, REPORT_LINE_SIZE - 1);
        std::memset(r.lineBuffer + start, fill, static_cast<size_t>(std::max(0, width)));
        r.linePending = 1;
        if (EngineDestination(r) && r.engine >= 0)
            ReportEngineOutText(&r, start, start + width, static_cast<int>(r.line), fill);
    }
    return newLines > 0 ? ReportNewLines(&r, newLines) : 0;
}

// Lays the definitions out left to right, one space apart, stopping at count or REPORT_TYPE_END. A
// width of 0 takes the caption's length; numbers get "%<w>.2f" set right, others "%-<w>s". Widths
// 10 and 8 give columns 0 and 11. Skipped columns take no room. table must hold one more entry
// than it gets, for the zeroed end, and the count laid out is returned.
BWPS_EXPORT int ReportBuildColumnTable(const TagRepColumnDef* definitions, int count,
                                       TagRepColumn* table)
{
    if (definitions == nullptr || table == nullptr)
        return 0;
    int at = 0;
    int n = 0;
    for (int i = 0; i < count && definitions[i].type != REPORT_TYPE_END; ++i, ++n) {
        const TagRepColumnDef& d = definitions[i];
        TagRepColumn& c = table[n];
        std::memset(&c, 0, sizeof c);
        c.type = d.type;
        c.skip = d.skip;
        const int width =
            d.width > 0 ? d.width : static_cast<int>(strnlen(d.caption, sizeof d.caption));
        c.width = static_cast<int16_t>(width);
        std::snprintf(c.format, sizeof c.format, IsNumberType(d.type) ? "%%%d.2f" : "%%-%ds",
                      width);
        c.column = at;
        c.align = IsNumberType(d.type) ? REPORT_ALIGN_RIGHT_CELL : REPORT_ALIGN_LEFT_CELL;
        if (!d.skip)
            at += width + 1;
    }
    std::memset(&table[n], 0, sizeof table[n]);
    return n;
}

// The text is split at separator, or a space by default, and blank pieces are dropped; the words
// stand one space apart from column. "Net  total" gives "Net" at column and "total" at column+4.
// Each value points into words, which lives until the row is written.
BWPS_EXPORT int ReportWriteWords(TagRepInfo* report, const char* text, int column, int newLines,
                                 const char* separator)
{
    if (!Writes(report) || text == nullptr)
        return 0;
    const std::string sep = separator != nullptr && separator[0] != '\0' ? separator : " ";
    const std::string all = text;
    std::vector<std::string> words;
    for (size_t from = 0; from <= all.size();) {
        const size_t at = all.find(sep, from);
        const std::string w =
            all.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (!bwps::text::TrimSpace(w).empty())
            words.push_back(w);
        if (at == std::string::npos)
            break;
        from = at + sep.size();
    }
    std::vector<TagRepColumn> table(words.size() + 1);
    int at = column;
    for (size_t i = 0; i < words.size(); ++i) {
        TagRepColumn& c = table[i];
        c.type = REPORT_TYPE_TEXT;
        c.width = static_cast<int16_t>(words[i].size());
        std::snprintf(c.format, sizeof c.format, "%%-%ds", static_cast<int>(words[i].size()));
        c.value = words[i].c_str();
        c.column = at;
        at += static_cast<int>(words[i].size()) + 1;
    }
    return ReportWriteColumnRow(report, table.data(), newLines);
}

// Text of only '-', '=' and spaces becomes a rule of '=' if it has one and '-' otherwise, drawn in
// a narrow-font block with the line put back. Digits, dots and spaces go as one right-set column,
// and anything else as words.
BWPS_EXPORT int ReportWriteWordsEx(TagRepInfo* report, const char* text, int column, int newLines,
                                   const char* separator)
{
    if (!Writes(report) || text == nullptr)
        return 0;
    TagRepInfo& r = *report;
    const std::string t = text;
    const bool rule =
        !bwps::text::TrimSpace(t).empty() && t.find_first_not_of("-= ") == std::string::npos;
    if (rule) {
        const uint32_t line = r.line;
        ReportBlockBegin(&r, REPORT_FONT_NARROW);
        TagRepColumn c[2] = {};
        c[0].type = REPORT_TYPE_TEXT;
        c[0].column = column;
        c[0].width = static_cast<int16_t>(bwps::text::TrimSpace(t).size());
        ReportWriteColumnRule(&r, c, 0, t.find('=') != std::string::npos ? '=' : '-');
        ReportBlockEnd(&r);
        r.line = line;
        return newLines > 0 ? ReportNewLines(&r, newLines) : 0;
    }
    const bool digits = !bwps::text::TrimSpace(t).empty() &&
                        t.find_first_not_of("0123456789. ") == std::string::npos;
    if (digits) {
        TagRepColumn c[2] = {};
        c[0].type = REPORT_TYPE_TEXT;
        c[0].column = column;
        c[0].width = static_cast<int16_t>(t.size());
        c[0].align = REPORT_ALIGN_RIGHT_CELL;
        std::snprintf(c[0].format, sizeof c[0].format, "%%%ds", static_cast<int>(t.size()));
        c[0].value = text;
        return ReportWriteColumnRow(&r, c, newLines);
    }
    return ReportWriteWords(&r, text, column, newLines, separator);
}

// The line's lineLength bytes are kept for copies, and engine and office reports count a row. A
// text file gets any pending form feed first, and one extra line break when lines were skipped
// after the page's first flushed line. The buffer is always blanked, and 1 means aborted.
BWPS_EXPORT int ReportFlushLine(TagRepInfo* report)
{
    if (report == nullptr)
        return 0;
    TagRepInfo& r = *report;
    if (!SheetMode(r)) {
        const std::string line(r.lineBuffer, std::min<size_t>(r.lineLength, REPORT_LINE_SIZE));
        KeepCopyLine(r, line);
        if (EngineDestination(r) || OfficeActive(r))
            ++r.rowCount;
        if (r.destination == REPORT_TO_TEXT_FILE && r.fileHandle >= 0 && !r.aborted) {
            std::string bytes;
            if (r.formFeedPending) {
                bytes += '\f';
                r.formFeedPending = 0;
            }
            // a line skipped shows as an empty line, except in separated
            // values, where an empty line would be an empty record
            if (r.line > r.lastFlushedLine + 1 && r.lastFlushedLine != 0 &&
                r.outputMode != REPORT_MODE_SEPARATED)
                bytes += "\r\n";
            bytes += line;
            PutBytes(r, bytes);
            r.lastFlushedLine = r.line;
        }
    }
    Blank(r);
    return r.aborted ? 1 : 0;
}

BWPS_EXPORT int ReportNewLines(TagRepInfo* report, int count)
{
    // Counts below 1 do nothing. An office export only moves the line on.
    if (!Writes(report) || count < 1)
        return 0;
    TagRepInfo& r = *report;
    if (OfficeActive(r)) {
        r.line += static_cast<uint32_t>(count);
        Blank(r);
        return 0;
    }
    if (r.destination == REPORT_TO_TEXT_FILE) {
        // separated values hold the records of rows only: an empty line
        // (the page heading's, a rule's) is no record
        if (r.outputMode == REPORT_MODE_SEPARATED && !r.linePending) {
            Blank(r);
            r.line += static_cast<uint32_t>(count);
            return 0;
        }
        std::string text;
        if (r.linePending) {
            text.assign(r.lineBuffer, strnlen(r.lineBuffer, REPORT_LINE_SIZE - 1));
            if (r.outputMode == REPORT_MODE_SEPARATED) {
                // the record as the CSV writer made it
            } else if (SheetMode(r)) {
                // The separated values end after the last quote, or before
                // the last separator.
                size_t end = std::string::npos;
                for (size_t i = text.size(); i-- > 0;) {
                    if (text[i] == static_cast<char>(r.quoteChar)) {
                        end = i + 1;
                        break;
                    }
                    if (text[i] == static_cast<char>(r.separatorChar)) {
                        end = i;
                        break;
                    }
                }
                text = end == std::string::npos ? std::string() : text.substr(0, end);
            } else {
                // Cut to the report width with trailing spaces dropped, and escaped for HTML.
                if (text.size() > r.width)
                    text.resize(r.width);
                while (!text.empty() && text.back() == ' ')
                    text.pop_back();
                if (r.outputMode == REPORT_MODE_HTML)
                    text = bwps::markup::Escaped(text);
            }
        }
        // Separated values and sheets get one line break however many lines are counted; text and
        // HTML get one per line.
        const int pairs = (r.outputMode == REPORT_MODE_SEPARATED || SheetMode(r)) ? 1 : count;
        for (int i = 0; i < pairs; ++i)
            text += "\r\n";
        // Sheet modes write no bytes and only end a row that has cells.
        if (SheetMode(r)) {
            Blank(r);
            r.line += static_cast<uint32_t>(count);
            FxSheet* sheet = Sheet(r);
            if (sheet != nullptr && sheet->column > 0 && FxSheetEndRow(sheet) != 0) {
                ShowMessage(bwps::msg::kSheetRow, MESSAGE_DEFAULT_CONTEXT);
                r.aborted = 1;
                return 1;
            }
            return 0;
        }
        // The finished text, line breaks included, is flushed from the line buffer, cut to its
        // size.
        const size_t n = std::min<size_t>(text.size(), REPORT_LINE_SIZE - 1);
        std::memcpy(r.lineBuffer, text.data(), n);
        r.lineLength = static_cast<uint32_t>(n);
        r.line += static_cast<uint32_t>(count);
        return ReportFlushLine(&r);
    }
    // The engine's destinations.
    r.lineLength = r.linePending ? r.width : 0;
    if (r.fixedPageLines != 0) {
        r.line += static_cast<uint32_t>(count);
    } else {
        EngWord step{};
        step.head = EngHead{ENG_QUERY_LINE_STEP, sizeof step};
        int lines = 1;
        if (r.engine >= 0 && r.blockStartLine < 0 &&
            ReportEngineCall(r.engine, ENGINE_QUERY, &step) == 0)
            lines = std::max<int>(1, step.value);
        r.line += static_cast<uint32_t>(count == 1 ? lines : lines - 1 + count);
    }
    return ReportFlushLine(&r);
}

// Aborted reports, separated values and sheets skip the page's end work. Text files, but not HTML,
// owe a form feed before the next line.
BWPS_EXPORT int ReportEndPage(TagRepInfo* report)
{
    if (report == nullptr)
        return 0;
    TagRepInfo& r = *report;
    const bool skipped = r.aborted || r.outputMode == REPORT_MODE_SEPARATED || SheetMode(r);
    if (!skipped) {
        if (OfficeActive(r)) {
            SheetExportEndPage(r);
        } else {
            if (r.outputMode != REPORT_MODE_HTML && r.destination == REPORT_TO_TEXT_FILE)
                r.formFeedPending = 1;
            // Each extra copy repeats the kept lines: after a form feed in a file, or as a new
            // engine page with rows from 0. The list is copied before the loop and emptied after
            // it.
            if (r.engineSetup[REPORT_SETUP_LOADED_AT] == 'Y' && r.copies >= 2 && r.copyList != 0 &&
                !r.copyListFailed) {
                const std::vector<std::string> lines = Objects().copies[+r.copyList];
                for (uint32_t copy = 1; copy < r.copies && !r.aborted; ++copy) {
                    if (r.destination == REPORT_TO_TEXT_FILE) {
                        std::string bytes = "\f";
                        for (const std::string& l : lines)
                            bytes += l;
                        PutBytes(r, bytes);
                    } else if (r.engine >= 0) {
                        EngPageEnd end{};
                        end.head = EngHead{ENG_CMD_PAGE_END, sizeof end};
                        end.page = r.page;
                        ReportEngineCall(r.engine, ENGINE_COMMAND, &end);
                        int n = 0;
                        for (const std::string& l : lines) {
                            std::string text = l;
                            while (!text.empty() && (text.back() == ' ' || text.back() == '\r' ||
                                                     text.back() == '\n'))
                                text.pop_back();
                            if (!text.empty())
                                ReportEngineWriteString(&r, 0, n, REPORT_ALIGN_LEFT_CELL,
                                                        text.c_str(), static_cast<int>(text.size()),
                                                        nullptr);
                            ++n;
                        }
                    }
                }
                Objects().copies[+r.copyList].clear();
            }
        }
    }
    // Every non-office report ends the page in the engine, and a negative answer aborts it.
    if (!OfficeActive(r)) {
        EngPageEnd end{};
        end.head = EngHead{ENG_CMD_PAGE_END, sizeof end};
        end.page = r.page;
        if (ReportEngineCall(r.engine, ENGINE_COMMAND, &end) < 0)
            r.aborted = 1;
    }
    // Line counts start again, and the page is shown before its number goes up.
    r.lastFlushedLine = 0;
    r.line = 0;
    ShowPagePrinted(r, r.page);
    ++r.page;
    return 0;
}

// Only text and HTML modes, and neither kind 4 exports nor office exports, get a heading. A width
// above 0 sets the report width to twice that. The date block comes first: with a picture, date,
// time and page each on a line set right; otherwise date with page on one line and time below.
BWPS_EXPORT int ReportWritePageHeading(TagRepInfo* report, int width)
{
    if (!Writes(report))
        return 0;
    TagRepInfo& r = *report;
    if (r.outputMode != REPORT_MODE_TEXT && r.outputMode != REPORT_MODE_HTML)
        return 0;
    // an export's workbook or file by type holds the table only
    if ((r.destination == REPORT_TO_EXPORT && r.exportKind == 4) || OfficeActive(r))
        return 0;
    if (width > 0)
        r.width = static_cast<uint32_t>(width) * 2;
    const TagRepFont callerFont = r.font;
    const uint32_t start = r.line;
    const bool picture =
        reinterpret_cast<const TagCompanyRecord*>(r.companyRecord)->PictureShown == 'Y';
    int dateHeight = 0;
    if (r.headingBlock) {
        ReportBlockBegin(&r, 5);
        char page[32];
        std::snprintf(page, sizeof page, "Page %u", r.page);
        if (picture) {
            for (const char* text :
                 {static_cast<const char*>(r.headingDate), static_cast<const char*>(r.headingTime),
                  static_cast<const char*>(page)}) {
                ReportWriteText(&r, text, REPORT_ALIGN_RIGHT, 1);
                ReportNewLines(&r, 1);
            }
        } else {
            ReportWriteText(&r, r.headingDate, 1, 0);
            ReportWriteText(&r, page, REPORT_ALIGN_RIGHT, 1);
            ReportNewLines(&r, 1);
            ReportWriteText(&r, r.headingTime, 1, 1);
            ReportNewLines(&r, 1);
        }
        dateHeight = ReportBlockEnd(&r);
    }
    // Engine reports go back to the start line, so the company block stands beside the date block.
    if (r.destination != REPORT_TO_TEXT_FILE)
        r.line = start;
    ReportBlockBegin(&r, 0);
    const uint32_t headingStart = r.line;
    int written = 0;
    // Heading lines are centred in fonts 0 to 3 and the phone line in font 4; the picture spans
    // the heading's lines.
    for (int i = 0; i < 4 && r.headingLines[i] != 0; ++i) {
        ReportSetFont(&r, i);
        ReportWriteText(&r, reinterpret_cast<const char*>(r.companyRecord) + r.headingLines[i],
                        REPORT_ALIGN_CENTRE, 1);
        ReportNewLines(&r, 1);
        ++written;
    }
    if (r.phoneLine && r.phoneFax[0] != '\0') {
        ReportSetFont(&r, 4);
        ReportWriteText(&r, r.phoneFax, REPORT_ALIGN_CENTRE, 1);
        ReportNewLines(&r, 1);
    }
    if (picture && r.engine >= 0) {
        const auto* company = reinterpret_cast<const TagCompanyRecord*>(r.companyRecord);
        ReportEnginePicture(&r, Terminated(company->Picture, sizeof company->Picture).c_str(), 0,
                            static_cast<int>(headingStart), std::max(1, written), 0);
    }
    const int headingHeight = ReportBlockEnd(&r);
    r.font = callerFont;
    // A text file gets one blank line. Engine reports continue below the taller of the two blocks,
    // plus one, in the caller's font.
    if (r.destination == REPORT_TO_TEXT_FILE) {
        ReportNewLines(&r, 1);
    } else {
        r.line = start + static_cast<uint32_t>(std::max(dateHeight, headingHeight)) + 1;
        SetFontNow(r);
    }
    return r.aborted ? 1 : 0;
}

BWPS_EXPORT int ReportWritePageNumber(TagRepInfo* report, int column, int newLines)
{
    if (!Writes(report))
        return 0;
    TagRepInfo& r = *report;
    if (OfficeActive(r)) {
        r.line += static_cast<uint32_t>(std::max(0, newLines));
        return 0;
    }
    char text[32];
    std::snprintf(text, sizeof text, "Page no. %u", r.page);
    // -1 puts the text 9 columns short of the right edge: width 80 and "Page no. 3" give 61.
    if (column == -1)
        column = std::max(0, static_cast<int>(r.width) - static_cast<int>(std::strlen(text)) - 9);
    return ReportWriteText(&r, text, column, newLines);
}

BWPS_EXPORT int ReportWriteHeadingLine1(TagRepInfo* report, int column)
{
    return report != nullptr ? ReportWriteText(report, report->headingDate, column, 0) : 0;
}

BWPS_EXPORT int ReportWriteHeadingLine2(TagRepInfo* report, int column)
{
    return report != nullptr ? ReportWriteText(report, report->headingTime, column, 0) : 0;
}

BWPS_EXPORT int ReportClearLine(TagRepInfo* report)
{
    if (report != nullptr)
        Blank(*report);
    return 0;
}

BWPS_EXPORT int ReportWriteDashLine(int count, int newLines, TagRepInfo* report)
{
    if (count < 0)
        count = 0;
    // Two more dashes than count, so 10 gives 12.
    return ReportWriteText(report, std::string(static_cast<size_t>(count) + 2, '-').c_str(), 0,
                           newLines);
}

BWPS_EXPORT int ReportWriteField(TagRepInfo* report, const char* text, int column, int width,
                                 int newLines)
{
    if (!Writes(report) || text == nullptr)
        return 0;
    TagRepColumn c[2] = {};
    c[0].type = REPORT_TYPE_TEXT;
    c[0].column = column;
    c[0].width = static_cast<int16_t>(width);
    // The text is padded left-aligned to width, at least 1.
    std::snprintf(c[0].format, sizeof c[0].format, "%%-%ds", std::max(1, width));
    c[0].value = text;
    return ReportWriteColumnRow(report, c, newLines);
}

BWPS_EXPORT int ReportSetFont(TagRepInfo* report, int font)
{
    const TagRepFont f{font, -1, -1};
    return ReportSetFontRecord(report, &f);
}

// Font 0 inside a block switches the block's font to 0; outside a block it is only stored.
BWPS_EXPORT int ReportSetFontRecord(TagRepInfo* report, const TagRepFont* font)
{
    if (report == nullptr || font == nullptr)
        return 0;
    report->font = *font;
    if (report->engine >= 0 && font->id != 0)
        SetFontNow(*report);
    else if (report->engine >= 0 && font->id == 0 && report->blockStartLine >= 0)
        ReportEngineSwitchBlockFont(report, 0);
    return 0;
}

// The font is saved for ReportBlockEnd. Text files keep only that, and engine reports start the
// block at the current line in the given font.
BWPS_EXPORT int ReportBlockBegin(TagRepInfo* report, int font)
{
    if (report == nullptr)
        return 0;
    TagRepInfo& r = *report;
    r.blockFont = r.font;
    if (r.destination == REPORT_TO_TEXT_FILE)
        return 0;
    r.blockSavedLine = r.line;
    r.blockStartLine = static_cast<int32_t>(r.line);
    r.font = TagRepFont{font, -1, -1};
    ReportEngineBlockBegin(&r, font);
    return 0;
}

// Returns the block's height and sets the line just below it. Text files report 1 and keep the
// line. Office exports count lines moved, and a negative engine height falls back to that count.
BWPS_EXPORT int ReportBlockEnd(TagRepInfo* report)
{
    if (report == nullptr)
        return 0;
    TagRepInfo& r = *report;
    int height = 1;
    if (r.destination == REPORT_TO_TEXT_FILE) {
        r.font = r.blockFont;
        return 1;
    }
    if (OfficeActive(r)) {
        height = static_cast<int>(r.line - r.blockSavedLine);
    } else {
        height = ReportEngineBlockEnd(&r);
        if (height < 0)
            height = static_cast<int>(r.line - r.blockSavedLine);
    }
    r.line = r.blockSavedLine + static_cast<uint32_t>(std::max(0, height));
    r.blockStartLine = -1;
    r.font = r.blockFont;
    return height;
}

namespace {

// The person who chose where a report goes is told where it went as soon as
// it is done, before any key: the file written, which is also the copy a
// printer was given. A preview that was not printed, a stopped report and a
// report printed without the layout dialog (whose caller says what it did)
// say nothing here.
void SayWhereTheReportWent(const TagRepInfo& r, const std::string& file)
{
    // Silent, aborted, or with no file: nothing is said.
    if (r.silent || r.aborted || file.empty())
        return;
    // the file's name is the filesystem's (UTF-8); the message box shows
    // stored text
    const std::string done = "The report was written to " + bwps::encoding::StoredShown(file) + ".";
    FxMessageBox(nullptr, done.c_str(), nullptr, FX_MB_ICONINFORMATION, 0);
}

// The workbook an export wrote: its name as given, a name without a folder
// taken from the current folder (the company's), as the workbook took it.
std::string WorkbookWritten(const TagRepInfo& r)
{
    const std::string name = Terminated(r.exportFile, sizeof r.exportFile);
    std::error_code ec;
    // Relative to the current folder; on error the name stays as given.
    const std::filesystem::path whole = std::filesystem::absolute(name, ec);
    return name.empty() || ec ? name : whole.lexically_normal().string();
}

// A report whose file could not be written (the printer's folder, or the
// export's, refused it): it was not printed, and the line says why.
void ShowReportNotWritten(const std::string& why)
{
    std::string text = why;
    // The first letter is made lower case so the reason reads on after the colon.
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    text = "The report was not printed: " + text +
           " Make its folder writable, or choose another folder.";
    FxMessageBox(nullptr, bwps::encoding::StoredShown(text).c_str(), nullptr, FX_MB_ICONERROR, 0);
}

}  // namespace

// Returns 0 when the report was written and 1 otherwise. Progress and status windows close first,
// then the destination. For a text file a pending line is flushed and the HTML tail written; an
// aborted sheet is closed and its file deleted. Then the aside file is placed, or dropped when
// aborted.
BWPS_EXPORT int ReportClose(TagRepInfo* report)
{
    if (report == nullptr)
        return 0;
    TagRepInfo& r = *report;
    int result = 0;
    EndPagesShown(r);
    if (!r.keepStatus)
        CloseStatusWindow();
    if (r.destination == REPORT_TO_TEXT_FILE) {
        if (r.linePending && !r.aborted)
            ReportNewLines(&r, 1);
        if (r.htmlWriter != 0 && !r.aborted)
            EndHtml(r);
        if (FxSheet* sheet = Sheet(r)) {
            // written stays false for an aborted sheet, and no message follows since aborted is
            // tested too.
            const bool written = !r.aborted ? FxSheetClose(sheet) == 0 : false;
            if (r.aborted)
                FxSheetClose(sheet), FxFileDelete(r.outputFile);
            Objects().sheets.erase(+r.sheetWriter);
            r.sheetWriter = 0;
            if (!written && !r.aborted) {
                ShowMessage(bwps::msg::kNotPutInPlace, MESSAGE_DEFAULT_CONTEXT);
                result = 1;
            }
        }
        if (!CommitTextFile(r, !r.aborted))
            result = 1;
        if (result == 0)
            SayWhereTheReportWent(r, r.outputFile);
    } else if (OfficeActive(r)) {
        if (SheetExportClose(r) < 0)
            result = 1;
        else
            SayWhereTheReportWent(r, WorkbookWritten(r));
    } else if (r.engine >= 0) {
        // A compiled layout made for this job is no longer needed.
        RemoveTemporaryLayout();
        // A page left part-written is ended when the caller asked for that.
        if (r.endPageOnClose && r.line != 0 && !r.aborted)
            ReportEndPage(&r);
        if (r.aborted) {
            // A failed or stopped report prints nothing and leaves any
            // older file of its name as it was.
            uint16_t drop = 1;
            // Ends the engine job with drop set and returns 1 at once.
            ReportEngineCall(r.engine, ENGINE_END_JOB, &drop);
            r.engine = -1;
            DropCopies(r);
            return 1;
        }
        if (ReportEngineEnd(r.engine) != 0)
            result = 1;
        r.engine = -1;
        // The engine's error goes to the transcript. With an output file it is the printer's
        // refusal, and without one the report was not written.
        if (result != 0 && ReportEngineLastError()[0] != '\0') {
            // the engine's lines name files in UTF-8; the transcript takes
            // stored text
            FxTranscriptNote(bwps::encoding::StoredShown(ReportEngineLastError()).c_str());
            // A PDF the printer did not take is kept; one that could not be
            // written means the report was not printed at all.
            // The queue's own reason (what the spool command said) follows.
            if (ReportEngineLastOutput()[0] != '\0')
                ShowMessageWithLines(bwps::msg::kPrinterDidNotTakeReport, MESSAGE_DEFAULT_CONTEXT,
                                     bwps::encoding::StoredShown(ReportEngineLastError()).c_str());
            else
                ShowReportNotWritten(ReportEngineLastError());
        }
        if (r.destination == REPORT_TO_EXPORT && r.openWhenDone && result == 0)
            FxTranscriptNote(
                ("open " + bwps::encoding::StoredShown(ReportEngineLastOutput())).c_str());
        // a preview went to a file only when it was printed from there
        if (result == 0)
            SayWhereTheReportWent(r, ReportEngineLastOutput());
    }
    // Kept lines are dropped on every path that reaches the end.
    DropCopies(r);
    return result;
}

BWPS_EXPORT int ReportReopenPort(TagRepInfo* report)
{
    if (report == nullptr || report->destination != REPORT_TO_PRINTER)
        return 1;
    // The printer is the engine's: there is no device to open again.
    return 1;
}

BWPS_EXPORT int ReportIsOutputSuppressed(const TagRepInfo* report)
{
    // Any mode but text and HTML counts as suppressed.
    return report != nullptr && report->outputMode != REPORT_MODE_TEXT &&
           report->outputMode != REPORT_MODE_HTML;
}

BWPS_EXPORT int ReportIsExport(const TagRepInfo* report)
{
    return report != nullptr && report->destination == REPORT_TO_EXPORT;
}

BWPS_EXPORT int ReportIsExportKind(const TagRepInfo* report, int kind)
{
    // Kind 0 matches any export.
    return ReportIsExport(report) && (kind == 0 || report->exportKind == kind);
}

BWPS_EXPORT int ReportIsSpreadsheetActive(const TagRepInfo* report)
{
    return report != nullptr && OfficeActive(*report);
}

BWPS_EXPORT int ReportToggleWidth(TagRepInfo* report)
{
    if (report != nullptr && !report->aborted)
        report->wide = report->wide ? 0 : 1;
    return 0;
}

BWPS_EXPORT int ReportShadeStub(void)
{
    return 0;
}

BWPS_EXPORT int ReportCheckUserBreakEx(TagRepInfo* report, void* work)
{
    int stop = 0;
    // Kind 4 exports zero 32 bytes of work and read a key only on a terminal or while a script
    // remains; any key stops. Others ask ReportCheckUserBreak.
    if (report != nullptr && report->destination == REPORT_TO_EXPORT && report->exportKind == 4) {
        if (work != nullptr)
            std::memset(work, 0, 32);
        if (FxUsingTerminal() || FxScriptRemaining() != 0)
            stop = FxGetKey(0) != 0 ? 1 : 0;
    } else {
        stop = ReportCheckUserBreak(work);
    }
    // A stopped report is not put in place: its close drops what was written.
    if (stop && report != nullptr)
        report->aborted = 1;
    return stop;
}

BWPS_EXPORT int PackAddressLines(char* block)
{
    if (block == nullptr)
        return 0;
    char packed[357] = {};
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const std::string line = bwps::text::TrimSpace(Terminated(block + 41 * i, 41));
        if (line.empty())
            continue;
        std::snprintf(packed + 41 * n, 41, "%s", line.c_str());
        ++n;
    }
    std::string fifth = bwps::text::TrimSpace(Terminated(block + 41 * 4, 41));
    if (fifth.empty()) {
        char joined[128] = {};
        JoinCityStateZip(block, joined);
        fifth = joined;
    }
    std::snprintf(packed + 41 * n, 41, "%s", fifth.c_str());
    std::memcpy(block, packed, sizeof packed);
    return 0;
}

// The address block: five lines of 41, then city (41) at 205, state (3)
// at 246, zip (11) at 249.
BWPS_EXPORT int JoinCityStateZip(const char* block, char* out)
{
    // Trailing spaces leave the city, and state and zip are trimmed and joined with single spaces.
    // "Springfield", "IL" and "62701-" give "Springfield IL 62701". out must hold the whole text.
    if (block == nullptr || out == nullptr)
        return 0;
    std::string city = Terminated(block + 205, 41);
    while (!city.empty() && city.back() == ' ')
        city.pop_back();
    const std::string state = bwps::text::TrimSpace(Terminated(block + 246, 3));
    const std::string zip = bwps::text::TrimSpace(Terminated(block + 249, 11));
    std::string text = city;
    if (!state.empty())
        text += (text.empty() ? "" : " ") + state;
    if (!zip.empty())
        text += (text.empty() ? "" : " ") + zip;
    // An empty zip extension ("12345-") leaves no dash behind.
    const size_t tail = text.find_last_not_of(" -");
    if (tail != std::string::npos && tail + 1 < text.size() &&
        text.find('-', tail + 1) != std::string::npos)
        text = text.substr(0, text.find('-', tail + 1));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::strcpy(out, text.c_str());
    return 0;
}

BWPS_EXPORT int ReportClearRangeWord(char* text)
{
    if (text == nullptr)
        return 0;
    const std::string word = Upper(bwps::text::TrimSpace(text));
    // "FIRST" or "LAST" in any case, spaces aside, empties the text.
    if (word == "FIRST" || word == "LAST")
        text[0] = '\0';
    return 0;
}

}  // extern "C"

extern "C" BWPS_EXPORT void ResetOfficeAutomation(void);

// Each open file is closed and its aside file dropped, so no target is replaced. Kept copies,
// sheet blocks and page windows go, then the office automation is reset.
extern "C" BWPS_EXPORT void ResetReportWriterState(void)
{
    for (auto& [handle, file] : Files()) {
        FxFileClose(handle);
        file.aside.Drop();
    }
    Files().clear();
    Objects().copies.clear();
    Objects().sheets.clear();
    for (auto& [report, window] : Objects().pages)
        FxProgressClose(window);
    Objects().pages.clear();
    ResetOfficeAutomation();
}
