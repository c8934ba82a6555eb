// Library load and the session API: the session block, the start and stop
// of a session, paths, the interfaced flag, company information and the
// company-id list.
#include "bwps/session.h"
#include "bwps/files.h"

#include <dlfcn.h>
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bwps/catalogue.h"
#include "bwps/check_table.h"
#include "bwps/messages.h"
#include "bwps/neighbours.h"
#include "bwps/records.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "bwps/users.h"
#include "bwps/versions.h"
#include "bwps/window_positions.h"
#include "fx.h"
#include "recman.h"
#include "session/services_internal.h"
#include "session/session_internal.h"
#include "session/state_resets.h"

namespace {

// Handed out live by GetSessionPaths; BWPSResetSession zeroes it and then sets the folders from
// the library location again.
SessionBlock g_session;  // zero at load
// Load base address found by FindLibraryFolder; stays null when dladdr fails.
void* g_moduleHandle = nullptr;
// Folder part of the resolved library path, empty when unknown; used when the caller gives no
// program folder.
char g_libraryFolder[BWPS_PATH_SIZE];

// Company-id enumerator: built on first use, freed at unload.
struct AppCidList {
    // Array from FxAlloc, owned here and freed only through Clear.
    CompanyIdRecord* records = nullptr;
    // Index of the record the next hand-out returns.
    int next = 0;
    // Number of valid records; next reaching it means the list is used up.
    int count = 0;

    // Can be called on an empty list; afterwards HandOutAppCid returns 0 until BWPSGetFirstAppCID
    // reads again.
    void Clear()
    {
        if (records != nullptr)
            FxFree(records);
        records = nullptr;
        next = 0;
        count = 0;
    }
};
// One enumerator for the whole process: two enumerations run at once share and advance the same
// list.
AppCidList g_appCids;

// Record keys in the general file, copied with their closing NUL into a KeyBuffer.
const char kInterfaceKey[] = "0sysinterface  ";
const char kCompanyKey[] = "0Company       ";
// Byte lengths given to the record reads; the company length must equal sizeof TagCompanyRecord,
// as the static_assert below checks.
const int kInterfaceLength = 477;
const int kCompanyLength = 818;

// Copies at most size - 1 characters into a cleared buffer.
void CopyBounded(char* out, int size, const char* text)
{
    // A null buffer or a size of zero or less writes nothing.
    if (out == nullptr || size <= 0)
        return;
    // Clearing the whole buffer and copying at most size - 1 keeps the result NUL-ended: size 4
    // and "ABCDE" give "ABC".
    std::memset(out, 0, static_cast<size_t>(size));
    // A null text leaves the buffer empty.
    if (text == nullptr)
        return;
    size_t n = strnlen(text, static_cast<size_t>(size - 1));
    std::memcpy(out, text, n);
}

// Clears a path field of the session block and sets it.
void SetPathField(char* field, const char* text, const char* suffix = nullptr)
{
    std::memset(field, 0, BWPS_PATH_SIZE);
    // The field must be BWPS_PATH_SIZE bytes and text must not be null; at most BWPS_PATH_SIZE - 1
    // characters are kept.
    size_t n = strnlen(text, BWPS_PATH_SIZE - 1);
    std::memcpy(field, text, n);
    if (suffix != nullptr) {
        // The suffix gets only what is left below the last byte: a text of BWPS_PATH_SIZE - 1
        // characters drops the suffix entirely.
        size_t room = BWPS_PATH_SIZE - 1 - n;
        size_t m = strnlen(suffix, room);
        std::memcpy(field + n, suffix, m);
    }
}

// The folder of this library, from the dynamic loader.
void FindLibraryFolder()
{
    // Cleared first so that every early return leaves the folder empty.
    std::memset(g_libraryFolder, 0, sizeof g_libraryFolder);
    Dl_info info{};
    // Asking about a function of this library gives the shared object that contains it.
    if (dladdr(reinterpret_cast<void*>(&FindLibraryFolder), &info) == 0 ||
        info.dli_fname == nullptr)
        return;
    g_moduleHandle = info.dli_fbase;
    char resolved[PATH_MAX];
    const char* name = info.dli_fname;
    // Resolves symbolic links and relative names; when that fails the loader's name is used as
    // given.
    if (realpath(name, resolved) != nullptr)
        name = resolved;
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr)
        return;  // a name without a folder is cut to empty
    // Length up to the last slash, not including it: "/a/b/lib.so" gives "/a/b".
    size_t n = static_cast<size_t>(slash - name);
    // Cut to fit so the last byte stays NUL.
    if (n >= sizeof g_libraryFolder)
        n = sizeof g_libraryFolder - 1;
    std::memcpy(g_libraryFolder, name, n);
}

// Start-up routine of the library: keep the module handle and take the
// program folder from the library's own location.
__attribute__((constructor)) void LibraryLoaded()
{
    // Runs before any exported call, so the program, base and dictionary paths are set from the
    // start.
    FindLibraryFolder();
    BWPSSetExePath(g_libraryFolder);
}

__attribute__((destructor)) void LibraryUnloaded()
{
    // Frees the company-id list if an enumeration was left unfinished.
    g_appCids.Clear();
}

// Fills a fixed field of a settings record: blanks over the whole width, at
// most width - 1 characters of the text, a NUL in the last byte.
template <size_t Width>
void FillCompanyField(char (&field)[Width], const char* text)
{
    // Blanks fill the whole width: width 5 and "AB" give "AB", two blanks, then NUL; a null text
    // leaves blanks and the NUL.
    std::memset(field, ' ', Width);
    if (text != nullptr) {
        size_t n = strnlen(text, Width - 1);
        std::memcpy(field, text, n);
    }
    field[Width - 1] = '\0';
}

// Returns 1 with the next company-id record in the outputs, or 0 when no list is held or it is
// used up.
int HandOutAppCid(char* idBuffer, int idSize, char* pathBuffer, int pathSize, int32_t* date,
                  char* status)
{
    if (g_appCids.records == nullptr || g_appCids.next >= g_appCids.count) {
        g_appCids.Clear();
        return 0;
    }
    // Copied out before the list may be freed just below.
    CompanyIdRecord record = g_appCids.records[g_appCids.next];
    g_appCids.next += 1;
    // Freed as soon as the last record goes: with two records, calls return record 0, record 1
    // (and clear), then 0.
    if (g_appCids.next >= g_appCids.count)
        g_appCids.Clear();

    // The stored fields may fill their width with no NUL, so each is copied into a zeroed buffer
    // one byte larger.
    char id[sizeof record.CompanyId + 1] = {};
    std::memcpy(id, record.CompanyId, sizeof record.CompanyId);
    char folder[sizeof record.Folder + 1] = {};
    std::memcpy(folder, record.Folder, sizeof record.Folder);
    CopyBounded(idBuffer, idSize, id);
    CopyBounded(pathBuffer, pathSize, folder);
    // Null date or status pointers are skipped.
    if (date != nullptr)
        *date = record.Date;
    if (status != nullptr)
        *status = record.Status;
    return 1;
}

}  // namespace

namespace bwps::session {

const char* LibraryFolder()
{
    // Points at static storage that BWPSResetSession does not clear.
    return g_libraryFolder;
}

}  // namespace bwps::session

extern "C" {

BWPS_EXPORT SessionBlock* GetSessionPaths(void)
{
    // Callers see later path changes and the reset through this pointer.
    return &g_session;
}

BWPS_EXPORT void* GetLibraryModuleHandle(void)
{
    return g_moduleHandle;
}

// A null folder changes nothing; both ways the answer is 0. The data path is kept as it was and
// passed to SetFolders with the new ones.
BWPS_EXPORT int BWPSSetExePath(const char* folder)
{
    if (folder == nullptr)
        return 0;
    SetPathField(g_session.ProgramPath, folder);
    SetPathField(g_session.BasePath, folder, "/RAZAVUR");
    SetPathField(g_session.DictionaryPath, folder, "/ROVAZERI");
    SetFolders(g_session.ProgramPath, g_session.DataPath, g_session.BasePath);
    return 0;
}

// Only the data path changes; program and base paths are passed again as they stand. Answers 0 in
// both cases.
BWPS_EXPORT int BWPSSetFilesPath(const char* folder)
{
    if (folder == nullptr)
        return 0;
    SetPathField(g_session.DataPath, folder);
    SetFolders(g_session.ProgramPath, g_session.DataPath, g_session.BasePath);
    return 0;
}

// The folder is passed on without a null check; the answer is always 1.
BWPS_EXPORT int BWPSSetHelpPath(const char* folder)
{
    FxSetHelpFile("BPOS13.HLP");
    FxWindowStateRestore(FxWindowStateSave(0));
    FxSetHelpFolder(folder);
    return 1;
}

BWPS_EXPORT int BWPSSetProgramDate(int32_t date)
{
    return FxSetProgramDate(date);
}

BWPS_EXPORT void* BWPSSetOwnerWnd(void* window)
{
    FxSetOwnerWindow(window);
    return window;
}

// Must run before FxStart, as BWPSStartSession does it.
BWPS_EXPORT void SetFrameworkIdentity(void)
{
    FxSetAppFlags(0);
    FxSetPathLength(260);
    FxSetAppMode(1);
    FxSetProductId(125);
    FxSetInterfaced(0);  // not interfaced until the interface record says so
    FxSetProductNumber(4);
    FxSetAppVersionFlag(1);
    FxSetAppTitle("Bramlow Point of Sale");
    FxSetAppCode("BWPOS");
    FxSetAppShortName("BwPOS");
    FxSetAppKey("BwPOSV13");
    FxSetProductName("Point Of Sale");
    FxSetAppVersion("13");
    FxSetHelpFile("BPOS13.HLP");
    FxSetAccountingHelpFile("BWACS13.HLP");
    FxSetSingleUserTitle("Bramlow Point of Sale (Single-User)");
}

BWPS_EXPORT int LoadScreensLibrary(const char* programFolder)
{
    // A null program folder falls back to the library folder.
    const char* folder = programFolder != nullptr ? programFolder : g_libraryFolder;
    char path[FOLDER_BUFFER_SIZE + 32];
    // snprintf cuts a path longer than the buffer instead of overrunning it.
    std::snprintf(path, sizeof path, "%s/%s", folder, "DADOVIDA.DLL");
    return FxLoadScreenLibrary(path);
}

BWPS_EXPORT void FillSessionPathBlock(SessionPathBlock* block)
{
    // Zeroing leaves AccountingPath empty unless the interfaced branch fills it.
    std::memset(block, 0, sizeof *block);
    std::memcpy(block->ProgramPath, g_session.ProgramPath, BWPS_PATH_SIZE);
    std::memcpy(block->BasePath, g_session.BasePath, BWPS_PATH_SIZE);
    std::memcpy(block->DictionaryPath, g_session.DictionaryPath, BWPS_PATH_SIZE);
    std::memcpy(block->DataPath, g_session.DataPath, BWPS_PATH_SIZE);
    if (IsInterfacedToAccounting()) {
        const char* accounting = GetAccountingCompanyPath();
        if (accounting != nullptr)
            CopyBounded(block->AccountingPath, BWPS_PATH_SIZE, accounting);
    }
    block->Zero = 0;
    block->One = 1;
}

BWPS_EXPORT int StartRecordManagerSession(void)
{
    SessionPathBlock block;
    FillSessionPathBlock(&block);
    // The answer of SetClientBlock is passed back unchanged.
    return bwps::SetClientBlock(&block);
}

BWPS_EXPORT int OpenScreenResourceFiles(void)
{
    // Each data file name is copied into a 32-byte buffer; the files are opened from the base
    // path.
    char n90[32], n91[32], n92[32], n93[32], n95[32];
    CopyDataFileName(bwps::No(bwps::FileNo::Resources1), n90);
    CopyDataFileName(bwps::No(bwps::FileNo::Resources2), n91);
    CopyDataFileName(bwps::No(bwps::FileNo::Resources3), n92);
    CopyDataFileName(bwps::No(bwps::FileNo::Resources4), n93);
    CopyDataFileName(bwps::No(bwps::FileNo::Resources6), n95);
    FxOpenStringFiles(g_session.BasePath, n90, n91);
    FxOpenScreenFiles(g_session.BasePath, n92, n93, n95);
    return 0;
}

// Order matters: identity before FxStart, and the data path set before the record-manager block is
// filled from it; every step's answer is ignored and 1 is returned.
BWPS_EXPORT int BWPSStartSession(const char* programFolder, const char* dataFolder)
{
    SetFrameworkIdentity();
    LoadScreensLibrary(programFolder);
    FxSetAppCode("BWPOS");
    FxStart();
    BWPSSetHelpPath(programFolder != nullptr ? programFolder : g_libraryFolder);
    // A null data folder leaves the data path as it was.
    BWPSSetFilesPath(dataFolder);
    StartRecordManagerSession();
    OpenScreenResourceFiles();
    RestoreWindowPositions("BPOSWPOS.DB");
    return 1;
}

BWPS_EXPORT int BWPSStopSession(void)
{
    FxUnloadScreenLibrary();
    FxStop();
    FxCloseStringFiles();
    FxCloseScreenFiles();
    SaveWindowPositions();
    // An all-zero block replaces the record manager's paths from the start.
    SessionPathBlock zero;
    std::memset(&zero, 0, sizeof zero);
    bwps::SetClientBlock(&zero);
    return 1;
}

// On every failure the record is cleared so no stale copy remains; answers 1 only when the get
// succeeds.
BWPS_EXPORT int LoadInterfaceRecord(void)
{
    TagSysInterface* record = GetSysInterfaceRecord();
    const char* path = GetDataFilePath(bwps::No(bwps::FileNo::General));
    // Returns here without touching the framework's interfaced flag, which keeps its earlier
    // value.
    if (path == nullptr || !FileExistsAt(path)) {
        std::memset(record, 0, sizeof *record);
        return 0;
    }
    bwps::Table general;
    bwps::Status status = general.OpenPath(bwps::FileNo::General, path);
    if (!status.Ok()) {
        status.Report();
        std::memset(record, 0, sizeof *record);
        return 0;
    }
    bwps::KeyBuffer key;
    // The key is copied with its closing NUL.
    std::memcpy(key.bytes, kInterfaceKey, sizeof kInterfaceKey);
    status = general.Get(B_GET_EQUAL, key.data(), record, kInterfaceLength);
    if (!status.Ok()) {
        std::memset(record, 0, sizeof *record);
        status.Report();
    }
    general.Close();
    FxTrimText(5, record->AccountingFolder);
    // Only a 'Y' byte counts as interfaced; a cleared record after a failed get gives 0.
    FxSetInterfaced(record->InterfacedChar == 'Y' ? 1 : 0);
    return status.Ok() ? 1 : 0;
}

BWPS_EXPORT int BWPSIsInterfaced(void)
{
    // The record is read again on each call, so the answer follows the file as it is now.
    LoadInterfaceRecord();
    return IsInterfacedToAccounting();
}

BWPS_EXPORT int BWPSGetBasePath(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    // Cleared first, so a 0 answer always leaves an empty string.
    std::memset(buffer, 0, static_cast<size_t>(size));
    const char* base = GetBasePath();
    if (base == nullptr || base[0] == '\0')
        return 0;
    CopyBounded(buffer, size, base);
    return 1;
}

BWPS_EXPORT int BWPSGetAccountingPath(const char* companyFolder, char* buffer, int size)
{
    // The buffer is cleared whenever it is usable, before any check can return 0.
    if (buffer != nullptr && size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
    if (companyFolder == nullptr)
        return 0;
    char folder[FOLDER_BUFFER_SIZE] = {};
    int flag = 0;
    // Answers 1 only when the read succeeds and its flag is 1; CopyBounded then tolerates a null
    // buffer.
    if (ReadAccountingLinkPath(companyFolder, folder, &flag) != 1 || flag != 1)
        return 0;
    CopyBounded(buffer, size, folder);
    return 1;
}

BWPS_EXPORT int BWPSUpdateCompanyInfo(const char* t1, const char* t2, const char* t3,
                                      const char* t4, const char* t5, const char* t6,
                                      const char* t7, const char* t8, const char* t9,
                                      const char* t10, const char* t11, const char* t12,
                                      const char* t13, const char* t14)
{
    bwps::Table general;
    const bwps::Status opened = general.Open(bwps::FileNo::General);
    if (!opened.Ok()) {
        opened.Report();
        return 0;
    }
    TagCompanyRecord record{};
    static_assert(sizeof record == kCompanyLength);
    // A nonzero answer from the read returns 0 before any field is changed.
    if (ReadGeneralRecord(0, general, kCompanyLength, kCompanyKey, &record) != 0)
        return 0;
    // The first text fills both the short name and the name.
    FillCompanyField(record.ShortName, t1);
    FillCompanyField(record.Name, t1);
    FillCompanyField(record.Address1, t2);
    FillCompanyField(record.Address2, t3);
    FillCompanyField(record.Address3, t4);
    FillCompanyField(record.City, t5);
    FillCompanyField(record.State, t6);
    FillCompanyField(record.Zip, t7);
    FillCompanyField(record.Phone, t8);
    FillCompanyField(record.Phone2, t9);
    FillCompanyField(record.Fax, t10);
    FillCompanyField(record.Address4, t11);
    FillCompanyField(record.Reference, t12);
    FillCompanyField(record.Text393, t13);
    FillCompanyField(record.Text424, t14);
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, kCompanyKey, sizeof kCompanyKey);
    const bwps::Status updated = general.Update(record, &key);
    if (!updated.Ok())  // reported as the read of the record
        bwps::Status{updated.status, B_GET_EQUAL, bwps::FileNo::General}.Report();
    return updated.Ok() ? 1 : 0;
}

BWPS_EXPORT int BWPSGetFirstAppCID(void* /*unused*/, char* idBuffer, int idSize, char* pathBuffer,
                                   int pathSize, int32_t* date, char* status)
{
    // Starting an enumeration drops any list left from an earlier one.
    g_appCids.Clear();
    int count = 0;
    const char* base = GetBasePath();
    // The first call only counts the records; the second fills the allocated array.
    if (ReadCompanyIdRecords(base, nullptr, 0, &count) == 0 && count > 0) {
        auto* records = static_cast<CompanyIdRecord*>(FxAlloc(count, sizeof(CompanyIdRecord)));
        if (records != nullptr) {
            int read = 0;
            ReadCompanyIdRecords(base, records, count, &read);
            if (read > 0) {
                g_appCids.records = records;
                // Holds at most the count first read, even if the second read reports more.
                g_appCids.count = read < count ? read : count;
                g_appCids.next = 0;
            } else {
                // Nothing read: the array is freed and the hand-out below returns 0.
                FxFree(records);
            }
        }
    }
    return HandOutAppCid(idBuffer, idSize, pathBuffer, pathSize, date, status);
}

BWPS_EXPORT int BWPSGetNextAppCID(void* /*unused*/, char* idBuffer, int idSize, char* pathBuffer,
                                  int pathSize, int32_t* date, char* status)
{
    // Before a first call or after the last record this answers 0.
    return HandOutAppCid(idBuffer, idSize, pathBuffer, pathSize, date, status);
}

// A folder already listed, matched without regard to case, answers 1 with no change; otherwise a
// new record is added.
BWPS_EXPORT int BWPSUpdateAppCID(const char* companyId, const char* folder)
{
    if (folder == nullptr)
        return 0;
    uint16_t handle = 0;
    int created = 0;
    if (OpenCompanyIdFile(&handle, GetBasePath(), 0, &created) != 0)
        return 0;
    bwps::Table list;
    list.Adopt(bwps::FileNo::CompanyIds, handle);  // closed on every way out

    CompanyIdRecord record{};
    char key[256] = {};
    bool match = false;
    bool defaultExists = false;
    // The key buffer starts zeroed and is reused by each following get.
    int status = list.Get(B_GET_FIRST, key, &record, sizeof record).status;
    while (status == 0 && !match) {
        char stored[sizeof record.Folder + 1] = {};
        std::memcpy(stored, record.Folder, sizeof record.Folder);
        if (strcasecmp(stored, folder) == 0) {
            match = true;
            break;
        }
        // Only records before a match, or all of them when none matches, are checked for the 'D'
        // status.
        if (record.Status == 'D')
            defaultExists = true;
        status = list.Get(B_GET_NEXT, key, &record, sizeof record).status;
    }

    int result = match ? 1 : 0;
    // A scan that stopped on any other status returns 0 without inserting.
    if (!match && (status == 0 || status == 4 || status == 9)) {
        std::memset(&record, 0, sizeof record);
        if (companyId != nullptr)
            std::memcpy(record.CompanyId, companyId, strnlen(companyId, 18));
        std::memcpy(record.Folder, folder, strnlen(folder, 143));
        // The first folder added while no record has 'D' gets 'D'; later ones get 'N'.
        record.Status = defaultExists ? 'N' : 'D';
        record.Date = FxToday();
        bwps::KeyBuffer insertKey;
        const bwps::Status inserted = list.Insert(record, &insertKey);
        if (!inserted.Ok())
            inserted.Report();  // e.g. a base folder this user may not write
        result = inserted.Ok() ? 1 : 0;
    }
    return result;
}

BWPS_EXPORT void BWPSResetSession(void)
{
    // Everything a session leaves in memory goes, so that a second session
    // in the same process starts as the first did.
    g_appCids.Clear();
    // Clears the data path too; it stays empty until BWPSSetFilesPath is called again.
    std::memset(&g_session, 0, sizeof g_session);
    ResetUserState();
    ResetCatalogueState();
    ResetSettingsState();
    ResetCheckTable();
    bwps::session::ResetErrorReports();
    bwps::detail::ResetServicesState();
    // The added resets run after the named ones above, in the order they were added.
    bwps::session::RunStateResets();
    // Program, base and dictionary paths come back from the library folder kept at load.
    BWPSSetExePath(g_libraryFolder);
}

}  // extern "C"
