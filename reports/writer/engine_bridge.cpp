// The bridge to the report engine: the library loaded by name from the
// program folder, the job start in its fixed order, and the commands the
// writer sends while it writes.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/progress.h"
#include "bwps/session.h"
#include "fx.h"
#include "report_engine.h"
#include "reports/writer/writer_internal.h"

namespace bwps::writer {
namespace {

// Cached state of the loaded engine library and the entry points found in it. Only entry is
// required; the others may stay null, and the calls made here check each one before use.
struct Engine {
    void* library = nullptr;
    // Set after a failed load, so the "could not be loaded" message shows once, until
    // ResetReportEngineBridge clears it.
    bool tried = false;
    int (*entry)(int, int, void*) = nullptr;
    int (*defaultPrinter)(const char*, char*, int) = nullptr;
    int (*setupRead)(const char*, const char*, const char*, void*) = nullptr;
    int (*setupUpdate)(const char*, const void*) = nullptr;
    int (*layoutExists)(const char*, const char*, const char*) = nullptr;
    uint32_t (*rgb)(int) = nullptr;
    const char* (*lastOutput)() = nullptr;
    const char* (*lastError)() = nullptr;
    void (*dataFolder)(const char*) = nullptr;
    void (*companyFolder)(const char*) = nullptr;
    int (*endTold)(int, void (*)(int, int, void*), void*) = nullptr;
};

// One cached engine, shared by all the bridge functions and, through them, by the dialogs.
Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// Folder of the shared object holding this code, with its trailing slash, found by dladdr on one
// of its own functions. It is empty when the lookup fails or the path has no slash.
std::string OwnFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&TheEngine), &info) == 0 || info.dli_fname == nullptr)
        return "";
    std::string path = info.dli_fname;
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Looks a symbol up and casts it to the pointer's own type; a missing symbol leaves the pointer
// null.
template <typename F>
void Find(void* library, const char* name, F& out)
{
    out = reinterpret_cast<F>(dlsym(library, name));
}

// Loads the engine on the first call and returns the cached state afterwards. It returns null when
// no library could be opened or the one opened lacks BrmReportEngine.
Engine* Loaded()
{
    Engine& e = TheEngine();
    if (e.library != nullptr)
        return &e;
    // The program folder first, then the folder this library came from.
    for (const std::string& folder : {ProgramFolder(), OwnFolder()}) {
        if (folder.empty())
            continue;
        // RTLD_NOW resolves every symbol at load time, so an unfit library fails here rather than
        // at a later call. RTLD_LOCAL keeps the library's symbols out of the global scope.
        e.library = dlopen((folder + ENGINE_LIBRARY_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (e.library != nullptr)
            break;
    }
    if (e.library == nullptr) {
        if (!e.tried)
            ShowMessage(bwps::msg::kReportEngineCouldNotBeLoaded, MESSAGE_DEFAULT_CONTEXT);
        e.tried = true;
        return nullptr;
    }
    Find(e.library, "BrmReportEngine", e.entry);
    Find(e.library, "BrmReportGetDefaultPrinter", e.defaultPrinter);
    Find(e.library, "ReportSetupRead", e.setupRead);
    Find(e.library, "ReportSetupUpdate", e.setupUpdate);
    Find(e.library, "ReportCustomLayoutExist", e.layoutExists);
    Find(e.library, "BrmRepGetRGBColor", e.rgb);
    Find(e.library, "BrmRepLastOutput", e.lastOutput);
    Find(e.library, "BrmRepLastError", e.lastError);
    Find(e.library, "BrmRepSetDataFolder", e.dataFolder);
    Find(e.library, "BrmRepSetCompanyFolder", e.companyFolder);
    Find(e.library, "BrmRepEndTold", e.endTold);
    // Without the entry point, the library is closed and null is returned without the message. The
    // next call then tries the load again.
    if (e.entry == nullptr) {
        dlclose(e.library);
        e.library = nullptr;
        return nullptr;
    }
    return &e;
}

// Makes a zeroed command block of type Block, with its code and its full size as length. Blocks
// carrying text later shrink head.length to the bytes they use.
template <typename Block>
Block Head(int code)
{
    Block b;
    std::memset(&b, 0, sizeof b);
    b.head.code = static_cast<uint16_t>(code);
    b.head.length = static_cast<uint16_t>(sizeof(Block));
    return b;
}

// Sends a command to the report's open job.
int Send(TagRepInfo& r, void* block)
{
    return ReportEngineCall(r.engine, ENGINE_COMMAND, block);
}

// Asks the engine which font is in use, falling back to the report's own font id when the query
// fails.
int CurrentFont(TagRepInfo& r)
{
    EngByte q = Head<EngByte>(ENG_CMD_SELECT_FONT);
    if (ReportEngineCall(r.engine, ENGINE_QUERY, &q) == 0)
        return q.value;
    return r.font.id;
}

}  // namespace

// Fills the report's setup when it names no printer: first from the station's saved setup, then,
// if still empty, with the default printer's name. Nothing happens when the engine is not loaded.
void EnsureSetup(TagRepInfo& r)
{
    auto& setup = *reinterpret_cast<EngSetup*>(r.engineSetup);
    Engine* e = Loaded();
    if (e == nullptr)
        return;
    if (setup.printer[0] == '\0' && e->setupRead != nullptr) {
        // setupRead fills the whole block, so the loaded byte is saved before the read and
        // restored after it.
        const uint8_t loaded = setup.loaded;
        e->setupRead(BaseFolder().c_str(), StationId().c_str(), "", &setup);
        setup.loaded = loaded;
    }
    if (setup.printer[0] == '\0') {
        char printer[64] = {};
        if (BrmReportGetDefaultPrinterName(printer))
            SetText(setup.printer, printer);
    }
}

}  // namespace bwps::writer

using namespace bwps::writer;

extern "C" {

// Every engine call passes through here; it returns -1 when the engine is not loaded.
BWPS_EXPORT int ReportEngineCall(int engine, int service, void* request)
{
    Engine* e = Loaded();
    if (e == nullptr)
        return -1;
    return e->entry(engine, service, request);
}

// name must hold 64 bytes. It is emptied first, so a failure leaves an empty string, and callers
// take a nonzero result as a name found.
BWPS_EXPORT int BrmReportGetDefaultPrinterName(char* name)
{
    if (name == nullptr)
        return 0;
    name[0] = '\0';
    Engine* e = Loaded();
    if (e == nullptr || e->defaultPrinter == nullptr)
        return 0;
    return e->defaultPrinter(BaseFolder().c_str(), name, 64);
}

// Returns an empty string when the library or the symbol is missing.
BWPS_EXPORT const char* ReportEngineLastOutput(void)
{
    Engine* e = Loaded();
    return e != nullptr && e->lastOutput != nullptr ? e->lastOutput() : "";
}

BWPS_EXPORT const char* ReportEngineLastError(void)
{
    Engine* e = Loaded();
    return e != nullptr && e->lastError != nullptr ? e->lastError() : "";
}

BWPS_EXPORT int ReportEngineStart(TagRepInfo* report)
{
    TagRepInfo& r = *report;
    Engine* e = Loaded();
    // Set first, so every early return leaves the report without a job.
    r.engine = -1;
    if (e == nullptr)
        return 0;
    if (e->dataFolder != nullptr)
        e->dataFolder(BaseFolder().c_str());
    if (e->companyFolder != nullptr)
        e->companyFolder(
            Terminated(GetSessionPaths()->DataPath, sizeof GetSessionPaths()->DataPath).c_str());
    EnsureSetup(r);
    const auto& setup = *reinterpret_cast<const EngSetup*>(r.engineSetup);
    const bool wide = r.wide != 0;
    // 1. the job
    EngOpen open;
    std::memset(&open, 0, sizeof open);
    open.head.code = ENG_CMD_OPEN;
    open.head.length = 775;
    const auto window = reinterpret_cast<uintptr_t>(FxGetMainWindow());
    // Without a main window, no job is opened.
    if (window == 0)
        return 0;
    // The handle is cut to 32 bits, and a value whose low 32 bits are zero is sent as 1, so the
    // field is never 0.
    open.window = static_cast<uint32_t>(window) != 0 ? static_cast<uint32_t>(window) : 1;
    // Preview and printer get their own kinds. Any other destination becomes an HTML job when its
    // export kind is HTML, and a file job otherwise.
    open.kind = r.destination == REPORT_TO_PREVIEW   ? ENGINE_KIND_PREVIEW
                : r.destination == REPORT_TO_PRINTER ? ENGINE_KIND_PRINTER
                : r.exportKind == REPORT_EXPORT_HTML ? ENGINE_KIND_HTML
                                                     : ENGINE_KIND_FILE;
    SetText(open.printer, bwps::text::FieldTrimRight(setup.printer, sizeof setup.printer));
    SetText(open.programFolder, ProgramFolder());
    SetText(open.exportFile, std::string(r.exportFile, strnlen(r.exportFile, sizeof r.exportFile)));
    open.paperCode = setup.paperCode;
    std::memcpy(open.paperName, setup.paperName, sizeof open.paperName);
    open.paperWidth = setup.paperWidth * 254;
    open.paperHeight = setup.paperHeight * 254;
    open.orientation = setup.orientation;
    SetText(open.title, std::string(r.title, strnlen(r.title, sizeof r.title)));
    // Engine 0 with ENGINE_OPEN_JOB opens a job. A negative result means no job; any other value
    // is the handle used for every later call.
    const int engine = ReportEngineCall(0, ENGINE_OPEN_JOB, &open);
    if (engine < 0)
        return 0;
    r.engine = engine;
    // 2. font base
    EngFontBase base = Head<EngFontBase>(ENG_CMD_FONT_BASE);
    base.font = wide ? REPORT_FONT_WIDE : REPORT_FONT_NARROW;
    base.value = static_cast<uint32_t>(setup.fontBase);
    // 3. identity
    EngIdentity identity = Head<EngIdentity>(ENG_CMD_IDENTITY);
    identity.head.length = 74;
    SetText(identity.product, "BRAMLOW REPORT");
    SetText(identity.maker, "BRAMLOW");
    identity.one = 1;
    // 4.
    EngByte five = Head<EngByte>(ENG_CMD_5);
    // 5. page format
    EngPageFormat format = Head<EngPageFormat>(ENG_CMD_PAGE_FORMAT);
    // Mode 2 when the report has no fixed page lines and 0 when it has; pitch 17 for wide reports
    // and 10 for narrow ones.
    format.mode = r.fixedPageLines == 0 ? 2 : 0;
    format.pitch = wide ? 17 : 10;
    format.fixedPageLines = r.fixedPageLines;
    format.value1 = setup.pageFormat1;
    format.value2 = setup.pageFormat2;
    // 6. margins
    EngMargins margins = Head<EngMargins>(ENG_CMD_MARGINS);
    // Only the low 16 bits of each margin are sent.
    for (int i = 0; i < 4; ++i)
        margins.margin[i] = static_cast<int16_t>(setup.margin[i] & 0xFFFF);
    // 7.
    EngWord c139 = Head<EngWord>(ENG_CMD_139);
    c139.value = setup.value139;
    // The blocks are built first and sent in order. The && chain stops at the first refused
    // command, so the later ones are not sent.
    bool ok = Send(r, &base) >= 0 && Send(r, &identity) >= 0 && Send(r, &five) >= 0 &&
              Send(r, &format) >= 0 && Send(r, &margins) >= 0 && Send(r, &c139) >= 0;
    // 8. fonts
    for (int f = 0; ok && f < ENGINE_FONT_COUNT; ++f) {
        EngFont font = Head<EngFont>(ENG_CMD_FONT);
        font.font = static_cast<uint8_t>(f);
        SetText(font.face,
                bwps::text::FieldTrimRight(setup.fonts[f].face, sizeof setup.fonts[f].face));
        font.value = setup.fonts[f].value;
        font.style = static_cast<uint8_t>(setup.fonts[f].style & 0xFF);
        font.colour = setup.fonts[f].colour;
        font.fifteen = 15;
        ok = Send(r, &font) >= 0;
    }
    // 9.
    EngHead c128{ENG_CMD_128, 4};
    ok = ok && Send(r, &c128) >= 0;
    // A refused command ends the job that was already opened, so no half-set job stays open.
    if (!ok) {
        ReportEngineEnd(r.engine);
        r.engine = -1;
        return 0;
    }
    // 10. the page length
    r.linesPerPage = ReportEngineGetPageLines(&r);
    return 1;
}

// Queries the job's metrics block and reads its 16-bit page line count at
// ENGINE_METRICS_PAGE_LINES. It returns -1 when the query fails.
BWPS_EXPORT int ReportEngineGetPageLines(TagRepInfo* report)
{
    std::vector<unsigned char> block(ENGINE_METRICS_SIZE, 0);
    // The head goes at the start of a zeroed block of the full metrics size, and its length tells
    // the engine how much it may fill.
    EngHead head{ENG_QUERY_METRICS, static_cast<uint16_t>(ENGINE_METRICS_SIZE & 0xFFFF)};
    std::memcpy(block.data(), &head, sizeof head);
    if (ReportEngineCall(report->engine, ENGINE_QUERY, block.data()) != 0)
        return -1;
    uint16_t lines = 0;
    std::memcpy(&lines, block.data() + ENGINE_METRICS_PAGE_LINES, sizeof lines);
    return lines;
}

// Ends a job. When the library has BrmRepEndTold, pages are reported as they are written, and a
// progress window appears for jobs of 100 pages or more. It returns 0 on success and -1 otherwise.
BWPS_EXPORT int ReportEngineEnd(int engine)
{
    Engine* e = Loaded();
    if (e == nullptr || e->endTold == nullptr)
        return ReportEngineCall(engine, ENGINE_END_JOB, nullptr) == 0 ? 0 : -1;
    // A report of many pages counts them as they are drawn into its file
    // (a hundred pages take about a second).
    constexpr int kPagesShownFrom = 100;
    std::optional<bwps::CountProgress> shown;
    // Callback handed to the engine with the optional progress window as its context. The window
    // is created on the first call whose page total reaches the threshold, and moved on at each
    // page.
    const auto told = [](int page, int pages, void* context) {
        auto& window = *static_cast<std::optional<bwps::CountProgress>*>(context);
        if (pages < kPagesShownFrom)
            return;
        if (!window)
            window.emplace("RSWritingReport", pages);
        window->Show(page);
    };
    return e->endTold(engine, told, &shown) == 0 ? 0 : -1;
}

// Writes a text cell for the report through EngineWriteCell, marked as text rather than a number.
BWPS_EXPORT int ReportEngineWriteString(TagRepInfo* report, int column, int line, int align,
                                        const char* text, int width, const void* cellFormat)
{
    if (report == nullptr)
        return -1;
    return EngineWriteCell(*report, column, line, align, text, width, cellFormat, false);
}

// Writes raw text to a job by handle. length is clamped to 0..ENGINE_TEXT_MAX and that many bytes
// are copied untrimmed, so text must hold at least that many. Alignment is always -2 and the font
// byte stays 0.
BWPS_EXPORT int ReportWriteEngineText(int engine, int column, int line, const char* text,
                                      int length, int width)
{
    if (text == nullptr)
        return -1;
    EngString b = Head<EngString>(ENG_CMD_STRING);
    const int n = std::clamp(length, 0, static_cast<int>(ENGINE_TEXT_MAX));
    b.column = static_cast<uint16_t>(std::max(0, column));
    b.line = static_cast<uint16_t>(std::max(0, line));
    b.align = -2;
    b.textLength = static_cast<uint16_t>(n);
    b.width = static_cast<uint16_t>(std::max(0, width));
    std::memcpy(b.text, text, static_cast<size_t>(n));
    // The length counts only the header and the text bytes used; 5 bytes of text give
    // offsetof(EngString, text) + 5.
    b.head.length = static_cast<uint16_t>(offsetof(EngString, text) + static_cast<size_t>(n));
    return ReportEngineCall(engine, ENGINE_COMMAND, &b);
}

// Sends an out-text command for one line between two columns. It carries the fill value and a fill
// code read from the metrics entry of the report's current font.
BWPS_EXPORT int ReportEngineOutText(TagRepInfo* report, int startColumn, int endColumn, int line,
                                    int fill)
{
    if (report == nullptr || report->engine < 0)
        return -1;
    EngOutText b = Head<EngOutText>(ENG_CMD_OUT_TEXT);
    b.startColumn = static_cast<uint16_t>(std::max(0, startColumn));
    b.line = b.line2 = static_cast<uint16_t>(std::max(0, line));
    b.endColumn = static_cast<uint16_t>(std::max(0, endColumn));
    b.fill = static_cast<uint8_t>(fill);
    b.three = 3;
    std::vector<unsigned char> metrics(ENGINE_METRICS_SIZE, 0);
    EngHead head{ENG_QUERY_METRICS, static_cast<uint16_t>(ENGINE_METRICS_SIZE & 0xFFFF)};
    std::memcpy(metrics.data(), &head, sizeof head);
    // The font id is clamped into the slot range, and metrics entries lie 22 bytes apart, so slot
    // 2's code is read at ENGINE_METRICS_FONTS + 44. When the query fails, the code stays 0.
    const int font = std::clamp(static_cast<int>(report->font.id), 0, ENGINE_FONT_COUNT - 1);
    if (ReportEngineCall(report->engine, ENGINE_QUERY, metrics.data()) == 0)
        std::memcpy(&b.fillCode, metrics.data() + ENGINE_METRICS_FONTS + 22 * font,
                    sizeof b.fillCode);
    return Send(*report, &b);
}

// Draws a box by job handle, with coordinates cut to 16 bits.
BWPS_EXPORT int ReportDrawBox(int engine, int x1, int y1, int x2, int y2, int style, int value)
{
    EngBox b = Head<EngBox>(ENG_CMD_BOX);
    b.x1 = static_cast<uint16_t>(x1);
    b.y1 = static_cast<uint16_t>(y1);
    b.x2 = static_cast<uint16_t>(x2);
    b.y2 = static_cast<uint16_t>(y2);
    b.one = 1;
    b.style = static_cast<uint16_t>(style);
    b.value = static_cast<uint32_t>(value);
    return ReportEngineCall(engine, ENGINE_COMMAND, &b);
}

// Places a picture file at a column and line, with trailing spaces removed from the name.
BWPS_EXPORT int ReportEnginePicture(TagRepInfo* report, const char* file, int column, int line,
                                    int height, int widthCode)
{
    if (report == nullptr || report->engine < 0 || file == nullptr)
        return -1;
    EngPicture b = Head<EngPicture>(ENG_CMD_PICTURE);
    std::string name = file;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    SetText(b.file, name);
    b.column = static_cast<uint16_t>(std::max(0, column));
    b.line = static_cast<uint16_t>(std::max(0, line));
    b.twentySix = 26;
    b.height = static_cast<uint16_t>(std::max(0, height));
    b.widthCode = static_cast<uint16_t>(widthCode);
    b.one = 1;
    return Send(*report, &b);
}

// Names a form file for the job; the name is passed as given, without trimming.
BWPS_EXPORT int ReportEngineSetFormFile(TagRepInfo* report, const char* file)
{
    if (report == nullptr || report->engine < 0 || file == nullptr)
        return -1;
    EngFormFile b = Head<EngFormFile>(ENG_CMD_FORM_FILE);
    SetText(b.file, file);
    b.one = 1;
    return Send(*report, &b);
}

// Sends text with an alignment, in the font the engine reports in use, cut to ENGINE_TEXT_MAX
// bytes.
BWPS_EXPORT int ReportEngineFormattedText(TagRepInfo* report, int column, int line, int align,
                                          const char* text)
{
    if (report == nullptr || report->engine < 0 || text == nullptr)
        return -1;
    EngFormatted b = Head<EngFormatted>(ENG_CMD_FORMATTED);
    const size_t n = std::min<size_t>(std::strlen(text), ENGINE_TEXT_MAX);
    b.column = static_cast<uint16_t>(std::max(0, column));
    b.line = static_cast<uint16_t>(std::max(0, line));
    b.align = static_cast<int8_t>(align);
    b.font = static_cast<uint8_t>(CurrentFont(*report));
    b.textLength = static_cast<uint16_t>(n);
    std::memcpy(b.text, text, n);
    b.head.length = static_cast<uint16_t>(offsetof(EngFormatted, text) + n);
    return Send(*report, &b);
}

// Sends a text box with trailing spaces trimmed and the text cut to ENGINE_TEXT_MAX bytes. The
// length field counts the header plus the text used.
BWPS_EXPORT int ReportEngineTextBox(TagRepInfo* report, int column, int line, int style, int value1,
                                    int value2, const char* text)
{
    if (report == nullptr || report->engine < 0 || text == nullptr)
        return -1;
    EngTextBox b = Head<EngTextBox>(ENG_CMD_TEXT_BOX);
    std::string t = text;
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    if (t.size() > ENGINE_TEXT_MAX)
        t.resize(ENGINE_TEXT_MAX);
    b.column = static_cast<uint16_t>(std::max(0, column));
    b.line = static_cast<uint16_t>(std::max(0, line));
    b.style = static_cast<uint8_t>(style);
    b.value1 = value1;
    b.value2 = value2;
    b.textLength = static_cast<uint32_t>(t.size());
    std::memcpy(b.text, t.data(), t.size());
    b.head.length = static_cast<uint16_t>(offsetof(EngTextBox, text) + t.size());
    return Send(*report, &b);
}

// Copies a fixed-size cell format block, so format must hold as many bytes as the command's format
// field.
BWPS_EXPORT int ReportSetCellFormat(TagRepInfo* report, const void* format)
{
    if (report == nullptr || report->engine < 0 || format == nullptr)
        return -1;
    EngCellFormat b = Head<EngCellFormat>(ENG_CMD_CELL_FORMAT);
    std::memcpy(b.format, format, sizeof b.format);
    return Send(*report, &b);
}

// Selects a font slot, with the value cut to its low byte.
BWPS_EXPORT int ReportEngineSelectFont(TagRepInfo* report, int font)
{
    if (report == nullptr || report->engine < 0)
        return -1;
    EngByte b = Head<EngByte>(ENG_CMD_SELECT_FONT);
    b.value = static_cast<uint8_t>(font);
    return Send(*report, &b);
}

// Starts a block at the report's current line in the given font. It returns 0 without sending for
// text files and when OfficeActive holds, and -1 when there is no job.
BWPS_EXPORT int ReportEngineBlockBegin(TagRepInfo* report, int font)
{
    if (report == nullptr || report->engine < 0 || report->destination == REPORT_TO_TEXT_FILE ||
        OfficeActive(*report))
        return 0;
    EngTwoWords b = Head<EngTwoWords>(ENG_CMD_BLOCK_BEGIN);
    b.first = static_cast<uint16_t>(report->line);
    b.second = static_cast<uint16_t>(font);
    return Send(*report, &b);
}

BWPS_EXPORT int ReportEngineSwitchBlockFont(TagRepInfo* report, int font)
{
    if (report == nullptr || report->engine < 0 || report->destination == REPORT_TO_TEXT_FILE ||
        OfficeActive(*report))
        return 0;
    EngTwoWords b = Head<EngTwoWords>(ENG_CMD_BLOCK_FONT);
    b.first = static_cast<uint16_t>(
        report->line -
        static_cast<uint32_t>(std::max(0, static_cast<int>(report->blockStartLine))) + 1);
    b.second = static_cast<uint16_t>(font);
    if (Send(*report, &b) < 0)
        return -1;
    return ReportEngineSelectFont(report, font);
}

BWPS_EXPORT int ReportEngineBlockEnd(TagRepInfo* report)
{
    if (report == nullptr)
        return -1;
    if (report->destination == REPORT_TO_TEXT_FILE)
        return 1;
    if (OfficeActive(*report))
        return 0;
    if (report->engine < 0)
        return -1;
    const int since =
        static_cast<int>(report->line) - std::max(0, static_cast<int>(report->blockStartLine));
    EngTwoWords q = Head<EngTwoWords>(ENG_QUERY_BLOCK_HEIGHT);
    q.first = static_cast<uint16_t>(std::max(0, since));
    if (ReportEngineCall(report->engine, ENGINE_QUERY, &q) != 0)
        return -1;
    EngWord end = Head<EngWord>(ENG_CMD_BLOCK_END);
    end.value = static_cast<uint16_t>(report->line);
    if (Send(*report, &end) < 0)
        return -1;
    report->line =
        static_cast<uint32_t>(std::max(0, static_cast<int>(report->blockStartLine))) + q.second;
    return q.second;
}

// Writes a setup for the named custom layout from the report's values, only when that layout does
// not exist yet. It returns 1 only when the update succeeds, and 0 when the layout exists, the
// engine lacks a function, or the read fails.
BWPS_EXPORT int ReportSetCustomPaperSize(TagRepInfo* report, const char* layout, int mask)
{
    if (report == nullptr || layout == nullptr)
        return 0;
    Engine* e = Loaded();
    if (e == nullptr || e->layoutExists == nullptr || e->setupRead == nullptr ||
        e->setupUpdate == nullptr)
        return 0;
    const std::string base = BaseFolder();
    if (e->layoutExists(StationId().c_str(), base.c_str(), layout))
        return 0;
    EngSetup setup;
    if (e->setupRead(base.c_str(), StationId().c_str(), layout, &setup) < 0)
        return 0;
    // The mask picks what is taken from the report. Bits 1, 2, 4 and 8 copy margin[0], margin[2],
    // margin[1] and margin[3]; 0x10 the orientation; 0x20 the height; 0x40 the width; 0x80
    // value139. E.g. mask 0x21 copies margin[0] and the height, and names the paper "Custom size"
    // with code 256.
    const auto& from = *reinterpret_cast<const EngSetup*>(report->engineSetup);
    if (mask & 1)
        setup.margin[0] = from.margin[0];
    if (mask & 2)
        setup.margin[2] = from.margin[2];
    if (mask & 4)
        setup.margin[1] = from.margin[1];
    if (mask & 8)
        setup.margin[3] = from.margin[3];
    if (mask & 0x10)
        setup.orientation = from.orientation;
    // Either paper dimension renames the paper and sets code 256, even when only one of them is
    // copied.
    if (mask & (0x20 | 0x40)) {
        SetText(setup.paperName, "Custom size");
        setup.paperCode = 256;
        if (mask & 0x20)
            setup.paperHeight = from.paperHeight;
        if (mask & 0x40)
            setup.paperWidth = from.paperWidth;
    }
    if (mask & 0x80)
        setup.value139 = from.value139;
    return e->setupUpdate(base.c_str(), &setup) == 0 ? 1 : 0;
}

}  // extern "C"

namespace bwps::writer {

// Builds a string command with trailing spaces trimmed and the text cut to ENGINE_TEXT_MAX, in the
// engine's current font. A non-negative alignment is sent as -2, and negative ones are kept.
// cellFormat, when given, must fill the command's whole format field. Returns -1 without a job or
// text.
int EngineWriteCell(TagRepInfo& r, int column, int line, int align, const char* text, int width,
                    const void* cellFormat, bool number)
{
    if (r.engine < 0 || text == nullptr)
        return -1;
    EngString b = Head<EngString>(ENG_CMD_STRING);
    std::string t = text;
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    if (t.size() > ENGINE_TEXT_MAX)
        t.resize(ENGINE_TEXT_MAX);
    b.column = static_cast<uint16_t>(std::max(0, column));
    b.line = static_cast<uint16_t>(std::max(0, line));
    b.align = static_cast<int8_t>(align >= 0 ? -2 : align);
    b.font = static_cast<uint8_t>(CurrentFont(r));
    b.numberCell = number ? 1 : 0;
    b.textLength = static_cast<uint16_t>(t.size());
    b.width = static_cast<uint16_t>(std::max(0, width));
    if (cellFormat != nullptr)
        std::memcpy(b.cellFormat, cellFormat, sizeof b.cellFormat);
    std::memcpy(b.text, t.data(), t.size());
    b.head.length = static_cast<uint16_t>(offsetof(EngString, text) + t.size());
    return Send(r, &b);
}

// Used by the dialogs: the saved setup and its update through the engine.
int EngineSetupRead(const char* layout, void* setup)
{
    // Reads the station's setup for a layout, with "" giving the plain station setup; -1 when the
    // engine or the function is missing.
    Engine* e = Loaded();
    if (e == nullptr || e->setupRead == nullptr)
        return -1;
    return e->setupRead(BaseFolder().c_str(), StationId().c_str(), layout, setup);
}
// Writes the setup into the base folder; -1 when the engine or the function is missing, otherwise
// the engine's result, nonzero on failure.
int EngineSetupUpdate(const void* setup)
{
    Engine* e = Loaded();
    if (e == nullptr || e->setupUpdate == nullptr)
        return -1;
    return e->setupUpdate(BaseFolder().c_str(), setup);
}
// The open library handle for dlsym lookups, null when the engine is not loaded.
void* EngineLibrary()
{
    Engine* e = Loaded();
    return e != nullptr ? e->library : nullptr;
}
}  // namespace bwps::writer

// Lets the "could not be loaded" message show again at the next failed load; a library already
// loaded stays in use.
extern "C" BWPS_EXPORT void ResetReportEngineBridge(void)
{
    TheEngine().tried = false;
}
