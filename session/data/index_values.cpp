// Record-number counters "0IndexValues   ": read and written under a lock,
// rebuilt from the files when missing, and the numbered insert.
#include "bwps/counters.h"
#include "bwps/files.h"

#include <cstddef>
#include <cstring>

#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/open_items.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "recman.h"

namespace {

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

// ReadIndexValues makes at most this many reads while the record or file is in use, with
// LockDelay(3) between them and none after the last, so at most nine delays.
constexpr int kTries = 10;
// The record's own 32-bit number sits at bytes 42 to 45 of an open-items or history record.
// InsertNumberedRecord writes it there, and ScanIndexValues reads it from the last record of each
// file.
constexpr int kNumberOffset = 42;
constexpr int kTypeOffset = 41;
constexpr int kPrecedenceOffset = 122;

void SetKey(TagIndexValues& record)
{
    std::memcpy(record.Key, GENERAL_KEY_INDEXVALUES, 16);
}

// Takes the last record's 32-bit number at `offset` through key `key`.
int32_t LastNumber(Table& table, int key, int offset)
{
    // Reads the last record in the order of `key`. Any failure yields 0, so a rebuilt counter
    // starts from nothing. A not-found result stays quiet and other errors are reported. A length
    // that is not positive falls back to the buffer's 4096 bytes.
    if (!table.SetKey(key).Ok())
        return 0;
    uint8_t record[4096] = {};
    KeyBuffer keyBuffer;
    const int length = GetDataFileRecordLength(bwps::No(table.File()));
    Status s = table.Get(B_GET_LAST, keyBuffer.bytes, record, length > 0 ? length : 4096);
    if (!s.Ok()) {
        if (!s.NotFound())
            s.Report();
        return 0;
    }
    int32_t value = 0;
    std::memcpy(&value, record + offset, 4);
    return value;
}

// The offset of a file's counter in the record; 0 for a file without one.
size_t CounterOffset(int fileNumber)
{
    // Callers treat 0 as "this file has no counter". TakeIndexValue and KeepIndexValuePast then
    // leave the record untouched.
    switch (fileNumber) {
        case 3:
            return offsetof(TagIndexValues, OpenInvoices);
        case 2:
            return offsetof(TagIndexValues, Second);  // payables: kept apart from receivables
        case 40:
            return offsetof(TagIndexValues, CustomerHistory);
        case 8:
            return offsetof(TagIndexValues, CheckRegister);
        case 13:
            return offsetof(TagIndexValues, LedgerHeaders);
        default:
            return 0;
    }
}

int GeneralFileNumber()
{
    // When the store is interfaced to accounting, the counters live in the accounting company's
    // general file instead of the session's.
    return IsInterfacedToAccounting() ? bwps::No(bwps::FileNo::AccountingGeneral)
                                      : bwps::No(bwps::FileNo::General);
}

}  // namespace

extern "C" {

// Only file 2 changes anything, and there types '2' and '3' trade places. For example, file 2 with
// type '2' gives '3', while file 3 with type '2' gives '2' back.
char OpenItemPrecedence(int fileNumber, char type)
{
    if (fileNumber == 2) {
        if (type == '2')
            return '3';
        if (type == '3')
            return '2';
    }
    return type;
}

// The caller's already-open general file is used through its handle, so no second open happens and
// the caller's locks stay in force.
int ReadIndexValues(TagIndexValues* record, int operation, uint16_t handle)
{
    Table general = Table::Lent(FileNo::General, handle);
    return bwps::ReadIndexValues(general, *record, operation);
}

int WriteIndexValues(TagIndexValues* record, int operation, uint16_t handle)
{
    Table general = Table::Lent(FileNo::General, handle);
    return bwps::WriteIndexValues(general, *record, operation);
}

// Rebuilds every counter from the last record of each file. If any open fails, the failure is
// reported and its status returned, leaving the record zeroed but keyed. The check register and
// ledger counters are filled only when interfaced, from offsets 114 and 64 by key 2.
int ScanIndexValues(TagIndexValues* record)
{
    std::memset(record, 0, sizeof *record);
    SetKey(*record);
    Table openItems, history, checks, ledger;
    Status s = openItems.Open(FileNo::ReceivablesOpenItems);
    if (s.Ok())
        s = history.Open(FileNo::CustomerHistoryDetail);
    const bool interfaced = IsInterfacedToAccounting() != 0;
    if (s.Ok() && interfaced)
        s = checks.Open(FileNo::CheckRegister);
    if (s.Ok() && interfaced)
        s = ledger.Open(FileNo::LedgerHeader);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    record->OpenInvoices = LastNumber(openItems, 3, kNumberOffset);
    record->CustomerHistory = LastNumber(history, 1, kNumberOffset);
    // the payables lines number from the second counter; the file is the
    // accounting company's and may be missing: then it has no lines
    Table payables;
    // If the payables file fails to open, nothing is reported and Second stays 0.
    if (payables.Open(FileNo::PayablesOpenItems).Ok())
        record->Second = LastNumber(payables, 3, kNumberOffset);
    if (interfaced) {
        record->CheckRegister = LastNumber(checks, 2, 114);
        record->LedgerHeaders = LastNumber(ledger, 2, 64);
    }
    return 0;
}

// Never lowers a counter. For example, with history at 120 and open invoices at 100, open invoices
// becomes 120, so numbers shared between the two files do not repeat.
int RaiseIndexValues(TagIndexValues* record)
{
    if (record->CustomerHistory > record->OpenInvoices)
        record->OpenInvoices = record->CustomerHistory;
    if (record->Fourth > record->Second)
        record->Second = record->Fourth;
    return 0;
}

int TakeIndexValue(TagIndexValues* record, int32_t* number, int fileNumber)
{
    const size_t offset = CounterOffset(fileNumber);
    if (offset == 0)
        return 0;
    auto* bytes = reinterpret_cast<uint8_t*>(record) + offset;
    int32_t counter = 0;
    std::memcpy(&counter, bytes, 4);
    // Advances by one, and restarts at 1 when the counter is below 1 or at INT32_MAX. For example,
    // 41 becomes 42 and is handed back through `number`.
    counter = counter < 1 || counter == INT32_MAX ? 1 : counter + 1;
    std::memcpy(bytes, &counter, 4);
    if (number)
        *number = counter;
    return 0;
}

int SaveRestorePosition(uint16_t handle, int fileNumber, int mode, int* key, uint32_t* position)
{
    Table data = Table::Lent(static_cast<FileNo>(fileNumber), handle);
    // B_GET_DIRECT saves: it selects the key and records the current position, storing 0 if that
    // fails. Any other mode restores the saved position under `*key`, and reports a failure under
    // B_GET_DIRECT.
    if (mode == B_GET_DIRECT) {
        int second = 0;
        data.Keys(*key, second);
        if (!data.Remember(*position).Ok())
            *position = 0;
        return 0;
    }
    data.SetKey(*key);
    const int status = data.Recall(*position).status;
    if (status != 0)
        ReportRecordManagerError(status, 1, B_GET_DIRECT, fileNumber, 0);
    return status;
}

}  // extern "C"

namespace bwps {

// In-use statuses are returned without a report even after all tries, and so are not-found and
// end-of-file. Other statuses are reported with the operation taken modulo 100.
int ReadIndexValues(Table& general, TagIndexValues& record, int operation)
{
    int status = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        KeyBuffer key;
        std::memcpy(key.bytes, GENERAL_KEY_INDEXVALUES, 16);
        status = general.Get(operation, key.bytes, &record, INDEX_VALUES_SIZE).status;
        if (status != B_RECORD_IN_USE && status != B_FILE_IN_USE)
            break;
        if (attempt + 1 < kTries)
            LockDelay(3);
    }
    if (status == 0 || status == B_KEY_NOT_FOUND || status == B_END_OF_FILE ||
        status == B_RECORD_IN_USE || status == B_FILE_IN_USE)
        return status;
    ReportRecordManagerError(status, 1, operation % 100, No(FileNo::General), 0);
    return status;
}

int WriteIndexValues(Table& general, TagIndexValues& record, int operation)
{
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_INDEXVALUES, 16);
    SetKey(record);
    const int status = general.Write(operation, &record, INDEX_VALUES_SIZE, &key).status;
    if (status != 0)
        ReportRecordManagerError(status, 1, operation, No(FileNo::General), 0);
    return status;
}

// Order: lock the counters, rebuild them if missing, take a number and place it at offset 42, then
// insert. A duplicate key triggers one rescan of the counters from the files and a single retry.
// The counters are written back and unlocked whatever the insert did. With an operation other than
// B_INSERT, only the number is taken and stored in the record.
int InsertNumberedRecord(int operation, Table& general, Table& data, void* record)
{
    const int fileNumber = No(data.File());
    Table own;
    // When the caller's general file is not open, a local one is opened for this call and closed
    // with it.
    Table& counterFile = general.IsOpen() ? general : own;
    if (!general.IsOpen()) {
        const Status s = own.Open(static_cast<FileNo>(GeneralFileNumber()), OPEN_OPERATION);
        if (!s.Ok()) {
            ReportRecordManagerError(s.status, 1, OPEN_OPERATION, No(FileNo::General), 0);
            return s.status;
        }
    }
    constexpr int kLockedRead = B_GET_EQUAL + B_LOCK_MULTI_NOWAIT;
    TagIndexValues counters{};
    int status = ReadIndexValues(counterFile, counters, kLockedRead);
    if (status == B_KEY_NOT_FOUND) {
        ScanIndexValues(&counters);
        RaiseIndexValues(&counters);
        status = WriteIndexValues(counterFile, counters, B_INSERT);
        if (status == 0)
            status = ReadIndexValues(counterFile, counters, kLockedRead);
    }
    if (status != 0) {
        counterFile.UnlockAll();
        return status;
    }

    auto* bytes = static_cast<uint8_t*>(record);
    int32_t number = 0;
    // For a file without a counter, `number` stays 0, and 0 is written into the record.
    TakeIndexValue(&counters, &number, fileNumber);
    std::memcpy(bytes + kNumberOffset, &number, 4);

    int insertStatus = 0;
    if (operation == B_INSERT) {
        bytes[kPrecedenceOffset] = static_cast<uint8_t>(
            OpenItemPrecedence(fileNumber, static_cast<char>(bytes[kTypeOffset])));
        const int length = GetDataFileRecordLength(fileNumber);
        KeyBuffer key;
        insertStatus = data.Write(B_INSERT, record, length, &key).status;
        if (insertStatus == B_DUPLICATE_KEY) {
            ScanIndexValues(&counters);
            RaiseIndexValues(&counters);
            TakeIndexValue(&counters, &number, fileNumber);
            std::memcpy(bytes + kNumberOffset, &number, 4);
            insertStatus = data.Write(B_INSERT, record, length, &key).status;
        }
        if (insertStatus != 0)
            ReportRecordManagerError(insertStatus, 1, B_INSERT, fileNumber, 0);
    }
    status = WriteIndexValues(counterFile, counters, B_UPDATE);
    counterFile.UnlockAll();
    // A failed insert is the answer even though the counters moved on: the
    // caller must not take the record as written.
    return insertStatus != 0 ? insertStatus : status;
}

int DeleteByNumber(Table& data, int32_t number, void* record)
{
    // A number of 0 stands for no record: nothing is read or deleted, and the call succeeds.
    if (number == 0)
        return 0;
    const int fileNumber = No(data.File());
    KeyBuffer key;
    // The 4-byte number is the lookup key, and the record is deleted right after being read, so it
    // is the one just found.
    std::memcpy(key.bytes, &number, 4);
    const int length = GetDataFileRecordLength(fileNumber);
    int status = data.Get(B_GET_EQUAL, key.bytes, record, length).status;
    if (status != 0) {
        ReportRecordManagerError(status, 1, B_GET_EQUAL, fileNumber, 0);
        return status;
    }
    status = data.Write(B_DELETE, record, length, &key).status;
    if (status != 0)
        ReportRecordManagerError(status, 1, B_DELETE, fileNumber, 0);
    return status;
}

// Makes sure the next number taken comes after `number`. For example, a counter at 50 with number
// 60 is set to 60, so the next TakeIndexValue gives 61. A missing counters record is left for a
// later scan to rebuild, and the call returns 0.
int KeepIndexValuePast(int fileNumber, int32_t number)
{
    const size_t offset = CounterOffset(fileNumber);
    if (offset == 0 || number <= 0)
        return 0;
    Table general;
    const Status opened = general.Open(static_cast<FileNo>(GeneralFileNumber()), OPEN_OPERATION);
    if (!opened.Ok()) {
        ReportRecordManagerError(opened.status, 1, OPEN_OPERATION, No(FileNo::General), 0);
        return opened.status;
    }
    TagIndexValues counters{};
    int status = ReadIndexValues(general, counters, B_GET_EQUAL + B_LOCK_MULTI_NOWAIT);
    if (status == B_KEY_NOT_FOUND) {
        general.UnlockAll();
        return 0;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(&counters) + offset;
    int32_t counter = 0;
    std::memcpy(&counter, bytes, 4);
    // An in-use read skips the write, and its status is returned.
    if (status == 0 && counter < number) {
        std::memcpy(bytes, &number, 4);
        RaiseIndexValues(&counters);
        status = WriteIndexValues(general, counters, B_UPDATE);
    }
    general.UnlockAll();
    return status;
}

}  // namespace bwps

BWPS_ORDINAL(82, SaveRestorePosition);
BWPS_ORDINAL(83, ReadIndexValues);
BWPS_ORDINAL(84, WriteIndexValues);
BWPS_ORDINAL(85, ScanIndexValues);
BWPS_ORDINAL(86, RaiseIndexValues);
BWPS_ORDINAL(87, TakeIndexValue);
