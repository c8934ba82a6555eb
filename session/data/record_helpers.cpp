// One-record services for other areas: the "0Defaults      " record, tax
// codes, active customers and the customer statistics.
#include "bwps/record_helpers.h"
#include "bwps/files.h"

#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/db_table.h"
#include "bwps/messages.h"
#include "bwps/money.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/session.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "session/data/statistics_writer.h"

namespace {

using bwps::FileNo;

// The customer record length, used for both the buffer and the read, and the byte offset passed
// with 'A' to CDbTblActiveRecs; a DB_INACTIVE_RECORD from that read counts as a missing customer.
constexpr int kCustomerLength = 795;
constexpr int kCustomerStatusOffset = 734;

// The key of a code of the file, in the form its layout declares.
void CodeKey(FileNo file, char* key, const char* code, size_t width)
{
    // The whole 256-byte key is zeroed, so bytes past the code stay zero. The code is cut at width
    // or at its terminator, so "TX" with width 6 gives a 2-byte view, and a null code gives an
    // empty one.
    std::memset(key, 0, 256);
    bwps::text::StoredKey(
        file, key, width,
        code != nullptr ? std::string_view(code, strnlen(code, width)) : std::string_view());
}

void ReportOpen(int status, int file, int windowFlag)
{
    // A nonzero windowFlag shows the open failure in an error window; zero sends it to the
    // record-manager report instead.
    if (windowFlag)
        ShowDatabaseErrorWindow(6, 0, status, OPEN_OPERATION, file, nullptr);
    else
        ReportRecordManagerError(status, 1, OPEN_OPERATION, file, 0);
}

int GetDefaults(bwps::Table& general, TagDefaultsRecord& record, int lock = 0)
{
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE);
    // lock is added to the operation, and the raw status comes back, which is 0 when the record is
    // found.
    return general.Get(B_GET_EQUAL + lock, key.bytes, &record, DEFAULTS_RECORD_SIZE).status;
}

}  // namespace

extern "C" {

int WriteDefaultsRecord(TagDefaultsRecord* record)
{
    // Only fills the record in memory: Data is cleared, two fields get their defaults, the key is
    // left alone, and 0 is always returned.
    std::memset(record->Data, 0, sizeof record->Data);
    record->Data[DEFAULTS_PRICE_LEVEL] = ' ';
    record->Data[DEFAULTS_ACCOUNT_TYPE] = 'O';
    return 0;
}

// Returns 1 only when the stored record was read. A failed read gives the record the defaults key
// and the WriteDefaultsRecord defaults and returns 0; a failed open returns 0 and leaves the
// record untouched.
int ReadDefaultsRecord(TagDefaultsRecord* record)
{
    bwps::Table general;
    bwps::Status s = general.Open(FileNo::General);
    if (!s.Ok()) {
        ReportRecordManagerError(s.status, 1, B_OPEN, bwps::No(bwps::FileNo::General), 0);
        return 0;
    }
    if (GetDefaults(general, *record) != 0) {
        std::memcpy(record->Key, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE);
        WriteDefaultsRecord(record);
        return 0;
    }
    return 1;
}

int ReadTaxRecord(uint16_t handle, const char* code, void* record)
{
    static uint8_t internal[1024];
    // With no caller record, the read goes into a static buffer that every such call shares. A
    // caller record must hold the tax file's record length.
    void* out = record != nullptr ? record : internal;
    char key[256];
    CodeKey(FileNo::TaxTable, key, code, 6);
    const int length = GetDataFileRecordLength(bwps::No(FileNo::TaxTable));
    const int status =
        bwps::Table::Lent(FileNo::TaxTable, handle).Get(B_GET_EQUAL, key, out, length).status;
    if (status == B_KEY_NOT_FOUND)
        ShowMessage(bwps::msg::kTaxMissing, MESSAGE_DEFAULT_CONTEXT);
    else if (status != 0)
        ReportRecordManagerError(status, 1, B_GET_EQUAL, bwps::No(FileNo::TaxTable), 0);
    return status == 0 ? 1 : 0;
}

// Opens its own tax table. Unlike ReadTaxRecord, it shows no message for a missing code, and only
// 1 or 0 comes back.
int ReadTaxTableRecord(const char* code, int windowFlag)
{
    bwps::Table tax;
    bwps::Status s = tax.Open(FileNo::TaxTable);
    if (!s.Ok()) {
        ReportOpen(s.status, bwps::No(FileNo::TaxTable), windowFlag);
        return 0;
    }
    uint8_t record[1024];
    char key[256];
    CodeKey(FileNo::TaxTable, key, code, 6);
    return tax.Get(B_GET_EQUAL, key, record, GetDataFileRecordLength(bwps::No(FileNo::TaxTable)))
                   .Ok()
               ? 1
               : 0;
}

int ReadActiveCustomer(uint16_t handle, void* record795, const char* code)
{
    CDbTblActiveRecs customers(handle, kCustomerStatusOffset, 'A');
    char key[256];
    CodeKey(FileNo::Customers, key, code, 11);
    const int status = customers.Read(B_GET_EQUAL, key, record795, kCustomerLength);
    if (status == B_KEY_NOT_FOUND || status == DB_INACTIVE_RECORD)
        ShowMessage(bwps::msg::kNoCustomer, MESSAGE_DEFAULT_CONTEXT);
    else if (status != 0)
        ReportRecordManagerError(status, 1, B_GET_EQUAL, bwps::No(FileNo::Customers), 0);
    // The raw status, which is 0 when found, unlike the 1/0 result of the other readers.
    return status;
}

int LookupActiveCustomer(const char* code, int windowFlag)
{
    bwps::Table customers;
    bwps::Status s = customers.Open(FileNo::Customers);
    if (!s.Ok()) {
        ReportOpen(s.status, bwps::No(FileNo::Customers), windowFlag);
        return 0;
    }
    uint8_t record[kCustomerLength];
    return ReadActiveCustomer(customers.Handle(), record, code) == 0 ? 1 : 0;
}

int ReadCustomerHistory(uint16_t handle, const void* key15, TagCustomerStatistics* record)
{
    char key[256] = {};
    // Takes 15 bytes: the 11-byte code and the 4-byte kind that CustomerStatisticsKey builds. The
    // rest of the key stays zero.
    std::memcpy(key, key15, 15);
    const int status = bwps::Table::Lent(FileNo::CustomerStatistics, handle)
                           .Get(B_GET_EQUAL, key, record, CUSTOMER_STATISTICS_SIZE)
                           .status;
    if (status != 0) {
        if (status != B_KEY_NOT_FOUND)
            ReportRecordManagerError(status, 1, B_GET_EQUAL, bwps::No(FileNo::CustomerStatistics),
                                     0);
        // Every failure zeroes the record; a missing key is the one failure not reported.
        std::memset(record, 0, sizeof *record);
        return 0;
    }
    return 1;
}

int AddSaleToCustomerHistory(uint16_t handle, const TagCustomerStatistics* source, const char* code,
                             int32_t kind, int period, int count)
{
    if (source == nullptr)
        return 0;
    bwps::Table statistics = bwps::Table::Lent(FileNo::CustomerStatistics, handle);
    const bwps::Status s =
        bwps::AddToCustomerStatistics(statistics, *source, code, kind, period, count);
    // A period outside the 13 buckets gives B_INVALID_OPERATION, which returns 0 without a report;
    // any other failure is reported.
    if (s.Is(B_INVALID_OPERATION))
        return 0;
    s.Report();
    return s.Ok() ? 1 : 0;
}

int ReadGeneralMessageText(int, const char* key16, void* record818)
{
    // The first argument is unused, and the file is opened by path. So "/co" becomes
    // "/co/BPOSGNRL.DB", a path ending in '/' or '\' gets no separator, and an empty path leaves
    // the bare name. The raw open or read status is returned.
    std::string path = GetSessionPaths()->DataPath;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += "BPOSGNRL.DB";
    bwps::Table general;
    const bwps::Status opened = general.OpenPath(FileNo::General, path.c_str());
    if (!opened.Ok())
        return opened.status;
    char key[256] = {};
    std::memcpy(key, key16, GENERAL_KEY_SIZE);
    return general.Get(B_GET_EQUAL, key, record818, GENERAL_COMPANY_SIZE).status;
}

void ClearCustomerHistoryAmounts(void* record)
{
    auto* bytes = static_cast<uint8_t*>(record);
    // Zeros seven 8-byte doubles, at offsets 134, 142, and so on up to 182. The zeros go in
    // through memcpy, so the record needs no alignment.
    for (int offset = 134; offset <= 182; offset += 8) {
        double value = 0.0;
        std::memcpy(bytes + offset, &value, sizeof value);
    }
}

}  // extern "C"

CDefaultsRecord::CDefaultsRecord() : record_{}, handle_(0), key_{}
{
    std::memcpy(key_, GENERAL_KEY_DEFAULTS, GENERAL_KEY_SIZE);
    std::memcpy(record_.Key, key_, GENERAL_KEY_SIZE);
}

CDefaultsRecord::~CDefaultsRecord() = default;

int CDefaultsRecord::Read()
{
    bwps::Table general;
    bwps::Status s = general.Open(FileNo::General);
    if (!s.Ok())
        return s.status;
    return GetDefaults(general, record_);
}

int CDefaultsRecord::Write()
{
    bwps::Table general;
    bwps::Status s = general.Open(FileNo::General);
    if (!s.Ok())
        return s.status;
    TagDefaultsRecord stored{};
    // The stored record is read into a separate buffer only to make it current for B_UPDATE, which
    // keeps the edits in record_. A missing defaults record returns its status, and nothing is
    // inserted.
    int status = GetDefaults(general, stored);
    if (status != 0)
        return status;
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, key_, GENERAL_KEY_SIZE);
    std::memcpy(record_.Key, key_, GENERAL_KEY_SIZE);
    return general.Write(B_UPDATE, &record_, DEFAULTS_RECORD_SIZE, &key).status;
}

BWPS_ORDINAL(301, WriteDefaultsRecord);
BWPS_ORDINAL(1289, ReadGeneralMessageText);

namespace bwps {

KeyBuffer CustomerStatisticsKey(const char* code, int32_t kind)
{
    KeyBuffer key;
    if (code != nullptr)
        std::memcpy(key.bytes, code, strnlen(code, 11));
    // The code fills at most the first 11 bytes, so longer codes are cut. The kind follows at byte
    // 11, which gives the 15-byte key.
    std::memcpy(key.bytes + 11, &kind, 4);
    return key;
}

Status AddedCustomerStatistics(Table& statistics, const TagCustomerStatistics& source,
                               const char* code, int32_t kind, int period, int count,
                               TagCustomerStatistics& work, bool& found)
{
    // Periods from count on fold back by 13. With count 13, period 15 goes to bucket 2 and period
    // 5 stays 5, while period 27 gives 14 and is refused before any read.
    const int bucket = period >= count ? period - 13 : period;
    if (bucket < 0 || bucket >= 13)
        return {B_INVALID_OPERATION, B_UPDATE, FileNo::CustomerStatistics};
    KeyBuffer key = CustomerStatisticsKey(code, kind);
    work = TagCustomerStatistics{};
    const Status read = statistics.Get(B_GET_EQUAL, key.bytes, &work, CUSTOMER_STATISTICS_SIZE);
    if (!read.Ok() && !read.Is(B_KEY_NOT_FOUND))
        return read;
    found = read.Ok();
    // A missing record starts empty with the key's code and the kind, and found tells the caller
    // to insert rather than update.
    if (!found) {
        work = TagCustomerStatistics{};
        std::memcpy(work.Code, key.bytes, 11);
        work.Kind = kind;
    }
    // Only the bucket's two amounts are taken from source; its other fields are ignored.
    work.First[bucket] = money::Cents(work.First[bucket] + source.First[bucket]);
    work.Second[bucket] = money::Cents(work.Second[bucket] + source.Second[bucket]);
    return {};
}

Status AddToCustomerStatistics(Table& statistics, const TagCustomerStatistics& source,
                               const char* code, int32_t kind, int period, int count)
{
    TagCustomerStatistics work{};
    bool found = false;
    const Status s =
        AddedCustomerStatistics(statistics, source, code, kind, period, count, work, found);
    if (!s.Ok())
        return s;
    KeyBuffer key = CustomerStatisticsKey(code, kind);
    return statistics.Write(found ? B_UPDATE : B_INSERT, &work, CUSTOMER_STATISTICS_SIZE, &key);
}

}  // namespace bwps
