// The company-id file BPOSCID.DB (file 85, base folder): opening, creation,
// conversion from the older 60-byte layout, reading, and the default company.

#include "bwps/versions.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/messages.h"
#include "bwps/records.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "disk_path.h"
#include "recman.h"
#include "session/data/catalogue_internal.h"

using bwps::FileNo;
using bwps::No;
using bwps::Status;
using bwps::Table;

using bwps::catalogue::MoveFile;
using bwps::catalogue::StatRecordCount;
using bwps::catalogue::StatRecordLength;

namespace {

// The old file takes this name in the base folder while a file of the new layout is created under
// the list's own name.
constexpr const char* kConversionTemp = "CID10.TMP";

const char* CompanyIdName()
{
    // OpenCompanyIdFile builds older names from this one by replacing its first four characters
    // with an older prefix.
    return GetDataFileEntry(No(FileNo::CompanyIds))->Name;
}

void ReportCompanyId(int status, int operation)
{
    Status{status, operation, FileNo::CompanyIds}.Report();
}

// Copies every old record into the new file; 0 when all were copied.
int CopyOldRecords(Table& older, Table& newer)
{
    unsigned char key[256];
    // The first read is by B_GET_FIRST and every later one by B_GET_NEXT. Reaching the end of the
    // old file is the only way to return 0.
    int op = B_GET_FIRST;
    for (;;) {
        TagCompanyIdOld old{};
        int status = older.Get(op, key, &old, sizeof old).status;
        op = B_GET_NEXT;
        if (status == B_END_OF_FILE)
            return 0;
        if (status != 0) {
            ReportCompanyId(status, B_GET_NEXT);
            return status;
        }
        CompanyIdRecord record{};
        record.Status = old.Status;
        std::memcpy(record.CompanyId, old.CompanyId, sizeof old.CompanyId);
        // The id is copied at the old field's size, and the last byte of the new field is always
        // forced to NUL.
        record.CompanyId[sizeof record.CompanyId - 1] = '\0';
        std::memcpy(record.Folder, old.Folder, sizeof old.Folder);
        record.Folder[sizeof old.Folder - 1] = '\0';
        // The old record's Value becomes the new record's Date.
        record.Date = old.Value;
        bwps::KeyBuffer newKey;
        status = newer.Write(B_INSERT, &record, sizeof record, &newKey).status;
        if (status != 0) {
            ReportCompanyId(status, B_INSERT);
            return status;
        }
    }
}

// The record's folder in UTF-8 by the rule for names kept by earlier
// builds; false when it was already, or would not fit its field.
bool FolderInUtf8(CompanyIdRecord& record)
{
    // Takes the bytes up to the first NUL, or the whole field when it has none.
    const std::string kept(record.Folder, strnlen(record.Folder, sizeof record.Folder));
    const bwps::Path folder = bwps::Path::FromKept(kept);
    // The new name must be at least one byte shorter than the field, so that a terminating NUL
    // still fits.
    if (folder.str() == kept || folder.str().size() >= sizeof record.Folder)
        return false;
    // The field is cleared first so that no bytes of the longer kept name remain after the new
    // one.
    std::memset(record.Folder, 0, sizeof record.Folder);
    std::memcpy(record.Folder, folder.c_str(), folder.str().size());
    return true;
}

}  // namespace

// Walks key 0 from first to last and rewrites each record whose folder FolderInUtf8 changes. It
// returns the number of records it updated and leaves the table's key and position as it found
// them.
int MendCompanyListFolders(bwps::Table& list)
{
    int keyNumber = 0, second = 0;
    list.Keys(keyNumber, second);
    uint32_t position = 0;
    // With no current record, Remember fails and the position is not recalled at the end.
    const bool hadPosition = list.Remember(position).Ok();
    list.SetKey(0);
    int mended = 0;
    unsigned char key[256];
    CompanyIdRecord record{};
    for (int status = list.Get(B_GET_FIRST, key, &record, sizeof record).status; status == 0;
         status = list.Get(B_GET_NEXT, key, &record, sizeof record).status) {
        // A failed update is not counted, and the walk goes on.
        if (FolderInUtf8(record) && list.Update(record).Ok())
            ++mended;
    }
    list.SetKey(keyNumber, second);
    if (hadPosition)
        list.Recall(position);
    return mended;
}

extern "C" {

int MoveOlderCompanyIdFile(const char* from, const char* to)
{
    // Gives C callers 1 for a completed move and 0 otherwise.
    return MoveFile(from, to) ? 1 : 0;
}

int ConvertCompanyIdFile(const char* baseFolder)
{
    char path[FOLDER_BUFFER_SIZE];
    char temp[FOLDER_BUFFER_SIZE];
    JoinCompanyFilePath(path, baseFolder, CompanyIdName());
    JoinCompanyFilePath(temp, baseFolder, kConversionTemp);

    // The file can only be created at its own path once the old file has moved out of the way.
    if (!MoveFile(path, temp)) {
        ReportCompanyId(B_IO_ERROR, OPEN_OPERATION);
        return B_IO_ERROR;
    }
    // Until every record is copied, the old file stays whole under the
    // temporary name and goes back to its own name on any failure.
    auto restore = [&]() {
        // Removes any partly written new file before the old one moves back under its name.
        unlink(path);
        MoveFile(temp, path);
    };

    unsigned char spec[FILE_SPEC_SIZE];
    int status = CreateDataFile(No(FileNo::CompanyIds), 0, baseFolder, nullptr, spec);
    if (status != 0) {
        ReportCompanyId(status, OPEN_OPERATION);
        restore();
        return status;
    }
    {
        Table older;
        Table newer;
        Status s = older.OpenPath(FileNo::CompanyIds, temp);
        if (s.Ok())
            s = newer.OpenPath(FileNo::CompanyIds, path);
        if (s.Ok())
            status = CopyOldRecords(older, newer);
        else {
            s.Report();
            status = s.status;
        }
    }
    if (status != 0) {
        restore();
        return status;
    }
    // The old copy is removed only after every record was inserted.
    unlink(temp);
    return 0;
}

int OpenCompanyIdFile(uint16_t* handle, const char* baseFolder, int mode, int* created)
{
    if (created)
        *created = 0;
    // Without a handle nothing is done. Otherwise *handle stays 0 on every failure.
    if (!handle)
        return B_INVALID_OPERATION;
    *handle = 0;
    char path[FOLDER_BUFFER_SIZE];
    JoinCompanyFilePath(path, baseFolder, CompanyIdName());

    if (!FileExistsAt(path)) {
        // An older release kept the list in the folder above, under its
        // own name.
        char parent[FOLDER_BUFFER_SIZE];
        ParentFolder(parent, baseFolder);
        bool moved = false;
        // POS5 is tried before POS1. The first older file found stops the search even if its move
        // fails, and then a new list is created.
        for (const char* prefix : {"POS5", "POS1"}) {
            char older[FOLDER_BUFFER_SIZE];
            std::snprintf(older, sizeof older, "%s%s", prefix, CompanyIdName() + 4);
            char olderPath[FOLDER_BUFFER_SIZE];
            JoinCompanyFilePath(olderPath, parent, older);
            // An empty parent means there is no folder above, so nothing is looked for there.
            if (parent[0] && FileExistsAt(olderPath)) {
                moved = MoveOlderCompanyIdFile(olderPath, path) != 0;
                break;
            }
        }
        if (!moved) {
            Table keys;
            // CreateDataFile is given the key-definition file's handle here, which is why that
            // file has to be opened first.
            const Status opened = keys.Open(FileNo::KeyDefinitions);
            if (!opened.Ok()) {
                opened.Report();
                return opened.status;
            }
            unsigned char spec[FILE_SPEC_SIZE];
            const int status =
                CreateDataFile(No(FileNo::CompanyIds), keys.Handle(), baseFolder, nullptr, spec);
            // *created is set before the creation's status is checked, so it is 1 even when
            // creation fails.
            if (created)
                *created = 1;
            if (status != 0)
                return status;
        }
    }

    Table list;
    Status s = list.OpenPath(FileNo::CompanyIds, path, mode);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    int statStatus = 0;
    // Record length decides the layout. The table is closed first because the conversion moves the
    // file.
    if (StatRecordLength(list, &statStatus) == COMPANY_ID_OLD_SIZE) {
        list.Close();
        // A failed conversion leaves the old file in place, and the caller
        // gets no handle on a file of the older layout.
        const int status = ConvertCompanyIdFile(baseFolder);
        if (status != 0)
            return status;
        s = list.OpenPath(FileNo::CompanyIds, path, mode);
        if (!s.Ok()) {
            s.Report();
            return s.status;
        }
    }
    // Folders are mended on every open, and the caller then receives the open file's handle.
    MendCompanyListFolders(list);
    *handle = list.Release();
    return 0;
}

int ReadCompanyIdRecords(const char* baseFolder, void* records, int count, int* countOut)
{
    if (countOut)
        *countOut = 0;
    uint16_t opened = 0;
    int created = 0;
    int status = OpenCompanyIdFile(&opened, baseFolder, 0, &created);
    if (status != 0)
        return status;
    Table list;
    list.Adopt(FileNo::CompanyIds, opened);
    // With no buffer or a count of 0, only the record count is reported. A negative count reports
    // as 0.
    if (!records || count == 0) {
        int32_t n = StatRecordCount(list, &status);
        if (countOut)
            *countOut = n < 0 ? 0 : n;
    } else {
        unsigned char key[256];
        auto* slots = static_cast<CompanyIdRecord*>(records);
        int used = 0;
        // The records are stepped through rather than read by key, and at most count of them are
        // filled in.
        int op = B_STEP_FIRST;
        while (used < count) {
            status = list.Get(op, key, &slots[used], sizeof(CompanyIdRecord)).status;
            op = B_STEP_NEXT;
            if (status != 0)
                break;
            // Only the caller's copy changes; the file keeps its folder as it was stored.
            FolderInUtf8(slots[used]);  // a list that could not be mended
            ++used;
        }
        // Reaching the end is success. Any other error is returned with the number of records
        // filled before it.
        if (status == B_END_OF_FILE)
            status = 0;
        if (countOut)
            *countOut = used;
    }
    return status;
}

int SetDefaultCompanyId(uint16_t handle, const void* record)
{
    if (!record)
        return B_INVALID_OPERATION;
    const auto* wanted = static_cast<const CompanyIdRecord*>(record);
    // The table works on the caller's handle, and the caller's key and position are restored at
    // the end.
    Table list = Table::Lent(FileNo::CompanyIds, handle);
    int savedKey = 0;
    int savedSecond = 0;
    list.Keys(savedKey, savedSecond);
    uint32_t savedPosition = 0;
    bool hadPosition = list.Remember(savedPosition).Ok();

    int result = 0;
    bwps::KeyBuffer key;
    // The present default sorts first on key 0.
    CompanyIdRecord first{};
    uint32_t firstPosition = 0;
    list.SetKey(0);
    // The first record is read with a lock, which the UnlockAll at the end releases.
    int status =
        list.Get(B_GET_FIRST + B_LOCK_MULTI_NOWAIT, key.bytes, &first, sizeof first).status;
    // Its position shows later whether the present default is the same record as the target.
    bool haveFirst = status == 0 && list.Remember(firstPosition).Ok();
    // An empty list is not an error.
    if (status != 0 && status != B_END_OF_FILE)
        result = status;

    // The company of the record becomes the default.
    CompanyIdRecord target{};
    uint32_t targetPosition = 0;
    // Searching key 1 with status 'N' finds only a non-default record of this company. A company
    // that is already the default is not found, and that status is returned.
    list.SetKey(1);
    CompanyIdKey1 byName{};
    byName.Status = 'N';
    std::memcpy(byName.CompanyId, wanted->CompanyId, sizeof byName.CompanyId);
    key.Set(byName);
    status = list.Get(B_GET_EQUAL, key.bytes, &target, sizeof target).status;
    if (status == 0) {
        list.Remember(targetPosition);
        target.Status = 'D';
        status = list.Update(target, &key).status;
    }
    if (status != 0)
        result = status;

    // The former default, when there was one other than this company,
    // becomes an ordinary one.
    if (status == 0 && haveFirst && first.Status == 'D' && firstPosition != targetPosition) {
        CompanyIdRecord former{};
        // B_GET_DIRECT takes the remembered position from the start of the data buffer.
        std::memcpy(&former, &firstPosition, sizeof firstPosition);
        status = list.Get(B_GET_DIRECT, key.bytes, &former, sizeof former).status;
        if (status == 0) {
            former.Status = 'N';
            status = list.Update(former, &key).status;
        }
        if (status != 0)
            result = status;
    }

    // Releases the lock taken on the first record.
    list.UnlockAll();
    list.SetKey(savedKey);
    if (hadPosition)
        list.Recall(savedPosition);
    return result;
}

}  // extern "C"
