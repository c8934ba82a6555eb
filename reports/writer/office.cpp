// The office export: a report's table (its rows of cells, without page
// headings or rules), a sheet a page, handed cell by cell to the office
// library (loaded by name from the program folder) in its 2468-byte request
// block; and the mail merges of the second library.
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bwps/export.h"
#include "bwps/report_services.h"
#include "bwps/session.h"
#include "bwps/string_names.h"
#include "fx.h"
#include "office_automation.h"
#include "report_engine.h"
#include "reports/writer/writer_internal.h"

namespace bwps::writer {
namespace {

// The office library holder. The component start-up that an office
// library needs elsewhere has nothing to start here: it cannot fail, and
// `comStarted` only says that this holder made it, so that whoever started
// it ends it. The library is freed when the system is unloaded.
struct Office {
    // The dlopen handle of the office library. excel and merge are its two entry points, and
    // LoadLibrary leaves the library loaded only when it found both.
    void* library = nullptr;
    OfficeEntry excel = nullptr;
    OfficeEntry merge = nullptr;
    bool comStarted = false;
    int excelAnswer = -1;  // cached availability, -1 not asked
    int mergeAnswer = -1;
    // The sheet's rows: each report line that puts a cell in it is the next
    // row, so that the lines of headings and rules leave no empty rows.
    uint32_t rowsUsed = 0;
    // The report line that last received a cell, so that several cells of one line share a row. -1
    // means no line yet; it is reset together with rowsUsed for each new sheet.
    int64_t lastLine = -1;

    Office() = default;
    Office(const Office&) = delete;
    Office& operator=(const Office&) = delete;
    // The function-local static in TheOffice runs this at program end, so a library still loaded
    // then is closed.
    ~Office() { Release(); }
    // Frees the library and clears the entries (the answers stay).
    void Release()
    {
        if (library != nullptr)
            dlclose(library);
        library = nullptr;
        excel = nullptr;
        merge = nullptr;
    }
};
Office& TheOffice()
{
    static Office office;
    return office;
}

struct MergeLibrary {
    void* library = nullptr;
};
MergeLibrary& TheMerge()
{
    static MergeLibrary merge;
    return merge;
}

// Returns the folder, with its trailing slash, of the module that holds this code, found through
// dladdr on the address of TheOffice. For example, "/opt/app/lib/libwriter.so" gives
// "/opt/app/lib/". It returns "" when dladdr fails or the name has no slash.
std::string OwnFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&TheOffice), &info) == 0 || info.dli_fname == nullptr)
        return "";
    std::string path = info.dli_fname;
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

void* LoadByName(const char* name)
{
    // The program folder is tried before this module's own folder, and empty folders are skipped.
    // The first library that dlopen loads is returned, or null when neither loads.
    for (const std::string& folder : {ProgramFolder(), OwnFolder()}) {
        if (folder.empty())
            continue;
        if (void* library = dlopen((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL))
            return library;
    }
    return nullptr;
}

void Warn(const std::string& text)
{
    FxMessageBoxEx(text.c_str(), FxGetAppCaption(0), FX_MB_OK | 0x30);
}

// The office library of the program folder.
std::string OfficeLibraryPath()
{
    const std::string folder = ProgramFolder();
    // With no program folder the path is "", which LibraryFilePresent treats as absent.
    return folder.empty() ? std::string() : folder + OFFICE_LIBRARY_NAME;
}

bool LibraryFilePresent()
{
    std::error_code ec;
    const std::string path = OfficeLibraryPath();
    // The error_code overload makes a failing file check answer false instead of throwing.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool LoadLibrary(bool showErrors)
{
    Office& o = TheOffice();
    // A library that this function leaves loaded always has both entries, because every failure
    // after dlopen releases it.
    if (o.library != nullptr)
        return true;
    if (!LibraryFilePresent()) {
        if (showErrors)
            Warn(std::string("Unable to load ") + OFFICE_LIBRARY_NAME +
                 ".\n Please, make sure that this library is installed in your program directory.");
        return false;
    }
    o.library = dlopen(OfficeLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (o.library == nullptr) {
        // Unlike the missing-file and missing-entry cases, this warning is shown even when
        // showErrors is false.
        Warn(std::string("Unable to load ") + OFFICE_LIBRARY_NAME + ".");
        return false;
    }
    o.excel = reinterpret_cast<OfficeEntry>(dlsym(o.library, "BwExcelAutomation"));
    o.merge = reinterpret_cast<OfficeEntry>(dlsym(o.library, "BwMailMergeAutomation"));
    if (o.excel == nullptr || o.merge == nullptr) {
        if (showErrors) {
            char text[256];
            // Names the first entry that is missing; when both are missing, only BwExcelAutomation
            // is named.
            std::snprintf(text, sizeof text, "Can't find Interface function '%s' in module %s",
                          o.excel == nullptr ? "BwExcelAutomation" : "BwMailMergeAutomation",
                          OFFICE_LIBRARY_NAME);
            Warn(text);
        }
        // Releasing on failure means the next call starts over from dlopen instead of keeping a
        // half-resolved library.
        o.Release();
        return false;
    }
    return true;
}

// Whether the library answers a zeroed request of `size` bytes with `set`
// written at `at` through its entry (excel or merge): not -1. The answer
// is kept in `answer` for the process until asked with force. With
// unloadAfter, what the question started (the library, the component
// start-up) is ended again.
int AskAvailable(int& answer, OfficeEntry Office::*entry, size_t size, size_t at, uint32_t set,
                 int showErrors, int unloadAfter, int force)
{
    Office& o = TheOffice();
    // A cached answer (0 or 1) is returned without touching the library unless force is set; -1
    // means no answer yet.
    if (answer >= 0 && !force)
        return answer;
    if (!LibraryFilePresent()) {
        // Called only for its missing-file warning. The answer 0 is cached, so later calls stay
        // silent until force is set.
        if (showErrors)
            LoadLibrary(true);  // says why
        answer = 0;
        return 0;
    }
    // Records the state from before the question so that unloadAfter undoes only what this call
    // added.
    const bool wasLoaded = o.library != nullptr;
    const bool wasStarted = o.comStarted;
    OfficeAutomationStart(showErrors, 1);
    std::vector<unsigned char> probe(size, 0);
    std::memcpy(probe.data() + at, &set, sizeof set);
    // Only a -1 from the entry, or a missing entry, gives 0. Any other reply, including 0, gives
    // 1.
    answer = o.*entry != nullptr && (o.*entry)(probe.data()) != -1 ? 1 : 0;
    // If the library was not loaded before, it is closed again, and the start-up flag is cleared
    // only if this call set it. If the library was already loaded, it stays loaded, and only a
    // start-up this call made is undone.
    if (unloadAfter) {
        if (!wasLoaded)
            OfficeAutomationStop(wasStarted ? 0 : 1);
        else if (!wasStarted)
            o.comStarted = false;
    }
    return answer;
}

OfficeRequest& Request(TagRepInfo& r)
{
    static_assert(sizeof(OfficeRequest) == REPORT_AUTOMATION_SIZE, "request block");
    // The request block is overlaid on the report's automationRequest bytes. The static_assert
    // keeps the struct and that buffer the same size.
    return *reinterpret_cast<OfficeRequest*>(r.automationRequest);
}

int Send(TagRepInfo& r, uint32_t code)
{
    Request(r).request = code;
    // Returns -1 when no excel entry is loaded, which callers treat in different ways: AddSheet
    // fails on -1 only for the count, and SheetExportStart fails on any negative value.
    return CallExcelAutomation(r.automationRequest);
}

void FontInto(TagRepInfo& r, OfficeFont& out, int font)
{
    std::memset(&out, 0, sizeof out);
    const auto& setup = *reinterpret_cast<const EngSetup*>(r.engineSetup);
    // Font ids outside the engine's table are clamped into range; for example, -1 uses font 0.
    const int f = std::clamp(font, 0, ENGINE_FONT_COUNT - 1);
    std::memcpy(out.face, setup.fonts[f].face, sizeof out.face);
    out.face[sizeof out.face - 1] = '\0';
    const int style = setup.fonts[f].style;
    // Engine style bits 1, 4 and 8 become request bits 1, 2 and 4. For example, style 5 (1|4)
    // gives 3, and any other engine bits are dropped.
    out.style = ((style & 1) ? 1u : 0u) | ((style & 4) ? 2u : 0u) | ((style & 8) ? 4u : 0u);
    out.size = setup.fonts[f].value;
    out.colour = 0;
}

// Counts the sheets, adds one, selects it as number count+1 and reapplies the column set. The row
// counters are reset so the new sheet fills from row 1.
bool AddSheet(TagRepInfo& r)
{
    const int count = Send(r, OFFICE_COUNT_SHEETS);
    // The count fails only on -1; adding, selecting and applying fail on 0.
    if (count == -1)
        return false;
    if (Send(r, OFFICE_ADD_SHEET) == 0)
        return false;
    TheOffice().rowsUsed = 0;
    TheOffice().lastLine = -1;
    Request(r).sheet = static_cast<uint32_t>(count + 1);
    if (Send(r, OFFICE_SELECT_SHEET) == 0)
        return false;
    return Send(r, OFFICE_APPLY_COLUMNS) != 0;
}

// The spreadsheet column of a report column: -6 the last, -5 the first, -4
// the middle, else the column found for its position.
int SheetColumn(TagRepInfo& r, int column, int position)
{
    OfficeRequest& q = Request(r);
    if (column == REPORT_ALIGN_RIGHT)
        return q.lastColumn;
    if (column == REPORT_ALIGN_LEFT)
        return q.firstColumn;
    if (column == REPORT_ALIGN_CENTRE)
        return q.middleColumn;
    int number = 0;
    // Gives 0 when no column is enabled, since the search then finds nothing.
    return ReportFindSpreadsheetColumn(&r, position, &number) ? number : 0;
}

// Only the run of enabled columns from index 0 up to the first disabled one counts. The first and
// last numbers come from that run, and the middle is the column found at half the distance from
// the first start to the last end. With the eight default columns (0..79) this is position 39,
// which no column contains, so the next column that starts later (40, number 5) is chosen.
void WorkOutColumns(TagRepInfo& r)
{
    OfficeRequest& q = Request(r);
    int last = -1;
    for (int i = 0; i < 256 && q.enabled[i]; ++i)
        last = i;
    q.firstColumn = last >= 0 ? static_cast<uint16_t>(q.numbers[0]) : 1;
    q.lastColumn = last >= 0 ? static_cast<uint16_t>(q.numbers[last]) : 1;
    int middle = 0;
    if (last >= 0 && ReportFindSpreadsheetColumn(&r, (q.ends[last] - q.starts[0]) / 2, &middle))
        q.middleColumn = static_cast<uint16_t>(middle);
    else
        q.middleColumn = q.firstColumn;
}

}  // namespace

bool SheetExportStart(TagRepInfo& r)
{
    // The whole block is cleared first, so nothing from an earlier export reaches the library.
    std::memset(r.automationRequest, 0, sizeof r.automationRequest);
    if (!ExcelAutomationAvailable(1, 0, 0) || !OfficeAutomationStart(1, 1))
        return false;
    // The page length is set so high that the line count seldom forces a page end during the
    // export.
    r.linesPerPage = 65535;
    const int font = r.wide ? REPORT_FONT_WIDE : REPORT_FONT_NARROW;
    r.font = TagRepFont{font, -1, -1};
    OfficeRequest& q = Request(r);
    q.currentFont = static_cast<uint32_t>(font);
    FontInto(r, q.reportFont, font);
    // Both fonts start the same and currentFont matches, so cells are written without a font
    // change until the report's font id differs.
    q.cellFont = q.reportFont;
    SetText(q.workbook, Terminated(r.exportFile, sizeof r.exportFile));
    q.openWhenDone = r.openWhenDone;
    TheOffice().rowsUsed = 0;
    TheOffice().lastLine = -1;
    // Only a negative reply counts as failure here; Send gives -1 when no excel entry is loaded.
    if (Send(r, OFFICE_OPEN) < 0) {
        FxTranscriptNote("office export: the workbook could not be started");
        return false;
    }
    // Starts with the fixed default columns (mode 1), which the report may later replace through
    // modes 2 and 3.
    return ReportSetSpreadsheetColumns(&r, nullptr, 1) != 0;
}

// The workbook holds the report's table: a text set on the page's centre
// or edges (a title, a page number) and a rule drawn in characters are no
// cells of it.
bool TableCell(const TagRepColumn& c, const std::string& text)
{
    // For example, "----" and "= =" are left out, while "" and "-5" are kept. A negative column
    // means an aligned position, not a place in the table.
    return c.column >= 0 && (text.empty() || text.find_first_not_of("-= ") != std::string::npos);
}

int SheetExportWriteRow(TagRepInfo& r, const TagRepColumn* columns, int newLines)
{
    OfficeRequest& q = Request(r);
    int answer = 1;
    // The column list must end with a REPORT_TYPE_END entry, because nothing else bounds the loop.
    for (const TagRepColumn* c = columns; c->type != REPORT_TYPE_END; ++c) {
        if (c->skip || c->value == nullptr)
            continue;
        const std::string text = bwps::text::TrimSpace(FormatColumn(*c, true));
        if (!TableCell(*c, text))
            continue;
        // A sheet asked for by SheetExportEndPage is added only when a real cell arrives, so a
        // page end after the last cell adds no empty sheet.
        if (q.newSheetDue) {
            AddSheet(r);
            q.newSheetDue = 0;
        }
        Office& o = TheOffice();
        if (o.lastLine != static_cast<int64_t>(r.line)) {
            o.lastLine = r.line;
            ++o.rowsUsed;
        }
        const int position = std::max(0, static_cast<int>(c->column));
        q.column = static_cast<uint32_t>(SheetColumn(r, c->column, position));
        q.row = o.rowsUsed;
        q.option1 = q.option2 = 1;
        SetText(q.text, text);
        // a code of digits ("0000002002") stays text; only a number
        // column's value goes in as a number
        q.numberCell = IsNumberType(c->type) ? 1u : 0u;
        int align = c->align;
        if (c->type == REPORT_TYPE_CHAR || IsNumberType(c->type))
            align = REPORT_ALIGN_RIGHT_CELL;
        // Aligns -5 and -2, and any column position (0 or above), give 1. Aligns -6 and -3 give 2.
        // Everything else gives 3.
        q.align = align == -5 || align == -2 || align >= 0 ? 1u
                  : align == -6 || align == -3             ? 2u
                                                           : 3u;
        uint32_t code = OFFICE_WRITE_CELL;
        // A font change is sent once, with the font-carrying write code, and later cells use the
        // plain write until the font changes again.
        if (q.currentFont != static_cast<uint32_t>(r.font.id)) {
            q.currentFont = static_cast<uint32_t>(r.font.id);
            FontInto(r, q.cellFont, r.font.id);
            code = OFFICE_WRITE_CELL_FONT;
        }
        if (Send(r, code) == 0)
            answer = 0;
    }
    // A negative newLines value advances no lines.
    r.line += static_cast<uint32_t>(std::max(0, newLines));
    // The result is inverted: 0 when every send succeeded, 1 when any failed. A failure does not
    // stop the remaining cells from being sent.
    return answer ? 0 : 1;
}

// A rule is no cell of the table: the workbook leaves it out, as it leaves
// out the lines drawn in characters.
int SheetExportWriteRule(TagRepInfo& r, const TagRepColumn*, int newLines, int)
{
    r.line += static_cast<uint32_t>(std::max(0, newLines));
    return 0;
}

int SheetExportEndPage(TagRepInfo& r)
{
    OfficeRequest& q = Request(r);
    // The first page end only marks a sheet as due. A second page end while one is still due adds
    // a sheet at once and leaves the mark set, so the next cell starts yet another sheet.
    if (!q.newSheetDue) {
        q.newSheetDue = 1;
        return 0;
    }
    return AddSheet(r) ? 0 : 1;
}

int SheetExportClose(TagRepInfo& r)
{
    const int count = Send(r, OFFICE_COUNT_SHEETS);
    // With more than one sheet, the first is selected again before closing.
    if (count > 1) {
        Request(r).sheet = 1;
        Send(r, OFFICE_SELECT_SHEET);
    }
    return Send(r, OFFICE_CLOSE);
}

}  // namespace bwps::writer

using namespace bwps::writer;

extern "C" {

BWPS_EXPORT int ReportSetSpreadsheetColumns(TagRepInfo* report, const TagRepColumn* columns,
                                            int mode)
{
    // Returns 0 for a null report, a null list in modes 2 and 3, or any other mode, without
    // sending anything.
    if (report == nullptr)
        return 0;
    TagRepInfo& r = *report;
    OfficeRequest& q = Request(r);
    int n = 0;
    // Mode 1 sets fixed ten-character columns, 8 for a narrow report and 14 for a wide one. Column
    // n spans starts n*10 to ends n*10+9 and is numbered n+1.
    if (mode == 1) {
        std::memset(q.enabled, 0, sizeof q.enabled);
        const int count = r.wide ? 14 : 8;
        for (; n < count; ++n) {
            q.starts[n] = static_cast<int16_t>(n * 10);
            q.ends[n] = static_cast<int16_t>(n * 10 + 9);
            q.numbers[n] = static_cast<int16_t>(n + 1);
            q.enabled[n] = 1;
        }
        q.filledFromList = 0;
    } else if (mode == 2 || mode == 3) {
        if (columns == nullptr)
            return 0;
        if (mode == 2)
            std::memset(q.enabled, 0, sizeof q.enabled);
        while (n < 256 && q.enabled[n])
            ++n;
        for (const TagRepColumn* c = columns; c->type != REPORT_TYPE_END && n < 256; ++c, ++n) {
            // A width of 0 falls back to the length of the column's format text.
            const int width =
                c->width != 0 ? c->width : static_cast<int>(strnlen(c->format, sizeof c->format));
            q.starts[n] = static_cast<int16_t>(std::max(0, static_cast<int>(c->column)));
            q.ends[n] = static_cast<int16_t>(std::max(0, static_cast<int>(c->column)) + width);
            q.numbers[n] = static_cast<int16_t>(n + 1);
            q.enabled[n] = 1;
        }
        q.filledFromList = 1;
    } else {
        return 0;
    }
    // The three columns are cleared and then recomputed from the new set before it is applied.
    q.firstColumn = q.middleColumn = q.lastColumn = 0;
    WorkOutColumns(r);
    return Send(r, OFFICE_APPLY_COLUMNS) != 0 ? 1 : 0;
}

// Tries three searches in turn: the enabled column whose span holds position; otherwise the first
// enabled column that starts after it; otherwise the last enabled column. For example, position
// 200 with the narrow defaults gives number 8. It returns 0 only when no column is enabled.
BWPS_EXPORT int ReportFindSpreadsheetColumn(TagRepInfo* report, int position, int* number)
{
    if (report == nullptr || number == nullptr)
        return 0;
    const OfficeRequest& q = Request(*report);
    int last = -1;
    for (int i = 0; i < 256 && q.enabled[i]; ++i) {
        last = i;
        if (q.starts[i] <= position && position < q.ends[i]) {
            *number = q.numbers[i];
            return 1;
        }
    }
    for (int i = 0; i <= last; ++i)
        if (q.starts[i] > position) {
            *number = q.numbers[i];
            return 1;
        }
    if (last >= 0) {
        *number = q.numbers[last];
        return 1;
    }
    return 0;
}

BWPS_EXPORT int ReportSendSpreadsheetCommand(TagRepInfo* report, int argument)
{
    // Returns 0 without sending when the report has no active office export.
    if (report == nullptr || !OfficeActive(*report))
        return 0;
    OfficeRequest& q = Request(*report);
    // The command's argument travels in the row field.
    q.row = static_cast<uint32_t>(argument);
    q.column = 1;
    return Send(*report, OFFICE_COMMAND1);
}

BWPS_EXPORT int ReportSpreadsheetCommand11(TagRepInfo* report)
{
    if (report == nullptr || !OfficeActive(*report))
        return 0;
    return Send(*report, OFFICE_COMMAND0);
}

static std::string Caption()
{
    char caption[128] = {};
    FxLoadString(bwps::str::kMailMergeCaption, sizeof caption, caption);
    return caption;
}

// The mail merge library is loaded on first use and kept. Load or lookup failures show the dlerror
// text, or a fixed message when there is none, and return 0.
static int RunMerge(const char* entryName, const char* code)
{
    MergeLibrary& m = TheMerge();
    if (m.library == nullptr)
        m.library = LoadByName(MAILMERGE_LIBRARY_NAME);
    if (m.library == nullptr) {
        const char* why = dlerror();
        FxMessageBoxEx(why != nullptr ? why : "The mail merge library could not be loaded.",
                       Caption().c_str(), FX_MB_OK | 0x30);
        return 0;
    }
    auto entry = reinterpret_cast<MailMergeEntry>(dlsym(m.library, entryName));
    if (entry == nullptr) {
        const char* why = dlerror();
        FxMessageBoxEx(why != nullptr ? why : "The mail merge entry is missing.", Caption().c_str(),
                       FX_MB_OK | 0x30);
        return 0;
    }
    MailMergeRequest request{};
    // The merge kind follows from the entry name, so only "VendorMailMerge" selects vendors.
    request.kind =
        std::strcmp(entryName, "VendorMailMerge") == 0 ? MAILMERGE_VENDORS : MAILMERGE_CUSTOMERS;
    SetText(request.dataFolder,
            Terminated(GetSessionPaths()->DataPath, sizeof GetSessionPaths()->DataPath));
    // A null code is sent as an empty string; any other code is trimmed of spaces first.
    SetText(request.code, code != nullptr ? bwps::text::TrimSpace(code) : "");
    return entry(&request);
}

BWPS_EXPORT int RunCustomerMailMerge(const char* customerCode)
{
    return RunMerge("CustomerMailMerge", customerCode);
}

BWPS_EXPORT int RunVendorMailMerge(const char* vendorCode)
{
    return RunMerge("VendorMailMerge", vendorCode);
}

}  // extern "C"

extern "C" {

BWPS_EXPORT int OfficeLibraryPresent(void)
{
    return LibraryFilePresent() ? 1 : 0;
}

BWPS_EXPORT int OfficeLibraryLoaded(void)
{
    return TheOffice().library != nullptr ? 1 : 0;
}

BWPS_EXPORT int OfficeComInitialized(void)
{
    return TheOffice().comStarted ? 1 : 0;
}

BWPS_EXPORT int OfficeLibraryLoad(int showErrors)
{
    return LoadLibrary(showErrors != 0) ? 1 : 0;
}

BWPS_EXPORT int OfficeAutomationStart(int showErrors, int startCom)
{
    Office& o = TheOffice();
    if (!LoadLibrary(showErrors != 0))
        return 0;
    // the component start-up: nothing to start here, so it cannot fail
    if (startCom && !o.comStarted)
        o.comStarted = true;
    return 1;
}

BWPS_EXPORT void OfficeAutomationStop(int endCom)
{
    Office& o = TheOffice();
    // With endCom 0 the flag stays set, so a start-up made elsewhere is not ended along with the
    // library.
    o.Release();
    if (endCom)
        o.comStarted = false;
}

BWPS_EXPORT int CallExcelAutomation(void* request)
{
    Office& o = TheOffice();
    return o.excel != nullptr ? o.excel(request) : -1;
}

BWPS_EXPORT int CallMailMergeAutomation(void* request)
{
    Office& o = TheOffice();
    return o.merge != nullptr ? o.merge(request) : -1;
}

BWPS_EXPORT int ExcelAutomationAvailable(int showErrors, int unloadAfter, int force)
{
    Office& o = TheOffice();
    // The probe is a zeroed request block with OFFICE_PROBE written into its request field.
    return AskAvailable(o.excelAnswer, &Office::excel, REPORT_AUTOMATION_SIZE,
                        offsetof(OfficeRequest, request), OFFICE_PROBE, showErrors, unloadAfter,
                        force);
}

BWPS_EXPORT int MailMergeAutomationAvailable(int showErrors, int unloadAfter, int force)
{
    Office& o = TheOffice();
    // The probe is a zeroed mail merge request with 1 in its probe field.
    return AskAvailable(o.mergeAnswer, &Office::merge, MAILMERGE_REQUEST_SIZE,
                        offsetof(MailMergeRequest, probe), 1, showErrors, unloadAfter, force);
}

BWPS_EXPORT void ResetOfficeAutomation(void)
{
    // Returns the holder to its first-use state. Both cached answers are cleared, so the next
    // availability questions ask the library again.
    Office& o = TheOffice();
    o.Release();
    o.comStarted = false;
    o.excelAnswer = -1;
    o.mergeAnswer = -1;
    o.rowsUsed = 0;
    o.lastLine = -1;
}

}  // extern "C"
