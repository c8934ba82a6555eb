// Which release wrote the data files of a folder, for a store data set and
// for an accounting data set, and the completeness check of each release.

#include "bwps/versions.h"

#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bwps/catalogue.h"
#include "bwps/conversion.h"
#include "bwps/messages.h"
#include "bwps/records.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "session/data/catalogue_internal.h"

using bwps::FileNo;
using bwps::No;
using bwps::Status;
using bwps::Table;
using bwps::catalogue::MoveFile;
using bwps::catalogue::StatRecordLength;

namespace {

// Record length at or above which a customer file counts as release 10; CustomerFileIsRelease10
// compares with >=, so a longer record also passes.
constexpr int kRelease10CustomerLength = 718;
// Used by DetectDataSetVersion when a folder has no version record: a sales header of exactly this
// length gives code 9, and any other length gives 8.
constexpr int kRelease9SalesHeaderLength = 586;
// Used by FindAccountingFiles: a ledger header of exactly this length gives DATASET_CURRENT, and
// any other length gives 8.
constexpr int kCurrentLedgerHeaderLength = 79;

// The data files a store or accounting company holds (the base-folder
// files come after them).
constexpr FileNo kLastCompanyFile = FileNo::ReportFields;

// A run of file numbers, both ends included.
struct Range {
    FileNo from;
    FileNo to;
};

// Both ends are compared inclusively through No(). An empty list, or a range whose start lies past
// its end, matches nothing.
bool InRanges(int fileNumber, std::initializer_list<Range> ranges)
{
    for (const Range& r : ranges)
        if (fileNumber >= No(r.from) && fileNumber <= No(r.to))
            return true;
    return false;
}

// File numbers that the completeness check of a code does not require.
bool Excluded(int code, int fileNumber)
{
    // The lambda captures the file number, so each case below only has to list its ranges.
    auto in = [fileNumber](std::initializer_list<Range> ranges) {
        return InRanges(fileNumber, ranges);
    };
    // Code 16 and any unlisted code require every data file. For example, code 10 skips
    // ItemDetails on its own plus every file numbered from CustomerFields through UserWarehouses.
    switch (code) {
        case 16:
            return false;
        case 15:
        case 14:
            return in({{FileNo::AuditLog, FileNo::PromotionCustomers}});
        case 13:
            return in({{FileNo::PayablesOpenHeaders, FileNo::PromotionCustomers}});
        case 12:
            return in({{FileNo::CustomerFields, FileNo::PromotionCustomers}});
        case 11:
            return in({{FileNo::CustomerFields, FileNo::UserWarehouses}});
        case 10:
            return in({{FileNo::ItemDetails, FileNo::ItemDetails},
                       {FileNo::CustomerFields, FileNo::UserWarehouses}});
        // Code 0 is the set that WalkFolderDataFiles applies.
        case 0:  // a folder without a version record
            return in({{FileNo::RegisterReconciliations, FileNo::RegisterReconciliations},
                       {FileNo::Users, FileNo::AlternateProducts},
                       {FileNo::Warehouses, FileNo::UserWarehouses}});
        default:
            return false;
    }
}

// The accounting counterpart of Excluded, used by CheckAccountingFiles. Only codes 10 to 13 skip
// anything; every other code requires each file in its loop.
bool AccountingSkipped(int code, int fileNumber)
{
    auto in = [fileNumber](std::initializer_list<Range> ranges) {
        return InRanges(fileNumber, ranges);
    };
    switch (code) {
        case 10:
            return in({{FileNo::ItemDetails, FileNo::ItemDetails},
                       {FileNo::CustomerFields, FileNo::AlternateProducts},
                       {FileNo::Warehouses, FileNo::UserWarehouses}});
        case 11:
            return in({{FileNo::CustomerFields, FileNo::AlternateProducts},
                       {FileNo::Warehouses, FileNo::UserWarehouses}});
        case 12:
            return in({{FileNo::CustomerFields, FileNo::AlternateProducts}});
        case 13:
            return in({{FileNo::PayablesOpenHeaders, FileNo::AlternateProducts}});
        default:
            return false;
    }
}

// The path is built in a FOLDER_BUFFER_SIZE buffer, and the result is whatever FileExistsAt
// reports for it.
bool ExistsIn(const char* folder, const char* name)
{
    char path[FOLDER_BUFFER_SIZE];
    JoinCompanyFilePath(path, folder, name);
    return FileExistsAt(path) != 0;
}

// A null folder becomes an empty string. snprintf cuts the copy to FOLDER_BUFFER_SIZE before it is
// trimmed and normalised.
void NormalisedCopy(char* out, const char* folder)
{
    std::snprintf(out, FOLDER_BUFFER_SIZE, "%s", folder ? folder : "");
    FxTrimText(5, out);
    NormaliseFolder(out);
}

// Path of a data file in a company folder, under its accounting name when
// `accounting` is set.
void DataFilePathIn(char* path, const char* folder, FileNo file, bool accounting)
{
    // The catalogue name is passed through MapToAccountingFileName only for accounting sets. It is
    // then copied into a bounded local buffer before joining.
    const char* plain = GetDataFileEntry(No(file))->Name;
    char name[FOLDER_BUFFER_SIZE];
    std::snprintf(name, sizeof name, "%s", accounting ? MapToAccountingFileName(plain) : plain);
    JoinCompanyFilePath(path, folder, name);
}

// Record length of a data file at a path; -1 when it cannot be read (the
// failure is reported against the file number).
int32_t RecordLengthAt(const char* path, FileNo file)
{
    // The table is local, so it is released when the function returns on every path.
    Table table;
    const Status opened = table.OpenPath(file, path);
    if (!opened.Ok()) {
        opened.Report();
        return -1;
    }
    int status = 0;
    int32_t length = StatRecordLength(table, &status);
    // A negative length carries its cause in status, and that cause is reported as an
    // open-operation failure on the file.
    if (length < 0)
        Status{status, bwps::kOpenOperation, file}.Report();
    return length;
}

// The version of a general file: the stamp first, else "0ProgVersion   ".
bool ReadVersionOf(uint16_t* version, const char* folder, int* status, bool accounting)
{
    // Both outputs are zeroed first, when given, so every return leaves them defined.
    uint16_t v = 0;
    int s = 0;
    if (version)
        *version = 0;
    if (status)
        *status = 0;

    char path[FOLDER_BUFFER_SIZE];
    DataFilePathIn(path, folder, FileNo::General, accounting);
    // A missing general file returns false with status 0, which DetectDataSetVersion reads as "no
    // version record" and so falls back to file names.
    if (!FileExistsAt(path))
        return false;

    TagFilesVersion stamp{};
    if (ReadFileVersionStamp(&stamp, path) == 0) {
        // A stamp with Minor 0 and Major 11 to 14 is stored as Major times 100, so 12.0 becomes
        // 1200. Any other stamp gives 20, which PlainAccountingCode maps to DATASET_UNKNOWN.
        v = stamp.Minor == 0 && stamp.Major >= 11 && stamp.Major <= 14 ? stamp.Major * 100 : 20;
        if (version)
            *version = v;
        return true;
    }

    Table general;
    const Status opened = general.OpenPath(FileNo::General, path);
    if (!opened.Ok()) {
        opened.Report();
        if (status)
            *status = opened.status;
        return false;
    }
    TagProgVersion record{};
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_PROGVERSION, GENERAL_KEY_SIZE);
    // The general table is closed right after this one keyed read, before the result is examined.
    const Status got = general.Get(B_GET_EQUAL, key.data(), &record, GENERAL_PROGVERSION_SIZE);
    general.Close();
    const int read = got.status;
    // A missing record leaves v and s at 0 but read nonzero, so the function returns false with
    // status 0 and the caller guesses from names.
    if (got.Ok())
        v = static_cast<uint16_t>(record.Version);
    else if (!got.NotFound()) {
        got.Report();
        s = read;
    }
    // A stored 10 whose customer file is too short is read as 8, which PlainAccountingCode then
    // maps to code 10.
    if (v == 10 && !CustomerFileIsRelease10(folder, accounting ? FOLDER_ACCOUNTING : FOLDER_SHARED))
        v = 8;
    if (version)
        *version = v;
    if (status)
        *status = s;
    // The result is true only when the record was actually read, whatever adjustment was made
    // above.
    return read == 0;
}

// Maps stored values to codes: 1100 to 1400 become 13 to 16, and 8, 9 and 10 become 10, 11 and 12.
// Everything else, including 0 and the stamp value 20, gives DATASET_UNKNOWN.
int PlainAccountingCode(int stored)
{
    switch (stored) {
        case 1100:
            return 13;
        case 1200:
            return 14;
        case 1300:
            return 15;
        case 1400:
            return 16;
        case 8:
            return 10;
        case 9:
            return 11;
        case 10:
            return 12;
        default:
            return DATASET_UNKNOWN;
    }
}

// Public release number (8-14) of a data-set code; -1 for any other.
int ReleaseOfCode(int code)
{
    // Codes 10 to 16 become releases 8 to 14, so code 15 becomes 13. The name-based codes 8 and 9
    // pass through unchanged.
    if (code >= 10 && code <= 16)
        return code - 2;
    if (code == 8 || code == 9)
        return code;
    return -1;
}

}  // namespace

extern "C" {

// The result is nonzero when the customer record length reaches 718. An open or stat failure is
// shown through ShowRecordManagerError with the path and gives 0.
int CustomerFileIsRelease10(const char* folder, int kind)
{
    char path[FOLDER_BUFFER_SIZE];
    DataFilePathIn(path, folder, FileNo::Customers, kind == FOLDER_ACCOUNTING);

    Table table;
    const Status opened = table.OpenPath(FileNo::Customers, path);
    if (!opened.Ok()) {
        ShowRecordManagerError(opened.status, 1, B_OPEN, path, 0);
        return 0;
    }
    int status = 0;
    const int32_t length = StatRecordLength(table, &status);
    if (length < 0) {
        ShowRecordManagerError(status, 1, B_OPEN, path, 0);  // reported as the open
        return 0;
    }
    return length >= kRelease10CustomerLength;
}

bool ReadProgVersionRecord(uint16_t* version, const char* folder, int* status)
{
    return ReadVersionOf(version, folder, status, false);
}

bool ReadAccountingProgVersion(uint16_t* version, const char* folder, int* status)
{
    return ReadVersionOf(version, folder, status, true);
}

int GetProgVersionCode(int stored, const char* folder)
{
    // A store stamped 10 may still hold the customer file of release 8.
    if (stored == 10)
        return CustomerFileIsRelease10(folder, FOLDER_SHARED) ? 12 : 10;
    return PlainAccountingCode(stored);
}

int CheckStoreFiles(const char* folder, int code, int* fileNumberOut)
{
    // Walks file numbers upward from 1 until the catalogue kind becomes -1. Only FOLDER_DATA files
    // that the code does not exclude must exist, and the first missing number is reported.
    for (int file = 1; GetDataFileKind(file) != -1; ++file) {
        if (GetDataFileKind(file) != FOLDER_DATA || Excluded(code, file))
            continue;
        if (!ExistsIn(folder, GetDataFileName(file))) {
            if (fileNumberOut)
                *fileNumberOut = file;
            return 0;
        }
    }
    return 1;
}

int WalkFolderDataFiles(const char* folder, void* progress)
{
    for (int file = 1; GetDataFileKind(file) != -1; ++file) {
        // Progress advances once per catalogue entry, skipped ones included, and the walk stops at
        // the first missing file.
        if (progress)
            FxStatusUpdate(static_cast<FxStatus*>(progress), 0);
        if (GetDataFileKind(file) != FOLDER_DATA || Excluded(0, file))
            continue;
        if (!ExistsIn(folder, GetDataFileName(file)))
            return 0;
    }
    return 1;
}

int DetectDataSetVersion(const char* folder)
{
    char dir[FOLDER_BUFFER_SIZE];
    NormalisedCopy(dir, folder);
    // A conversion that stopped without its process is finished or undone
    // first, so that the folder is wholly of one release.
    bwps::conversion::ResolvePending(dir);

    uint16_t stored = 0;
    int status = 0;
    if (ReadProgVersionRecord(&stored, dir, &status)) {
        int code = GetProgVersionCode(stored, dir);
        if (code == DATASET_UNKNOWN)
            return DATASET_UNKNOWN;
        // A readable version record yields its code only when every store file that code requires
        // is present.
        return CheckStoreFiles(dir, code, nullptr) ? code : DATASET_UNKNOWN;
    }
    // A nonzero status means the open or read failed and has already been reported, so no guess is
    // made from names.
    if (status != 0)
        return DATASET_UNKNOWN;

    // No general file (or no version in it): the names tell the release.
    if (ExistsIn(dir, GetDataFileEntry(No(FileNo::Accounts))->Name)) {
        // An Accounts file marks release 8 or 9, but only once every file outside the code 0
        // exclusions exists.
        if (!WalkFolderDataFiles(dir, nullptr))
            return DATASET_UNKNOWN;
        char path[FOLDER_BUFFER_SIZE];
        JoinCompanyFilePath(path, dir, GetDataFileEntry(No(FileNo::SalesHeader))->Name);
        return RecordLengthAt(path, FileNo::SalesHeader) == kRelease9SalesHeaderLength ? 9 : 8;
    }
    // Older sets are tried newest first, and the first name found wins.
    if (ExistsIn(dir, "POS5ACCT.DB"))
        return 7;
    if (ExistsIn(dir, "POS1ACCT.DB"))
        return 6;
    if (ExistsIn(dir, "POSACCT.DB"))
        return 5;
    // Nothing recognisable is in the folder.
    return DATASET_NONE;
}

int CheckAccountingFiles(const char* folder, int* fileNumberOut, int code)
{
    // Only Accounts through ReportFields of shared or accounting kind are checked.
    for (int file = No(FileNo::Accounts); file <= No(kLastCompanyFile); ++file) {
        int kind = GetDataFileKind(file);
        if (kind != FOLDER_SHARED && kind != FOLDER_ACCOUNTING)
            continue;
        if (AccountingSkipped(code, file))
            continue;
        // The output is set before each check. On failure it names the missing file; on success it
        // holds the last file checked.
        if (fileNumberOut)
            *fileNumberOut = file;
        if (!ExistsIn(folder, AccountingFileNameOfId(file)))
            return 0;
    }
    return 1;
}

int FindAccountingFiles(const char* folder, int* fileNumberOut)
{
    char dir[FOLDER_BUFFER_SIZE];
    NormalisedCopy(dir, folder);
    uint16_t stored = 0;
    int status = 0;
    if (ReadAccountingProgVersion(&stored, dir, &status)) {
        int code = PlainAccountingCode(stored);
        return CheckAccountingFiles(dir, fileNumberOut, code) ? code : DATASET_UNKNOWN;
    }
    if (status != 0)
        return DATASET_UNKNOWN;
    if (ExistsIn(dir, "BWAACCT.DB")) {
        // With DATASET_CURRENT, AccountingSkipped skips nothing unless that value equals one of
        // the codes 10 to 13.
        if (!CheckAccountingFiles(dir, fileNumberOut, DATASET_CURRENT))
            return DATASET_UNKNOWN;
        char path[FOLDER_BUFFER_SIZE];
        JoinCompanyFilePath(path, dir, AccountingFileNameOfId(No(FileNo::LedgerHeader)));
        return RecordLengthAt(path, FileNo::LedgerHeader) == kCurrentLedgerHeaderLength
                   ? DATASET_CURRENT
                   : 8;
    }
    static const struct {
        const char* name;
        int code;
    } kOlder[] = {{"BA43QCOL.DB", 7}, {"BA43CUSN.DB", 6}, {"BA43ACCT.DB", 5},
                  {"BWA4ACCT.DB", 4}, {"BA3-F00.DAT", 3}, {"BWA-F00.DAT", 2}};
    for (const auto& older : kOlder)
        if (ExistsIn(dir, older.name))
            return older.code;
    return DATASET_NONE;
}

bool WriteDataVersionStamp(uint16_t handle, const char* folder, int* status)
{
    char path[FOLDER_BUFFER_SIZE];
    JoinCompanyFilePath(path, folder, GetDataFileEntry(No(FileNo::General))->Name);
    Table general;
    // A zero handle means the general file is opened here by path, and a missing file gives status
    // -1. Otherwise the caller's open handle is borrowed.
    if (handle == 0) {
        if (!FileExistsAt(path)) {
            if (status)
                *status = -1;
            return false;
        }
        const Status opened = general.OpenPath(FileNo::General, path);
        if (!opened.Ok()) {
            opened.Report();
            if (status)
                *status = opened.status;
            return false;
        }
    } else {
        general.Borrow(FileNo::General, handle);
    }
    int s = GetFileVersionStamp(path, general.Handle());
    if (status)
        *status = s;
    // The result is true only when GetFileVersionStamp returns 0, and that status is passed back
    // unchanged.
    return s == 0;
}

int RenameRelease1Files(const char* folder)
{
    for (int file = 1; file <= DATA_FILE_COUNT; ++file) {
        const char* name = GetDataFileEntry(file)->Name;
        // Names of four characters or fewer have no part left to carry over, so they are skipped.
        if (!name || std::strlen(name) <= 4)
            continue;
        char older[FOLDER_BUFFER_SIZE];
        // The first four characters are replaced with "POS1", so a catalogue name "ABCDACCT.DB" is
        // looked for as "POS1ACCT.DB".
        std::snprintf(older, sizeof older, "POS1%s", name + 4);
        char from[FOLDER_BUFFER_SIZE];
        char to[FOLDER_BUFFER_SIZE];
        JoinCompanyFilePath(from, folder, older);
        JoinCompanyFilePath(to, folder, name);
        // The move is made only when the old file exists and the new one does not, so an existing
        // file is never replaced. The move's result is ignored and the function always returns 1.
        if (FileExistsAt(from) && !FileExistsAt(to))
            MoveFile(from, to);
    }
    return 1;
}

int BWPSDataFilesVersion(const char* folder)
{
    // The codes 5 to 7 from old file names give -1 through ReleaseOfCode.
    return ReleaseOfCode(DetectDataSetVersion(folder));
}

int BWPSGetGeneralFileVer(const char* folder, int32_t* version)
{
    uint16_t stored = 0;
    int status = 0;
    // The version is written even when the read fails, from whatever stored holds.
    bool found = ReadProgVersionRecord(&stored, folder, &status);
    if (version) {
        // 8 to 10 pass as they are and 1100 to 1400 become 11 to 14. Anything else, such as 0 or
        // the stamp value 20, gives 0.
        switch (stored) {
            case 8:
            case 9:
            case 10:
                *version = stored;
                break;
            case 1100:
            case 1200:
            case 1300:
            case 1400:
                *version = stored / 100;
                break;
            default:
                *version = 0;
        }
    }
    return found;
}

int BWPSFilesInFolder(const char* folder)
{
    if (!folder || !*folder)
        return 0;
    struct stat st;
    // A null or empty name, a failed stat, or a non-directory gives 0.
    if (::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    // The folder counts as holding data when any one FOLDER_DATA catalogue file is present. This
    // loop is bounded by DATA_FILE_COUNT, not by the -1 kind.
    for (int file = 1; file <= DATA_FILE_COUNT; ++file)
        if (GetDataFileKind(file) == FOLDER_DATA && ExistsIn(folder, GetDataFileName(file)))
            return 1;
    return 0;
}

const char* BWPSFileName(int fileNumber)
{
    return GetDataFileName(fileNumber);
}

}  // extern "C"
