// Backup and restore: the station's backup folders and their editor, the
// backup screen "RSBackupRestore", the call of the backup library and its
// callback.
#include "extensions/utilities/backup_restore.h"
#include "extensions/utilities/backup_restore_testing.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <bwps/message_names.h>
#include "backup_library.h"
#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/records/company_ids.h"
#include "bwps/records/general.h"
#include "bwps/records/stations.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "bwps/users.h"
#include "bwps/versions.h"
#include "disk_path.h"
#include "fx.h"
#include "ownership.h"
#include "recman_copy.h"

namespace fs = std::filesystem;
using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

namespace {

constexpr const char* kNoFolder = "";
constexpr int kPathBuffer = 260;
constexpr int kBackupKeyList = 3299;    // the key-menu rows of F3 and F7
constexpr int kDefaultsKeyList = 3701;  // the key-menu row of F5 (the folder browser)
constexpr int kStationIdLength = 15;

// Rights of the secured-function list.
constexpr int kRightBackup = bwps::right::kBackup;
constexpr int kRightRestore = bwps::right::kRestore;

// The record manager read-locks this byte of a data file while a handle has
// it open; a write lock on it proves that no process has the file open, and
// keeps every other open waiting until it is released.
constexpr off_t kOpenByte = (off_t(1) << 40) - 1;

constexpr size_t kStatusWidth = FX_STATUS_LINE_WIDTH;

// ---- Small helpers

// What making the files of a folder writable came to.
struct WritableOutcome {
    bool folderFound = false;
    int files = 0;     // the files of the folder
    int readOnly = 0;  // those that could not be written
    int changed = 0;   // those of them made writable
};
WritableOutcome MakeFilesWritable(const std::string& folder);
bool WeighArchiveFirst(const std::string& source, const std::string& target);
void KnowBackupSource(const std::string& source);
bool OnServer(const std::string& folder);  // a folder of the server's
std::string WithoutTrailingSeparators(const char* text);
void ShowServerError(const std::string& text);  // a box, and the refusal's line

// Every text of this module is UTF-8, the folders' and the files' names
// among them; the screen, its boxes and its status line show stored
// characters, and get a text through this.
std::string Shown(const std::string& utf8)
{
    return bwps::encoding::StoredShown(utf8);
}

int ShowBox(const std::string& utf8, const char* caption, int flags)
{
    return FxMessageBox(FxActiveOwner(), Shown(utf8).c_str(), caption, flags, 0);
}

int AskNumbered(int number, int defaultButton, int colourSet)
{
    char list[32] = {};
    list[0] = static_cast<char>(defaultButton);
    std::strcpy(list + 1, "Yes,No");
    uint8_t colours[COLOR_SET_SIZE];
    SetColorSet(colours, colourSet);
    int choice = defaultButton;
    if (AskMessage(number, 1, &choice, list, colours, -1, -1, 0, 0, 0) != 0)
        return 0;
    return choice;
}

// ---- The station record

Status ReadStation(Table& file, KeyBuffer& key, StationRecord& record, int lockBias)
{
    Status s = file.Open(FileNo::Stations);
    if (!s.Ok())
        return s;
    key.Clear();
    if (const SessionBlock* session = GetSessionPaths())
        std::memcpy(key.bytes, session->StationId, kStationIdLength);
    return file.Get(B_GET_EQUAL + lockBias, key, record);
}

void SetStored(char* field, const char* text)
{
    std::memset(field, 0, 144);
    bwps::text::Put(field, 144, FxIsEmpty(text) ? kNoFolder : text);
    FxTrimText(5, field);
}

// Writes both folders into the station's record; the status, unreported.
Status StoreBackupSettings(const BackupSettings& settings)
{
    // Read under the record's lock: the rest of the record is what the
    // file holds at the moment of the update, whatever another station
    // saved meanwhile.
    Table file;
    KeyBuffer key;
    StationRecord record;
    Status s = ReadStation(file, key, record, B_LOCK_SINGLE_WAIT);
    if (!s.Ok())
        return s;
    BackupSettings copy = settings;
    copy.target[sizeof copy.target - 1] = '\0';
    copy.source[sizeof copy.source - 1] = '\0';
    SetStored(record.drivePath1, copy.target);
    SetStored(record.drivePath2, copy.source);
    s = file.Update(record, &key);
    if (!s.Ok())
        file.Unlock();
    return s;
}

// A folder kept from another system's days: a drive letter ("A:\"), which
// no folder of this one is.
bool DriveLetterFolder(const std::string& folder)
{
    return folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
           folder[1] == ':';
}

// Where a company's backups go when none was used yet: BACKUP/ beside the
// company's data folder.
std::string DefaultBackupFolder(const std::string& data)
{
    std::string folder = data;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const fs::path parent = fs::path(folder).parent_path();
    if (folder.empty() || parent.empty())
        return "BACKUP/";
    return (parent / "BACKUP").string() + "/";
}

// ---- The library

std::string gLibraryFile = BACKUP_LIBRARY_NAME;

// The folder this library was loaded from, with its separator.
std::string OwnFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&RunBackupLibrary), &info) == 0 || info.dli_fname == nullptr)
        return "";
    const std::string path = info.dli_fname;
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The backup library by its full path: the program folder's, else the one
// beside this library. A bare name would be looked up through the run path
// of whatever object makes the dlopen call, and a wrapped call (as the
// address sanitizer makes) is not made from this library. A name with a
// folder is opened as it is.
void* OpenBackupLibrary()
{
    if (gLibraryFile.find('/') != std::string::npos)
        return dlopen(gLibraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::string program = GetProgramPath() != nullptr ? GetProgramPath() : "";
    if (!program.empty() && program.back() != '/')
        program += '/';
    for (const std::string& folder : {program, OwnFolder()}) {
        if (folder.empty())
            continue;
        if (void* library = dlopen((folder + gLibraryFile).c_str(), RTLD_NOW | RTLD_LOCAL))
            return library;
    }
    return nullptr;
}

// ---- The screen

enum {
    kAction = 1,
    kData = 2,
    kSource = 3,
    kTarget = 4,
    kLine = 5,
    kHidden = 6
};
constexpr int kSwitchedKeys[] = {FX_KEY_F1, FX_KEY_F2, FX_KEY_F3, FX_KEY_F7, FX_KEY_F10};

struct BackupScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    int action = BACKUP_ACTION_BACKUP;     // chosen before (0: none yet)
    int kind = BACKUP_DATA_POINT_OF_SALE;  // chosen before (0: none yet)
    bool restoreOnly = false;
    std::string restoreInto;   // restore only: the company folder the sign-in could not open
    bool runDone = false;      // the library ran to its end without a stop or an error
    std::string restoredData;  // the folder point-of-sale data was restored into
    char dataFolder[kPathBuffer] = {};
    char sourceBrowse[kPathBuffer] = {};
    char targetBrowse[kPathBuffer] = {};
};

// The open screen (one at a time), and the progress the callback shows.
BackupScreen* gScreen = nullptr;
bool gRunRefused = false;  // a run of the open screen was refused or failed
int gProgressTotal = 0;
int gProgressShown = 0;
bool gUserStopped = false;  // the user stopped the run with Esc
// A restore is done only once the restored data is in place: while the
// library fills a folder in passing, its "complete" is kept back.
bool gHoldFinished = false;
// The company of the run's data folder (a backup's source, a restore's
// target): the name this station's list gives it, its folder, and the name
// the company in the folder holds itself (its company information's, read
// before the folder is held: as the source of a backup is known, as a
// restore's archive is weighed; "" when it could not be read). Archives
// know a company by its own name (by the list's when that is unknown).
struct RunCompany {
    std::string name, folder, own;
    const std::string& Archived() const { return own.empty() ? name : own; }
};
RunCompany gRunCompany;
// The company of the archive a restore takes, weighed before the restore's
// questions and let go on then: the library's own telling of the same
// company goes on without asking again.
struct WeighedArchive {
    bool weighed = false;
    std::string name, folder;
};
WeighedArchive gWeighed;
// Why the last run of the open screen was refused, in one line.
std::string gRefusal;

// Esc pressed while the library runs, and the question whether to stop
// answered Yes; or Ctrl+C, SIGTERM or a hangup caught by the run, which
// stops it without asking.
bool AskedToStop()
{
    if (FxStopSignal() != 0) {
        gUserStopped = true;
        return true;
    }
    if (FxGetKey(0) != FX_KEY_ESC || AskNumbered(bwps::msg::kAskStopCopy, 1, 5) != 1)
        return false;
    gUserStopped = true;
    return true;
}

BackupScreen& Screen(void* context)
{
    return *static_cast<BackupScreen*>(context);
}

std::string AccountingFolder()
{
    if (!IsInterfacedToAccounting())
        return "";
    const char* folder = GetAccountingCompanyPath();
    return folder != nullptr ? folder : "";
}

// The point-of-sale data folder: in restore-only mode the company's folder,
// which is not yet the session's files folder.
std::string PointOfSaleFolder()
{
    if (gScreen != nullptr && !gScreen->restoreInto.empty())
        return gScreen->restoreInto;
    return GetFilesPathBuffer();
}

std::string FolderOfKind(int kind)
{
    char folder[kPathBuffer] = {};
    bwps::text::Put(folder, sizeof folder,
                    kind == BACKUP_DATA_ACCOUNTING ? AccountingFolder() : PointOfSaleFolder());
    if (folder[0] != '\0')
        NormalizeBackupPath(folder);
    return folder;
}

void FillBackupFolders(BackupScreen& s)
{
    const std::string data = s.kind == BACKUP_DATA_ACCOUNTING ? AccountingFolder() : s.dataFolder;
    BackupSettings settings{};
    ReadBackupSettings(&settings);
    // the folder used last, else BACKUP/ beside the data folder
    auto folder = [&data](const char* stored) {
        const std::string kept = stored;
        return FxIsEmpty(kept.c_str()) || DriveLetterFolder(kept) ? DefaultBackupFolder(data)
                                                                  : kept;
    };
    if (s.action == BACKUP_ACTION_BACKUP) {
        FxFieldSet(&s.form, kTarget, folder(settings.target).c_str());
        FxFieldSet(&s.form, kSource, data.c_str());
    } else {
        FxFieldSet(&s.form, kSource, folder(settings.source).c_str());
        FxFieldSet(&s.form, kTarget, data.c_str());
    }
}

// The backup folder of a finished run (the target of a backup, the source
// of a restore) is the one both offer next time.
void RememberBackupFolder(const std::string& folder)
{
    BackupSettings settings{};
    bwps::text::Put(settings.target, sizeof settings.target, folder);
    bwps::text::Put(settings.source, sizeof settings.source, folder);
    // a station the file does not hold yet (the restore the sign-in offers
    // comes before the station is known) remembers no folder
    const Status s = StoreBackupSettings(settings);
    if (!s.Ok() && !s.Is(B_KEY_NOT_FOUND))
        s.Report();
}

void AttachBrowses(BackupScreen& s)
{
    FxAttachFolderBrowse(&s.form, kSource, "Select path for Source Data files.", s.sourceBrowse);
    FxAttachFolderBrowse(&s.form, kTarget, "Select path for Target Data files.", s.targetBrowse);
}

int InitBackupScreen(void* context)
{
    BackupScreen& s = Screen(context);
    FxChoiceSet(&s.form, kAction, s.restoreOnly ? BACKUP_ACTION_RESTORE : BACKUP_ACTION_BACKUP);
    FxChoiceSet(&s.form, kData, BACKUP_DATA_POINT_OF_SALE);
    bwps::text::Put(s.dataFolder, sizeof s.dataFolder, FolderOfKind(BACKUP_DATA_POINT_OF_SALE));
    FxFieldSetState(&s.form, kSource, 0);
    FxFieldSetState(&s.form, kTarget, 0);
    FillBackupFolders(s);
    AttachBrowses(s);
    return FX_GO_ON;
}

int CheckBackupActionField(void* context)
{
    BackupScreen& s = Screen(context);
    const int action = FxChoiceGet(&s.form, kAction);
    if (action == s.action)
        return FX_GO_ON;
    if (s.restoreOnly && action == BACKUP_ACTION_BACKUP) {
        ShowMessage(bwps::msg::kBackupRefused, 1);
        // The field shows the action in force, so that F10 can never run
        // the refused one.
        FxChoiceSet(&s.form, kAction, BACKUP_ACTION_RESTORE);
        return FX_STAY;
    }
    s.kind = FxChoiceGet(&s.form, kData);
    if (s.action != 0)
        bwps::text::Put(s.dataFolder, sizeof s.dataFolder, FolderOfKind(s.kind));
    FxFieldSetState(&s.form, kSource, 0);
    FxFieldSetState(&s.form, kTarget, 0);
    s.action = action;
    FillBackupFolders(s);
    return FX_GO_ON;
}

int CheckBackupDataField(void* context)
{
    BackupScreen& s = Screen(context);
    const int kind = FxChoiceGet(&s.form, kData);
    if (kind == s.kind)
        return FX_GO_ON;
    const bool chosenBefore = s.kind != 0;
    s.kind = kind;
    if (chosenBefore) {
        bwps::text::Put(s.dataFolder, sizeof s.dataFolder, FolderOfKind(kind));
        FxFieldSet(&s.form, s.action == BACKUP_ACTION_BACKUP ? kSource : kTarget, s.dataFolder);
    }
    FillBackupFolders(s);
    return FX_GO_ON;
}

void SwitchKeys(BackupScreen& s, int on)
{
    for (int key : kSwitchedKeys)
        FxSetKeyState(&s.form, key, on);
}

// The folder of a field as the runs use it.
std::string FieldFolder(BackupScreen& s, int field)
{
    char folder[kPathBuffer] = {};
    bwps::text::Put(folder, sizeof folder, FxFieldGet(&s.form, field));
    NormalizeBackupPath(folder);
    return folder;
}

std::string LineNamingFolder(const std::string& before, const std::string& folder,
                             const std::string& after);

// A question answered No: the status line says that nothing was copied,
// and the screen stays.
int NothingRun(bool backup, const std::string& target)
{
    FxShowStatusText(
        backup ? "No backup was made."
               : LineNamingFolder("Nothing was restored: ", target, " keeps its data.").c_str());
    return FX_STAY;
}

int RunBackupRestore(void* context)
{
    BackupScreen& s = Screen(context);
    // the rows follow the action chosen, even one changed back and forth
    // in its field without leaving it
    if (CheckBackupActionField(context) != FX_GO_ON)
        return FX_STAY;
    const int action = FxChoiceGet(&s.form, kAction);
    const int kind = FxChoiceGet(&s.form, kData);
    if (s.restoreOnly && action != BACKUP_ACTION_RESTORE) {
        ShowMessage(bwps::msg::kBackupRefused, 1);
        gRunRefused = true;
        return FX_STAY;
    }
    const SessionBlock* session = GetSessionPaths();
    const char* user = session != nullptr ? session->UserId : "";
    const bool backup = action == BACKUP_ACTION_BACKUP;
    // (the restore-only mode opens no data of the company it replaces: its
    // caller checked the user where the company's users could be read)
    if (!s.restoreOnly && !CheckUserAccess(backup ? kRightBackup : kRightRestore, 0, user, 1)) {
        gRunRefused = true;
        return FX_STAY;
    }
    const std::string source = FieldFolder(s, kSource);
    const std::string target = FieldFolder(s, kTarget);
    // A folder that holds no company's data files has nothing to back up:
    // refused in one line, never an empty archive said to be complete.
    if (backup && kind == BACKUP_DATA_POINT_OF_SALE && !OnServer(source) &&
        DetectDataSetVersion(source.c_str()) == 0) {
        gRunRefused = true;
        ShowServerError("No backup was made: the folder " +
                        WithoutTrailingSeparators(source.c_str()) +
                        " holds no company's data files.");
        return FX_STAY;
    }
    // Whose data the archive holds is weighed before anything is asked:
    // another company's is refused unless the user chooses it.
    gWeighed = {};
    gRunCompany = {};
    if (!backup && kind == BACKUP_DATA_POINT_OF_SALE && !WeighArchiveFirst(source, target)) {
        gRunRefused = true;
        return FX_STAY;
    }
    // (in the restore-only mode the data replaced is data the company open
    // could not use: never current data, and not opened to ask)
    if (!backup && !s.restoreOnly) {
        int file = 0;
        const bool current = kind == BACKUP_DATA_POINT_OF_SALE
                                 ? DetectDataSetVersion(target.c_str()) == 16
                                 : FindAccountingFiles(target.c_str(), &file) == 16;
        if (current && AskNumbered(kind == BACKUP_DATA_POINT_OF_SALE
                                       ? bwps::msg::kTargetHoldsCurrentPosData
                                       : bwps::msg::kTargetHoldsCurrentAccountingData,
                                   2, 5) != 1)
            return NothingRun(backup, target);
    }
    if (backup) {
        if (AskNumbered(bwps::msg::kConfirmBackup, 1, 5) != 1)
            return NothingRun(backup, target);
    } else {
        // the question names the folder whose data is replaced; Yes is
        // preselected, the question before it (when the folder holds
        // current data) has No
        char text[700];
        std::snprintf(text, sizeof text,
                      "Replace the data in %.260s\nwith the backup in %.260s?\nThe data now in "
                      "that folder is lost.",
                      target.c_str(), source.c_str());
        if (ShowBox(text, "Restore", FX_MB_YESNO | FX_MB_ICONQUESTION) != FX_ID_YES)
            return NothingRun(backup, target);
    }

    SwitchKeys(s, 0);
    int result = -1;
    {
        // A restore replaces the folder: this station lets go of every file,
        // marker and log it holds there first, and opens what it then holds
        // afresh.
        const bool replacing = !backup && kind == BACKUP_DATA_POINT_OF_SALE && !OnServer(target);
        if (replacing)
            RecmanLeaveFolder(target.c_str());
        if (backup && kind == BACKUP_DATA_POINT_OF_SALE)
            KnowBackupSource(source);
        // No other station may have the company's files open while they
        // are copied or replaced, nor, for a restore, be inside the company
        // at all (signed in, holding its place in the folder's marker file).
        DataFolderHold hold(backup ? source.c_str() : target.c_str());
        // named as the company, whether the station there has one of its
        // files open (at the Sign In box, on a screen) or only its place
        std::string busy;
        if (!hold.Held() || (replacing && RecmanFolderInUse(target.c_str()) > 0))
            busy = "The company in " +
                   WithoutTrailingSeparators(backup ? source.c_str() : target.c_str());
        if (!busy.empty()) {
            char text[400];
            std::snprintf(text, sizeof text,
                          "%s is open at another station. Close the company there, then try again.",
                          busy.c_str());
            ShowBox(text, FxGetAppCaption(0), FX_MB_ICONERROR);
            SwitchKeys(s, 1);
            gRunRefused = true;
            gRefusal = text;
            return FX_STAY;
        }
        result = RunBackupLibrary(action, kind, source.c_str(), target.c_str());
        // the folders typed were used: leaving now loses nothing
        FxFormSetChanged(&s.form, 0);
        if (result == 0)
            RememberBackupFolder(backup ? target : source);
        if (result == BACKUP_FAILED)
            gRunRefused = true;
    }
    LoadSysInterfaceRecord();
    if (result < 0) {
        ShowMessage(bwps::msg::kLibraryMissing, 1);
        SwitchKeys(s, 1);
        return FX_STAY;
    }
    if (result == BACKUP_DONE) {
        s.runDone = true;
        if (!backup && kind == BACKUP_DATA_POINT_OF_SALE)
            s.restoredData = target;
    }
    // A run stopped on the user's word leaves no archive, and a restore
    // leaves the folder as it was: the status line says so.
    if (result == BACKUP_STOPPED && gUserStopped)
        FxShowStatusText(
            backup ? "Stopped: no backup was made."
                   : LineNamingFolder("Stopped: nothing was restored; ", target, " keeps its data.")
                         .c_str());
    // a run stopped by a signal leaves the screen: the run ends there
    if (result == BACKUP_STOPPED && FxStopSignal() != 0)
        return FX_LEAVE;

    if (kind == BACKUP_DATA_POINT_OF_SALE && IsInterfacedToAccounting() &&
        AskNumbered(backup ? bwps::msg::kOfferAccountingBackup : bwps::msg::kOfferAccountingRestore,
                    1, 5) == 1) {
        ShowMessage(bwps::msg::kGoOnWithAccounting, 1);
        FxChoiceSet(&s.form, kData, BACKUP_DATA_ACCOUNTING);
        s.kind = BACKUP_DATA_ACCOUNTING;
        FillBackupFolders(s);
        FxFormText(&s.form, kLine, 2, 0, "", 0);
        FxFormText(&s.form, kLine + 1, 2, 0, "", 0);
        SwitchKeys(s, 1);
        return FX_STAY;
    }
    return FX_LEAVE;
}

// A line for the status line that names a folder, as the status line
// shows it: when it would be longer than the status line, the folder's
// start gives way to "...".
std::string LineNamingFolder(const std::string& before, const std::string& folder,
                             const std::string& after)
{
    const std::string start = Shown(before), end = Shown(after);
    std::string shown = Shown(folder);
    const size_t used = start.size() + end.size();
    const size_t room = used < kStatusWidth ? kStatusWidth - used : 0;
    if (shown.size() > room)
        shown = room > 3 ? "..." + shown.substr(shown.size() - (room - 3)) : std::string();
    return start + shown + end;
}

std::string Files(int count)
{
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

// What F3 did, in one line.
std::string WritableLine(const std::string& folder, const WritableOutcome& done)
{
    if (!done.folderFound)
        return LineNamingFolder("There is no folder ", folder, ": nothing was made writable.");
    if (done.files == 0)
        return LineNamingFolder("", folder, " holds no files: nothing to make writable.");
    if (done.readOnly == 0)
        return LineNamingFolder("The " + Files(done.files) + " in ", folder,
                                " can be written already.");
    if (done.changed == done.readOnly)
        return LineNamingFolder(Files(done.changed) + " in ", folder, " made writable.");
    return LineNamingFolder(
        std::to_string(done.readOnly - done.changed) + " of " + Files(done.readOnly) + " in ",
        folder, " could not be made writable.");
}

int UnlockArchiveFilesKey(void* context)
{
    BackupScreen& s = Screen(context);
    const bool backup = FxChoiceGet(&s.form, kAction) == BACKUP_ACTION_BACKUP;
    char folder[kPathBuffer] = {};
    bwps::text::Put(folder, sizeof folder, FxFieldGet(&s.form, backup ? kSource : kTarget));
    FxTrimText(5, folder);
    if (folder[0] == '\0') {
        FxShowStatusText(backup ? "Type the source folder first: its files are made writable."
                                : "Type the target folder first: its files are made writable.");
        return FX_GO_ON;
    }
    FxFolderEnd(folder);
    FxShowStatusText(WritableLine(folder, MakeFilesWritable(folder)).c_str());
    return FX_GO_ON;
}

// Esc after something was typed: what was typed is not kept, so ask first.
int AskLeaveBackupScreen(FxForm*)
{
    // No is the default: what was typed stays
    int choice = 2;
    if (AskMessage(bwps::msg::kLeaveBackupScreen, 1, &choice, nullptr, nullptr, -1, -1, 0, 0, 0) !=
        0)
        return 1;
    return choice == 1 ? 1 : 0;
}

int EditBackupDefaultsKey(void*)
{
    EditBackupDefaults();
    return FX_GO_ON;
}

// ---- The settings editor

struct DefaultsScreen {
    FxContext fx;
    FxForm form;
    FxWindow window;
    char targetBrowse[kPathBuffer] = {};
    char sourceBrowse[kPathBuffer] = {};
};

int SaveBackupDefaults(void* context)
{
    DefaultsScreen& d = *static_cast<DefaultsScreen*>(context);
    BackupSettings settings{};
    bwps::text::Put(settings.target, sizeof settings.target, FxFieldGet(&d.form, 1));
    bwps::text::Put(settings.source, sizeof settings.source, FxFieldGet(&d.form, 2));
    FxTrimText(5, settings.target);
    FxTrimText(5, settings.source);
    return WriteBackupSettings(&settings) ? FX_LEAVE : FX_STAY;
}

}  // namespace

// ---- Exports

BWPS1_API int ReadBackupSettings(BackupSettings* settings)
{
    BackupSettings out{};
    bwps::text::Put(out.target, sizeof out.target, kNoFolder);
    bwps::text::Put(out.source, sizeof out.source, kNoFolder);
    Table file;
    KeyBuffer key;
    StationRecord record;
    const Status s = ReadStation(file, key, record, 0);
    int result = 0;
    if (s.Ok()) {
        // kept in UTF-8; an earlier build kept them in the stored set
        const std::string target =
            bwps::Path::FromKept(bwps::text::FieldText(record.drivePath1, sizeof record.drivePath1))
                .str();
        const std::string source =
            bwps::Path::FromKept(bwps::text::FieldText(record.drivePath2, sizeof record.drivePath2))
                .str();
        if (!FxIsEmpty(target.c_str()))
            bwps::text::Put(out.target, sizeof out.target, target);
        if (!FxIsEmpty(source.c_str()))
            bwps::text::Put(out.source, sizeof out.source, source);
        result = 1;
    } else if (!s.Is(B_KEY_NOT_FOUND)) {
        // a station the file does not hold yet (the restore the sign-in
        // offers comes before the station is known) remembers no folder
        s.Report();
    }
    if (settings != nullptr)
        *settings = out;
    return result;
}

BWPS1_API int WriteBackupSettings(const BackupSettings* settings)
{
    if (settings == nullptr)
        return 0;
    const Status s = StoreBackupSettings(*settings);
    s.Report();
    return s.Ok() ? 1 : 0;
}

BWPS1_API char* NormalizeBackupPath(char* path)
{
    if (path == nullptr)
        return path;
    path[kPathBuffer - 1] = '\0';
    FxTrimText(7, path);
    if (path[0] == '\0')
        return path;
    std::string text = path;
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        // A drive named by its letter: kept as typed, the letter upper case.
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        std::string rest = fs::path(text.substr(2)).lexically_normal().string();
        if (rest.empty() || rest[0] != '/')
            rest = "/" + rest;
        text = text.substr(0, 2) + rest;
    } else {
        fs::path p(text);
        std::error_code ec;
        if (p.is_relative())
            p = fs::current_path(ec) / p;
        p = p.lexically_normal();
        std::string s = p.string();
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        // A last part that names a file is not part of the folder.
        if (s.size() > 1 && fs::is_regular_file(s, ec))
            s = fs::path(s).parent_path().string();
        text = s;
    }
    bwps::text::Put(path, kPathBuffer - 1, text);
    FxFolderEnd(path);
    return path;
}

namespace {

// ---- A company on a server
//
// Its data files are read in one consistent snapshot into a private local
// folder, which the library archives as it archives a local company; a
// restore into a server folder goes the other way: the archive is restored
// into a private folder, its data files are copied to the server under
// passing names and then take the place of the company's files in one
// server transaction. The connection file is never archived: the folder
// restored into keeps its own.

constexpr const char* kServerConf = "SERVER.CONF";
constexpr const char* kPassingPrefix = ".restore-";

// A folder field's text without trailing blanks and separators.
std::string WithoutTrailingSeparators(const char* text)
{
    std::string folder = text != nullptr ? text : "";
    while (!folder.empty() && (folder.back() == ' ' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

bool OnServer(const std::string& folder)
{
    return RecmanOnServer((folder + "/" + kServerConf).c_str()) != 0;
}

void AddName(const char* name, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(name);
}

int DataFilesOf(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    return RecmanListFiles(folder.c_str(), AddName, &names);
}

constexpr std::string_view kPassingFolderMark = "bwps-passing-";

// A private folder for the data in passing, in the temporary folder: held
// (a lock on the open folder) while its run lasts and removed with the
// object. Each one made first removes the passing folders of this user that
// nobody holds: those of a run that was killed, which hold a copy of a
// company's data.
class PassingFolder {
public:
    PassingFolder()
    {
        const fs::path temporary = fs::temp_directory_path();
        RemoveLeft(temporary);
        // A sweep of another run may take the new folder between its making
        // and its lock: a folder so removed is made again.
        for (int attempt = 0; attempt < 8 && path_.empty(); ++attempt) {
            std::string t = (temporary / (std::string(kPassingFolderMark) + "XXXXXX")).string();
            if (::mkdtemp(t.data()) == nullptr)
                return;
            const int fd = ::open(t.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st {};
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) {
                if (fd >= 0)
                    ::close(fd);
                ::rmdir(t.c_str());
                return;
            }
            if (st.st_nlink == 0) {
                ::close(fd);
                continue;
            }
            fd_ = fd;
            path_ = t;
        }
    }
    ~PassingFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
        if (fd_ >= 0)
            ::close(fd_);
    }
    PassingFolder(const PassingFolder&) = delete;
    PassingFolder& operator=(const PassingFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    // The passing folders in `temporary` of this user that no run holds.
    static void RemoveLeft(const fs::path& temporary)
    {
        std::error_code ec;
        std::vector<fs::path> left;
        for (const fs::directory_entry& e : fs::directory_iterator(temporary, ec))
            if (e.path().filename().string().rfind(kPassingFolderMark, 0) == 0)
                left.push_back(e.path());
        for (const fs::path& p : left) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st {};
            if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                fs::remove_all(p, ec);
            ::close(fd);
        }
    }

    std::string path_;
    int fd_ = -1;
};

// A data file copied to or from the server: the run's two lines under the
// folders name it and say what is done with it, and how many of its
// records are copied while a large one is. Esc there asks whether to stop.
struct ServerStep {
    std::string name;
    const char* doing;
    size_t number, total;
    bool stopped = false;

    // Shown with `done` of `records` copied (none yet: 0 of 0); true when
    // the user stopped the run.
    bool Show(long done = 0, long records = 0)
    {
        if (gScreen != nullptr) {
            std::string line = std::string(doing) + " file " + std::to_string(number) + " of " +
                               std::to_string(total);
            if (records > 0)
                line += ", " + std::to_string(done) + " of " + std::to_string(records) + " records";
            FxFormText(&gScreen->form, kLine, 2, 0, Shown(name).c_str(), 0);
            FxFormText(&gScreen->form, kLine + 1, 2, 0, line.c_str(), 0);
            FxPump();
        }
        stopped = AskedToStop();
        return stopped;
    }
};

int ToldServerCopy(long done, long records, void* context)
{
    return static_cast<ServerStep*>(context)->Show(done, records) ? 1 : 0;
}

// Copies one data file for the run, shown as it goes; 0, a status, or
// RECMAN_COPY_STOPPED when the user stopped it (`step.stopped`).
int CopyServerFile(ServerStep& step, const std::string& from, const std::string& to)
{
    if (step.Show())
        return RECMAN_COPY_STOPPED;
    return RecmanCopyFileTold(from.c_str(), to.c_str(), ToldServerCopy, &step);
}

void ShowServerError(const std::string& text)
{
    gRefusal = text;
    ShowBox(text, FxGetAppCaption(0), FX_MB_ICONERROR);
}

// The folder's own files (not its connection file nor its data files),
// copied into `to`; false when one cannot be.
bool CopyFolderFiles(const std::string& from, const std::string& to)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(from);
        if (it->is_directory(ec)) {
            fs::create_directories(fs::path(to) / relative, ec);
            continue;
        }
        if (!it->is_regular_file(ec) || relative == kServerConf)
            continue;
        fs::copy_file(it->path(), fs::path(to) / relative, fs::copy_options::overwrite_existing,
                      ec);
        if (ec)
            return false;
    }
    return !ec;
}

int BackupServerCompany(BackupPointOfSaleFn entry, const std::string& source, const char* base,
                        const char* target, BackupCallbackBlock* block)
{
    PassingFolder passing;
    if (passing.path().empty() || !CopyFolderFiles(source, passing.path())) {
        ShowServerError("The backup cannot be prepared: no room for the company's files.");
        return BACKUP_FAILED;
    }
    std::vector<std::string> names;
    int status = RecmanSnapshot(source.c_str(), 1);
    if (status == 0)
        status = DataFilesOf(source, names);
    bool stopped = false;
    for (size_t i = 0; status == 0 && i < names.size(); ++i) {
        ServerStep step{names[i], "Reading from the server:", i + 1, names.size()};
        status = CopyServerFile(step, source + "/" + names[i], passing.path() + "/" + names[i]);
        stopped = step.stopped;
    }
    RecmanSnapshot(source.c_str(), 0);
    if (stopped)
        return BACKUP_STOPPED;
    if (status != 0) {
        ShowServerError("The company's files on the server cannot be read (record-manager status " +
                        std::to_string(status) + "). Nothing was backed up.");
        return BACKUP_FAILED;
    }
    return entry(passing.path().c_str(), base, target, block);
}

// Why restored data cannot become the company: a data file of the company
// that is missing from it, does not open as a data file or holds records of
// another length than this program's; empty when each one is whole. Data
// of an earlier release is left to the conversion that follows a restore.
std::string RestoredDataProblem(const std::string& folder)
{
    const int version = DetectDataSetVersion(folder.c_str());
    if (version >= 10 && version <= 15)
        return "";
    std::error_code ec;
    for (int n = 1; n <= DATA_FILE_COUNT; ++n) {
        const int kind = GetDataFileKind(n);
        const char* name = GetDataFileName(n);
        if ((kind != FOLDER_DATA && kind != FOLDER_SHARED) || name == nullptr || name[0] == '\0')
            continue;
        const std::string path = folder + "/" + name;
        if (!fs::exists(path, ec)) {
            if (kind == FOLDER_DATA)
                return std::string("it lacks the data file ") + name;
            continue;
        }
        Table file;
        Status s = file.OpenPath(static_cast<FileNo>(n), path.c_str());
        uint8_t stat[RECMAN_STAT_BUFFER] = {};
        if (s.Ok())
            s = file.Stat(stat);
        if (!s.Ok())
            return std::string(name) + " in it is no data file (record-manager status " +
                   std::to_string(s.status) + ")";
        uint16_t length = 0;
        std::memcpy(&length, stat, sizeof length);
        if (length != GetDataFileRecordLength(n))
            return std::string(name) + " in it holds records of " + std::to_string(length) +
                   " bytes, not the " + std::to_string(GetDataFileRecordLength(n)) +
                   " of this program";
    }
    if (version != DATASET_CURRENT)
        return "it holds no company data of a release this program reads";
    return "";
}

// Refuses restored data that cannot become the company, saying why; true
// when it can.
bool RestoredDataWhole(const std::string& folder)
{
    const std::string problem = RestoredDataProblem(folder);
    if (problem.empty())
        return true;
    ShowServerError("The backup cannot be restored: " + problem + ". Nothing was restored.");
    return false;
}

// The restored folder and everything in it take the group of the folder
// they replace, and the rights they had there: a file or folder the old
// company holds under the same name its mode, one new to it the company
// folder's (a file without the execute bits). Every station user of that
// group works on with them, whoever restored.
void TakeGroupAndModes(const std::string& restored, const std::string& target,
                       const struct stat& company)
{
    const auto take = [&](const std::string& path, mode_t mode) {
        (void)!::lchown(path.c_str(), uid_t(-1), company.st_gid);
        (void)!::chmod(path.c_str(), mode);
    };
    take(restored, company.st_mode & 07777);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(restored, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat now {};
        if (::lstat(it->path().c_str(), &now) != 0 ||
            !(S_ISREG(now.st_mode) || S_ISDIR(now.st_mode)))
            continue;
        const bool folder = S_ISDIR(now.st_mode);
        struct stat old {};
        const fs::path before = fs::path(target) / it->path().lexically_relative(restored);
        mode_t mode = folder ? company.st_mode & 07777 : company.st_mode & 0666;
        if (::lstat(before.c_str(), &old) == 0 && (old.st_mode & S_IFMT) == (now.st_mode & S_IFMT))
            mode = old.st_mode & (folder ? 07777 : 0777);
        take(it->path().string(), mode);
    }
}

// A local company: the library restores the backup into a folder beside
// it, the data there is checked, and only whole data takes the company's
// place, in one exchange of names (so the company folder is the old data or
// the restored data at every moment). The folders of restores cut short
// are swept first.
int RestoreLocalCompany(RestorePointOfSaleFn entry, const char* source, const std::string& target,
                        const char* base, BackupCallbackBlock* block)
{
    const fs::path company(target);
    const fs::path parent = company.parent_path();
    const std::string prefix = "." + company.filename().string() + kPassingPrefix;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(parent, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && e.is_directory(ec))
            fs::remove_all(e.path(), ec);
    }
    std::string passing = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(passing.data()) == nullptr) {
        const int why = errno;
        std::string reason = std::strerror(why);
        struct stat pst {};
        if ((why == EACCES || why == EPERM) && ::stat(parent.c_str(), &pst) == 0)
            reason += " (" + parent.string() + " " + bwps::BelongsTo(pst) + ": user " +
                      bwps::ThisUserName() +
                      " may not write there; the stations' group needs write access to the "
                      "folder that holds the company)";
        ShowServerError("The restore cannot be prepared beside " + target + ": " + reason +
                        ". Nothing was restored.");
        return BACKUP_FAILED;
    }
    const std::string restored = passing + "/company";
    int result = entry(source, restored.c_str(), base, 0, block);
    if (result == BACKUP_DONE && !RestoredDataWhole(restored))
        result = BACKUP_FAILED;
    if (result == BACKUP_DONE) {
        struct stat st {};
        const bool there = ::stat(target.c_str(), &st) == 0;
        if (there)
            TakeGroupAndModes(restored, target, st);
        const int moved = there ? ::renameat2(AT_FDCWD, restored.c_str(), AT_FDCWD, target.c_str(),
                                              RENAME_EXCHANGE)
                                : ::rename(restored.c_str(), target.c_str());
        if (moved != 0) {
            ShowServerError("The restored data cannot take the place of " + target + ": " +
                            std::strerror(errno) + ". Nothing was restored.");
            result = BACKUP_FAILED;
        } else {
            const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
    }
    fs::remove_all(passing, ec);  // the old data, or what was not restored
    return result;
}

int RestoreServerCompany(RestorePointOfSaleFn entry, const char* source, const std::string& target,
                         const char* base, BackupCallbackBlock* block)
{
    PassingFolder passing;
    if (passing.path().empty()) {
        ShowServerError("The restore cannot be prepared: no room for the backup's files.");
        return BACKUP_FAILED;
    }
    const std::string restored = passing.path() + "/company";
    const int result = entry(source, restored.c_str(), base, 0, block);
    if (result != BACKUP_DONE)
        return result;
    if (!RestoredDataWhole(restored))
        return BACKUP_FAILED;

    std::vector<std::string> names, present;
    int status = DataFilesOf(restored, names);
    if (status == 0)
        status = DataFilesOf(target, present);
    for (const std::string& name : present) {
        if (status != 0)
            break;
        const std::string path = target + "/" + name;
        if (name.rfind(kPassingPrefix, 0) == 0) {
            status = RecmanRemoveFile(path.c_str());  // of a restore that stopped
        } else if (RecmanFileInUse(path.c_str())) {
            ShowServerError(name +
                            " is open at another station. Close the company there, then "
                            "try again. Nothing was restored.");
            return BACKUP_FAILED;
        }
    }
    std::vector<std::string> from, to;
    bool stopped = false;
    for (size_t i = 0; status == 0 && i < names.size(); ++i) {
        from.push_back(target + "/" + kPassingPrefix + names[i]);
        to.push_back(target + "/" + names[i]);
        ServerStep step{names[i], "Writing to the server:", i + 1, names.size()};
        status = CopyServerFile(step, restored + "/" + names[i], from.back());
        stopped = step.stopped;
    }
    if (stopped) {
        // Only copies under passing names were written: the company's
        // files are as they were.
        for (const std::string& path : from)
            RecmanRemoveFile(path.c_str());
        return BACKUP_STOPPED;
    }
    if (status == 0) {
        std::vector<const char*> f, t;
        for (size_t i = 0; i < from.size(); ++i) {
            f.push_back(from[i].c_str());
            t.push_back(to[i].c_str());
        }
        if (gScreen != nullptr) {
            const std::string line =
                "Putting the " + std::to_string(f.size()) + " files in place on the server";
            FxFormText(&gScreen->form, kLine, 2, 0, "", 0);
            FxFormText(&gScreen->form, kLine + 1, 2, 0, line.c_str(), 0);
            FxPump();
        }
        status = RecmanRenameFiles(static_cast<int>(f.size()), f.data(), t.data());
    }
    if (status != 0) {
        for (const std::string& path : from)
            RecmanRemoveFile(path.c_str());
        ShowServerError("The backup cannot be written to the server (record-manager status " +
                        std::to_string(status) + "). The company's files are as they were.");
        return BACKUP_FAILED;
    }
    // Files the backup does not hold go, as they go from a local folder.
    for (const std::string& name : present)
        if (name.rfind(kPassingPrefix, 0) != 0 &&
            std::find(names.begin(), names.end(), name) == names.end())
            RecmanRemoveFile((target + "/" + name).c_str());
    // The folder's other files: the backup's, beside the connection file.
    std::error_code ec;
    for (const std::string& name : names)
        fs::remove(restored + "/" + name, ec);
    if (!CopyFolderFiles(restored, target)) {
        ShowServerError(
            "The company's data files were restored, but not all of its other files "
            "could be written into " +
            target + ".");
        return BACKUP_FAILED;
    }
    return BACKUP_DONE;
}

// ---- Whose data a run holds

// A folder as the company list and the archives name it: absolute, without
// "." or ".." parts nor a final separator.
std::string FolderKey(const std::string& folder)
{
    std::error_code ec;
    fs::path p =
        fs::weakly_canonical(fs::absolute(WithoutTrailingSeparators(folder.c_str()), ec), ec);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The name the company list gives the folder (UTF-8); the open company's
// when the list does not hold it and it is the session's folder; else "".
std::string CompanyNameOf(const std::string& folder)
{
    const std::string wanted = FolderKey(folder);
    const char* base = GetBasePath();
    int count = 0;
    if (base != nullptr && ReadCompanyIdRecords(base, nullptr, 0, &count) == 0 && count > 0) {
        std::vector<CompanyIdRecord> records(static_cast<size_t>(count));
        int read = 0;
        ReadCompanyIdRecords(base, records.data(), count, &read);
        for (int i = 0; i < read && i < count; ++i) {
            const CompanyIdRecord& r = records[static_cast<size_t>(i)];
            if (FolderKey(bwps::Path::FromKept(bwps::text::FieldText(r.Folder)).str()) == wanted)
                return bwps::encoding::Utf8FromStored(
                    bwps::text::Trim(bwps::text::FieldText(r.CompanyId)));
        }
    }
    const SessionBlock* session = GetSessionPaths();
    if (session != nullptr && FolderKey(session->DataPath) == wanted)
        return bwps::encoding::Utf8FromStored(
            bwps::text::Trim(bwps::text::FieldText(session->CompanyName)));
    return "";
}

// The name the company in `folder` holds itself (its company information,
// as the banner shows it), whatever a station's list calls it; empty when
// it cannot be read.
std::string OwnNameOf(const std::string& folder)
{
    const char* name = GetDataFileName(No(FileNo::General));
    if (folder.empty() || name == nullptr)
        return "";
    Table general;
    if (!general.OpenPath(FileNo::General, (folder + "/" + name).c_str()).Ok())
        return "";
    TagCompanyRecord record{};
    char key[sizeof record.Key + 1] = "0Company       ";
    if (!general.Get(B_GET_EQUAL, key, &record, static_cast<int>(sizeof record)).Ok())
        return "";
    return bwps::encoding::Utf8FromStored(bwps::text::Trim(bwps::text::FieldText(record.Name)));
}

// The company in `data`, its own name read now.
RunCompany CompanyOf(const std::string& data)
{
    const std::string own = OnServer(data) ? std::string() : OwnNameOf(data);
    const std::string listed = CompanyNameOf(data);
    return {listed.empty() ? own : listed, FolderKey(data), own};
}

// "Shop X" (/stores/x), or the folder alone when no name is known.
std::string CompanyText(const std::string& name, const std::string& folder)
{
    return name.empty() ? "the company in " + folder : "\"" + name + "\" (" + folder + ")";
}

// A company is the run's own when an archive names its folder and the
// company that folder holds: by the name the company holds itself, or the
// one this station's list gives it (as archives of earlier builds name
// it). Another company made later in the same folder is not.
bool RunsOwnCompany(const std::string& name, const std::string& folder)
{
    if (folder.empty() || FolderKey(folder) != gRunCompany.folder)
        return false;
    return (!name.empty() && name == gRunCompany.own) || name == gRunCompany.name;
}

// A restore meets the company its archive holds: the run's own goes on;
// another company's (or an archive that names none) only when the question
// naming both is answered Yes, or, headless, when the run was given leave
// to. Refused, it says so in one line naming both.
int WeighArchiveCompany(const BackupCompanyData& archive)
{
    const std::string name(archive.name, strnlen(archive.name, sizeof archive.name));
    const std::string folder(archive.folder, strnlen(archive.folder, sizeof archive.folder));
    const std::string ours = CompanyText(gRunCompany.name, gRunCompany.folder);
    if (RunsOwnCompany(name, folder)) {
        FxShowStatusText(
            Shown("Restoring the backup of " + CompanyText(name, folder) + ".").c_str());
        return BACKUP_ANSWER_GO_ON;
    }
    const bool named = !folder.empty() || !name.empty();
    const std::string theirs = named ? CompanyText(name, folder) : std::string();
    const SessionBlock* session = GetSessionPaths();
    if (!FxUsingTerminal()) {
        if (session != nullptr && (session->OptionFlags & BWPS_OPTION_RESTORE_OTHER_COMPANY) != 0) {
            FxTranscriptNote(
                Shown((named ? "restoring the backup of " + theirs
                             : std::string("restoring a backup that names no company")) +
                      " over " + ours + " (--restore-other-company)")
                    .c_str());
            return BACKUP_ANSWER_GO_ON;
        }
    } else {
        // No is preselected: one Enter never puts one company's data into
        // another
        const std::string question =
            (named ? "This backup holds " + theirs + ",\nnot " + ours + "."
                   : "This backup does not say which company it holds.") +
            "\nRestore it over " + ours + "?\nThe data of " +
            (gRunCompany.name.empty() ? "that folder" : "\"" + gRunCompany.name + "\"") +
            " is replaced.";
        std::vector<std::string> lines;
        std::string shown = Shown(question);
        for (size_t at = 0; at <= shown.size();) {
            const size_t end = std::min(shown.find('\n', at), shown.size());
            lines.push_back(shown.substr(at, end - at));
            at = end + 1;
        }
        std::vector<char*> texts;
        for (std::string& line : lines)
            texts.push_back(line.data());
        texts.push_back(nullptr);
        if (FxChoiceDialog(texts.data(), "\002Yes,No", FX_MB_ICONQUESTION, 0, "Restore", 0) == 1)
            return BACKUP_ANSWER_GO_ON;
    }
    gRefusal =
        (named
             ? "the backup holds " + theirs + ", not " + ours
             : "the backup does not say which company it holds; it was not restored over " + ours) +
        (FxUsingTerminal() ? std::string()
                           : std::string("; --restore-other-company restores it anyway"));
    gRunRefused = true;
    const std::string target =
        gRunCompany.name.empty() ? gRunCompany.folder : "\"" + gRunCompany.name + "\"";
    std::string line = Shown(
        "Nothing was restored: the backup " +
        (named ? "holds " + (name.empty() ? folder : "\"" + name + "\"") + ", not " + target + "."
               : "names no company; " + target + " keeps its data."));
    if (line.size() > kStatusWidth)
        line = line.substr(0, kStatusWidth - 3) + "...";
    FxShowStatusText(line.c_str());
    return BACKUP_ANSWER_STOP;
}

// The company a backup of `source` holds, known before its folder is held:
// the hold keeps even this station from opening the company's files.
void KnowBackupSource(const std::string& source)
{
    gRunCompany = CompanyOf(WithoutTrailingSeparators(source.c_str()));
}

// The company of the archive the restore will take, weighed before the
// restore asks anything (WeighArchiveCompany): false when it is refused. A
// library without the entry, or a source without an archive, leaves the
// weighing to the restore itself.
bool WeighArchiveFirst(const std::string& source, const std::string& target)
{
    void* library = OpenBackupLibrary();
    if (library == nullptr)
        return true;
    bool go = true;
    if (auto entry =
            reinterpret_cast<ArchiveCompanyFn>(dlsym(library, "BWFXArchiveCompanyPointOfSale"))) {
        const std::string data = WithoutTrailingSeparators(target.c_str());
        gRunCompany = CompanyOf(data);
        BackupCallbackBlock block{};
        block.kind = BACKUP_DATA_POINT_OF_SALE;
        block.prompt = BackupDiskPrompt;
        BackupCompanyData company{};
        if (entry(source.c_str(), target.c_str(), &block, &company) == 1) {
            go = WeighArchiveCompany(company) == BACKUP_ANSWER_GO_ON;
            if (go)
                gWeighed = {
                    true, std::string(company.name, strnlen(company.name, sizeof company.name)),
                    std::string(company.folder, strnlen(company.folder, sizeof company.folder))};
        }
    }
    dlclose(library);
    return go;
}

}  // namespace

BWPS1_API int RunBackupLibrary(int action, int kind, const char* source, const char* target)
{
    void* library = OpenBackupLibrary();
    if (library == nullptr)
        return -1;
    BackupCallbackBlock block{};
    block.kind = kind;
    block.prompt = BackupDiskPrompt;
    gProgressTotal = 0;
    gProgressShown = 0;
    gUserStopped = false;
    const char* base = GetBasePath();
    int result = -1;
    const bool backup = action == BACKUP_ACTION_BACKUP;
    if (kind == BACKUP_DATA_ACCOUNTING) {
        if (backup) {
            if (auto entry =
                    reinterpret_cast<BackupAccountingFn>(dlsym(library, "BWFXBackupAccounting")))
                result = entry(source, target, &block);
        } else if (auto entry = reinterpret_cast<RestoreAccountingFn>(
                       dlsym(library, "BWFXRestoreAccounting"))) {
            result = entry(source, target, 0, &block);
        }
    } else {
        const std::string data = WithoutTrailingSeparators(backup ? source : target);
        // (the name the folder's company holds itself was read before the
        // folder was held: as the source of a backup was known, as a
        // restore's archive was weighed)
        const bool weighed = FolderKey(data) == gRunCompany.folder;
        const RunCompany kept = gRunCompany;
        gRunCompany = {CompanyNameOf(data), FolderKey(data), weighed ? kept.own : std::string()};
        if (weighed && gRunCompany.name.empty())
            gRunCompany.name = kept.name;
        // The archive holds the files as plain files, and files put back must
        // find no log to bring records into them: every log of the company
        // goes into its files first.
        if (!OnServer(data))
            RecmanClearStaleMarkers(data.c_str());
        if (backup) {
            if (auto entry =
                    reinterpret_cast<BackupPointOfSaleFn>(dlsym(library, "BWFXBackupPointOfSale")))
                result = OnServer(data) ? BackupServerCompany(entry, data, base, target, &block)
                                        : entry(source, base, target, &block);
        } else if (auto entry = reinterpret_cast<RestorePointOfSaleFn>(
                       dlsym(library, "BWFXRestorePointOfSale"))) {
            gHoldFinished = true;
            result = OnServer(data) ? RestoreServerCompany(entry, source, data, base, &block)
                                    : RestoreLocalCompany(entry, source, data, base, &block);
            gHoldFinished = false;
            if (result == BACKUP_DONE)
                ShowMessage(bwps::msg::kRunFinished, 1);
        }
    }
    dlclose(library);
    return result;
}

BWPS1_API int BackupDiskPrompt(int kind, int event, int parameter, void* data)
{
    const char* kindName = kind == BACKUP_DATA_ACCOUNTING ? "Accounting" : "Point of Sale";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    auto word = [&](int offset) {
        int32_t v = 0;
        if (bytes != nullptr)
            std::memcpy(&v, bytes + offset, sizeof v);
        return v;
    };
    switch (event) {
        case BACKUP_EVENT_INSERT_DISK: {
            FxBeep();
            char text[128];
            std::snprintf(text, sizeof text, "Please insert backup disk number: %d for %s", word(0),
                          kindName);
            return FxMessageBox(FxActiveOwner(), text, FxGetAppCaption(0),
                                FX_MB_OKCANCEL | FX_MB_ICONINFORMATION, 0) == FX_ID_CANCEL
                       ? BACKUP_ANSWER_STOP
                       : BACKUP_ANSWER_GO_ON;
        }
        case BACKUP_EVENT_MESSAGE: {
            if (bytes == nullptr)
                return BACKUP_ANSWER_GO_ON;
            const int messageKind = word(8);
            const std::string text(reinterpret_cast<const char*>(bytes + 272),
                                   strnlen(reinterpret_cast<const char*>(bytes + 272), 256));
            const char* caption = FxGetAppCaption(0);
            if (messageKind == BACKUP_MESSAGE_ASK)
                return ShowBox(text, caption, FX_MB_OKCANCEL | FX_MB_ICONEXCLAMATION) ==
                               FX_ID_CANCEL
                           ? BACKUP_ANSWER_STOP
                           : BACKUP_ANSWER_GO_ON;
            if (messageKind == BACKUP_MESSAGE_ERROR)
                gRefusal = text;
            ShowBox(text, caption, FX_MB_ICONERROR);
            return messageKind == BACKUP_MESSAGE_ERROR ? BACKUP_ANSWER_STOP : BACKUP_ANSWER_GO_ON;
        }
        case BACKUP_EVENT_PROGRESS: {
            if (bytes == nullptr)
                return BACKUP_ANSWER_GO_ON;
            const int phase = word(0);
            const int value = word(12) == 4 ? word(8) : word(4);
            if (phase == BACKUP_PHASE_TOTAL) {
                gProgressTotal = word(4);
                gProgressShown = 0;
            } else if (phase == BACKUP_PHASE_STEP) {
                // Each file as it is taken, with its count of the total: a
                // large file takes long, and the screen names it meanwhile.
                if (AskedToStop())
                    return BACKUP_ANSWER_STOP;
                char text[257] = {};
                std::memcpy(text, bytes + 16, 256);
                char number[48];
                if (gProgressTotal > 0)
                    std::snprintf(number, sizeof number, "File %d of %d", value, gProgressTotal);
                else
                    std::snprintf(number, sizeof number, "File %d", value);
                if (gScreen != nullptr) {
                    FxFormText(&gScreen->form, kLine, 2, 0, Shown(text).c_str(), 0);
                    FxFormText(&gScreen->form, kLine + 1, 2, 0, number, 0);
                    FxPump();
                }
                gProgressShown = value;
            } else if (phase == BACKUP_PHASE_WITHIN_FILE || phase == BACKUP_PHASE_CHECK) {
                // A large file shows how much of it is written, and each
                // file read for its checksum shows how far the reading is.
                if (AskedToStop())
                    return BACKUP_ANSWER_STOP;
                char text[257] = {};
                std::memcpy(text, bytes + 16, 256);
                const bool checking = phase == BACKUP_PHASE_CHECK;
                std::string line = checking ? "Checking file " : "File ";
                line += std::to_string(word(4));
                if (gProgressTotal > 0)
                    line += " of " + std::to_string(gProgressTotal);
                if (!checking || word(8) > 0)
                    line += ", " + std::to_string(word(8)) + "% of it";
                if (gScreen != nullptr) {
                    FxFormText(&gScreen->form, kLine, 2, 0, Shown(text).c_str(), 0);
                    FxFormText(&gScreen->form, kLine + 1, 2, 0, line.c_str(), 0);
                    FxPump();
                }
            }
            return BACKUP_ANSWER_GO_ON;
        }
        case 4:
            return BACKUP_ANSWER_GO_ON;
        case BACKUP_EVENT_COMPANY: {
            if (data == nullptr || kind != BACKUP_DATA_POINT_OF_SALE)
                return BACKUP_ANSWER_GO_ON;
            auto& company = *static_cast<BackupCompanyData*>(data);
            if (parameter == BACKUP_COMPANY_OF_ARCHIVE) {
                const std::string name(company.name, strnlen(company.name, sizeof company.name));
                const std::string folder(company.folder,
                                         strnlen(company.folder, sizeof company.folder));
                if (gWeighed.weighed && gWeighed.name == name && gWeighed.folder == folder)
                    return BACKUP_ANSWER_GO_ON;
                return WeighArchiveCompany(company);
            }
            // the company a backup holds, or the one a restore is for, by
            // the name it holds itself, whichever station's list names it
            bwps::text::Put(company.name, sizeof company.name, gRunCompany.Archived());
            bwps::text::Put(company.folder, sizeof company.folder, gRunCompany.folder);
            return BACKUP_ANSWER_GO_ON;
        }
        case BACKUP_EVENT_FINISHED:
            if (word(4) != 0 && !gHoldFinished)
                ShowMessage(bwps::msg::kRunFinished, 1);
            return BACKUP_ANSWER_GO_ON;
        case BACKUP_EVENT_NO_DISK: {
            FxBeep();
            char text[400];
            std::snprintf(
                text, sizeof text,
                "The folder %.260s cannot be reached. Check it, then choose OK to try again.",
                bytes != nullptr ? reinterpret_cast<const char*>(bytes) : "");
            return ShowBox(text, FxGetAppCaption(0), FX_MB_OKCANCEL | FX_MB_ICONEXCLAMATION) ==
                           FX_ID_CANCEL
                       ? BACKUP_ANSWER_STOP
                       : BACKUP_ANSWER_GO_ON;
        }
        case 7: {
            FxBeep();
            uint8_t colours[COLOR_SET_SIZE];
            SetColorSet(colours, 5);
            int choice = 0;
            if (AskMessage(bwps::msg::kLibraryQuestion, 1, &choice, nullptr, colours, -1, -1, 0, 0,
                           0) != 0)
                return BACKUP_ANSWER_STOP;
            return choice == 1   ? BACKUP_ANSWER_RETRY
                   : choice == 2 ? BACKUP_ANSWER_GO_ON
                                 : BACKUP_ANSWER_STOP;
        }
        case 8:
        case 9:
            return 0;
        case 10:
            if ((parameter & 0xFFFF) == 1 && data != nullptr) {
                const uint16_t key = 0x0D00;
                std::memcpy(static_cast<unsigned char*>(data) + 11, &key, sizeof key);
            }
            return BACKUP_ANSWER_GO_ON;
        default:
            return BACKUP_ANSWER_GO_ON;
    }
}

namespace {

WritableOutcome MakeFilesWritable(const std::string& folder)
{
    WritableOutcome outcome;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return outcome;
    outcome.folderFound = true;
    int count = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec))
            ++count;
    FxStatus* progress = FxProgressOpen("RSMsgArcUnLock", count);
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec))
            continue;
        FxProgressStep(progress, ++outcome.files);
        const std::string path = e.path().string();
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IWUSR) != 0 ||
            FxFileAccess(path.c_str(), 0) != 0)
            continue;
        ++outcome.readOnly;
        if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0)
            ++outcome.changed;
    }
    if (progress != nullptr)
        FxProgressCloseHandle(progress);
    return outcome;
}

}  // namespace

BWPS1_API int UnlockArchiveFiles(const char* folderText)
{
    return MakeFilesWritable(folderText != nullptr ? folderText : "").changed;
}

BWPS1_API int EditBackupDefaults(void)
{
    DefaultsScreen d{};
    std::array<ScreenField, 3> fields{{
        bwps::Field(1, 1, 22, "%-143sP").Prompt(bwps::str::kBackupDefaultFolder),
        bwps::Field(2, 2, 22, "%-143sP").Prompt(bwps::str::kRestoreDefaultFolder),
        {},
    }};
    FxAppBegin(&d.fx);
    if (FxFormLoad(&d.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&d.window, 16, 11, 19, 69, 1, 1, 0x20, nullptr) == 0) {
        FxWindowSetName(&d.window, "RSEditBackUpDefaults");
        SetupStandardScreen(&d.form, 0, kDefaultsKeyList);
        FxReleaseKey(&d.form, FX_KEY_F2);
        FxSetKeyHandler(&d.form, FX_KEY_F10, SaveBackupDefaults);
        FxSetKeyCaption(&d.form, FX_KEY_F10, "Save");
        FxWindowAttachForm(&d.window, &d.form, 0);
        FxWindowText(&d.window, 1, 2, 0, "Backup Target", 0);
        FxWindowText(&d.window, 2, 2, 0, "Restore Source", 0);
        BackupSettings settings{};
        ReadBackupSettings(&settings);
        bwps::text::Put(d.targetBrowse, sizeof d.targetBrowse, settings.target);
        bwps::text::Put(d.sourceBrowse, sizeof d.sourceBrowse, settings.source);
        FxAttachFolderBrowse(&d.form, 1, "Select Backup default Target path.", d.targetBrowse);
        FxAttachFolderBrowse(&d.form, 2, "Select Restore default Source path.", d.sourceBrowse);
        FxFieldSet(&d.form, 1, settings.target);
        FxFieldSet(&d.form, 2, settings.source);
        FxAppRun(&d.fx, 0);
        FxWindowClose(&d.window, 1);
    }
    FxAppEnd(&d.fx);
    return 0;
}

extern "C" int BackupRestore(int first, int second)
{
    SessionBlock* session = GetSessionPaths();
    if (gScreen != nullptr)
        return 0;  // one backup screen at a time
    BackupScreen s{};
    std::array<ScreenField, 7> fields{{
        bwps::Field(kAction, 1, 16, "%-16sm")
            .Choices("\001Backup,Restore")
            .Prompt(bwps::str::kBackupOrRestore)
            .Exit(CheckBackupActionField),
        bwps::Field(kData, 2, 16, "%-28sm")
            .Choices("\002Accounting,Point Of Sale")
            .Prompt(bwps::str::kBackupDataKind)
            .Exit(CheckBackupDataField),
        bwps::Field(kSource, 3, 16, "%-143sP").Prompt(bwps::str::kBackupSourceFolder),
        bwps::Field(kTarget, 4, 16, "%-143sP").Prompt(bwps::str::kBackupTargetFolder),
        bwps::Field(kLine, 5, 16, "%-143s").DisplayOnly(),
        bwps::Field(kHidden, 0, 0, "%-15s"),
        {},
    }};
    FxAppBegin(&s.fx);
    if (FxFormLoad(&s.form, fields.data(), 0) == 0) {
        FxAppEnd(&s.fx);
        if (session != nullptr)
            session->OptionFlags &= ~static_cast<uint32_t>(BWPS_OPTION_RESTORE_ONLY);
        return 0;
    }
    if (FxWindowCreate(&s.window, 7, 2, 14, 78, 1, 1, 0x20, nullptr) != 0) {
        FxAppEnd(&s.fx);
        return 0;
    }
    FxWindowSetName(&s.window, "RSBackupRestore");
    SetupStandardScreen(&s.form, 0x142, kBackupKeyList);
    // the screen deletes and edits nothing: F6 and F9 of the standard keys go
    FxReleaseKey(&s.form, FX_KEY_F6);
    FxReleaseKey(&s.form, FX_KEY_F9);
    FxSetKeyHandler(&s.form, FX_KEY_F3, UnlockArchiveFilesKey);
    FxSetKeyHandler(&s.form, FX_KEY_F7, EditBackupDefaultsKey);
    FxSetKeyHandler(&s.form, FX_KEY_F10, RunBackupRestore);
    FxSetKeyCaption(&s.form, FX_KEY_F3, "Make Writable");
    FxSetKeyCaption(&s.form, FX_KEY_F7, "Defaults");
    FxSetKeyCaption(&s.form, FX_KEY_F10, "Run");
    s.form.newRecord = InitBackupScreen;
    s.form.question = AskLeaveBackupScreen;
    FxWindowAttachForm(&s.window, &s.form, 0);
    FxWindowText(&s.window, 1, 2, 0, "Action", 0);
    FxWindowText(&s.window, 2, 2, 0, "Data", 0);
    FxWindowText(&s.window, 3, 2, 0, "Source", 0);
    FxWindowText(&s.window, 4, 2, 0, "Target", 0);
    s.restoreOnly =
        second != 0 && session != nullptr && (session->OptionFlags & BWPS_OPTION_RESTORE_ONLY) != 0;
    s.action = s.restoreOnly ? BACKUP_ACTION_RESTORE : BACKUP_ACTION_BACKUP;
    if (s.restoreOnly)
        s.restoreInto = session->DataPath;
    FxFieldSetState(&s.form, kHidden, 2);
    FxFieldSet(&s.form, kLine, "");
    const std::string dataFolder = GetFilesPathBuffer();
    bwps::text::Put(s.dataFolder, sizeof s.dataFolder, dataFolder);
    gScreen = &s;
    gRunRefused = false;
    gRefusal.clear();
    FxAppRun(&s.fx, 0);
    gScreen = nullptr;
    if (session != nullptr) {
        // With a first argument the restored point-of-sale data becomes the
        // session's company.
        const bool openRestored = s.runDone && first != 0 && !s.restoredData.empty();
        if (openRestored) {
            std::string folder = s.restoredData;
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            bwps::text::Put(session->DataPath, sizeof session->DataPath, folder);
        }
        SetFolders(nullptr, openRestored ? session->DataPath : dataFolder.c_str(),
                   session->BasePath);
        if (openRestored)
            LoadSysInterfaceRecord();
        session->OptionFlags &= ~static_cast<uint32_t>(BWPS_OPTION_RESTORE_ONLY);
    }
    FxWindowClose(&s.window, 1);
    FxAppEnd(&s.fx);
    // 0x4400 (F10) once a run was done, else 27 (left without one).
    return s.runDone ? FX_KEY_F10 : 27;
}

BWPS1_API int BackupRunRefused(void)
{
    return gRunRefused ? 1 : 0;
}

BWPS1_API int BackupRunRefusal(char* text, int size)
{
    const std::string reason = gRunRefused ? gRefusal : std::string();
    if (text != nullptr && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", reason.c_str());
    return reason.empty() ? 0 : 1;
}

// ---- Holding a data folder

DataFolderHold::DataFolderHold(const char* folder)
{
    held_ = true;
    std::error_code ec;
    if (folder == nullptr || folder[0] == '\0' || !fs::is_directory(folder, ec))
        return;  // nothing there to hold: the library says so
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec))
            continue;
        const std::string path = e.path().string();
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;  // a file nothing can write is nothing to hold
        char head[16] = {};
        if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head) ||
            std::memcmp(head, "SQLite format 3", 16) != 0) {
            ::close(fd);
            continue;
        }
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kOpenByte;
        fl.l_len = 1;
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            ::close(fd);
            held_ = false;
            busy_ = e.path().filename().string();
            break;
        }
        fds_.push_back(fd);
    }
    if (!held_) {
        for (int fd : fds_)
            ::close(fd);
        fds_.clear();
    }
}

DataFolderHold::~DataFolderHold()
{
    for (int fd : fds_)
        ::close(fd);
}

BWPS1_API void ResetBackupRestoreState(void)
{
    gScreen = nullptr;
    gRunRefused = false;
    gProgressTotal = 0;
    gProgressShown = 0;
    gUserStopped = false;
    gHoldFinished = false;
    gRunCompany = {};
    gWeighed = {};
    gRefusal.clear();
    gLibraryFile = BACKUP_LIBRARY_NAME;
}

BWPS1_API void SetBackupLibraryFile(const char* name)
{
    gLibraryFile = name != nullptr ? name : BACKUP_LIBRARY_NAME;
}
