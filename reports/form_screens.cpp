// The station's form screens: which format file each document uses
// ("RSEditFormatNames"), the print settings of each printer set
// ("RSEditFormSetup") and the numbers of one label style
// ("RSEditLabelLayout"). The first two write the session's record of the
// station file BPOSSTN.DB (and its station index record); the third the
// "0LabelDefaults " record of the general settings file.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/custom_forms.h"
#include "bwps/file_status.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/note_editor.h"
#include "bwps/ordinals.h"
#include "bwps/records/general.h"
#include "bwps/records/stations.h"
#include "bwps/reports.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "bwps/users.h"
#include "fx.h"
#include "recman.h"
#include "text_encoding.h"

using bwps::FileNo;
using bwps::No;

namespace {

// The right checked before the format names screen opens; without it, or with a null table,
// EditFormatNames returns kNoRight (32) and draws nothing.
constexpr int kRightFormatNames = bwps::right::kFormatNames;
constexpr int kNoRight = 32;
constexpr int kF3 = FX_KEY_F3;
constexpr int kF5 = FX_KEY_F5;
constexpr int kF6 = FX_KEY_F6;
constexpr int kF7 = FX_KEY_F7;
constexpr int kF8 = FX_KEY_F8;
constexpr int kF9 = FX_KEY_F9;
constexpr int kShiftF3 = FX_KEY_SHIFT_F3;
constexpr int kShiftF4 = FX_KEY_SHIFT_F4;
// Format names are cut to 8 characters wherever they reach a field or the station record, matching
// the "%-8s" pictures of the names screen.
constexpr int kNameChars = 8;

// Gives the folder with one trailing '/', so a name can be joined straight on: "/data" becomes
// "/data/", "/data/" stays as it is, and a null folder gives an empty string, leaving the name
// relative.
std::string Folder(const char* folder)
{
    std::string f = folder != nullptr ? folder : "";
    if (!f.empty() && f.back() != '/')
        f += '/';
    return f;
}

// True for anything stat finds, folders included; callers that need a file also test IsFolder.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A format name: no blank, no point, nothing that reaches another folder.
bool IsFormatName(const std::string& name)
{
    // An empty name fails too, and a name with an extension such as "REC.FMT" is refused, since
    // callers append ".FMT", ".TXT" or ".LZR" themselves.
    return !name.empty() && name.find_first_of(" ./\\") == std::string::npos;
}

// Copies exactly STATION_ID_LEN bytes of the session's station id without stopping at a NUL, so
// the key has the full width of the station record's key.
std::string StationKey()
{
    const SessionBlock* session = GetSessionPaths();
    std::string key(STATION_ID_LEN, '\0');
    if (session != nullptr)
        std::memcpy(key.data(), session->StationId, STATION_ID_LEN);
    return key;
}

void Report(int status, int operation, FileNo file)
{
    // Used where the operation code itself must be reported, such as a locked read whose code
    // carries the lock bias, instead of Status::Report.
    ReportRecordManagerError(status, 1, operation, No(file), 0);
}

// Trims and parses base 10; an empty text, trailing characters or a value outside int16_t all give
// 0. For example " 12 " gives 12, "12a" gives 0 and "40000" gives 0, so a caller cannot tell a
// typed 0 from bad input.
int16_t Number(const char* text)
{
    const std::string t = bwps::text::Trim(text != nullptr ? text : "");
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || end == nullptr || *end != '\0' || v < -32768 || v > 32767)
        return 0;
    return static_cast<int16_t>(v);
}

// ---------------------------------------------------------------- copy

struct CopyScreen {
    FxContext fx;  // first
    FxForm form;
    FxWindow window;
    uint8_t colours[COLOR_SET_SIZE];
};

// Key handlers get the screen as a void* context; this cast works because FxContext is the
// struct's first member, as its comment keeps.
CopyScreen* Copy(void* context)
{
    return static_cast<CopyScreen*>(context);
}

// F5 on the copy screen: answer 1 browses the files folder, answer 2 the base folder, and any
// other answer leaves the field untouched.
int OnCopyLookup(void* context)
{
    CopyScreen& s = *Copy(context);
    int choice = 0;
    AskMessage(bwps::msg::kCopyFolder, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr, nullptr, 0, 0, 0,
               0, 0);
    if (choice != 1 && choice != 2)
        return FX_STAY;
    char folder[FOLDER_BUFFER_SIZE];
    std::snprintf(folder, sizeof folder, "%s",
                  Folder(choice == 1 ? GetFilesPath() : GetBasePath()).c_str());
    if (!ShowDirectoryLookup(folder, "*.FMT", 5, 5, 10, 40))
        return FX_STAY;
    std::string picked = folder;
    // The extension is dropped only when the last '.' comes after the last '/':
    // "/base/dir.v2/REC.FMT" loses ".FMT", but in "/base/dir.v2/REC" the point belongs to a folder
    // and is kept.
    const size_t dot = picked.rfind('.');
    if (dot != std::string::npos && picked.find('/', dot) == std::string::npos)
        picked.erase(dot);
    // The field gets the full path without ".FMT", the form OnCopySave expects, since it appends
    // ".FMT" to both fields.
    FxFieldSet(&s.form, s.form.currentField, picked.c_str());
    FxFormRedraw(&s.fx, &s.form);
    return FX_LOOKUP_SET;
}

// The checks run in order: the target must not exist, the source must be a file, the target's
// folder must exist, and the target's last part must be a format name. The first failure focuses
// its field.
int OnCopySave(void* context)
{
    CopyScreen& s = *Copy(context);
    const std::string from = bwps::text::Trim(FxFieldGet(&s.form, 1));
    const std::string to = bwps::text::Trim(FxFieldGet(&s.form, 2));
    const auto refuse = [&](int message, int field) {
        ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(&s.form, field);
        return FX_STAY_FOCUSED;
    };
    if (Exists(to + ".FMT"))
        return refuse(bwps::msg::kCopyTargetExists, 2);
    if (!Exists(from + ".FMT") || IsFolder(from + ".FMT"))
        return refuse(bwps::msg::kCopySourceMissing, 1);
    const size_t slash = to.rfind('/');
    // With no '/' the folder is ".", the working folder; "/base/NEW" splits into folder "/base/"
    // and name "NEW".
    const std::string folder =
        slash == std::string::npos ? std::string(".") : to.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
    if (!IsFolder(folder))
        return refuse(bwps::msg::kCopyFolderMissing, 2);
    if (!IsFormatName(name))
        return refuse(bwps::msg::kBadNoteName, 2);
    // A failed copy shows its message, yet the screen still closes.
    if (FxFileCopy((to + ".FMT").c_str(), (from + ".FMT").c_str()) != 0)
        ShowMessage(bwps::msg::kCopyFailed, MESSAGE_DEFAULT_CONTEXT);
    return FX_LEAVE;
}

// Both fields start as the base folder plus the current name converted to UTF-8, so the user edits
// only what differs. FxAppEnd runs even when the form or window could not be made.
void RunCopyScreen(const std::string& current)
{
    // Paths as long as a folder may be: the preset is the base folder and
    // the format's name, which a field as wide as the window would cut.
    static constexpr std::array<ScreenField, 3> kCopyFields{{
        bwps::Field(1, 1, 8, "%-255sP"),
        bwps::Field(2, 2, 8, "%-255sP"),
        {},
    }};
    // FxFormLoad gets a modifiable copy of the field table; the constexpr table itself is left
    // unchanged.
    std::array<ScreenField, kCopyFields.size()> fields = kCopyFields;
    auto screen = std::make_unique<CopyScreen>();
    CopyScreen& s = *screen;
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, fields.data(), 0) &&
        FxWindowCreate(&s.window, 10, 2, 13, 77, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, "RSFormatFileCopy");
        SetColorSet(s.colours, 5);
        SetupStandardScreen(&s.form, 1, 0);
        FxSetKeyHandler(&s.form, kF5, OnCopyLookup);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnCopySave);
        FxSetKeyCaption(&s.form, FX_KEY_F10, "Copy");
        FxWindowAttachForm(&s.window, &s.form, 0);
        FxWindowText(&s.window, 1, 2, -1, "From:", 0);
        FxWindowText(&s.window, 2, 2, -1, "To:", 0);
        const std::string preset = Folder(GetBasePath()) + bwps::encoding::Utf8FromKept(current);
        FxFieldSet(&s.form, 1, preset.c_str());
        FxFieldSet(&s.form, 2, preset.c_str());
        FxFormRedraw(&s.fx, &s.form);
        FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
}

// ---------------------------------------------------------------- format names

constexpr int kFormatFields = 8;

// Screen state of the format names editor: names points at the caller's table, which OnSaveNames
// overwrites, so the caller sees the saved names after the screen returns.
struct NamesScreen {
    FxContext fx;  // first
    FxForm form;
    FxWindow window;
    StationFormTable* names = nullptr;
    int printerKind = 0;
    uint8_t colours[COLOR_SET_SIZE];
};

NamesScreen* Names(void* context)
{
    return static_cast<NamesScreen*>(context);
}

// The trimmed text of the focused field; the F3, F7, Shift-F3 and Shift-F4 handlers all act on it.
std::string CurrentName(NamesScreen& s)
{
    return bwps::text::Trim(FxFieldGet(&s.form, s.form.currentField));
}

// Browses the base folder for formats and keeps the part after the last '/' and before the first
// '.', cut to 8 characters: "/base/RECEIPT2.FMT" gives "RECEIPT2". With no '/', npos + 1 wraps to
// 0 and the whole string is kept.
int OnPickFormat(void* context)
{
    NamesScreen& s = *Names(context);
    char folder[FOLDER_BUFFER_SIZE];
    std::snprintf(folder, sizeof folder, "%s", Folder(GetBasePath()).c_str());
    if (!ShowDirectoryLookup(folder, "*.FMT", 5, 5, 10, 40))
        return FX_STAY;
    std::string name = folder;
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    FxFieldSet(&s.form, s.form.currentField, name.substr(0, kNameChars).c_str());
    FxFormRedraw(&s.fx, &s.form);
    return FX_LOOKUP_SET;
}

int OnEditFormatText(void* context)
{
    NamesScreen& s = *Names(context);
    const std::string name = CurrentName(s);
    if (!IsFormatName(name)) {
        ShowMessage(bwps::msg::kBadNoteName, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // the format editor, 20 rows by 77 columns from row 2
    const std::string path = Folder(GetFilesPath()) + name + ".TXT";
    RunNoteEditor(2, 1, 20, 77, 140, nullptr, path.c_str(), 0, 0);
    return FX_STAY;
}

int OnPrintFormat(void* context)
{
    NamesScreen& s = *Names(context);
    const std::string name = CurrentName(s);
    if (!IsFormatName(name)) {
        ShowMessage(bwps::msg::kBadNoteName, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // Mode 0 makes PrintCustomFormat offer the printer test first when the printer's alignment is
    // 'N'.
    PrintCustomFormat(0, (name + ".FMT").c_str());
    return FX_STAY;
}

// Turns the files folder's NAME.TXT into NAME.LZR for the default printer, with a status window
// shown while the tool runs; the window is closed only if it opened.
int OnCompileFormat(void* context)
{
    NamesScreen& s = *Names(context);
    const std::string name = CurrentName(s);
    if (!IsFormatName(name)) {
        ShowMessage(bwps::msg::kBadNoteName, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    FxStatus* status = FxStatusOpen("RSMsgCompileFormat", 0);
    const std::string folder = Folder(GetFilesPath());
    const std::string source = folder + name + ".TXT", target = folder + name + ".LZR";
    char printer[260] = {};
    BrmReportGetDefaultPrinterName(printer);
    RunLayoutDefinitionTool(source.c_str(), target.c_str(), printer);
    if (status != nullptr)
        FxStatusClose(status);
    return FX_STAY;
}

int OnCopyFormat(void* context)
{
    // The name is passed as typed, even if empty or invalid; the copy screen's own checks catch
    // it.
    RunCopyScreen(CurrentName(*Names(context)));
    return FX_STAY;
}

// Every field is checked before anything changes, so a refused name leaves the table untouched.
// Empty names pass here, unlike IsFormatName. The in-memory table is then overwritten before the
// station record is read, so it holds the new names even if the read or write fails.
int OnSaveNames(void* context)
{
    NamesScreen& s = *Names(context);
    std::string names[kFormatFields];
    for (int field = 1; field <= kFormatFields; ++field) {
        names[field - 1] = bwps::text::Trim(FxFieldGet(&s.form, field));
        if (names[field - 1].find_first_of(" .") != std::string::npos ||
            names[field - 1].find_first_of("/\\") != std::string::npos) {
            ShowMessage(bwps::msg::kBadNoteName, MESSAGE_DEFAULT_CONTEXT);
            FxFocusField(&s.form, field);
            return FX_STAY_FOCUSED;
        }
    }
    for (int i = 0; i < kFormatFields; ++i) {
        // Each slot is cleared and then gets at most 8 characters, so a name shorter than an old
        // one leaves none of the old one's tail.
        std::memset(s.names->Forms[i], 0, STATION_FORM_NAME_LEN);
        std::memcpy(s.names->Forms[i], names[i].data(),
                    std::min<size_t>(names[i].size(), kNameChars));
    }
    bwps::Table stations;
    const bwps::Status opened = stations.Open(FileNo::Stations);
    if (!opened.Ok()) {
        opened.Report();
        return FX_LEAVE;
    }
    bwps::KeyBuffer key;
    const std::string id = StationKey();
    std::memcpy(key.bytes, id.data(), id.size());
    auto record = std::make_unique<StationRecord>();
    // A plain read without a lock; the record is changed only through StoreStationFormTable for
    // this printer kind and written back under the same key.
    bwps::Status done = stations.Get(B_GET_EQUAL, key, *record);
    if (!done.Ok()) {
        done.Report();
        return FX_LEAVE;
    }
    // The shared names (card slip, product and customer labels) belong to
    // the set of printer kinds 0 and 1 only.
    StoreStationFormTable(record.get(), s.names, s.printerKind);
    done = stations.Update(*record, &key);
    done.Report();
    // The screen closes whether the update succeeded or not; only success shows "Saved.".
    if (done.Ok())
        FxShowStatusText("Saved.");
    return FX_LEAVE;
}

// Labels of fields 1 to 8 in the order of Forms[0..7]; for printer kinds 2 and 3, fields 4, 7 and
// 8 (card slip and both labels) are shown but cannot be edited.
constexpr const char* kFormLabels[kFormatFields] = {
    "Receipt:",     "Quote:",       "Layaway:",       "Card slip:",
    "Layaway pay:", "Account pay:", "Product label:", "Customer label:"};

// ---------------------------------------------------------------- form setup

struct SetupScreen {
    FxContext fx;  // first
    FxForm form;
    FxWindow window;
    StationRecord record;
    StationIndexRecord index;
    int kind = 0;
    char picture1[16];
    uint8_t colours[COLOR_SET_SIZE];
};

// Same cast as Copy: relies on fx being first in SetupScreen. The record and index are read when
// the screen opens, and kind (0 to 3) picks both printSettings and counters.
SetupScreen* Setup(void* context)
{
    return static_cast<SetupScreen*>(context);
}

// Choice n of field 1 is printer kind n - 1.
constexpr const char kPrinterSets[] =
    "Receipts/Quotes/Layaway/Ar Payments,Credit Card Slip,Alternative Printer 1,Alternative "
    "Printer 2";

// Turns stored codes into choice numbers: printMode 'N' is choice 1 ("Normal"), width 1 is choice
// 2 ("40"), numberStyle 'D' is choice 1 ("Decimal"), and 'Y' switches are "Yes". The next number
// comes from the index record, not the station record.
void FillSetup(SetupScreen& s)
{
    const StationPrintSettings& p = s.record.printSettings[s.kind];
    FxChoiceSet(&s.form, 1, s.kind + 1);
    FxChoiceSet(&s.form, 2, p.printMode == 'N' ? 1 : 2);
    FxChoiceSet(&s.form, 3, p.width == 1 ? 2 : 1);
    FxChoiceSet(&s.form, 4, p.numberStyle == 'D' ? 1 : 2);
    FxChoiceSet(&s.form, 5, p.firstSwitch == 'Y' ? 1 : 2);
    FxChoiceSet(&s.form, 6, p.secondSwitch == 'Y' ? 1 : 2);
    FxFieldSet(&s.form, 7, std::to_string(p.count).c_str());
    FxFieldSet(&s.form, 8, std::to_string(s.index.counters[s.kind]).c_str());
    FxFormRedraw(&s.fx, &s.form);
}

int OnPrinterSetLeft(void* context)
{
    SetupScreen& s = *Setup(context);
    const int kind = FxChoiceGet(&s.form, 1) - 1;
    // Values typed for the set being left are not kept: only the set shown at save time is copied
    // from the form into the record.
    if (kind >= 0 && kind <= 3 && kind != s.kind) {
        s.kind = kind;
        FillSetup(s);
    }
    return FX_GO_ON;
}

int OnCountLeft(void* context)
{
    SetupScreen& s = *Setup(context);
    // Blank, "0" and "abc" all read as 0 through Number and are refused, so the next number is at
    // least 1.
    if (Number(FxFieldGet(&s.form, 8)) < 1) {
        ShowMessage(bwps::msg::kCountBelowOne, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    return FX_GO_ON;
}

// Order of the save: count check, a locked no-wait read that only takes the station record's lock,
// then a batch holding the station update and the index update. The record written is the one read
// at screen open, with the shown set's fields from the form; the lock is released once the update
// is done.
int OnSaveSetup(void* context)
{
    SetupScreen& s = *Setup(context);
    if (OnCountLeft(context) != FX_GO_ON) {
        FxFocusField(&s.form, 8);
        return FX_STAY_FOCUSED;
    }
    bwps::Table stations;
    bwps::Status st = stations.Open(FileNo::Stations);
    if (!st.Ok()) {
        st.Report();
        return FX_STAY;
    }
    bwps::KeyBuffer key;
    const std::string id = StationKey();
    std::memcpy(key.bytes, id.data(), id.size());
    auto scratch = std::make_unique<StationRecord>();
    const int lockedRead = B_GET_EQUAL + B_LOCK_MULTI_NOWAIT;
    st = stations.Get(lockedRead, key, *scratch);
    if (!st.Ok()) {
        Report(st.status, lockedRead, FileNo::Stations);  // with its lock bias
        return FX_STAY;
    }
    StationPrintSettings& p = s.record.printSettings[s.kind];
    // The inverse of FillSetup's mapping: choice 2 stores 'C', width 1 ("40"), 'F' and 'N'.
    p.printMode = FxChoiceGet(&s.form, 2) == 2 ? 'C' : 'N';
    p.width = FxChoiceGet(&s.form, 3) == 2 ? 1 : 0;
    p.numberStyle = FxChoiceGet(&s.form, 4) == 2 ? 'F' : 'D';
    p.firstSwitch = FxChoiceGet(&s.form, 5) == 2 ? 'N' : 'Y';
    p.secondSwitch = FxChoiceGet(&s.form, 6) == 2 ? 'N' : 'Y';
    p.count = Number(FxFieldGet(&s.form, 7));
    s.index.counters[s.kind] = Number(FxFieldGet(&s.form, 8));
    StationRecord written = s.record;
    // The printer set and its next number are saved together or not at all.
    bwps::WriteBatch batch;
    if (!batch.Begun().Ok()) {
        stations.UnlockAll();
        Report(batch.Begun().status, B_BEGIN_TRAN, FileNo::Stations);
        return FX_STAY;
    }
    st = stations.Update(written, &key);
    // The lock goes whether the update worked or not; on failure the batch is not committed.
    stations.UnlockAll();
    if (!st.Ok()) {
        st.Report();
        return FX_STAY;
    }
    if (WriteStationIndexRecord(B_UPDATE, 0, 1, &s.index) != 0)
        return FX_STAY;  // reported there; nothing of the save is kept
    st = batch.Commit();
    if (!st.Ok()) {
        Report(st.status, B_END_TRAN, FileNo::Stations);
        return FX_STAY;
    }
    FxShowStatusText("Saved.");
    return FX_LEAVE;
}

int OnEditFormFile(void* context)
{
    SetupScreen& s = *Setup(context);
    int answer = 7;
    // The card slip set (kind 1) has a single form, so it takes answer 7 without asking; the other
    // sets ask which form to edit.
    if (s.kind != 1) {
        answer = 1;
        if (AskMessage(bwps::msg::kWhichForm, MESSAGE_DEFAULT_CONTEXT, &answer, nullptr, nullptr, 0,
                       0, 0, 0, 0) != 0)
            return FX_STAY;
    }
    struct Choice {
        int answer, group, entry;
    };
    // Each answer names the variable group for the editor's lookups and the entry of the form
    // table whose file is edited; answer 3, for example, edits entry 1 with group 2. An answer
    // missing from the table, such as 6, does nothing.
    static constexpr Choice kChoices[] = {{1, 1, 0}, {7, 1, 3}, {2, 4, 4},
                                          {3, 2, 1}, {4, 3, 2}, {5, 5, 5}};
    const Choice* chosen = nullptr;
    for (const Choice& c : kChoices)
        if (c.answer == answer)
            chosen = &c;
    if (chosen == nullptr)
        return FX_STAY;
    StationFormTable table{};
    BuildStationFormTable(nullptr, &table, &s.record, s.kind);
    char path[FOLDER_BUFFER_SIZE] = {};
    GetFormatFilePath(chosen->entry, path, reinterpret_cast<const char*>(&table));
    SetVariableLookUpGroup(chosen->group);
    // the format editor, 13 rows by 76 columns from row 9, its variables
    // those of the form's group
    RunNoteEditor(9, 1, 13, 76, 132, nullptr, path, 0, 0);
    return FX_STAY;
}

// F9 edits the names of the shown set. Unless the editor ended with Esc, its table is copied into
// the screen's record, which reaches the file only with this screen's F10. Without the names right
// the editor returns 32, not Esc, so the unchanged table is stored back.
int OnEditNames(void* context)
{
    SetupScreen& s = *Setup(context);
    StationFormTable table{};
    BuildStationFormTable(nullptr, &table, &s.record, s.kind);
    if (EditFormatNames(6, 15, s.kind, &table) != FX_KEY_ESC)
        StoreStationFormTable(&s.record, &table, s.kind);
    return FX_STAY;
}

// ---------------------------------------------------------------- label layout

struct LabelScreen {
    FxContext fx;  // first
    FxForm form;
    FxWindow window;
    uint16_t generalFile = 0;
    int styleIndex = 0;
    TagLabelDefaults* record = nullptr;
    bool fontFlag = false;
    uint8_t colours[COLOR_SET_SIZE];
};

// Same cast as Copy; record is the caller's label defaults, and styleIndex was checked to be 0 to
// 4 before the screen opened.
LabelScreen* Label(void* context)
{
    return static_cast<LabelScreen*>(context);
}

int OnSaveLabel(void* context)
{
    LabelScreen& s = *Label(context);
    bwps::Table file;
    const bwps::Status opened = file.Borrow(FileNo::General, s.generalFile);
    if (!opened.Ok()) {
        opened.Report();
        return FX_STAY;
    }
    TagLabelDefaults scratch{};
    // The stored record is read into a scratch copy from the borrowed file before the write; the
    // record written is the caller's, with the style's numbers from the form.
    bwps::ReadLabelDefaults(file, &scratch);
    TagLabelStyle& style = s.record->styles[s.styleIndex];
    // The eleven fields map to consecutive int16_t members starting at across: field 3 lands 4
    // bytes after across. Without the font flag, fields 9 to 11 are skipped and keep their stored
    // values.
    for (int field = 1; field <= 11; ++field) {
        if (field >= 9 && !s.fontFlag)
            continue;
        const int16_t value = Number(FxFieldGet(&s.form, field));
        std::memcpy(reinterpret_cast<uint8_t*>(&style) + offsetof(TagLabelStyle, across) +
                        static_cast<size_t>(field - 1) * sizeof(int16_t),
                    &value, sizeof value);
    }
    std::memcpy(s.record->key, GENERAL_KEY_LABELDEFAULTS, GENERAL_KEY_SIZE);
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_LABELDEFAULTS, GENERAL_KEY_SIZE);
    TagLabelDefaults written = *s.record;
    const bwps::Status updated = file.Update(written, &key);
    if (updated.Ok()) {
        FxShowStatusText("Saved.");
        return FX_LEAVE;
    }
    updated.Report();
    // After a conflict or a duplicate key the screen reports the record as done; other failures
    // keep the screen open.
    if (updated.Is(B_CONFLICT) || updated.Is(B_DUPLICATE_KEY))
        return FX_RECORD_DONE;
    return FX_STAY;
}

}  // namespace

extern "C" {

// Returns kNoRight without the right or a table, FX_KEY_ESC if the form or window cannot be made,
// and otherwise the key that ended the screen, which callers such as OnEditNames test against Esc.
BWPS_EXPORT int EditFormatNames(int row, int column, int printerKind, void* formatNames)
{
    const SessionBlock* session = GetSessionPaths();
    if (formatNames == nullptr ||
        !CheckUserAccess(kRightFormatNames, 0, session != nullptr ? session->UserId : "", 1))
        return kNoRight;
    std::array<ScreenField, kFormatFields + 1> fields{};
    for (int i = 0; i < kFormatFields; ++i)
        fields[static_cast<size_t>(i)] =
            bwps::Field(static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 1), 20, "%-8s")
                .Flags(FX_FIELD_UPPER);
    // Printer sets 2 and 3 have no card slip or label forms of their own.
    if (printerKind == 2 || printerKind == 3)
        for (int field : {4, 7, 8})
            fields[static_cast<size_t>(field - 1)].displayOnly = 1;
    auto screen = std::make_unique<NamesScreen>();
    NamesScreen& s = *screen;
    s.names = static_cast<StationFormTable*>(formatNames);
    s.printerKind = printerKind;
    int key = FX_KEY_ESC;
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, fields.data(), 0) &&
        FxWindowCreate(&s.window, row, column, row + 10, column + 48, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, "RSEditFormatNames");
        SetColorSet(s.colours, 5);
        SetupStandardScreen(&s.form, 17, 315);
        FxSetKeyHandler(&s.form, kShiftF3, OnCopyFormat);
        FxSetKeyHandler(&s.form, kF3, OnEditFormatText);
        FxSetKeyHandler(&s.form, kF5, OnPickFormat);
        FxSetKeyHandler(&s.form, kF7, OnPrintFormat);
        FxSetKeyHandler(&s.form, kShiftF4, OnCompileFormat);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnSaveNames);
        FxSetKeyCaption(&s.form, FX_KEY_F10, "Save");
        for (int off : {kF6, kF8, kF9})
            FxReleaseKey(&s.form, off);
        FxWindowAttachForm(&s.window, &s.form, 0);
        for (int i = 0; i < kFormatFields; ++i) {
            FxWindowText(&s.window, i + 1, 2, -1, kFormLabels[i], 0);
            // A stored name may fill all 8 characters with no NUL, so its length is bounded by
            // kNameChars.
            const std::string name(s.names->Forms[i], strnlen(s.names->Forms[i], kNameChars));
            FxFieldSet(&s.form, i + 1, name.c_str());
        }
        FxFormRedraw(&s.fx, &s.form);
        key = FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    return key;
}

// The station record and index record are read before any window opens; a failure there ends the
// screen at once. The function returns 0 on every path.
BWPS_EXPORT int EditFormSetup(void)
{
    auto screen = std::make_unique<SetupScreen>();
    SetupScreen& s = *screen;
    // The printer set's field is as wide as its longest choice.
    std::snprintf(s.picture1, sizeof s.picture1, "%%-%dsm", 36);
    std::array<ScreenField, 9> fields{{
        bwps::Field(1, 1, 22, "%-36sm")
            .Choices(kPrinterSets)
            .Exit(OnPrinterSetLeft)
            .Prompt(bwps::str::kFormPrinter),
        bwps::Field(2, 2, 22, "%-10sm")
            .Choices("Normal,Condensed")
            .Prompt(bwps::str::kFormPrintStyle),
        bwps::Field(3, 3, 22, "%-3sm").Choices("80,40").Prompt(bwps::str::kFormWidth),
        bwps::Field(4, 4, 22, "%-9sm")
            .Choices("Decimal,Fraction")
            .Prompt(bwps::str::kFormNumberStyle),
        bwps::Field(5, 5, 22, "%-4sm").Choices("Yes,No").Prompt(bwps::str::kFormPrintsLogo),
        bwps::Field(6, 6, 22, "%-4sm").Choices("Yes,No").Prompt(bwps::str::kFormPrintsNotes),
        bwps::Field(7, 7, 22, "%-6s").Prompt(bwps::str::kFormCopies),
        bwps::Field(8, 8, 22, "%-6s").Exit(OnCountLeft).Prompt(bwps::str::kFormNextNumber),
        {},
    }};
    std::memcpy(fields[0].picture, s.picture1, sizeof fields[0].picture);
    bwps::Table stations;
    bwps::Status st = stations.Open(FileNo::Stations);
    if (!st.Ok()) {
        st.Report();
        return 0;
    }
    bwps::KeyBuffer key;
    const std::string id = StationKey();
    std::memcpy(key.bytes, id.data(), id.size());
    st = stations.Get(B_GET_EQUAL, key, s.record);
    if (!st.Ok()) {
        st.Report();
        return 0;
    }
    if (ReadStationIndexRecord(id.c_str(), &s.index) != 0)
        return 0;
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, fields.data(), 0) &&
        FxWindowCreate(&s.window, 5, 11, 15, 69, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, "RSEditFormSetup");
        SetColorSet(s.colours, 2);
        SetupStandardScreen(&s.form, 0, 316);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnSaveSetup);
        FxSetKeyCaption(&s.form, FX_KEY_F10, "Save");
        FxSetKeyHandler(&s.form, kF3, OnEditFormFile);
        FxSetKeyHandler(&s.form, kF9, OnEditNames);
        // Questions from this form are asked through AskChoiceMessage.
        s.form.question = AskChoiceMessage;
        FxWindowAttachForm(&s.window, &s.form, 0);
        static constexpr const char* kLabels[] = {
            "Printer set:", "Print mode:",  "Width:",  "Numbers:",
            "Print logo:",  "Print notes:", "Copies:", "Next number:"};
        for (int i = 0; i < 8; ++i)
            FxWindowText(&s.window, i + 1, 2, -1, kLabels[i], 0);
        FillSetup(s);
        FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    // Releases any station lock still held when the screen closes, such as one left by a save that
    // stopped after its locked read.
    stations.UnlockAll().Report();
    return 0;
}

BWPS_EXPORT int EditLabelLayout(uint16_t generalFile, int styleIndex, TagLabelDefaults* record,
                                int fontFlag)
{
    // A record has five styles, so indexes outside 0 to 4 return without a screen.
    if (record == nullptr || styleIndex < 0 || styleIndex >= 5)
        return 0;
    auto screen = std::make_unique<LabelScreen>();
    LabelScreen& s = *screen;
    s.generalFile = generalFile;
    s.styleIndex = styleIndex;
    s.record = record;
    s.fontFlag = fontFlag != 0;
    std::array<ScreenField, 12> fields{};
    for (int i = 0; i < 11; ++i) {
        // Fields 1 to 8 are rows 1 to 8 at column 26; fields 9 to 11 are rows 3 to 5 at column 50,
        // so i = 8 gives row 3.
        const int row = i < 8 ? i + 1 : i - 8 + 3;
        const int column = i < 8 ? 26 : 50;
        fields[static_cast<size_t>(i)] =
            bwps::Field(static_cast<uint8_t>(i + 1), static_cast<uint8_t>(row),
                        static_cast<uint8_t>(column), "%-5s");
    }
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, fields.data(), 0) &&
        FxWindowCreate(&s.window, 7, 11, 18, 69, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, "RSEditLabelLayout");
        SetColorSet(s.colours, 5);
        SetupStandardScreen(&s.form, 0, 0);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnSaveLabel);
        FxSetKeyCaption(&s.form, FX_KEY_F10, "Save");
        FxWindowAttachForm(&s.window, &s.form, 0);
        static constexpr const char* kLabels[] = {
            "Labels across:",      "Label rows a page:", "Top lines + 1:", "Lines a label:",
            "Lines between rows:", "First column:",      "Label width:",   "Columns between:"};
        for (int i = 0; i < 8; ++i)
            FxWindowText(&s.window, i + 1, 2, -1, kLabels[i], 0);
        if (fontFlag) {
            FxWindowText(&s.window, 1, 26 + 10, -1, "Large Fonts:", 0);
            FxWindowText(&s.window, 2, 26 + 10, -1, "Small Fonts:", 0);
            FxWindowText(&s.window, 3, 36, -1, "First:", 0);
            FxWindowText(&s.window, 4, 36, -1, "Width:", 0);
            FxWindowText(&s.window, 5, 36, -1, "Between:", 0);
        } else {
            // Without the font flag, fields 9 to 11 are still filled with their stored values but
            // set to state 2; OnSaveLabel skips them.
            for (int field = 9; field <= 11; ++field)
                FxFieldSetState(&s.form, field, 2);
        }
        const TagLabelStyle& style = record->styles[styleIndex];
        // Reads the same eleven consecutive int16_t members, from across on, that OnSaveLabel
        // writes.
        for (int field = 1; field <= 11; ++field) {
            int16_t value = 0;
            std::memcpy(&value,
                        reinterpret_cast<const uint8_t*>(&style) + offsetof(TagLabelStyle, across) +
                            static_cast<size_t>(field - 1) * sizeof(int16_t),
                        sizeof value);
            FxFieldSet(&s.form, field, std::to_string(value).c_str());
        }
        FxFormRedraw(&s.fx, &s.form);
        FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    return 0;
}

}  // extern "C"

BWPS_ORDINAL(609, EditFormatNames);
BWPS_ORDINAL(610, EditFormSetup);
BWPS_ORDINAL(612, EditLabelLayout);
