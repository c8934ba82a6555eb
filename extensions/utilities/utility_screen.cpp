// The data-file utility screen "RSUtilityScreen" (one file or all files,
// and one of drop indexes, recover, verify and transaction viewing), the
// recover batch that runs without the screen, and the check-table routines
// the runs share.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <recman.h>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/check_table.h"
#include "bwps/file_status.h"
#include "bwps/files.h"
#include "bwps/messages.h"
#include "bwps/right_names.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/status_windows.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "bwps/users.h"
#include "extensions/utilities/utilities.h"
#include "fx.h"

namespace {

using bwps::FileNo;
using bwps::No;

// The highest row index a typed number can pick: ParseUtilityFileKey takes 1 to 65, and
// CheckEntryKeyText shows a row index as a key only up to it.
constexpr int kHighestKey = 65;
constexpr int kKeyF5 = FX_KEY_F5;
// ProcessUtilityChoice lets this key through as it does Up and Shift-Tab, without running an
// action.
constexpr int kReservedKey = 0x1111;

// Rights of the four actions.
constexpr int kRightDrop = bwps::right::kDropIndexes,
              kRightRecover = bwps::right::kRecoverDataFiles,
              kRightVerify = bwps::right::kVerifyTransactionFiles,
              kRightView = bwps::right::kTransactionViewing;

// The values are the 1-based position of the option in kActions as FxChoiceGet gives it for field
// 3; they also index the rights array of ProcessUtilityChoice, whose element 0 is only a
// placeholder.
enum Action {
    kDrop = 1,
    kRecover = 2,
    kVerify = 3,
    kView = 4
};

// Items of the status windows of the three runs.
constexpr FxLineItem kDropItems[] = {{LINE_TEXT, 1, 0, "%-34s"}};
// OpenRunWindow sizes the window from the lowest row among these items: rows 1, 2 and 3 give a
// height of 3 + 2 = 5, while kDropItems gives 3.
constexpr FxLineItem kRecoverItems[] = {
    {LINE_TEXT, 1, 13, "%-34s"}, {LINE_TEXT, 2, 13, "%-34s"}, {LINE_NUMBER, 3, 45, "%3ld"}};
constexpr FxLineItem kVerifyItems[] = {{LINE_TEXT, 1, 0, "%-34s"}, {LINE_TEXT, 2, 0, "%-46s"}};
constexpr int kDropWindow = 387, kRecoverWindow = 388, kVerifyWindow = 389;

// The choice list of the action field: the default option byte, then the
// options ("Drop Indexes" is stored with 0xFF between its two words).
constexpr const char kActions[] = "\001Drop\xFFIndexes,Recover,Verify,Transaction Viewing";

// The handlers cast their void* context straight to UtilityScreen, and FxAppBegin is given &s.fx,
// so fx must stay the first member for that address to be the screen's own.
struct UtilityScreen {
    FxContext fx;  // first: the framework's part
    UtilityRunContext run{nullptr};
    FileCheckRow current{};
    FxWindow window{};
    FxForm form{};
    ScreenField fields[4] = {};
    void* progress = nullptr;
    uint8_t colours[COLOR_SET_SIZE] = {};
};

int ValidateUtilityFileKey(void* context);

// The screen's field table; copied before each use.
void FillTemplate(ScreenField (&fields)[4])
{
    // Zeroes all four entries, so fields[3] and every member not set below stay zero; the exit
    // handler of field 1 is set by BeginScreen after this call, since the clear would erase it.
    std::memset(fields, 0, sizeof fields);
    fields[0].number = 1;
    fields[0].row = 2;
    fields[0].column = 21;
    std::snprintf(fields[0].picture, sizeof fields[0].picture, "%s", "%-4sC");
    fields[0].flags = FX_FIELD_UPPER;
    fields[0].prompt = bwps::str::kUtilityFile;
    fields[1].number = 2;
    fields[1].row = 2;
    fields[1].column = 26;
    std::snprintf(fields[1].picture, sizeof fields[1].picture, "%s", "%-39s");
    // Field 2 only shows what ShowDescription writes; the user types the key in field 1 and picks
    // the action in field 3.
    fields[1].displayOnly = 1;
    fields[2].number = 3;
    fields[2].row = 4;
    fields[2].column = 21;
    std::snprintf(fields[2].picture, sizeof fields[2].picture, "%s", "%-52sm");
    fields[2].choices = kActions;
    fields[2].prompt = bwps::str::kUtilityAction;
}

// A description in the keyed layout: a blank, the key from character 1,
// the description from character 5.
bool KeyedLayout(const char* text)
{
    // For " 12 Ledger", text[0] is a blank, text[1] '1' is alphanumeric and the length is over 4,
    // so the key starts at index 1 and the description at index 4.
    return text != nullptr && text[0] == ' ' && std::strlen(text) > 4 &&
           std::isalnum(static_cast<unsigned char>(text[1]));
}

// The index of a file's row in bwpsbase's table; -1 when it has none.
int RowIndexOf(int fileNumber)
{
    // Each call copies the whole table; the listed rows end at the first one whose FileNumber is
    // 0.
    FileCheckRow rows[CHECK_TABLE_ROWS];
    CopyCheckTable(rows);
    for (int i = 0; i < CHECK_TABLE_ROWS && rows[i].FileNumber != 0; ++i)
        if (rows[i].FileNumber == fileNumber)
            return i;
    return -1;
}

// The file number of row `index` of bwpsbase's table; 0 when out of range.
int FileOfRow(int index)
{
    if (index < 0 || index >= CHECK_TABLE_ROWS)
        return 0;
    FileCheckRow rows[CHECK_TABLE_ROWS];
    CopyCheckTable(rows);
    // Any terminating row at or before `index` gives 0, so an index past the listed rows never
    // reads the stale rows beyond them.
    for (int i = 0; i <= index; ++i)
        if (rows[i].FileNumber == 0)
            return 0;
    return rows[index].FileNumber;
}

// Empty: 0 (no file). A number 1 to 65: the file of that row. "A": all
// files. Anything else: 0.
int ParseUtilityFileKey(const char* text)
{
    // Blanks are trimmed at both ends first, so " 12 " and "12" pick the same row.
    std::string key = text != nullptr ? text : "";
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    while (!key.empty() && key.front() == ' ')
        key.erase(0, 1);
    if (key.empty())
        return 0;
    // Each character is tried in turn: a non-letter tries the whole key as a row number, an 'A' or
    // 'a' returns all files, and any other letter moves on. So "12" gives the file of row 12, "a"
    // all files, and "99" or "B" end with 0.
    for (char ch : key) {
        if (!std::isalpha(static_cast<unsigned char>(ch))) {
            bool digits = true;
            for (char d : key)
                digits = digits && std::isdigit(static_cast<unsigned char>(d));
            const long index =
                digits && key.size() <= 3 ? std::strtol(key.c_str(), nullptr, 10) : 0;
            // A number within 1 to 65 can still give 0 when its row lies past the end of the
            // table.
            if (index >= 1 && index <= kHighestKey)
                return FileOfRow(static_cast<int>(index));
        } else if (std::toupper(static_cast<unsigned char>(ch)) == 'A') {
            return CHECK_ALL_FILES;
        }
    }
    return 0;
}

void Refresh(void** progress)
{
    (void)progress;
    // The progress handle is not used; the screen ends with FileCheckRefresh, as the batch does.
    FileCheckRefresh();
}

// The description, and the file's number as export and import take it.
void ShowDescription(UtilityScreen& s, int fileNumber)
{
    std::string shown = CheckEntryDescription(fileNumber);
    // Only a positive file number gets the suffix: file 36 shows "<description> (file 36)".
    if (fileNumber > 0)
        shown += " (file " + std::to_string(fileNumber) + ")";
    FxFieldSet(&s.form, 2, shown.c_str());
}

int ValidateUtilityFileKey(void* context)
{
    UtilityScreen& s = *static_cast<UtilityScreen*>(context);
    const int file = ParseUtilityFileKey(FxFieldGet(&s.form, 1));
    FileCheckRow row{};
    // An unknown key, or a file without a check-table row, beeps, clears both fields and the
    // remembered row, and returns FX_STAY to keep the cursor in field 1.
    if (file == 0 || !CopyCheckEntry(file, &row)) {
        FxBeep();
        FxFieldSet(&s.form, 1, "");
        FxFieldSet(&s.form, 2, "");
        s.current = FileCheckRow{};
        return FX_STAY;
    }
    s.current = row;
    ShowDescription(s, file);
    return FX_GO_ON;
}

int ClearUtilityFields(void* context)
{
    UtilityScreen& s = *static_cast<UtilityScreen*>(context);
    // The handler for a new record resets the remembered row and both fields, and sets the action
    // back to choice 1, the first option.
    s.current = FileCheckRow{};
    FxFieldSet(&s.form, 1, "");
    FxFieldSet(&s.form, 2, "");
    FxChoiceSet(&s.form, 3, 1);
    return FX_GO_ON;
}

int ListUtilityFiles(void* context)
{
    UtilityScreen& s = *static_cast<UtilityScreen*>(context);
    FileCheckRow row{};
    // Leaving the list without a choice returns FX_STAY, and the fields keep what they held.
    if (!ListFileStatus(&row, 10, 7, 10, 50))
        return FX_STAY;
    s.current = row;
    char key[8] = {};
    // The key is written back in the form CheckEntryKeyText gives it, so the later parse in
    // ProcessUtilityChoice reaches the same file.
    CheckEntryKeyText(row.FileNumber, key);
    FxFieldSet(&s.form, 1, key);
    ShowDescription(s, row.FileNumber);
    return FX_LOOKUP_SET;
}

// The status window of a run; false when it could not be opened.
bool OpenRunWindow(int width, int kind, const FxLineItem* items, int bytes, int show)
{
    // tall enough for the lowest line inside the borders
    int lowest = 1;
    // `bytes` is the size of the item array, so dividing by the item size gives the item count.
    for (int i = 0; i < bytes / static_cast<int>(sizeof(FxLineItem)); ++i)
        lowest = std::max(lowest, static_cast<int>(items[i].row));
    if (OpenStatusWindow(5, -1, -1, lowest + 2, width, nullptr) != 0)
        return false;
    OpenNamedStatusWindow(kind);
    SetStatusWindowKeys(items, bytes);
    // A negative `show` skips the generic window; the quiet batch passes -1.
    if (show >= 0)
        OpenGenericStatusWindow(show);
    return true;
}

void CloseStopMessage(UtilityRunContext& run)
{
    // Clearing the pointer makes a second call do nothing; it is called after every action, since
    // PollInterruptKey may have opened the message during the run.
    if (run.stopMessage != nullptr) {
        FxStatusClose(run.stopMessage);
        run.stopMessage = nullptr;
    }
}

bool RunFailed(int status)
{
    // These statuses get a ReportFileError from the drop and the batch; other failing statuses
    // show nothing there.
    return status == B_PERMISSION_ERROR || status == B_FILE_IN_USE || status == B_FILE_NOT_FOUND ||
           status == B_INCOMPATIBLE_MODE;
}

void Stopped()
{
    // Keys typed during the run are dropped before the message waits for Continue.
    FxKeyFlush();
    ShowUtilityMessage(bwps::msg::kRunStopped);
}

void RunDrop(UtilityScreen& s, int file)
{
    int32_t interrupted = 0;
    int current = file;
    const bool open = OpenRunWindow(58, kDropWindow, kDropItems, sizeof kDropItems, 1);
    AddStatusLine(0, 0, "");
    int status;
    // The all-files choice and an empty key both go to RunUtilityOverAllFiles, with the parsed key
    // as its selection.
    if (file == CHECK_ALL_FILES || file == 0) {
        status =
            RunUtilityOverAllFiles(&s.run, file, UTILITY_DROP_INDEXES, &current, &interrupted, 0);
    } else {
        AddStatusLine(0, 0, CheckEntryDescription(file));
        status = DropFileIndexes(&s.run, file, &interrupted);
    }
    CloseStopMessage(s.run);
    // B_KEY_NOT_FOUND counts as done, as 0 does. A stopped run never shows the done message, even
    // with status 0; it gets the stop message below.
    if (interrupted == 0 && (status == 0 || status == B_KEY_NOT_FOUND))
        ShowUtilityMessage(bwps::msg::kIndexesDropped);
    else if (RunFailed(status))
        ReportFileError(status, 1, bwps::kOpenOperation, current, 0);
    if (interrupted != 0)
        Stopped();
    if (open)
        CloseStatusWindow();
}

void RunRecover(UtilityScreen& s, int file)
{
    int32_t interrupted = 0;
    int current = file;
    const bool open = OpenRunWindow(50, kRecoverWindow, kRecoverItems, sizeof kRecoverItems, 1);
    const int32_t zero = 0;
    // Starts the window's lines as blanks and its count line at 0.
    AddStatusLineV(0, " ", " ", &zero, nullptr);
    int status;
    if (file == CHECK_ALL_FILES || file == 0) {
        status = RunUtilityOverAllFiles(&s.run, file, UTILITY_RECOVER, &current, &interrupted, 0);
        // Once the run ends, the file status is refreshed: for all files (0) after a full run, for
        // the one file otherwise.
        CheckOneFileStatus(0, &s.progress);
    } else {
        AddStatusLine(0, 0, CheckEntryDescription(file));
        status = RecoverFile(&s.run, file, &interrupted, 0);
        CheckOneFileStatus(file, &s.progress);
    }
    CloseStopMessage(s.run);
    // Unlike the drop, any non-zero status is reported, unless RecoverRefusal, asked with no
    // buffer only whether a refusal is recorded, says RecoverFile has already shown why it changed
    // nothing.
    if (status == 0) {
        if (interrupted == 0)
            ShowUtilityMessage(bwps::msg::kRecoverDone);
    } else if (RecoverRefusal(nullptr, 0) == 0) {
        // (a refusal was shown with the file that is in the way)
        ReportFileError(status, 1, bwps::kOpenOperation, current, 0);
    }
    if (interrupted != 0)
        Stopped();
    if (open)
        CloseStatusWindow();
}

// A verification of this screen left undone at its question.
bool g_verifyDeclined = false;

void RunVerify(UtilityScreen& s, int file)
{
    // A single file that the verification does not handle shows why and returns before any window
    // opens.
    if (file != CHECK_ALL_FILES && file != 0 && !CanVerifyFile(file, 1))
        return;
    int32_t interrupted = 0;
    const bool open = OpenRunWindow(50, kVerifyWindow, kVerifyItems, sizeof kVerifyItems, 1);
    AddStatusLineV(0, " ", " ", nullptr);
    int status;
    // Any number that IsCompanyDataFile does not accept runs the verification of all files.
    if (!IsCompanyDataFile(file)) {
        status = VerifyAllFiles(&s.run, &interrupted);
    } else {
        AddStatusLine(0, 0, CheckEntryDescription(file));
        status = VerifyFile(&s.run, file, &interrupted);
        // The document files answer 1 when they were verified.
        if (status == VERIFY_DONE)
            status = 0;
    }
    CloseStopMessage(s.run);
    // the run's window goes before the closing box, which is not drawn
    // over what is left of it
    if (open)
        CloseStatusWindow();
    if (interrupted == 0 && status == 0)
        ShowUtilityMessage(bwps::msg::kVerifyDone);
    else if (status == VERIFY_DECLINED) {
        g_verifyDeclined = true;
        ShowUtilityMessage(bwps::msg::kVerifyCancelled);
    }
    if (interrupted != 0)
        Stopped();
}

int ProcessUtilityChoice(void* context)
{
    UtilityScreen& s = *static_cast<UtilityScreen*>(context);
    const int key = s.fx.key;
    // Moving back out of the action field runs nothing; any other key that reaches this handler
    // runs the chosen action.
    if (key == FX_KEY_UP || key == FX_KEY_SHIFT_TAB || key == kReservedKey)
        return FX_GO_ON;
    const int action = FxChoiceGet(&s.form, 3);
    const int file = ParseUtilityFileKey(FxFieldGet(&s.form, 1));
    const int rights[] = {0, kRightDrop, kRightRecover, kRightVerify, kRightView};
    if (action < kDrop || action > kView)
        return FX_STAY;
    // The right is checked for the action chosen, on each run, against the session's user.
    if (!CheckUserAccess(rights[action], 0, GetSessionPaths()->UserId, 1))
        return FX_STAY;
    switch (action) {
        case kDrop:
            RunDrop(s, file);
            break;
        case kRecover:
            RunRecover(s, file);
            break;
        case kVerify:
            RunVerify(s, file);
            break;
        case kView:
            ViewTransactions(file);
            CloseStopMessage(s.run);
            break;
    }
    // The screen always stays after an action, so further runs can follow.
    return FX_STAY;
}

void LoadOrRefreshCopy()
{
    // The first call allocates the copy; later calls refill the same block in place. If that
    // allocation fails, the copy stays null.
    if (CheckTableCopy() == nullptr)
        LoadCheckTableCopy();
    else
        CopyCheckTable(CheckTableCopy());
}

// Begins the screen, loads the form and creates the window; false (the
// screen ended again) on a framework failure.
bool BeginScreen(UtilityScreen& s)
{
    FillTemplate(s.fields);
    s.fields[0].exitHandler = ValidateUtilityFileKey;
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, s.fields, 1) == 0) {
        FxAppEnd(&s.fx);
        return false;
    }
    SetColorSet(s.colours, 2);
    // A window of 14 rows from row 3 and 76 columns from column 4; on failure the framework is
    // ended here, so the caller only returns.
    if (FxWindowCreate(&s.window, 3, 4, 3 + 14 - 1, 4 + 76 - 1, 1, 1, 0x20, nullptr) != 0) {
        FxAppEnd(&s.fx);
        return false;
    }
    return true;
}

}  // namespace

// ---- Check-table routines

BWPS1_API void CheckEntryKeyText(int fileNumber, char* out)
{
    if (out == nullptr)
        return;
    // `out` must hold at least 4 bytes; it is emptied first, so a file without a row leaves "".
    out[0] = '\0';
    const FileCheckRow* row = FindCheckEntry(fileNumber);
    if (row == nullptr)
        return;
    if (KeyedLayout(row->Description)) {
        const char* p = row->Description + 1;
        // A digit key is read as a number and kept to two digits: " 12 Ledger" gives "12"; a
        // letter key gives that single character.
        if (std::isdigit(static_cast<unsigned char>(*p)))
            std::snprintf(out, 4, "%d", static_cast<int>(std::strtol(p, nullptr, 10) % 100));
        else
            std::snprintf(out, 4, "%c", *p);
        return;
    }
    if (fileNumber == CHECK_ALL_FILES) {
        std::snprintf(out, 4, "%s", "A");
        return;
    }
    const int index = RowIndexOf(fileNumber);
    // The first row (index 0) and rows past 65 get no key, matching the rows ParseUtilityFileKey
    // can pick.
    if (index > 0 && index <= kHighestKey)
        std::snprintf(out, 4, "%d", index % 100);
}

BWPS1_API int UpdateCheckEntryCount(uint16_t handle, int fileNumber)
{
    if (handle == 0 || fileNumber < 1 || fileNumber > 84)
        return 0;
    FileCheckRow* row = FindCheckEntry(fileNumber);
    if (row == nullptr)
        return 0;
    uint8_t stat[RECMAN_STAT_BUFFER] = {};
    if (!bwps::Table::Lent(static_cast<bwps::FileNo>(fileNumber), handle).Stat(stat).Ok())
        return 0;
    int32_t count = 0;
    // The count is copied out of bytes 6 to 9 of the statistics buffer with memcpy, so the buffer
    // needs no alignment for an int32_t.
    std::memcpy(&count, stat + 6, sizeof count);
    row->RecordCount = count;
    return 1;
}

BWPS1_API int ShowUtilityMessage(int number)
{
    uint8_t colours[COLOR_SET_SIZE] = {};
    SetColorSet(colours, 5);
    // AskMessage fills in the choice, and the function returns what it leaves there; it starts at
    // 1.
    int choice = 1;
    AskMessage(number, 1, &choice, MESSAGE_BUTTONS_CONTINUE, colours, -1, -1, 1, 0, 0);
    return choice;
}

BWPS1_API int CanVerifyFile(int fileNumber, int tell)
{
    if (fileNumber == No(FileNo::AssemblyHeader) || fileNumber == No(FileNo::LedgerHeader) ||
        fileNumber == No(FileNo::LayawayHeader) || fileNumber == No(FileNo::SalesHeader) ||
        fileNumber == No(FileNo::QuoteHeader))
        return 1;
    if (tell)
        ShowUtilityMessage(CannotVerifyMessage(fileNumber));
    return 0;
}

BWPS1_API int ParseUtilityKey(const char* text)
{
    return ParseUtilityFileKey(text);
}

// ---- The screen

BWPS1_API int VerifyDeclined(void)
{
    return g_verifyDeclined ? 1 : 0;
}

BWPS_OPTIONAL_ENTRY int ShowUtilityScreen(void)
{
    // The recover refusal and the declined flag are reset when the screen starts, so both report
    // only what this screen did.
    ForgetRecoverRefusal();
    g_verifyDeclined = false;
    void* progress = nullptr;
    // When the status check of all files fails, no screen is shown and nothing is refreshed.
    if (CheckAllFilesStatus(&progress) == 0)
        return 0;
    LoadOrRefreshCopy();
    UtilityScreen s{};
    if (!BeginScreen(s)) {
        Refresh(&progress);
        return 0;
    }
    FxWindowSetName(&s.window, "RSUtilityScreen");
    SetupStandardScreen(&s.form, 1, 0);
    FxSetKeyHandler(&s.form, kKeyF5, ListUtilityFiles);
    FxSetKeyHandler(&s.form, FX_KEY_F10, ProcessUtilityChoice);
    s.form.newRecord = ClearUtilityFields;
    FxWindowAttachForm(&s.window, &s.form, 0);
    FxAppRun(&s.fx, 0);
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    Refresh(&progress);
    return 0;
}

BWPS1_API int RunFileUtilityBatch(void)
{
    // When quiet, there is no status check and no backdrop window; the run window still opens, but
    // with no generic window.
    const bool quiet = GetStatusWindowQuiet() != 0;
    UtilityScreen s{};
    bool backdrop = false;
    if (!quiet) {
        void* progress = nullptr;
        if (CheckAllFilesStatus(&progress) == 0)
            return 0;
        LoadOrRefreshCopy();
        if (!BeginScreen(s)) {
            FileCheckRefresh();
            return 0;
        }
        FxWindowSetName(&s.window, "RSUtilityBatch");
        backdrop = true;
    } else {
        LoadOrRefreshCopy();
    }
    const bool open =
        OpenRunWindow(50, kRecoverWindow, kRecoverItems, sizeof kRecoverItems, quiet ? -1 : 0);
    int32_t interrupted = 0;
    int current = 0;
    // `s` is zero-initialised, so the run starts with no stop message.
    const int status = RecoverAllFilesButOwnOpen(&s.run, &current, &interrupted);
    if (RunFailed(status))
        ReportFileError(status, 1, bwps::kOpenOperation, current, 0);
    if (open)
        CloseStatusWindow();
    if (backdrop) {
        FxWindowClose(&s.window, 1);
        FxAppEnd(&s.fx);
        FileCheckRefresh();
    }
    // Always 0: only the statuses RunFailed accepts are reported.
    return 0;
}
