// The key-definition file BPOSKEY.DB (file 88) and the creation of data
// files from it; the small repairs run when the interface record loads.

#include "bwps/catalogue.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <bwps/message_names.h>
#include "bwps/files.h"
#include "bwps/messages.h"
#include "bwps/records.h"
#include "bwps/table.h"
#include "recman.h"
#include "session/data/catalogue_internal.h"

using bwps::FileNo;
using bwps::No;
using bwps::Status;
using bwps::Table;

using bwps::catalogue::Concat;
using bwps::catalogue::MoveFile;
using bwps::catalogue::Progress;
using bwps::catalogue::StatRecordLength;

namespace {

// Sales header records grow from 531 to 586 bytes. ConvertSalesHeaderFile copies each old record
// into a zeroed 586-byte buffer, so the 55 new bytes start as zero.
constexpr int kNameCompare = 15;  // key 0 of the key file: the name, 15 bytes
constexpr int kOldSalesHeaderLength = 531;
constexpr int kSalesHeaderLength = 586;
constexpr int kProductLength = 668;

bool SameName(const char* a, const char* b)
{
    // The comparison ignores case and looks at only the first 15 bytes, so names that differ only
    // after byte 15 count as the same file.
    return strncasecmp(a, b, kNameCompare) == 0;
}

// Opens the key-definition file; a failure is reported. The status.
int OpenKeyFile(Table& keys)
{
    const Status s = keys.Open(FileNo::KeyDefinitions);
    s.Report();
    return s.status;
}

// Files that hold card data (card transactions) or passwords (the users,
// and the settings files with the passwords record): read and written by
// their owner and group only.
constexpr mode_t kSecretMode = 0660;

// Files that CreateUnder limits to mode 0660 after a successful create.
bool HoldsSecrets(int fileNumber)
{
    switch (static_cast<FileNo>(fileNumber)) {
        case FileNo::CardTransactions:
        case FileNo::Users:
        case FileNo::General:
        case FileNo::AccountingGeneral:
            return true;
        default:
            return false;
    }
}

int CreateUnder(int fileNumber, uint16_t keyHandle, const char* folder, const char* extension,
                void* fileSpec, bool sessionName)
{
    // An out-of-range number gives -1. An entry without a name gives 0 and creates nothing.
    const DataFileEntry* entry = GetDataFileEntry(fileNumber);
    if (fileNumber < 1 || fileNumber > DATA_FILE_COUNT)
        return -1;
    if (!entry->Name)
        return 0;

    unsigned char segments[SEGMENT_BUFFER_SIZE] = {};
    int count = 0;
    char keyName[FOLDER_BUFFER_SIZE];
    std::snprintf(keyName, sizeof keyName, "%s", GetDataFileName(fileNumber));
    // Key segments are looked up by the session name. When `sessionName` is false the file is
    // still created under the entry's own name.
    int status = ReadFileKeySpecs(keyName, keyHandle, &count, segments);
    if (status != 0)
        return status;

    TagFileSpec spec{};
    spec.RecordLength = static_cast<uint16_t>(entry->RecordLength);
    spec.PageSize = static_cast<uint16_t>(entry->PageSize);
    spec.KeyCount = static_cast<uint8_t>(count);
    // The general settings files and the report-text file hold
    // variable-length records.
    if (fileNumber == No(FileNo::General) || fileNumber == No(FileNo::AccountingGeneral) ||
        fileNumber == No(FileNo::ReportTexts))
        spec.Flags = static_cast<uint16_t>(spec.Flags + FF_VARIABLE);
    // The spec is copied out before the create, so the caller receives it even when creation
    // fails.
    if (fileSpec)
        std::memcpy(fileSpec, &spec, sizeof spec);

    char dir[FOLDER_BUFFER_SIZE];
    if (folder)
        std::snprintf(dir, sizeof dir, "%s", folder);
    else
        std::snprintf(dir, sizeof dir, "%s",
                      entry->Kind == FOLDER_BASE ? GetBasePath() : GetFilesPath());
    NormaliseFolder(dir);

    char name[FOLDER_BUFFER_SIZE];
    std::snprintf(name, sizeof name, "%s", sessionName ? GetDataFileName(fileNumber) : entry->Name);
    // The extension replaces everything after the first dot. For example, "SALES.DB" with "TMP"
    // becomes "SALES.TMP", and "SALES" becomes "SALES.TMP".
    if (extension) {
        char* dot = std::strchr(name, '.');
        if (dot)
            dot[1] = '\0';
        else
            Concat(name, sizeof name, name, ".");
        Concat(name, sizeof name, name, extension);
    }

    char path[FOLDER_BUFFER_SIZE];
    Concat(path, sizeof path, dir, name);
    status = bwps::CreateFile(static_cast<FileNo>(fileNumber), path, &spec, segments).status;
    // Card data and passwords: never readable by everyone.
    if (status == 0 && HoldsSecrets(fileNumber))
        ::chmod(path, kSecretMode);
    // The status is passed to Report whether or not the create succeeded.
    Status{status, B_OPEN, static_cast<FileNo>(fileNumber)}.Report();
    return status;
}

// Creates one file in its own folder when its path does not exist, under
// the name that path uses (the accounting name for a file shared with the
// accounting company), so the file checked is the file created.
int CreateWhenMissing(FileNo file, uint16_t keyHandle)
{
    // A file without a path, or one already there, gives 0 and nothing is created.
    const char* path = GetDataFilePath(No(file));
    if (!path || FileExistsAt(path))
        return 0;
    char folder[FOLDER_BUFFER_SIZE];
    GetDataFileFolder(No(file), folder);
    unsigned char spec[FILE_SPEC_SIZE];
    return CreateSessionDataFile(No(file), keyHandle, folder, nullptr, spec);
}

}  // namespace

extern "C" {

// The lookup key is the accounting-mapped name, blank-padded to GENERAL_KEY_SIZE. The search works
// on a copy because Get moves the key buffer on, while `key` stays put for SameName. If the first
// record at or after the name belongs to another file, B_END_OF_FILE is reported.
int ReadFileKeySpecs(const char* name, uint16_t keyHandle, int* count, void* segments)
{
    Table keys;
    {
        const Status s = keys.Borrow(FileNo::KeyDefinitions, keyHandle);
        if (!s.Ok())
            return s.Report(), s.status;
    }

    char key[256] = {};
    std::memset(key, ' ', GENERAL_KEY_SIZE);
    const char* accounting = MapToAccountingFileName(name ? name : "");
    std::memcpy(key, accounting, std::min<size_t>(std::strlen(accounting), GENERAL_KEY_SIZE));

    TagKeyDefinition record{};
    char search[256];
    std::memcpy(search, key, sizeof search);
    int status = keys.Get(B_GET_GE, search, &record, sizeof record).status;
    if (status == 0 && !SameName(record.FileName, key))
        status = B_END_OF_FILE;
    if (status != 0) {
        Status{status, B_GET_GE, FileNo::KeyDefinitions}.Report();
        return status;
    }

    unsigned char* out = static_cast<unsigned char*>(segments);
    int last = 0;
    int stored = 0;
    // Collects one segment per record until the name changes or the file ends, and stores only as
    // many as fit. `*count` is the last segment number plus one. For example, segments numbered 0,
    // 1 and 2 give 3.
    for (;;) {
        last = record.SegmentNumber;
        // The buffer holds at most SEGMENT_BUFFER_SIZE bytes of segments.
        if (stored < SEGMENT_BUFFER_SIZE / KEY_SEGMENT_SIZE && out)
            std::memcpy(out + KEY_SEGMENT_SIZE * stored, &record.Segment, KEY_SEGMENT_SIZE);
        ++stored;
        int next = keys.Get(B_GET_NEXT, search, &record, sizeof record).status;
        if (next != 0) {
            if (next != B_END_OF_FILE)
                Status{next, B_GET_NEXT, FileNo::KeyDefinitions}.Report();
            break;
        }
        if (!SameName(record.FileName, key))
            break;
    }
    if (count)
        *count = last + 1;
    return 0;
}

int CreateDataFile(int fileNumber, uint16_t keyHandle, const char* folder, const char* extension,
                   void* fileSpec)
{
    return CreateUnder(fileNumber, keyHandle, folder, extension, fileSpec, false);
}

int CreateSessionDataFile(int fileNumber, uint16_t keyHandle, const char* folder,
                          const char* extension, void* fileSpec)
{
    return CreateUnder(fileNumber, keyHandle, folder, extension, fileSpec, true);
}

// Calls CreateDataFile for each file of data or shared kind in turn, until the kind table returns
// -1. The first failure stops the loop, and that status is returned.
int CreateMissingDataFiles(const char* folder)
{
    Table keys;
    int status = OpenKeyFile(keys);
    if (status != 0)
        return status;
    const uint16_t keyHandle = keys.Handle();
    {
        Progress progress("RSMsgCreateFiles", 100);
        for (int file = 1; GetDataFileKind(file) != -1; ++file) {
            progress.Step();
            int kind = GetDataFileKind(file);
            if (kind != FOLDER_DATA && kind != FOLDER_SHARED)
                continue;
            unsigned char spec[FILE_SPEC_SIZE];
            status = CreateDataFile(file, keyHandle, folder, nullptr, spec);
            if (status != 0)
                break;
        }
    }
    return status;
}

int CheckNewFiles90(void)
{
    // Gives 1 when the item-details file exists or was created. Gives 0 after reporting a failure.
    const int status = CreateWhenMissing(FileNo::ItemDetails, 0);
    if (status != 0) {
        Status{status, B_INSERT, FileNo::ItemDetails}.Report();
        return 0;
    }
    return 1;
}

// The key file is opened only after the first pass finds at least one placed file missing.
// Creation stops with 0 at the first failure, and 1 means all are present.
int EnsureLaterReleaseFiles(void)
{
    static const FileNo kFiles[] = {FileNo::CardTransactions, FileNo::RegisterReconciliations,
                                    FileNo::PromotionHeader, FileNo::PromotionProducts,
                                    FileNo::ItemDetails};
    // A file whose folder is not known yet (an interfaced store before the
    // accounting company's folder is set) has no absolute path: it is never
    // made in the program's working folder.
    auto placed = [](FileNo file) {
        const char* path = GetDataFilePath(No(file));
        return path != nullptr && path[0] == '/';
    };
    bool anyMissing = false;
    for (FileNo file : kFiles)
        if (placed(file) && !FileExistsAt(GetDataFilePath(No(file))))
            anyMissing = true;
    if (!anyMissing)
        return 1;
    Table keys;
    if (OpenKeyFile(keys) != 0)
        return 0;
    for (FileNo file : kFiles)
        if (placed(file) && CreateWhenMissing(file, keys.Handle()) != 0)
            return 0;
    return 1;
}

// Gives 1 when the file needs no conversion or was converted, and 0 on any failure. Only a
// 531-byte header file is converted. On every failure after the move, the new file is deleted and
// the old one is moved back to its path.
int ConvertSalesHeaderFile(void)
{
    char path[FOLDER_BUFFER_SIZE];
    Concat(path, sizeof path, GetDataFilePath(No(FileNo::SalesHeader)), "");

    int status = 0;
    int32_t length = -1;
    {
        Table headers;
        Status s = headers.OpenPath(FileNo::SalesHeader, path);
        if (s.Ok()) {
            length = StatRecordLength(headers, &status);
            if (length < 0)
                s = {status, bwps::kOpenOperation, FileNo::SalesHeader};
        }
        if (!s.Ok()) {
            s.Report();
            return 0;
        }
    }
    if (length != kOldSalesHeaderLength)
        return 1;

    // Set the old file aside under a temporary name in the data folder.
    char folder[FOLDER_BUFFER_SIZE];
    std::snprintf(folder, sizeof folder, "%s", GetFilesPath());
    NormaliseFolder(folder);
    char temp[FOLDER_BUFFER_SIZE];
    Concat(temp, sizeof temp, folder, "IFXXXXXX");
    // mkstemp only supplies a unique name: the file is closed and removed again, then ".db" is
    // added before the old file is moved there.
    int fd = mkstemp(temp);
    if (fd < 0)
        return 0;
    close(fd);
    unlink(temp);
    std::strncat(temp, ".db", sizeof temp - std::strlen(temp) - 1);
    if (!MoveFile(path, temp)) {
        ShowMessage(bwps::msg::kConversionFailed, 1);
        return 0;
    }

    {
        Table keys;
        status = OpenKeyFile(keys);
        if (status == 0) {
            unsigned char spec[FILE_SPEC_SIZE];
            status = CreateDataFile(No(FileNo::SalesHeader), keys.Handle(), nullptr, nullptr, spec);
        }
    }
    if (status != 0) {
        unlink(path);
        MoveFile(temp, path);
        return 0;
    }

    bool copied = true;
    {
        Table newer;
        Table older;
        Status s = newer.OpenPath(FileNo::SalesHeader, path);
        if (s.Ok())
            s = older.OpenPath(FileNo::SalesHeader, temp);
        if (!s.Ok()) {
            s.Report();
            newer.Close();
            unlink(path);
            MoveFile(temp, path);
            return 0;
        }
        Progress progress("RSMsgConvertTrans", 100);
        unsigned char key[256];
        unsigned char record[kSalesHeaderLength];
        int op = B_GET_FIRST;
        for (;;) {
            std::memset(record, 0, sizeof record);
            // Only the old 531 bytes are read into a buffer zeroed on each pass, so the tail of
            // every new record is zero.
            status = older.Get(op, key, record, kOldSalesHeaderLength).status;
            op = B_GET_NEXT;
            if (status == B_END_OF_FILE)
                break;
            if (status != 0) {
                // A read failure other than the end keeps the old file.
                Status{status, B_GET_NEXT, FileNo::SalesHeader}.Report();
                copied = false;
                break;
            }
            bwps::KeyBuffer newKey;
            status = newer.Write(B_INSERT, record, kSalesHeaderLength, &newKey).status;
            if (status != 0) {
                copied = false;
                break;
            }
            progress.Step();
        }
    }
    if (!copied) {
        ShowMessage(bwps::msg::kConversionFailed, 1);
        unlink(path);
        MoveFile(temp, path);
        return 0;
    }
    // The old file is removed only after every record has been copied.
    unlink(temp);
    return 1;
}

// Gives 1 only when the product file opens and its records are shorter than 668 bytes. A file that
// fails to open gives 0.
int QueryProductFile(int /*unused*/)
{
    Table products;
    if (!products.Open(FileNo::Products).Ok())
        return 0;
    int status = 0;
    const int32_t length = StatRecordLength(products, &status);
    return length >= 0 && length < kProductLength ? 1 : 0;
}

int ProductFileNeedsConversion(uint16_t handle)
{
    Table products;
    if (!products.Borrow(FileNo::Products, handle).Ok())
        return 1;
    int status = 0;
    // A failed length read gives a negative value, which also differs from 668 and therefore
    // counts as needing conversion, just like a failed borrow.
    return StatRecordLength(products, &status) != kProductLength;
}

}  // extern "C"

namespace bwps::catalogue {

// Opens the key file itself and returns its status on failure. Otherwise creates under the entry's
// name in `folder`.
int CreateFromKeyFile(int fileNumber, const char* folder)
{
    Table keys;
    const int status = OpenKeyFile(keys);
    if (status != 0)
        return status;
    uint8_t spec[FILE_SPEC_SIZE] = {};
    return CreateDataFile(fileNumber, keys.Handle(), folder, nullptr, spec);
}

}  // namespace bwps::catalogue
