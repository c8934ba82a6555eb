// Opening a company: the default company at start-up, the "Open Company"
// list, the selection of a record and the host's direct entry.
#include "bwps/files.h"
#include "extensions/company/company.h"
#include "extensions/company/screens.h"
#include "extensions/company/services.h"
#include "extensions/company/session_steps.h"

#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/records/general.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "disk_path.h"
#include "fx.h"
#include "ownership.h"
#include "recman.h"

#include <sys/stat.h>
#include <unistd.h>

#include <bwps/message_names.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

using namespace bwps1;

namespace bwps1 {

OpenCompanyState& DialogState()
{
    static OpenCompanyState state;
    return state;
}

// Makes the folder of the record the session's data folder.
static bool TakeFolder(const CompanyListRecord& record, bool checkReload)
{
    SetDataPath(record.Folder);
    SetCompanyRecord(record);
    if (record.CompanyId[0])
        SetCompanyName(record.CompanyId);
    SetDataFolders(DataPath());
    const bool loaded = ReloadSysInterface();
    if (checkReload && !loaded) {
        ShowNumberedMessage(bwps::msg::kCompanySDataFilesAreMissing);
        return false;
    }
    SetAccountingFolderIfValid(" ");
    return true;
}

namespace {
// The hold the station met last: the company's folder and the file held.
struct MetHold {
    std::string folder, file;
};
MetHold g_metHold;
}  // namespace

// A company whose data files a backup or restore at another station holds
// would only wait on each file in turn and fail: one box names what holds
// it instead, and the company is not opened (nor a command run in it).
// True when held.
bool HeldByBackupOrRestore(const CompanyListRecord& record)
{
    const bwps::Path folder = bwps::Path::FromKept(
        Trim(std::string(record.Folder, strnlen(record.Folder, sizeof record.Folder))));
    if (folder.empty())
        return false;
    for (int n = 1; n <= DATA_FILE_COUNT; ++n) {
        const char* name = GetDataFileName(n);
        if (GetDataFileKind(n) != FOLDER_DATA || name == nullptr || name[0] == '\0')
            continue;
        if (RecmanFileHeld((folder / bwps::Path::FromUtf8(name)).c_str()) != 1)
            continue;
        g_metHold = {folder.str(), name};
        // the box shows stored characters: the name is stored text, the
        // folder a name on disk
        const std::string company = Trim(record.CompanyId);
        const std::string text =
            "The company " + (company.empty() ? std::string() : "\"" + company + "\" ") + "in " +
            folder.Shown() + " is held by a backup or restore running at another station (" + name +
            "). Try again when it is done.";
        FxMessageBox(FxActiveOwner(), text.c_str(), "Company in use", FX_MB_ICONEXCLAMATION, 0);
        return true;
    }
    return false;
}

void ForgetMetHold()
{
    g_metHold = MetHold{};
}

BWPS1_API int BWPS1CompanyHeld(char* folder, int folderSize, char* file, int fileSize)
{
    if (folder != nullptr && folderSize > 0)
        std::snprintf(folder, static_cast<size_t>(folderSize), "%s", g_metHold.folder.c_str());
    if (file != nullptr && fileSize > 0)
        std::snprintf(file, static_cast<size_t>(fileSize), "%s", g_metHold.file.c_str());
    return g_metHold.folder.empty() ? 0 : 1;
}

bool ListNameDiffers(const std::string& listName, const std::string& companyName)
{
    // the list keeps the first 18 characters of a name
    const std::string kept = Trim(companyName.substr(0, sizeof CompanyListRecord{}.CompanyId - 1));
    return Trim(listName) != kept;
}

void NoteListNameDiffers(bool chosenOnly)
{
    // a headless run names its folder itself and has no one to read a box
    if (!FxUsingTerminal() || DataPath()[0] == '\0' || CompanyRecord() == nullptr ||
        (chosenOnly && !DialogState().chosen))
        return;
    CompanyListRecord open{};
    std::memcpy(&open, CompanyRecord(), sizeof open);
    bwps::text::Put(open.Folder, sizeof open.Folder, DataPath());
    uint16_t handle = 0;
    int created = 0;
    if (OpenCompanyList(&handle, BasePath(), 0, &created) != 0)
        return;
    bwps::Table list;
    list.Adopt(bwps::FileNo::CompanyIds, handle);
    list.SetKey(2, -1);
    // a folder the host named that the list does not hold has no list name
    CompanyListRecord row{};
    if (!PositionOnCompanyRow(list, open, row))
        return;
    list.Close();
    TagCompanyRecord company{};
    if (ReadGeneralRecord(0, 0, sizeof company, GENERAL_KEY_COMPANY, &company) != 0)
        return;
    const std::string listName = Trim(bwps::text::FieldText(row.CompanyId));
    const std::string companyName = Trim(bwps::text::FieldText(company.Name));
    if (!ListNameDiffers(listName, companyName))
        return;
    // stored text but the folder, a name on disk shown as a screen shows it
    const std::string lines = "\nName in the company list: " + listName +
                              "\nName in the company information: " + companyName + "\nFolder: " +
                              bwps::Path::FromKept(Trim(bwps::text::FieldText(row.Folder))).Shown();
    ShowMessageWithLines(bwps::msg::kListNameDiffers, MESSAGE_DEFAULT_CONTEXT, lines.c_str());
}

bool SelectCompanyFolder(const CompanyListRecord& record, int a, int b)
{
    if (HeldByBackupOrRestore(record))
        return false;
    const int code = DetectDataSetVersion(record.Folder);
    if (code == DataSetCurrent) {
        if (!TakeFolder(record, true))
            return false;
        DialogState().chosen = true;
        return true;
    }
    if (code >= 10 && code <= 15) {
        if (ShowFileConvert(record.Folder, a, b) == 0) {
            TakeFolder(record, false);
            DialogState().chosen = true;
        }
        return true;
    }
    if (code >= 5 && code <= 9) {
        ShowNumberedMessage(bwps::msg::kNotConvertible);
        return false;
    }
    if (code == 0 || code == DataSetUnusable) {
        ShowNumberedMessage(bwps::msg::kCompanySDataFilesAreMissing);
        return false;
    }
    return true;
}

// The record of the session's data folder: its list record when the list
// holds it, else one built from the folder and the company name.
static void RecordOfDataPath(bwps::Table& list, CompanyListRecord& record)
{
    char key[256] = {};
    CompanyListRecord r;
    int keyNumber = 0, second = 0;
    list.Keys(keyNumber, second);
    list.SetKey(2, -1);
    for (int status = list.Get(B_GET_FIRST, key, &r, sizeof r).status; status == 0;
         status = list.Get(B_GET_NEXT, key, &r, sizeof r).status) {
        if (Trim(r.Folder) == Trim(DataPath())) {
            record = r;
            list.SetKey(keyNumber, second);
            return;
        }
    }
    list.SetKey(keyNumber, second);
    std::memset(&record, 0, sizeof record);
    record.Status = 'N';
    std::strncpy(record.Folder, DataPath(), sizeof record.Folder - 1);
    std::snprintf(record.CompanyId, sizeof record.CompanyId, "%.18s", Session()->CompanyName);
    // A record that stands for an open company carries a date: the list
    // dialog tells "a company is open" by it.
    record.Date = Today();
}

// Where this user may not read the company folder or one of its data
// files (nor write a file it may read): what and whose, naming this user;
// empty when the rights are not what keeps the company from opening.
std::string NotPermitted(const std::string& folder)
{
    const auto whose = [](const std::string& path, const char* what) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return std::string();
        return "this user (" + bwps::ThisUserName() + ") may not " + what + " " +
               bwps::Path::FromUtf8(path).Shown() + ", which " + bwps::BelongsTo(st);
    };
    if (::access(folder.c_str(), R_OK | X_OK) != 0)
        return errno == EACCES ? whose(folder, "read the folder") : std::string();
    for (int n = 1; n <= bwps::No(bwps::FileNo::CashRegisters); ++n) {
        const char* name = GetDataFileKind(n) == 1 ? GetDataFileName(n) : nullptr;
        if (name == nullptr || name[0] == '\0')
            continue;
        const std::string path = folder + "/" + name;
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        if (::access(path.c_str(), R_OK) != 0)
            return whose(path, "read");
        if (::access(path.c_str(), W_OK) != 0)
            return whose(path, "write");
    }
    return "";
}

// Opens the default company (or the session's data folder). The action is
// a key code: 0x4400 opened, 0x4200 create one, 13 convert first, 27 give up.
bool OpenDefaultCompany(bwps::Table& list, int* action, CompanyListRecord& record,
                        int* defaultNotSet, int knownCode)
{
    *action = 0;
    *defaultNotSet = 0;
    if (DataPath()[0] == 0) {
        char key[256] = {};
        list.SetKey(0, -1);
        const int status = list.Get(B_GET_FIRST, key, &record, sizeof record).status;
        if (status != 0) {
            if (!HostGaveCompany()) {
                *defaultNotSet = 1;
                return false;
            }
            if (!RunNewUserScreen(list, record)) {
                DialogState().newUser = true;
                *action = FX_KEY_F8;
                return false;
            }
        }
    } else {
        RecordOfDataPath(list, record);
    }

    if (HeldByBackupOrRestore(record)) {
        *action = 27;
        return false;
    }
    // the host's folder was looked at already: a damaged file is reported
    // once
    const int code =
        knownCode >= 0 && DataPath()[0] != 0 ? knownCode : DetectDataSetVersion(record.Folder);
    if (code == DataSetCurrent) {
        *action = FX_KEY_F10;
        SetFolders(ProgramPath(), record.Folder, BasePath());
        if (!ReloadSysInterface()) {
            *action = 27;
            return false;
        }
        return true;
    }
    if (code >= 10 && code <= 15) {
        *action = 13;
        return false;
    }
    if (code >= 5 && code <= 9) {
        const int choice = AskNumberedMessage(bwps::msg::kDefaultCompanySDataIsFrom, nullptr, 1);
        if (choice == 0 || choice == 1) {
            *action = 27;
            return false;
        }
        // the backup screen opens to restore only (and only the
        // point-of-sale data: there is nothing to back up), into this
        // company's folder
        SetDataPath(record.Folder);
        Session()->OptionFlags |= BWPS_OPTION_RESTORE_ONLY;
        ExitCode() = ExitRunRestore;
        return true;
    }
    // The station is not left without a company: the box says which
    // company cannot be opened and why, and the list is offered.
    const bwps::Path folder = bwps::Path::FromKept(
        Trim(std::string(record.Folder, strnlen(record.Folder, sizeof record.Folder))));
    const std::string company = Trim(record.CompanyId);
    const std::string forbidden = NotPermitted(folder.str());
    const std::string text =
        "The company " + (company.empty() ? std::string() : "\"" + company + "\" ") + "in " +
        folder.Shown() + " cannot be opened: " +
        (!forbidden.empty()
             ? forbidden +
                   ". Its data is not damaged: give this user's group access to it. "
                   "Choose a company in the list."
             : (code == 0 ? std::string("the folder holds no company's data files")
                          : std::string("its data files are damaged, cannot be read or are of an "
                                        "unknown version (a box before named the file)")) +
                   ". Choose a company in the list; a backup is restored over this one with 112.");
    FxMessageBox(FxActiveOwner(), text.c_str(), "Company not opened", FX_MB_ICONEXCLAMATION, 0);
    *action = kOfferCompanyList;
    return false;
}

}  // namespace bwps1

BWPS1_API int OpenCompany(int firstPass, int* listCreated, int* defaultKnown)
{
    DialogState() = OpenCompanyState{};
    int createdDummy = 0, knownDummy = 0;
    if (!listCreated)
        listCreated = &createdDummy;
    if (!defaultKnown)
        defaultKnown = &knownDummy;
    *listCreated = 0;
    *defaultKnown = 1;

    // Without the list's columns or the list itself no company can be
    // chosen: the caller is told so.
    if (GetColumnDefinitions85() != 0)
        return 0;

    // The company the host named is converted first, whether or not the
    // list holds it (and before the list is open: the conversion ends with
    // a pass over every file); then it opens as a current one.
    int knownCode = -1;
    if (firstPass && DataPath()[0] != 0) {
        const int code = DetectDataSetVersion(DataPath());
        if (code >= 10 && code <= 15) {
            if (ShowFileConvert(DataPath(), 1, 0) != 0)
                return 0;
        } else {
            knownCode = code;
        }
    }

    uint16_t handle = 0;
    int status = OpenCompanyList(&handle, BasePath(), 0, listCreated);
    if (status != 0) {
        ReportError(status, B_OPEN_REPORT, bwps::No(bwps::FileNo::CompanyIds), nullptr);
        return 0;
    }
    // Closed on every way out.
    bwps::Table list;
    list.Adopt(bwps::FileNo::CompanyIds, handle);

    if (firstPass && *listCreated && !HostGaveCompany()) {
        ShowTextMessage("Cannot open default company. Please try again.");
        *defaultKnown = 0;
        return 0;
    }

    list.SetKey(0, -1);
    int action = 0;
    CompanyListRecord record;
    std::memset(&record, 0, sizeof record);
    bool offered = false;
    if (firstPass) {
        int defaultNotSet = 0;
        OpenDefaultCompany(list, &action, record, &defaultNotSet, knownCode);
        if (defaultNotSet) {
            ShowTextMessage("Default company is not set. Please try again.");
            *defaultKnown = 0;
            return 0;
        }
        if (ExitCode() == ExitRunRestore) {
            return 0;
        }
        if (action == FX_KEY_F10) {
            SetCompanyName(record.CompanyId);
            SetDataPath(record.Folder);
            SetFolders(ProgramPath(), DataPath(), BasePath());
            HandDataFolderToFramework();
            SetCompanyRecord(record);
            ReloadSysInterface();
            return 1;
        }
        if (action == 27) {
            return 0;
        }
        if (action == kOfferCompanyList) {
            // only a company chosen in the list is opened
            offered = true;
            action = 0;
            std::memset(&record, 0, sizeof record);
        }
    }

    const bool shown = RunCompanyListDialog(list, action, record);
    if (offered && !DialogState().chosen) {
        // left without a company: the box said why, and nothing of the
        // company that cannot be opened is tried again
        ExitCode() = ExitNoCompanyChosen;
        return 0;
    }
    if (!shown)
        return 0;
    if (offered) {
        list.Close();
        HandDataFolderToFramework();
        return 1;
    }

    char key[256] = {};
    CompanyListRecord first;
    status = list.Get(B_GET_FIRST, key, &first, sizeof first).status;
    list.Close();
    if (status != 0)
        return 1;
    const auto* current = CompanyRecord();
    if (current->Date == 0)
        return 1;
    HandDataFolderToFramework();
    return DialogState().chosen ? 1 : 0;
}

BWPS1_API int BWPSFileOpenSelect(const char* name, const char* folder, int /*unused*/, int b, int x,
                                 int y, int z, int statusQuiet)
{
    FrameworkContext context(x, y, z);
    ReloadSysInterface();
    SetStatusWindowQuietFlag(statusQuiet);
    uint16_t handle = 0;
    int created = 0;
    const int status = OpenCompanyList(&handle, BasePath(), 0, &created);
    if (status != 0) {
        ReportError(status, B_OPEN_REPORT, bwps::No(bwps::FileNo::CompanyIds), nullptr);
        return 0;
    }
    // Opened only to make sure the list exists: closed again at once.
    bwps::Table(bwps::FileNo::CompanyIds).Adopt(bwps::FileNo::CompanyIds, handle);
    CompanyListRecord record;
    std::memset(&record, 0, sizeof record);
    record.Status = 'N';
    std::strncpy(record.CompanyId, name ? name : "", sizeof record.CompanyId - 1);
    std::strncpy(record.Folder, folder ? folder : "", sizeof record.Folder - 1);
    return SelectCompanyFolder(record, 0, b) ? 1 : 0;
}
