// The company list of the base folder: opening (with the conversion of the
// older 60-byte layout), adding a company and moving the default mark.
#include "extensions/company/company.h"
#include "extensions/company/screens.h"
#include "extensions/company/services.h"

#include <cstring>

using bwps1::B_OPEN_REPORT;
#include <filesystem>
#include <string>
#include "bwps/files.h"
#include "bwps/table.h"
#include "bwps/versions.h"

using bwps::FileNo;
using bwps::No;
using bwps::Status;
using bwps::Table;

namespace fs = std::filesystem;

namespace {

// Drops trailing slashes but keeps a lone "/", then joins with one slash: "/data//" and "X" give
// "/data/X"; an empty folder gives just "X".
std::string JoinPath(const std::string& folder, const std::string& name)
{
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (!p.empty())
        p += '/';
    return p + name;
}

// The name of file 85 with its first four characters replaced.
std::string OlderListName(const char* prefix)
{
    std::string name = bwps1::DataFileName(FileNo::CompanyIds);
    // A name shorter than four characters is returned unchanged.
    if (name.size() >= 4)
        name.replace(0, 4, prefix);
    return name;
}

// Copies every record of the older list into the new one, widened to the
// current layout. The first failure is reported and ends the copy.
int CopyOldList(Table& older, Table& newer, const std::string& oldPath, const std::string& listPath)
{
    int status = 0;
    TagCompanyIdOld oldRec;
    char key[64];
    // The first read uses B_GET_FIRST and each later one B_GET_NEXT, so the old list is walked
    // once in key order.
    int op = B_GET_FIRST;
    int insertStatus = 0;
    for (;;) {
        // Both buffers are cleared on each pass, so bytes of one record never carry over into the
        // next.
        std::memset(&oldRec, 0, sizeof oldRec);
        std::memset(key, 0, sizeof key);
        status = older.Get(op, key, &oldRec, sizeof oldRec).status;
        if (status != 0)
            break;
        op = B_GET_NEXT;
        CompanyListRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.Status = oldRec.Status;
        std::memcpy(rec.CompanyId, oldRec.CompanyId, sizeof oldRec.CompanyId);
        // The name is cut at the last byte of the new field, so it always ends in a zero.
        rec.CompanyId[sizeof rec.CompanyId - 1] = 0;
        std::memcpy(rec.Folder, oldRec.Folder, sizeof oldRec.Folder);
        // The folder is cut at the old field's length inside the wider new field; the bytes after
        // it stay zero from the memset.
        rec.Folder[sizeof oldRec.Folder - 1] = 0;
        // The old record's Value becomes the new record's Date.
        rec.Date = oldRec.Value;
        bwps::KeyBuffer insertKey;
        insertStatus = newer.Insert(rec, &insertKey).status;
        if (insertStatus != 0) {
            bwps1::ReportError(insertStatus, B_INSERT, No(FileNo::CompanyIds), listPath.c_str());
            break;
        }
    }
    // Reaching the end of the old list is the normal way out and counts as success. An insert
    // failure was already reported against the new list and is returned as it is. Any other read
    // status is reported here against the old path.
    if (insertStatus == 0 && status == B_END_OF_FILE)
        status = 0;
    else if (insertStatus != 0)
        status = insertStatus;
    else
        bwps1::ReportError(status, B_GET_NEXT, No(FileNo::CompanyIds), oldPath.c_str());

    return status;
}

}  // namespace

BWPS1_API int ConvertCompanyList(const char* folder)
{
    const std::string listName = bwps1::DataFileName(FileNo::CompanyIds);
    const std::string listPath = JoinPath(folder, listName);
    const std::string oldPath = JoinPath(folder, "CID10.TMP");

    // The old list is moved aside first; every failure below puts it back,
    // so the company list is never lost to a failed copy.
    std::error_code ec;
    // If the rename fails, nothing has been touched yet, so the function only shows the reason and
    // returns.
    fs::rename(listPath, oldPath, ec);
    if (ec) {
        bwps1::ShowTextMessage(("The company list " + listPath + " could not be renamed to " +
                                oldPath + " for its conversion: " + ec.message())
                                   .c_str());
        return B_IO_ERROR;
    }
    // Removes whatever new list exists and renames the old file back. Errors are ignored because
    // this runs only on a path that already failed.
    auto putBack = [&]() {
        std::error_code e;
        fs::remove(listPath, e);
        fs::rename(oldPath, listPath, e);
    };

    int status = 0;
    {
        Table older;
        Status s = older.OpenPath(FileNo::CompanyIds, oldPath.c_str());
        if (!s.Ok()) {
            s.operation = B_OPEN_REPORT;
            bwps1::ReportError(s, oldPath.c_str());
            putBack();
            return s.status;
        }
        Table newer;
        // The new list is created at its usual name, which the rename above left free.
        status = bwps1::CreateDataFileIn(FileNo::CompanyIds, folder);
        if (status == 0) {
            s = newer.OpenPath(FileNo::CompanyIds, listPath.c_str());
            s.operation = B_OPEN_REPORT;
            bwps1::ReportError(s, listPath.c_str());
            status = s.status;
        }
        if (status == 0)
            status = CopyOldList(older, newer, oldPath, listPath);
    }
    if (status != 0) {
        putBack();
        return status;
    }
    // The old copy is removed only after a full copy. A failure to remove it does not change the
    // result.
    fs::remove(oldPath, ec);
    return 0;
}

BWPS1_API int OpenCompanyList(uint16_t* handle, const char* folder, int16_t mode, int* listCreated)
{
    *listCreated = 0;
    *handle = 0;
    const std::string listPath = JoinPath(folder, bwps1::DataFileName(FileNo::CompanyIds));
    std::error_code ec;
    // When the list is missing, the first older-named file found is taken over by renaming it,
    // with POS5 tried before POS1.
    if (!fs::exists(listPath, ec)) {
        for (const char* prefix : {"POS5", "POS1"}) {
            const std::string older = JoinPath(folder, OlderListName(prefix));
            if (fs::exists(older, ec)) {
                fs::rename(older, listPath, ec);
                break;
            }
        }
    }
    // If no list exists even after that, an empty one is created and the caller is told through
    // listCreated.
    if (!fs::exists(listPath, ec)) {
        int status = bwps1::CreateDataFileIn(FileNo::CompanyIds, folder);
        if (status != 0)
            return status;
        *listCreated = 1;
    }

    Table list;
    Status s = list.OpenPath(FileNo::CompanyIds, listPath.c_str(), mode);
    if (!s.Ok())
        return s.status;
    // A list whose record length is the old layout's is closed, converted in place and opened
    // again with the same mode.
    if (bwps1::RecordLength(list) == static_cast<int>(sizeof(TagCompanyIdOld))) {
        list.Close();
        const int status = ConvertCompanyList(folder);
        if (status != 0)
            return status;
        s = list.OpenPath(FileNo::CompanyIds, listPath.c_str(), mode);
        if (!s.Ok())
            return s.status;
    }
    // a folder an earlier build listed in the stored character set is
    // listed in UTF-8 from now on
    MendCompanyListFolders(list);
    // The caller owns the handle from here.
    *handle = list.Release();
    // On every error return, handle stays 0 and the caller has nothing to close.
    return 0;
}

BWPS1_API int AddCompanyToList(uint16_t handle, const char* name, const char* folder)
{
    Table list = Table::Lent(FileNo::CompanyIds, handle);
    CompanyListRecord rec;
    std::memset(&rec, 0, sizeof rec);
    // The first company in an empty list gets the default mark 'D'; every later one gets 'N'.
    rec.Status = list.RecordCount() > 0 ? 'N' : 'D';
    // The memset leaves the last byte zero, and strncpy copies at most size-1 characters, so the
    // field stays terminated. A null name or folder is stored as empty.
    std::strncpy(rec.CompanyId, name ? name : "", sizeof rec.CompanyId - 1);
    std::string f = bwps1::Trim(folder ? folder : "");
    std::strncpy(rec.Folder, f.c_str(), sizeof rec.Folder - 1);
    rec.Date = bwps1::Today();
    bwps::KeyBuffer key;
    int status = list.Insert(rec, &key).status;
    if (status != 0)
        bwps1::ReportError(status, B_INSERT, No(FileNo::CompanyIds), nullptr);
    return status;
}

bool bwps1::PositionOnCompanyRow(Table& list, const CompanyListRecord& company,
                                 CompanyListRecord& row)
{
    const std::string name = bwps1::Trim(
        std::string(company.CompanyId, strnlen(company.CompanyId, sizeof company.CompanyId)));
    const std::string folder =
        bwps1::Trim(std::string(company.Folder, strnlen(company.Folder, sizeof company.Folder)));
    // A blank name matches no row.
    if (name.empty())
        return false;
    // The name trimmed and zero-filled, as the list keeps it.
    bwps::KeyBuffer key;
    // The key holds the trimmed name cut to the field's length less one, so a longer name finds
    // the same rows as its stored form.
    std::memcpy(key.bytes, name.data(), std::min(name.size(), sizeof company.CompanyId - 1));
    CompanyListRecord rec;
    // B_GET_GE lands on the first name at or after the key. The walk goes on only while the
    // trimmed name still equals the wanted one and stops at the first row whose trimmed folder
    // matches. An empty folder matches only a row with a blank folder. On success the table is
    // left on that row.
    for (bwps::Status s = list.Get(B_GET_GE, key, rec);
         s.Ok() && bwps1::Trim(std::string(rec.CompanyId,
                                           strnlen(rec.CompanyId, sizeof rec.CompanyId))) == name;
         s = list.Get(B_GET_NEXT, key, rec)) {
        if (bwps1::Trim(std::string(rec.Folder, strnlen(rec.Folder, sizeof rec.Folder))) ==
            folder) {
            row = rec;
            return true;
        }
    }
    return false;
}

namespace {
// Set before each record-manager call below, so after a failure it names the operation that
// failed.
int g_lastOperation = 0;  // operation of SetDefaultCompany's last call
}

int bwps1::LastDefaultMarkOperation()
{
    return g_lastOperation;
}

BWPS1_API int SetDefaultCompany(uint16_t handle, const CompanyListRecord* record)
{
    Table list = Table::Lent(FileNo::CompanyIds, handle);
    int savedKey = 0, savedSecond = 0;
    // The caller's key and position are saved here and restored at the end on every path,
    // including failures.
    list.Keys(savedKey, savedSecond);
    uint32_t savedPos = 0;
    const bool hadPos = list.Remember(savedPos).Ok();

    char key[256] = {};
    CompanyListRecord rec;
    uint32_t defaultPos = 0;
    int status = 0;
    g_lastOperation = 0;
    do {
        list.SetKey(0, -1);
        g_lastOperation = B_GET_FIRST;
        // The first record in key 0 order is taken as the holder of the current mark. Its position
        // is kept so the record can be read back directly later. Every read uses the no-wait lock,
        // so a locked row returns a status instead of waiting.
        status = list.Get(B_GET_FIRST + B_LOCK_MULTI_NOWAIT, key, &rec, sizeof rec).status;
        if (status != 0)
            break;
        const bool hadDefault = rec.Status == 'D';
        status = list.Remember(defaultPos).status;
        if (status != 0)
            break;

        // Key 1 leads with the status, so searching with 'N' and the name finds only unmarked rows
        // of that name.
        list.SetKey(1, -1);
        CompanyIdKey1 byName{};
        byName.Status = 'N';
        std::memcpy(byName.CompanyId, record->CompanyId, sizeof byName.CompanyId);
        std::memset(key, 0, sizeof key);
        std::memcpy(key, &byName, sizeof byName);
        g_lastOperation = B_GET_EQUAL;
        status = list.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, &rec, sizeof rec).status;
        // Several companies may bear one name: the mark goes to the one of
        // the given folder.
        while (status == 0 && record->Folder[0] != '\0' &&
               std::strncmp(rec.Folder, record->Folder, sizeof rec.Folder) != 0) {
            g_lastOperation = B_GET_NEXT;
            status = list.Get(B_GET_NEXT + B_LOCK_MULTI_NOWAIT, key, &rec, sizeof rec).status;
            // The walk stops with B_KEY_NOT_FOUND at the end of the list, or once rows leave the
            // 'N' rows of that name.
            if (status == B_END_OF_FILE ||
                (status == 0 && (rec.Status != 'N' || std::strncmp(rec.CompanyId, record->CompanyId,
                                                                   sizeof rec.CompanyId) != 0)))
                status = B_KEY_NOT_FOUND;
        }
        if (status != 0)
            break;
        rec.Status = 'D';
        g_lastOperation = B_UPDATE;
        status = list.Update(rec).status;
        // If the first record held no mark, there is no old mark to clear.
        if (status != 0 || !hadDefault)
            break;

        list.SetKey(0, -1);
        // A direct read takes the saved position from the first bytes of the record buffer.
        std::memcpy(&rec, &defaultPos, sizeof defaultPos);
        g_lastOperation = B_GET_DIRECT;
        status = list.Get(B_GET_DIRECT + B_LOCK_MULTI_NOWAIT, key, &rec, sizeof rec).status;
        if (status != 0)
            break;
        rec.Status = 'N';
        g_lastOperation = B_UPDATE;
        status = list.Update(rec).status;
    } while (false);

    // Releases the locks taken by the no-wait reads, whatever the outcome.
    list.UnlockAll();
    list.SetKey(savedKey, savedSecond);
    // The old position is restored only if one could be remembered at the start.
    if (hadPos)
        list.Recall(savedPos);
    return status;
}
