// The "Report Layout" dialog (where a report goes: preview, printer, file
// or export, with the printer, the file and its kind, the copies), its
// answer block, and "Edit Default Printer" over the engine's printer table.
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/messages.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/string_names.h"
#include "fx.h"
#include "report_engine.h"
#include "reports/writer/writer_internal.h"

namespace bwps::writer {

// Defined with the engine bridge. The two setup functions return -1 when the engine or the needed
// function is missing, and otherwise the engine's own result. EngineLibrary returns null when the
// engine could not be loaded.
int EngineSetupRead(const char* layout, void* setup);
int EngineSetupUpdate(const void* setup);
void* EngineLibrary();

namespace {

#pragma pack(push, 1)
// The dialog's answer as one packed byte block, handed to ReportApplyDialogResult through a void
// pointer. The offsets in the field comments are the byte positions the asserts below pin, so a
// field added, resized or reordered stops the build instead of shifting the layout.
struct LayoutAnswer {
    uint8_t destination;              /* 0 */
    uint8_t dialogFlag;               /* 1 */
    uint8_t outputMode;               /* 2 */
    char outputFile[260];             /* 3 */
    uint8_t quoteChar;                /* 263 */
    uint8_t separatorChar;            /* 264 */
    uint8_t setup[REPORT_SETUP_SIZE]; /* 265 */
    uint8_t exportKind;               /* 1818 */
    char exportFile[260];             /* 1819 */
    uint32_t openWhenDone;            /* 2079 */
};
#pragma pack(pop)
// The whole block must match REPORT_LAYOUT_ANSWER_SIZE, the size callers use for the buffer they
// pass to ReportApplyDialogResult.
static_assert(sizeof(LayoutAnswer) == REPORT_LAYOUT_ANSWER_SIZE, "layout answer");
static_assert(offsetof(LayoutAnswer, setup) == 265 && offsetof(LayoutAnswer, exportKind) == 1818 &&
                  offsetof(LayoutAnswer, openWhenDone) == 2079,
              "layout answer");

using PrinterAtFn = int (*)(const char*, int, EngPrinter*);
using PutPrinterFn = int (*)(const char*, const EngPrinter*);
using DeletePrinterFn = int (*)(const char*, const char*);
using SetDefaultFn = int (*)(const char*, const char*);

// Reads the engine's printer table by index through BrmRepPrinterAt, from 0 until the call returns
// nonzero, and keeps at most 64 entries. The list is empty when the engine or the symbol is
// missing. Each entry is copied on push, so the one scratch record p is reused.
std::vector<EngPrinter> Printers()
{
    std::vector<EngPrinter> list;
    void* library = EngineLibrary();
    auto at = library != nullptr ? reinterpret_cast<PrinterAtFn>(dlsym(library, "BrmRepPrinterAt"))
                                 : nullptr;
    if (at == nullptr)
        return list;
    EngPrinter p{};
    for (int n = 0; at(BaseFolder().c_str(), n, &p) == 0 && n < 64; ++n)
        list.push_back(p);
    return list;
}

// Builds a choice string for the form: the "\001" marker, then the names joined with commas, e.g.
// {"Laser","Draft"} gives "\001Laser,Draft". With no names the only choice is "(none)", so a
// choice field never gets an empty list.
std::string ChoiceList(const std::vector<std::string>& names)
{
    std::string list = "\001";
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : ",") + names[i];
    return names.empty() ? list + "(none)" : list;
}

// ---- Layout tables and the fonts screen

constexpr int kNarrowFonts[] = {5, 6, 7, 0, 1, 2, 3, 8, 9, 12, 16, -1};
// Slot tables end at -1. The wide table differs from the narrow one only in slots 13 and 17 (wide
// rules, wide report lines) in place of 12 and 16. The printer table lists both, so station fonts
// cover either width.
constexpr int kWideFonts[] = {5, 6, 7, 0, 1, 2, 3, 8, 9, 13, 17, -1};
constexpr int kPrinterFonts[] = {5, 6, 7, 0, 1, 2, 3, 8, 9, 12, 13, 16, 17, -1};

// The callers' tables by handle (handles from 1; equal tables share one).
std::vector<std::vector<int>>& CallerTables()
{
    // Tables registered by ReportLayoutTable. A report's layoutTable handle n names tables[n - 1],
    // so handle 0 stays free for "no table".
    static std::vector<std::vector<int>> tables;
    return tables;
}

// Label for a font slot in the Text choice of the fonts screen. Slots without a label of their own
// show as "Text style N", e.g. slot 7 gives "Text style 7".
std::string FontName(int font)
{
    switch (font) {
        case 0:
            return "Company name";
        case 1:
        case 2:
        case 3:
            return "Address line " + std::to_string(font);
        case 4:
            return "Phone and fax";
        case 5:
            return "Date and page number";
        case 8:
            return "Report title";
        case 9:
            return "Report subtitle";
        case 12:
            return "Rules";
        case 13:
            return "Wide rules";
        case 16:
            return "Report lines";
        case 17:
            return "Wide report lines";
        default:
            return "Text style " + std::to_string(font);
    }
}

// Field ids of the fonts screen, in the order of kFields in EditFonts.
enum FontField {
    kFontName = 1,
    kFontFace,
    kFontSize,
    kFontBold,
    kFontItalic
};
// Bits of EngSetupFont::style that the screen edits. TakeFont clears and sets only these two, so
// any other style bits survive an edit.
constexpr uint16_t kStyleBold = 1;
constexpr uint16_t kStyleItalic = 4;
constexpr int kFontSizeMax = 72;

// State of one fonts screen, reached from the key and exit handlers through their context pointer.
struct FontScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    std::vector<int> fonts;
    std::string choices;
    EngSetup setup{};  // the fonts as edited; taken over by F10
    int shown = 0;     // index into fonts
    // Set only by F10, and only after the shown font's values pass TakeFont. EditFonts copies the
    // edited fonts back only when it is true.
    bool kept = false;
};

FontScreen& FontsOf(void* context)
{
    return *static_cast<FontScreen*>(context);
}

// Choice values are 1-based, so index shown appears as choice shown + 1. The Yes/No choices use 1
// for Yes and 2 for No.
void ShowFont(FontScreen& s)
{
    const EngSetupFont& f = s.setup.fonts[s.fonts[static_cast<size_t>(s.shown)]];
    FxChoiceSet(&s.form, kFontName, s.shown + 1);
    FxFieldSet(&s.form, kFontFace, Terminated(f.face, sizeof f.face).c_str());
    FxFieldSet(&s.form, kFontSize, std::to_string(f.value).c_str());
    FxChoiceSet(&s.form, kFontBold, (f.style & kStyleBold) ? 1 : 2);
    FxChoiceSet(&s.form, kFontItalic, (f.style & kStyleItalic) ? 1 : 2);
}

// The fields into the font shown; false (and the cursor on the field)
// when a value is refused.
bool TakeFont(FontScreen& s)
{
    EngSetupFont& f = s.setup.fonts[s.fonts[static_cast<size_t>(s.shown)]];
    const std::string face = bwps::text::TrimSpace(FxFieldGet(&s.form, kFontFace));
    const int size = std::atoi(FxFieldGet(&s.form, kFontSize));
    // Both checks run before anything is written, so a refused value leaves the font as it was.
    // For example, a size of "0" or "80" is refused, while "12" is stored.
    if (face.empty()) {
        FxWindowPrompt(&s.window, "A font needs the name of its face.");
        FxFocusField(&s.form, kFontFace);
        return false;
    }
    if (size < 1 || size > kFontSizeMax) {
        FxWindowPrompt(&s.window, "The size is from 1 to 72 points.");
        FxFocusField(&s.form, kFontSize);
        return false;
    }
    SetText(f.face, face);
    f.value = static_cast<uint16_t>(size);
    f.style = static_cast<uint16_t>(f.style & ~(kStyleBold | kStyleItalic));
    if (FxChoiceGet(&s.form, kFontBold) == 1)
        f.style |= kStyleBold;
    if (FxChoiceGet(&s.form, kFontItalic) == 1)
        f.style |= kStyleItalic;
    return true;
}

// Exit handler of the Text choice. Picking another font first stores the fields into the font
// being left, so its edits are not lost by the switch.
int OnFontName(void* context)
{
    FontScreen& s = FontsOf(context);
    const int picked = FxChoiceGet(&s.form, kFontName);
    // Picking the same font again leaves nothing to take.
    if (picked - 1 == s.shown)
        return FX_GO_ON;
    if (!TakeFont(s)) {
        // Restores the old choice, so the choice and the fields keep naming the same font while
        // the refused value is corrected.
        FxChoiceSet(&s.form, kFontName, s.shown + 1);
        return FX_STAY_FOCUSED;
    }
    // The clamp keeps shown inside fonts even if the form hands back a choice out of range.
    s.shown = std::clamp(picked - 1, 0, static_cast<int>(s.fonts.size()) - 1);
    ShowFont(s);
    FxFormRedraw(context, &s.form);
    return FX_GO_ON;
}

// F10 stores the shown font's fields as well, because changes to it are otherwise taken only when
// another font is picked.
int OnFontsKeep(void* context)
{
    FontScreen& s = FontsOf(context);
    if (!TakeFont(s))
        return FX_STAY_FOCUSED;
    s.kept = true;
    return FX_LEAVE;
}

// The fonts of a table edited on their screen; true when they were kept
// (F10), and the setup block then holds them.
bool EditFonts(const std::vector<int>& fonts, EngSetup& setup)
{
    // An empty table opens no screen and reports nothing kept.
    if (fonts.empty())
        return false;
    static constexpr std::array<ScreenField, 6> kFields{{
        bwps::Field(1, 1, 17, "%-24sm").Exit(OnFontName),
        bwps::Field(2, 2, 17, "%-31s"),
        bwps::Field(3, 3, 17, "%2u"),
        bwps::Field(4, 4, 17, "%-3sm"),
        bwps::Field(5, 5, 17, "%-3sm"),
        {},
    }};
    // kFields is constexpr, so the choice pointers are set on a copy. s.choices must outlive the
    // form, because fields[0].choices points into its buffer.
    std::array<ScreenField, kFields.size()> fields = kFields;
    FontScreen s{};
    s.fonts = fonts;
    // Edits work on a copy, so leaving without F10 leaves the caller's setup untouched.
    s.setup = setup;
    std::vector<std::string> names;
    for (int font : fonts)
        names.push_back(FontName(font));
    s.choices = ChoiceList(names);
    fields[0].choices = s.choices.c_str();
    fields[3].choices = "\001Yes,No";
    fields[4].choices = "\001Yes,No";
    FxAppBegin(&s.fx);
    // When the form or the window cannot be made, the screen is skipped and kept stays false.
    if (FxFormLoad(&s.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&s.window, 8, 10, 16, 70, 1, 5, ' ', " Report Fonts ") == 0) {
        FxWindowSetName(&s.window, "RSReportFonts");
        SetupStandardScreen(&s.form, 0x400, 0);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnFontsKeep);
        FxSetKeyCaption(&s.form, FX_KEY_F10, "Keep");
        FxWindowAttachForm(&s.window, &s.form, 0);
        const char* labels[] = {"Text:", "Font face:", "Size (points):", "Bold:", "Italic:"};
        for (int i = 0; i < 5; ++i)
            FxWindowText(&s.window, i + 1, 2, -1, labels[i], 0);
        ShowFont(s);
        FxAppRun(&s.fx, 1);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    // Only the fonts array is copied back, so the caller's other setup fields are untouched. Slots
    // outside the table come back as they were, since the copy started from the caller's block.
    if (s.kept)
        std::memcpy(setup.fonts, s.setup.fonts, sizeof setup.fonts);
    return s.kept;
}

// Cleans a caller's -1-terminated slot table. It stops at the first negative entry or after
// ENGINE_FONT_COUNT entries, skips slots out of range and repeats, and keeps first-seen order;
// e.g. {5, 6, 5, -1} gives {5, 6}. A null table gives an empty list.
std::vector<int> FontsOfTable(const int* table)
{
    std::vector<int> fonts;
    for (int i = 0; table != nullptr && table[i] >= 0 && i < ENGINE_FONT_COUNT; ++i)
        if (table[i] < ENGINE_FONT_COUNT &&
            std::find(fonts.begin(), fonts.end(), table[i]) == fonts.end())
            fonts.push_back(table[i]);
    return fonts;
}

// ---- Report Layout

enum LayoutField {
    // Field ids of the Report Layout form, in the order of kFields in ReportRunLayoutDialog. The
    // Destination choice values are 1 Preview, 2 Printer, 3 File and 4 Export.
    kDestination = 1,
    kPrinter,
    kFile,
    kMode,
    kExport,
    kExportFile,
    kCopies
};
constexpr int kKeyFonts = FX_KEY_F8;
// Visible width of the file fields (their format is %-56.255s). An offered path longer than this
// is shown by its name alone.
constexpr size_t kFileFieldWidth = 56;
// Rows of the standard key bar: F10 "Process", F8, Shift+F6 (under Options).
constexpr int kOptionProcess = 0x400;
constexpr int kOptionF8 = 0x20;
constexpr int kOptionShiftF6 = 0x04;
constexpr const char* kDestinations = "\001Preview,Printer,File,Export";
constexpr const char* kModes = "\001Text,Separated values,HTML,Workbook";
constexpr const char* kExports = "\001Workbook,HTML,File by type";
// Indexed by the Export kind choice minus one, so its order must follow kExports.
constexpr uint8_t kExportKinds[3] = {REPORT_EXPORT_OFFICE, REPORT_EXPORT_HTML, REPORT_EXPORT_FILE};

// State of the Report Layout screen, shared by its handlers through the context pointer.
struct LayoutScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    TagRepInfo* report = nullptr;
    std::vector<EngPrinter> printers;
    std::string printerList;
    // Rebuilt from zero on each F10 press.
    LayoutAnswer answer{};
    std::string offeredFolder;  // of an offered file too long for its field
    std::string offeredName;    // and its name, shown alone
    // Becomes 1 only after ReportApplyLayout accepted the layout; ReportRunLayoutDialog returns
    // it.
    int result = 0;
};

LayoutScreen& Layout(void* context)
{
    return *static_cast<LayoutScreen*>(context);
}

// Enables only the fields the chosen destination uses. Preview and Printer use the printer; File
// uses the file name and file kind; Export uses the export kind and export file; Printer and File
// use the copies.
void ShowFields(LayoutScreen& s)
{
    const int destination = FxChoiceGet(&s.form, kDestination);
    FxEnableField(&s.form, kPrinter, destination <= 2 ? 1 : 0);
    FxEnableField(&s.form, kFile, destination == 3 ? 1 : 0);
    FxEnableField(&s.form, kMode, destination == 3 ? 1 : 0);
    FxEnableField(&s.form, kExport, destination == 4 ? 1 : 0);
    FxEnableField(&s.form, kExportFile, destination == 4 ? 1 : 0);
    FxEnableField(&s.form, kCopies, destination == 2 || destination == 3 ? 1 : 0);
}

// Exit handler of Destination; it refreshes which fields can be entered.
int OnDestination(void* context)
{
    LayoutScreen& s = Layout(context);
    ShowFields(s);
    FxFormRedraw(context, &s.form);
    return FX_GO_ON;
}

// F8: the fonts of the caller's table, for this report.
int OnLayoutFonts(void* context)
{
    // Edits the fonts straight in the report's own setup block, not in the answer. Kept fonts
    // therefore stay in the report whether or not the layout is then processed, and a later F10
    // copies them into the answer.
    LayoutScreen& s = Layout(context);
    const int* table = nullptr;
    const int count = ReportLayoutFonts(s.report, &table);
    auto& setup = *reinterpret_cast<EngSetup*>(s.report->engineSetup);
    // Nothing opens when the report's table is empty.
    if (count > 0 && EditFonts(std::vector<int>(table, table + count), setup))
        FxTranscriptNote("report fonts kept");
    FxFormRedraw(context, &s.form);
    return FX_STAY;
}

// Builds a LayoutAnswer from the form, applies it to the report and runs ReportApplyLayout. On
// success the screen is left with result 1; otherwise focus goes to the file field of the
// destination, or to Destination.
int OnLayoutProcess(void* context)
{
    LayoutScreen& s = Layout(context);
    TagRepInfo& r = *s.report;
    LayoutAnswer& a = s.answer;
    // Zeroed first, so fields the form does not fill, such as openWhenDone, go out as 0.
    std::memset(&a, 0, sizeof a);
    a.destination = static_cast<uint8_t>(std::clamp(FxChoiceGet(&s.form, kDestination), 1, 4));
    a.dialogFlag = r.dialogFlag;
    // File kind choices 1..4 become modes 0..3, except that Workbook (3) is stored as
    // REPORT_MODE_SHEET. For example, "Separated values" (choice 2) gives 1.
    a.outputMode = static_cast<uint8_t>(std::clamp(FxChoiceGet(&s.form, kMode), 1, 4) - 1);
    if (a.outputMode == 3)
        a.outputMode = REPORT_MODE_SHEET;
    std::string file = bwps::text::TrimSpace(FxFieldGet(&s.form, kFile));
    // The offered name left as shown is the file the caller offered.
    if (!s.offeredFolder.empty() && file == s.offeredName)
        file = s.offeredFolder + file;
    const std::string exportFile = bwps::text::TrimSpace(FxFieldGet(&s.form, kExportFile));
    // the names are kept as the filesystem spells them: an accented letter
    // takes more than one byte of the answer's field
    const std::string& named = a.destination == 4 ? exportFile : file;
    // The name must fit the 260-byte field with its terminator, so it may be 259 bytes at most.
    // Only the chosen destination's name is checked, and Preview or Printer skips the check.
    if (a.destination >= 3 && named.size() >= sizeof a.outputFile) {
        ShowMessage(bwps::msg::kFileNameTooLong, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(&s.form, a.destination == 4 ? kExportFile : kFile);
        return FX_STAY_FOCUSED;
    }
    SetText(a.outputFile, file);
    a.quoteChar = '"';
    a.separatorChar = ',';
    // The answer carries a copy of the report's setup, and the chosen printer is written into that
    // copy only.
    std::memcpy(a.setup, r.engineSetup, sizeof a.setup);
    auto& setup = *reinterpret_cast<EngSetup*>(a.setup);
    const int printer = FxChoiceGet(&s.form, kPrinter);
    if (a.destination <= 2) {
        // With no printers the list holds only "(none)", so even choice 1 is refused here.
        if (printer < 1 || printer > static_cast<int>(s.printers.size())) {
            ShowMessage(bwps::msg::kNoPrinter, MESSAGE_DEFAULT_CONTEXT);
            FxFocusField(&s.form, kPrinter);
            return FX_STAY_FOCUSED;
        }
        SetText(setup.printer, s.printers[static_cast<size_t>(printer - 1)].name);
    }
    a.exportKind = kExportKinds[std::clamp(FxChoiceGet(&s.form, kExport), 1, 3) - 1];
    SetText(a.exportFile, exportFile);
    // Copies go to the report directly, clamped to 1..99. Empty or non-numeric text counts as 1,
    // because atoi gives 0.
    r.copies = static_cast<uint32_t>(std::clamp(std::atoi(FxFieldGet(&s.form, kCopies)), 1, 99));
    // The answer is applied before ReportApplyLayout runs. The report therefore keeps the form's
    // values even when the layout is refused and the screen stays open.
    ReportApplyDialogResult(&r, &a);
    const int applied = ReportApplyLayout(&r);
    if (applied == 1) {
        s.result = 1;
        return FX_LEAVE;
    }
    FxFocusField(&s.form, a.destination == 3   ? kFile
                          : a.destination == 4 ? kExportFile
                                               : kDestination);
    return FX_STAY_FOCUSED;
}

// ---- Edit Default Printer

enum PrinterField {
    kName = 1,
    kFolder,
    kQueue,
    kDefault,
    kAlignmentTest
};
// The station's alignment answer in its saved setup: 'N' (the paper's
// alignment is not taken for granted) runs the printer test before a
// custom form prints.
constexpr uint8_t kAlignmentNotSure = 'N';
constexpr uint8_t kAlignmentSure = 'Y';

// State of the Edit Default Printer screen, shared by its handlers.
struct PrinterScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    // Folder handed to the engine when a printer is written or deleted.
    std::string base;
    std::vector<EngPrinter> printers;
    // Index into printers of the entry on screen.
    size_t shown = 0;
    bool alignmentTest = false;  // as saved for the station
};

PrinterScreen& PrinterOf(void* context)
{
    return *static_cast<PrinterScreen*>(context);
}

// An empty table shows blank fields with Default Yes. Otherwise shown is first clamped to the last
// entry, which keeps it valid after a delete or a reload that shrank the table.
void ShowPrinter(PrinterScreen& s)
{
    if (s.printers.empty()) {
        for (int f = kName; f <= kQueue; ++f)
            FxFieldSet(&s.form, f, "");
        FxChoiceSet(&s.form, kDefault, 1);
        return;
    }
    s.shown = std::min(s.shown, s.printers.size() - 1);
    const EngPrinter& p = s.printers[s.shown];
    FxFieldSet(&s.form, kName, p.name);
    FxFieldSet(&s.form, kFolder, p.folder);
    FxFieldSet(&s.form, kQueue, p.queue);
    FxChoiceSet(&s.form, kDefault, p.isDefault ? 1 : 2);
}

void Reload(PrinterScreen& s)
{
    // Re-reads the table from the engine. shown is left alone and is clamped at the next
    // ShowPrinter.
    s.printers = Printers();
}

// PgDn and PgUp move shown by one, wrapping round. The sum keeps the value non-negative before the
// modulo: with 3 printers, shown 0 and by -1, (0 + 3 + 2) % 3 = 2, the last printer.
int Step(void* context, int by)
{
    PrinterScreen& s = PrinterOf(context);
    if (!s.printers.empty())
        s.shown = (s.shown + s.printers.size() +
                   static_cast<size_t>(by + static_cast<int>(s.printers.size()))) %
                  s.printers.size();
    ShowPrinter(s);
    FxFormRedraw(context, &s.form);
    return FX_STAY;
}

int OnNext(void* context)
{
    return Step(context, 1);
}
int OnPrevious(void* context)
{
    return Step(context, -1);
}

// Leaving the name: a printer of the table named there is shown, to be
// changed; another name stays a new printer with what the screen shows.
int OnPrinterNameLeft(void* context)
{
    // Typing the name of another entry in the table jumps to that entry and replaces the other
    // fields. The shown printer's own name, or an unknown name, leaves the fields as typed.
    PrinterScreen& s = PrinterOf(context);
    const std::string name = bwps::text::TrimSpace(FxFieldGet(&s.form, kName));
    for (size_t i = 0; i < s.printers.size(); ++i)
        if (name == s.printers[i].name && i != s.shown) {
            s.shown = i;
            ShowPrinter(s);
            FxFormRedraw(context, &s.form);
        }
    return FX_GO_ON;
}

// F10 writes the printer on screen through BrmRepPutPrinter, which receives only the record and so
// goes by the record's name. It then saves the alignment answer if it changed, reloads the table
// and shows the saved printer again.
int OnSavePrinter(void* context)
{
    PrinterScreen& s = PrinterOf(context);
    EngPrinter p{};
    const std::string name = bwps::text::TrimSpace(FxFieldGet(&s.form, kName));
    if (name.empty()) {
        FxWindowPrompt(&s.window, "A printer needs a name.");
        FxFocusField(&s.form, kName);
        return FX_STAY_FOCUSED;
    }
    SetText(p.name, name);
    SetText(p.folder, bwps::text::TrimSpace(FxFieldGet(&s.form, kFolder)));
    SetText(p.queue, bwps::text::TrimSpace(FxFieldGet(&s.form, kQueue)));
    // A PDF folder or a spool queue is required; both may be given.
    if (p.folder[0] == '\0' && p.queue[0] == '\0') {
        FxWindowPrompt(&s.window, "Give the printer a folder for its PDF files or a spool queue.");
        FxFocusField(&s.form, kFolder);
        return FX_STAY_FOCUSED;
    }
    p.isDefault = FxChoiceGet(&s.form, kDefault) == 1 ? 1 : 0;
    auto put = reinterpret_cast<PutPrinterFn>(dlsym(EngineLibrary(), "BrmRepPutPrinter"));
    // When the write fails, nothing else is saved, the alignment answer included.
    if (put == nullptr || put(s.base.c_str(), &p) != 0) {
        FxWindowPrompt(&s.window, "The printer table could not be written.");
        return FX_STAY;
    }
    // The alignment test belongs to the station, not to the printer shown.
    const bool test = FxChoiceGet(&s.form, kAlignmentTest) == 1;
    // The station setup is read and written only when the answer changed.
    if (test != s.alignmentTest) {
        EngSetup setup{};
        if (EngineSetupRead("", &setup) < 0) {
            FxWindowPrompt(&s.window, "The report setup could not be read.");
            return FX_STAY;
        }
        // Cleared so the saved station setup names no printer, and reports fall back to the
        // default printer.
        std::memset(setup.printer, 0, sizeof setup.printer);
        // Yes stores 'N' (test wanted) and No stores 'Y'.
        setup.alignment = test ? kAlignmentNotSure : kAlignmentSure;
        if (EngineSetupUpdate(&setup) != 0) {
            FxWindowPrompt(&s.window, "The report setup could not be written.");
            // The printer itself is already written at this point; only the alignment answer stays
            // unsaved.
            return FX_STAY;
        }
        s.alignmentTest = test;
        FxTranscriptNote(test ? "alignment test before custom forms" : "no alignment test");
    }
    Reload(s);
    // Looks the saved printer up in the fresh table, so it stays on screen even if its position
    // moved.
    for (size_t i = 0; i < s.printers.size(); ++i)
        if (name == s.printers[i].name)
            s.shown = i;
    ShowPrinter(s);
    FxFormRedraw(context, &s.form);
    FxTranscriptNote(("printer saved " + name + (p.isDefault ? " (default)" : "")).c_str());
    FxShowStatusText("Saved.");
    return FX_STAY;
}

int OnDeletePrinter(void* context)
{
    PrinterScreen& s = PrinterOf(context);
    const std::string name = bwps::text::TrimSpace(FxFieldGet(&s.form, kName));
    // Deletes by the name in the field, not by the shown entry, and an empty name deletes nothing.
    // The table is reloaded either way, and ShowPrinter clamps shown if the last entry went.
    auto remove = reinterpret_cast<DeletePrinterFn>(dlsym(EngineLibrary(), "BrmRepDeletePrinter"));
    if (remove != nullptr && !name.empty())
        remove(s.base.c_str(), name.c_str());
    Reload(s);
    ShowPrinter(s);
    FxFormRedraw(context, &s.form);
    return FX_STAY;
}

// F4 blanks the fields with Default No for a new entry. shown is not changed; F10 then writes a
// printer under the typed name.
int OnNewPrinter(void* context)
{
    PrinterScreen& s = PrinterOf(context);
    for (int f = kName; f <= kQueue; ++f)
        FxFieldSet(&s.form, f, "");
    FxChoiceSet(&s.form, kDefault, 2);
    FxFocusField(&s.form, kName);
    FxFormRedraw(context, &s.form);
    return FX_STAY_FOCUSED;
}

// F8: the fonts every report of the station starts with, kept in its
// saved setup. The setup names no printer, so reports follow the default.
int OnPrinterFonts(void* context)
{
    PrinterScreen& s = PrinterOf(context);
    EngSetup setup{};
    if (EngineSetupRead("", &setup) < 0) {
        FxWindowPrompt(&s.window, "The report setup could not be read.");
        return FX_STAY;
    }
    std::memset(setup.printer, 0, sizeof setup.printer);
    // The station setup offers every printer font slot, wide and narrow, and is written only when
    // F10 was pressed on the fonts screen.
    if (EditFonts(FontsOfTable(kPrinterFonts), setup)) {
        if (EngineSetupUpdate(&setup) != 0)
            FxWindowPrompt(&s.window, "The report setup could not be written.");
        else
            FxTranscriptNote("station fonts saved");
    }
    FxFormRedraw(context, &s.form);
    return FX_STAY;
}

}  // namespace

// Picks the default slot table for a report's width and returns its length up to the -1, which is
// 11 for either table. table may be null when only the count is wanted.
int LayoutDefaultTable(bool wide, const int** table)
{
    const int* chosen = wide ? kWideFonts : kNarrowFonts;
    if (table != nullptr)
        *table = chosen;
    int count = 0;
    while (chosen[count] >= 0)
        ++count;
    return count;
}

}  // namespace bwps::writer

using namespace bwps::writer;

extern "C" {

// Registers a caller's slot table and returns its handle. Tables equal after FontsOfTable's
// cleaning share one handle: the first table gets 1, the same table again gets 1, another gets 2.
// An empty or null table gets 0, which ReportLayoutFonts treats as no table.
BWPS_EXPORT uint32_t ReportLayoutTable(const int* fonts)
{
    const std::vector<int> table = FontsOfTable(fonts);
    if (table.empty())
        return 0;
    auto& tables = CallerTables();
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i] == table)
            return static_cast<uint32_t>(i + 1);
    tables.push_back(table);
    return static_cast<uint32_t>(tables.size());
}

// Returns the report's registered table when its layoutTable handle is valid, otherwise the
// default narrow or wide table. The pointer stored through fonts points into storage held by this
// file, not into a copy. Nothing is written and 0 is returned when fonts is null.
BWPS_EXPORT int ReportLayoutFonts(const TagRepInfo* report, const int** fonts)
{
    if (fonts == nullptr)
        return 0;
    const auto& tables = CallerTables();
    if (report != nullptr && report->layoutTable >= 1 && report->layoutTable <= tables.size()) {
        const std::vector<int>& table = tables[report->layoutTable - 1];
        *fonts = table.data();
        return static_cast<int>(table.size());
    }
    return LayoutDefaultTable(report != nullptr && report->wide != 0, fonts);
}

// Copies the answer into the report field by field. The block is first copied into a LayoutAnswer,
// so it is read at that struct's layout whatever the alignment of the caller's buffer.
BWPS_EXPORT void ReportApplyDialogResult(TagRepInfo* report, const void* answer)
{
    if (report == nullptr || answer == nullptr)
        return;
    LayoutAnswer a;
    std::memcpy(&a, answer, sizeof a);
    TagRepInfo& r = *report;
    r.destination = a.destination;
    r.dialogFlag = a.dialogFlag;
    r.outputMode = a.outputMode;
    SetText(r.outputFile, Terminated(a.outputFile, sizeof a.outputFile));
    r.quoteChar = a.quoteChar;
    r.separatorChar = a.separatorChar;
    std::memcpy(r.engineSetup, a.setup, sizeof r.engineSetup);
    r.exportKind = a.exportKind;
    SetText(r.exportFile, Terminated(a.exportFile, sizeof a.exportFile));
    r.openWhenDone = a.openWhenDone;
    // Sets the setup byte at REPORT_SETUP_LOADED_AT to 'Y' on every apply, whatever the answer's
    // setup held there.
    r.engineSetup[REPORT_SETUP_LOADED_AT] = 'Y';
}

// Shows the Report Layout dialog for a report. It returns 1 when F10 applied a layout, and 0 when
// the dialog was left otherwise, could not be built, or report is null.
BWPS_EXPORT int ReportRunLayoutDialog(TagRepInfo* report)
{
    if (report == nullptr)
        return 0;
    TagRepInfo& r = *report;
    // First fills an empty setup printer from the station setup or the default printer, so the
    // printer choice can start on it.
    EnsureSetup(r);
    static constexpr std::array<ScreenField, 8> kFields{{
        bwps::Field(1, 1, 18, "%-8sm").Exit(OnDestination).Prompt(bwps::str::kReportDestination),
        bwps::Field(2, 2, 18, "%-30sm").Prompt(bwps::str::kReportPrinter),
        bwps::Field(3, 3, 18, "%-56.255sP").Prompt(bwps::str::kReportFile),
        bwps::Field(4, 4, 18, "%-16sm").Prompt(bwps::str::kReportFileKind),
        bwps::Field(5, 5, 18, "%-13sm").Prompt(bwps::str::kReportExportKind),
        bwps::Field(6, 6, 18, "%-56.255sP").Prompt(bwps::str::kReportExportFile),
        bwps::Field(7, 7, 18, "%2u").Prompt(bwps::str::kReportCopies),
        {},
    }};
    std::array<ScreenField, kFields.size()> fields = kFields;
    LayoutScreen s{};
    s.report = &r;
    s.printers = Printers();
    std::vector<std::string> names;
    // Stays 1, the first printer, when the setup's printer is not in the table.
    int current = 1;
    const auto& setup = *reinterpret_cast<const EngSetup*>(r.engineSetup);
    for (size_t i = 0; i < s.printers.size(); ++i) {
        names.push_back(s.printers[i].name);
        if (std::strncmp(setup.printer, s.printers[i].name, sizeof s.printers[i].name) == 0)
            current = static_cast<int>(i) + 1;
    }
    s.printerList = ChoiceList(names);
    fields[0].choices = kDestinations;
    fields[1].choices = s.printerList.c_str();
    fields[3].choices = kModes;
    fields[4].choices = kExports;
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&s.window, 5, 3, 15, 76, 1, 5, ' ', " Report Layout ") == 0) {
        FxWindowSetName(&s.window, "RSReportLayout");
        SetupStandardScreen(&s.form, kOptionProcess | kOptionF8, 0);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnLayoutProcess);
        FxSetKeyCaption(&s.form, FX_KEY_F10, "Print");
        FxSetKeyHandler(&s.form, kKeyFonts, OnLayoutFonts);
        FxSetKeyCaption(&s.form, kKeyFonts, "Fonts");
        // The caller lets the fonts be set only with its first dialog value.
        if (r.dialogValue1 == 0)
            FxSetKeyState(&s.form, kKeyFonts, 0);
        FxWindowAttachForm(&s.window, &s.form, 0);
        const char* labels[] = {"Destination:", "Printer:",     "File name:", "File kind:",
                                "Export kind:", "Export file:", "Copies:"};
        for (int i = 0; i < 7; ++i)
            FxWindowText(&s.window, i + 1, 2, -1, labels[i], 0);
        // Shows the report title below the fields, cut to 68 characters counting the "Report: "
        // prefix.
        FxWindowText(&s.window, 8, 2, -1,
                     std::string("Report: ").append(r.title).substr(0, 68).c_str(), 0);
        FxChoiceSet(&s.form, kDestination, std::clamp<int>(r.destination, 1, 4));
        FxChoiceSet(&s.form, kPrinter, current);
        // An offered path longer than the field shows as its name alone; its
        // folder is kept for when the person leaves the name as it is.
        const std::string offered = Terminated(r.outputFile, sizeof r.outputFile);
        // An empty offered name, or a bare folder ending in '/', is replaced by REPORT.PRN.
        std::string shown =
            !offered.empty() && offered.back() != '/' ? offered : std::string("REPORT.PRN");
        const size_t slash = shown.rfind('/');
        // For example, a 70-character path ending in "/sales/REPORT.PRN" keeps everything up to
        // the last slash in offeredFolder and shows "REPORT.PRN". A long name without a slash is
        // shown whole.
        if (shown.size() > kFileFieldWidth && slash != std::string::npos) {
            s.offeredFolder = shown.substr(0, slash + 1);
            shown = shown.substr(slash + 1);
            s.offeredName = shown;
        }
        FxFieldSet(&s.form, kFile, shown.c_str());
        // File kind always starts at Text and copies at 1, whatever the report used last.
        FxChoiceSet(&s.form, kMode, 1);
        // Bit 1 of dialogOptions starts the export kind at Workbook, otherwise at File by type.
        FxChoiceSet(&s.form, kExport, (r.dialogOptions & 1) ? 1 : 3);
        FxFieldSet(&s.form, kExportFile, r.exportFile[0] != '\0' ? r.exportFile : "REPORT.PDF");
        FxFieldSet(&s.form, kCopies, "1");
        ShowFields(s);
        FxAppRun(&s.fx, 1);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    return s.result;
}

// Runs the printer table editor; the third parameter is unused and the result is always 0. When
// printerName is given, it afterwards receives the engine's default printer, up to 63 characters,
// and is left untouched when there is none.
BWPS_EXPORT int EditDefaultPrinter(const char* baseFolder, char* printerName, const char*)
{
    if (EngineLibrary() == nullptr)
        return 0;
    static constexpr std::array<ScreenField, 6> kFields{{
        bwps::Field(1, 1, 20, "%-40s").Prompt(bwps::str::kPrinterName).Exit(OnPrinterNameLeft),
        bwps::Field(2, 2, 20, "%-54sP").Prompt(bwps::str::kPrinterPdfFolder),
        bwps::Field(3, 3, 20, "%-30s").Prompt(bwps::str::kPrinterSpoolQueue),
        bwps::Field(4, 4, 20, "%-3sm").Prompt(bwps::str::kPrinterIsDefault),
        bwps::Field(5, 5, 20, "%-3sm").Prompt(bwps::str::kPrinterTestLines),
        {},
    }};
    std::array<ScreenField, kFields.size()> fields = kFields;
    fields[3].choices = "\001Yes,No";
    fields[4].choices = "\001Yes,No";
    PrinterScreen s{};
    // A null or empty base folder falls back to BaseFolder().
    s.base = baseFolder != nullptr && baseFolder[0] != '\0' ? baseFolder : BaseFolder();
    Reload(s);
    {
        EngSetup setup{};
        // Yes is shown only when the saved setup can be read and holds 'N'.
        s.alignmentTest = EngineSetupRead("", &setup) >= 0 && setup.alignment == kAlignmentNotSure;
    }
    // Starts on the default printer, or on the last one if several are marked.
    for (size_t i = 0; i < s.printers.size(); ++i)
        if (s.printers[i].isDefault)
            s.shown = i;
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&s.window, 6, 2, 16, 77, 1, 5, ' ', " Edit Default Printer ") == 0) {
        FxWindowSetName(&s.window, "RSEditDefaultPrinter");
        SetupStandardScreen(&s.form, kOptionProcess | kOptionF8 | kOptionShiftF6, 0);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnSavePrinter);
        FxSetKeyCaption(&s.form, FX_KEY_F10, "Save");
        FxSetKeyHandler(&s.form, FX_KEY_PGDN, OnNext);
        FxSetKeyCaption(&s.form, FX_KEY_PGDN, "Next");
        FxSetKeyHandler(&s.form, FX_KEY_PGUP, OnPrevious);
        FxSetKeyCaption(&s.form, FX_KEY_PGUP, "Previous");
        FxSetKeyHandler(&s.form, FX_KEY_F4, OnNewPrinter);
        FxSetKeyCaption(&s.form, FX_KEY_F4, "New printer");
        FxSetKeyHandler(&s.form, FX_KEY_SHIFT_F6, OnDeletePrinter);
        FxSetKeyCaption(&s.form, FX_KEY_SHIFT_F6, "Delete printer");
        FxSetKeyHandler(&s.form, kKeyFonts, OnPrinterFonts);
        FxSetKeyCaption(&s.form, kKeyFonts, "Fonts");
        FxWindowAttachForm(&s.window, &s.form, 0);
        const char* labels[] = {
            "Printer name:", "PDF folder:", "Spool queue:", "Default printer:", "Alignment test:"};
        for (int i = 0; i < 5; ++i)
            FxWindowText(&s.window, i + 1, 2, -1, labels[i], 0);
        FxWindowText(&s.window, 7, 2, -1, "A relative folder is in the company folder.", 0);
        FxWindowText(&s.window, 8, 2, -1, "PgDn and PgUp show the next and the previous printer.",
                     0);
        FxWindowText(&s.window, 9, 2, -1,
                     "Alignment test Yes: test lines print before a custom form.", 0);
        ShowPrinter(s);
        FxChoiceSet(&s.form, kAlignmentTest, s.alignmentTest ? 1 : 2);
        FxAppRun(&s.fx, 1);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    if (printerName != nullptr) {
        char name[64] = {};
        if (BrmReportGetDefaultPrinterName(name))
            std::snprintf(printerName, 64, "%s", name);
    }
    return 0;
}

// Pops up the printer names and copies the pick into name, returning 1. It returns 0 with name
// untouched when there are no printers or nothing was picked. The caller's buffer must hold 144
// bytes.
BWPS_EXPORT int SelectPrinter(char* name)
{
    if (name == nullptr)
        return 0;
    const std::vector<EngPrinter> printers = Printers();
    if (printers.empty())
        return 0;
    // The popup takes plain comma-joined names, without the "\001" marker ChoiceList adds.
    std::string list;
    for (size_t i = 0; i < printers.size(); ++i)
        list += (i == 0 ? "" : ",") + std::string(printers[i].name);
    const int picked = FxPopupChoose(list.c_str(), 8, 20, 1);
    if (picked < 1 || picked > static_cast<int>(printers.size()))
        return 0;
    std::snprintf(name, 144, "%.143s", printers[static_cast<size_t>(picked - 1)].name);
    return 1;
}

// Finds a printer by name, or the default printer when the name is null or blank. It writes the
// printer's spool queue into port, or its PDF folder when it has no queue, up to 63 characters in
// a 64-byte buffer. It returns 0 with port empty when no printer matches.
BWPS_EXPORT int GetPrinterPortName(const char* printer, char* port)
{
    if (port == nullptr)
        return 0;
    port[0] = '\0';
    std::string wanted = printer != nullptr ? bwps::text::TrimSpace(printer) : "";
    if (wanted.empty()) {
        char name[64] = {};
        if (!BrmReportGetDefaultPrinterName(name))
            return 0;
        wanted = name;
    }
    for (const EngPrinter& p : Printers()) {
        if (wanted != p.name)
            continue;
        // The port is where the printer's PDF files go: its queue or its folder.
        std::snprintf(port, 64, "%.63s", p.queue[0] != '\0' ? p.queue : p.folder);
        return 1;
    }
    return 0;
}

}  // extern "C"
