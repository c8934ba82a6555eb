// Table classes: a thin handle class over one data file and the readers
// that pass over inactive records.
#include "bwps/db_table.h"

#include <cstring>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/dictionary.h"
#include "bwps/progress.h"
#include "bwps/record_pages.h"
#include "bwps/records/accounts.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/table.h"
#include "recman.h"

// CDbTable is an exported handle class: its callers hand in a raw handle and
// record-manager operations, so its members make the record manager's calls.
CDbTable::CDbTable() : handle_(0), ownsHandle_(0) {}
// Wraps a handle opened elsewhere: ownsHandle_ stays 0, so the destructor leaves the file open for
// whoever opened it.
CDbTable::CDbTable(uint16_t handle) : handle_(handle), ownsHandle_(0) {}

// Closes the file only when Open made the handle. A handle lent through the constructor is never
// closed here.
CDbTable::~CDbTable()
{
    if (ownsHandle_ && handle_ != 0)
        BtrCloseFile(handle_);
}

// A table that already holds a handle returns 0 without opening again, even for another file
// number. An unknown file number gives B_INVALID_FILE_NAME. Only a status of 0 stores the handle
// and marks it owned, so a failed open leaves the object empty.
int CDbTable::Open(int fileNumber, int16_t mode, int reserved)
{
    if (handle_ != 0)
        return 0;
    uint16_t handle = 0;
    const char* path = GetDataFilePath(fileNumber);
    if (path == nullptr)
        return B_INVALID_FILE_NAME;
    const int status = BtrOpenFile(&handle, path, mode, reserved);
    if (status == 0) {
        handle_ = handle;
        ownsHandle_ = 1;
    }
    return status;
}

// Closes even a lent handle, then clears both fields so the destructor cannot close it a second
// time. Closing an empty table returns 0.
int CDbTable::Close()
{
    if (handle_ == 0)
        return 0;
    const int status = BtrCloseFile(handle_);
    handle_ = 0;
    ownsHandle_ = 0;
    return status;
}

// These forwarders share one rule: with no handle they return -1 without calling the record
// manager, so -1 here means no file, not a record-manager status.
int CDbTable::GetDefaults(int* key, int* second)
{
    return handle_ == 0 ? -1 : BtrGetDefaults(handle_, key, second);
}

int CDbTable::OverRideDef(int key, int second)
{
    return handle_ == 0 ? -1 : BtrSetDefaults(handle_, key, second);
}

// Changes only the key, passing -1 as the second default value to OverRideDef.
int CDbTable::SelectIndex(int key)
{
    return OverRideDef(key, -1);
}

int CDbTable::Read(int16_t operation, void* key, void* data, int16_t length)
{
    return handle_ == 0 ? -1 : BtrGet(operation, handle_, key, data, length);
}

int CDbTable::Modify(int16_t operation, void* key, void* data, int16_t length)
{
    return handle_ == 0 ? -1 : BtrWrite(operation, handle_, key, data, length);
}

// Callers pass unsigned long while the record manager takes a 32-bit position, so the value goes
// through a uint32_t and is copied back. A null position sends 0 and receives nothing.
int CDbTable::Position(int16_t operation, unsigned long* position)
{
    if (handle_ == 0)
        return -1;
    uint32_t p = position != nullptr ? static_cast<uint32_t>(*position) : 0;
    const int status = BtrPosition(operation, handle_, &p);
    if (position != nullptr)
        *position = p;
    return status;
}

int CDbTable::CreateSupIndex(int16_t fileNumber, int16_t c1, int16_t c2, int16_t c3)
{
    return handle_ == 0 ? -1 : CreateSupplementalIndex(fileNumber, handle_, c1, c2, c3);
}

int CDbTable::DropSupIndex()
{
    return handle_ == 0 ? -1 : BtrCall211(handle_);
}

long CDbTable::GetNumRecs()
{
    return handle_ == 0 ? -1 : BtrGetRecordCount(handle_);
}

// Unlike Position, the 32-bit copy is passed in but never copied back to the caller. A null
// position passes null on to BtrUnlock.
int CDbTable::Unlock(int key, unsigned long* position)
{
    if (handle_ == 0)
        return -1;
    uint32_t p = position != nullptr ? static_cast<uint32_t>(*position) : 0;
    return BtrUnlock(key, handle_, position != nullptr ? &p : nullptr);
}

CDbTblActiveRecs::CDbTblActiveRecs(int statusOffset, char active)
    : active_(active), statusOffset_(statusOffset)
{
}

CDbTblActiveRecs::CDbTblActiveRecs(uint16_t handle, int statusOffset, char active)
    : CDbTable(handle), active_(active), statusOffset_(statusOffset)
{
}

CDbTblActiveRecs::~CDbTblActiveRecs() = default;

// Splits the operation into its hundreds (bias) and its base. Every follow-up read keeps the bias
// while the base picks the direction. For example, 306 gives bias 300 and base 6, and each retry
// is 300 plus the step operation.
int CDbTblActiveRecs::Read(int16_t operation, void* key, void* data, int16_t length)
{
    const int bias = operation / 100 * 100;
    const int base = operation % 100;
    int status = CDbTable::Read(operation, key, data, length);
    for (;;) {
        if (status != 0)
            return status;
        const char c = static_cast<const char*>(data)[statusOffset_];
        // A NUL or blank status counts as active, so records whose status byte was never set are
        // returned like active ones.
        if (c == active_ || c == '\0' || c == ' ')
            return 0;
        int next = 0;
        switch (base) {
            // An exact-key read has no neighbour to move to, so an inactive match reports
            // DB_INACTIVE_RECORD. Any operation not listed here does the same.
            case B_GET_EQUAL:
                return DB_INACTIVE_RECORD;
            case B_GET_NEXT:
            case B_GET_GE:
            case B_GET_FIRST:
                next = B_GET_NEXT;
                break;
            case B_GET_PREVIOUS:
            case B_GET_LAST:
                next = B_GET_PREVIOUS;
                break;
            case B_STEP_NEXT:
            case B_STEP_FIRST:
                next = B_STEP_NEXT;
                break;
            // A read by physical position returns its record with status 0 even when that record
            // is inactive.
            case B_GET_DIRECT:
                return 0;
            default:
                return DB_INACTIVE_RECORD;
        }
        // Keeps stepping until a read fails (for example at the end of the file) or lands on an
        // active or blank-status record.
        status = CDbTable::Read(static_cast<int16_t>(next + bias), key, data, length);
    }
}

// The records go in two passes, neither of which makes an index: one read
// of the file a page at a time in physical order notes the positions of
// those of the status, then each is read again by its position and deleted
// while it still holds the status (another station may have changed it
// meanwhile). Both passes show their counts.
int CDbTblActiveRecs::DeleteInactiveRecords(int fileNumber, uint16_t handle, int column,
                                            char status, void* data, DeleteCallback callback,
                                            long argument)
{
    const auto fileNo = static_cast<bwps::FileNo>(fileNumber);
    // Borrows the caller's handle. Its key pair is saved here and put back at the end. The early
    // returns below all come before any read on this file.
    bwps::Table file = bwps::Table::Lent(fileNo, handle);
    int savedKey = 0, savedSecond = 0;
    file.Keys(savedKey, savedSecond);
    TagColumnInfo info{};
    {
        bwps::Table dictionary;
        const bwps::Status opened = dictionary.Open(bwps::FileNo::DictionaryColumns);
        if (!opened.Ok())
            return opened.status;
        char table[13];
        DataFileTableName(fileNumber, table);
        const int found = bwps::GetColumnDefinition(dictionary, column, table, &info);
        if (found != 0)
            return found;
    }
    const int length = GetDataFileRecordLength(fileNumber);
    // The status column must lie inside the record, so has() never reads past the bytes a read
    // returns.
    if (info.Offset < 0 || info.Offset >= length)
        return B_INVALID_KEY_POSITION;
    const auto has = [&](const uint8_t* record) {
        return record[info.Offset] == static_cast<uint8_t>(status);
    };
    std::vector<uint32_t> positions;
    int result = 0;
    {
        bwps::CountProgress looked("RSDeletingInactive", file.RecordCount());
        bwps::StepPages pages(file, info.Offset + 1);
        const uint8_t* record = nullptr;
        int stored = 0;
        uint32_t position = 0;
        bwps::Status s;
        while ((s = pages.Next(record, stored, position)).Ok()) {
            looked.Step();
            if (has(record))
                positions.push_back(position);
        }
        // Not-found is how the page scan ends normally. Any other failure becomes the result, and
        // the deleting pass is skipped.
        if (!s.NotFound())
            result = s.status;
    }
    if (result == 0 && !positions.empty()) {
        bwps::CountProgress deleting("RSDeletingInactive",
                                     static_cast<long long>(positions.size()));
        bwps::KeyBuffer key;
        for (uint32_t position : positions) {
            deleting.Step();
            // A direct read takes its position in the first four bytes of data. The buffer must
            // hold at least length bytes, since the read fills it too.
            std::memcpy(data, &position, sizeof position);
            result = file.Get(B_GET_DIRECT, key.bytes, data, length).status;
            // A record gone since the first pass is skipped rather than treated as a failure.
            if (result == B_INVALID_RECORD_ADDRESS || result == B_KEY_NOT_FOUND) {
                result = 0;  // deleted elsewhere meanwhile
                continue;
            }
            if (result != 0)
                break;
            // The status is checked again on the fresh copy, so a record reactivated meanwhile is
            // left in place.
            if (!has(static_cast<const uint8_t*>(data)))
                continue;
            result = file.Write(B_DELETE, data, length, &key).status;
            if (result != 0)
                break;
            if (callback != nullptr) {
                // A nonzero return from the callback stops the loop and becomes the result.
                // Records deleted before it stay deleted.
                result = callback(data, argument);
                if (result != 0)
                    break;
            }
        }
    }
    // Restores the caller's key on both the success and failure paths of the passes.
    file.SetKey(savedKey, savedSecond);
    return result;
}

// Each use defines a reader whose active status is 'A' at the given record offset. Its Read only
// forwards to CDbTblActiveRecs::Read.
#define BWPS_ACTIVE_READER(Class, offset)                                     \
    Class::Class() : CDbTblActiveRecs(offset, 'A') {}                         \
    Class::Class(uint16_t handle) : CDbTblActiveRecs(handle, offset, 'A') {}  \
    Class::~Class() = default;                                                \
    int Class::Read(int16_t operation, void* key, void* data, int16_t length) \
    {                                                                         \
        return CDbTblActiveRecs::Read(operation, key, data, length);          \
    }

// The offsets come from offsetof on the record structs, so they follow any change to those
// layouts.
BWPS_ACTIVE_READER(CDbTblActiveAcct, offsetof(TagAccount, RecordStatus))
BWPS_ACTIVE_READER(CDbTblActiveProd, offsetof(ProductRecord, Status))
BWPS_ACTIVE_READER(CDbTblActiveServ, offsetof(ServiceRecord, Status))
BWPS_ACTIVE_READER(CDbTblActiveCust, offsetof(CustomerRecord, Status))
