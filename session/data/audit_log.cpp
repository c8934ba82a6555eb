// The audit log BPOSAULG.DB: every change of a master record or a
// transaction with the acting user, numbered from a counter of the general
// settings file.
#include "bwps/audit.h"
#include "bwps/files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/records.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "bwps/users.h"
#include "fx.h"
#include "recman.h"

namespace {

using bwps::FileNo;
using bwps::Status;

// Record-manager file number of the log, used when its own errors are reported.
constexpr int kAuditFile = bwps::No(bwps::FileNo::AuditLog);
constexpr int kLastNumbersCounter = 9;  // offset 52 of "0lastnumbers   "
constexpr int kTransInfoCounter = 20;   // offset 96 of "0TransInfo     "

// Pairs the screen title of an edit or entry with the name of the entity it changes.
struct EntityName {
    const char* title;
    const char* entity;
};

// Indexed by an entity type's last two digits minus one, so row 1 is the first entry and row 44
// the last; GetEntityStringNames is the only reader in this file. Rows 1 to 17 are the master
// tables that ADbModify logs through RegMasterTableLog.
const EntityName kEntities[] = {
    {"Edit Accounts", "Account"},
    {"Edit Customers", "Customer"},
    {"Edit Vendors", "Vendor"},
    {"Edit Products", "Product"},
    {"Edit Services", "Service"},
    {"Edit Master Items", "Master Item"},
    {"Edit Fixed Assets", "Fixed Asset"},
    {"Edit Purchasing Codes", "Purchasing Code"},
    {"Edit Billing Codes", "Billing Code"},
    {"Edit Salespeople", "Salespeople"},
    {"Edit Messages", "Message"},
    {"Edit Price Breaks", "Price Break"},
    {"Edit Shipping Methods", "Shipping Method"},
    {"Edit Terms", "Term"},
    {"Edit Taxes", "Tax"},
    {"Edit Warehouses", "Warehouse"},
    {"Edit Weight Units", "Weight Unit"},
    {"GL Transaction", "General Ledger"},
    {"AR Transaction", "Accounts Receivable"},
    {"AP Transaction", "Accounts Payable"},
    {"Receipts Transaction", "Cash Receipt"},
    {"Autopay Generate", "Cash Autopay"},
    {"Payment Transaction", "Cash Payment"},
    {"Cash Adjustments", "Cash Adjustment"},
    {"Bank Reconciliation", "Reconciliation"},
    {"Cash Void Checks", "Void Checks"},
    {"Puerchase Receipts Entry", "Merchandise Receipt"},
    {"Puerchase Returns Entry", "Merchandise Return"},
    {"Invoices Entry", "Invoice"},
    {"Sale Return Entry", "Sale Return"},
    {"Inventory Adjustments", "Inventory"},
    {"Assembly Transactions", "Assembly"},
    {"Physical Inventory Entry", "Physical Inventory"},
    {"Sales Register Entry", "Sales Register"},
    {"Inventory Adjustments", "Inventory"},
    {"Assembly Transactions", "Assembly"},
    {"Orders Entry", "Orders"},
    {"Invoices Entry", "Invoice"},
    {"Inventory Adjustments", "Inventory"},
    {"Assembly Transactions", "Assembly"},
    {"Edit Employee", "Employee"},
    {"Edit Federal Tax Table", "Federal Tax"},
    {"Edit Local Tax Table", "Local Tax"},
    {"Edit State Tax", "State Tax"},
};

// A hundreds offset of 100, 200 or 300 decides the prefix; with any other offset the row decides:
// 34 to 36 give "POS ", 37 to 40 "OE ", 41 to 44 "PR ", and everything else "ACCT ".
const char* Prefix(int offset, int type)
{
    switch (offset) {
        case 100:
            return "POS ";
        case 200:
            return "OE ";
        case 300:
            return "PR ";
        default:
            break;
    }
    if (type >= 34 && type <= 36)
        return "POS ";
    if (type >= 37 && type <= 40)
        return "OE ";
    if (type >= 41 && type <= 44)
        return "PR ";
    return "ACCT ";
}

// The accounting general file holds the counter once SetBrmProdtId was given a nonzero counter;
// otherwise the session general file does.
int GeneralFileOf(bool accounting)
{
    return accounting ? bwps::No(bwps::FileNo::AccountingGeneral) : bwps::No(bwps::FileNo::General);
}

// Opens a file of the log; a failure is reported with the open as operation 0.
void OpenLogFile(bwps::Table& table, FileNo file)
{
    const Status s = table.Open(file);
    if (!s.Ok())
        Status{s.status, B_OPEN, file}.Report(1, 0);
}

}  // namespace

// Starts with an empty user and both files opened; an open failure is reported but does not stop
// construction.
AuditLog::AuditLog()
    : userId_{},
      logKind_(0),
      record_{},
      productOffset_(0),
      accountingCounter_(0),
      lastLogStatus_(0),
      counterStatus_(0)
{
    InitAuditLog();
}

AuditLog::~AuditLog()
{
    FinalizeAuditLog();
}

// Both files stay open for the object's life and are closed by FinalizeAuditLog from the
// destructor.
void AuditLog::InitAuditLog()
{
    OpenLogFile(audit_, FileNo::AuditLog);
    OpenLogFile(general_, FileNo::General);
}

void AuditLog::FinalizeAuditLog()
{
    audit_.Close();
    general_.Close();
}

// Keeps at most size minus one characters, so the id is always terminated; a null id leaves it
// empty.
void AuditLog::SetUser(const char* userId)
{
    std::memset(userId_, 0, sizeof userId_);
    if (userId != nullptr)
        std::strncpy(userId_, userId, sizeof userId_ - 1);
}

// The product offset is added to master entity types in Register. A nonzero counter switches
// general_ to the accounting general file, where ReadAuditLogLastNumbers then reads the TransInfo
// counter; a zero counter leaves the open file as it is.
void AuditLog::SetBrmProdtId(int productOffset, unsigned char accountingCounter)
{
    productOffset_ = productOffset;
    accountingCounter_ = accountingCounter;
    if (accountingCounter == 0)
        return;
    general_.Close();
    OpenLogFile(general_, FileNo::AccountingGeneral);
}

int AuditLog::ADbModify(ENTITY_TYPE type, const char* keyText, int16_t operation, uint16_t handle,
                        void* key, void* data, int16_t length, int16_t changeType)
{
    // Wraps the caller's raw handle in a borrowed table, so both overloads share one path.
    bwps::Table file = bwps::Table::Lent(FileNo::None, handle);
    return ADbModify(type, keyText, operation, file, key, data, length, changeType);
}

int AuditLog::ADbModify(ENTITY_TYPE type, const char* keyText, int16_t operation, bwps::Table& file,
                        void* key, void* data, int16_t length, int16_t changeType)
{
    // The caller's operation and key buffer, on its file.
    const int status = file.Write(operation, key, data, length).status;
    // Cleared first, so a failed write or an unlogged type leaves no status from an earlier call.
    lastLogStatus_ = 0;
    if (status != 0 || type == -1)
        return status;
    // A changeType of -1 means the operation itself is logged; for example, B_UPDATE with -1
    // records an update.
    const int change = changeType == -1 ? operation : changeType;
    // Types 1 to 17 are master tables, which get the product offset added; every other type,
    // including ones offset by hundreds, goes to the transaction log.
    lastLogStatus_ = type >= 1 && type <= 17 ? RegMasterTableLog(type, change, keyText)
                                             : RegTransactionLog(type, change, keyText);
    // The record is written whatever became of its log entry; the log's own
    // failure has been reported where it happened.
    return status;
}

int AuditLog::Register(int kind, ENTITY_TYPE type, int changeType, const char* keyText)
{
    // Kind 0 is a master entry and kind 1 a transaction entry.
    logKind_ = kind;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The whole record is zeroed, so fields not set below and the unused bytes of texts stay zero.
    std::memset(&record_, 0, sizeof record_);
    // The texts in their declared form: a user id the user screen keeps
    // blank padded, or a code its file keeps so, is kept here NUL padded.
    const auto putText = [&](char* field, std::size_t width, const char* text) {
        const std::string_view given(text, strnlen(text, width));
        bwps::text::PutStoredAt(FileNo::AuditLog, &record_,
                                static_cast<int>(field - reinterpret_cast<char*>(&record_)), width,
                                bwps::text::TrimRight(given));
    };
    putText(record_.UserId, sizeof record_.UserId, userId_);
    record_.Date = FxSystemDate();
    // Clock time is stored as hhmm, so 14:07 gives 1407; TimeText below holds the same time as
    // "14:07".
    record_.Time = local.tm_hour * 100 + local.tm_min;
    // Only master entries get productOffset_ added; for example, type 4 with offset 100 is stored
    // as 104.
    record_.EntityType = kind == 0 ? type + productOffset_ : type;
    record_.ChangeType = changeType;
    record_.Zero = 0;
    // The modulo keeps each value within two digits for the fixed two-character fields.
    const unsigned hour = static_cast<unsigned>(local.tm_hour) % 24u;
    const unsigned minute = static_cast<unsigned>(local.tm_min) % 60u;
    record_.TimeText[0] = static_cast<char>('0' + hour / 10);
    record_.TimeText[1] = static_cast<char>('0' + hour % 10);
    record_.TimeText[2] = ':';
    record_.TimeText[3] = static_cast<char>('0' + minute / 10);
    record_.TimeText[4] = static_cast<char>('0' + minute % 10);
    record_.TimeText[5] = '\0';
    // Without key text the field stays zeroed.
    if (keyText != nullptr)
        putText(record_.KeyText, sizeof record_.KeyText, keyText);
    return RegAuditLog();
}

int AuditLog::RegMasterTableLog(ENTITY_TYPE type, int changeType, const char* keyText)
{
    return Register(0, type, changeType, keyText);
}

int AuditLog::RegTransactionLog(ENTITY_TYPE type, int changeType, const char* keyText)
{
    return Register(1, type, changeType, keyText);
}

int AuditLog::RegAuditLog()
{
    // With passwords off, nothing is numbered or written, the counter is not advanced, and 0 is
    // returned.
    if (!PasswordsInForce())
        return 0;
    // Takes the next number from the general settings counter, advancing and saving it there;
    // counterStatus_ keeps the record-manager status of that read and update.
    record_.Number = GetLastLogKey();
    if (counterStatus_ != 0)
        return counterStatus_;  // no number: nothing is written
    const uint32_t number = record_.Number;
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, &number, 4);
    TagAuditRecord found{};
    // Looks for an entry that already holds this number. Finding only a greater number leaves
    // status 0, and nothing is deleted.
    int status = audit_.Get(B_GET_GE, key.bytes, &found, AUDIT_RECORD_SIZE).status;
    if (status == 0 && found.Number == number) {
        // Numbers that come round again replace the oldest entry.
        status = audit_.Write(B_DELETE, &found, AUDIT_RECORD_SIZE, &key).status;
    }
    // Not found and end of file mean the number is free; any other status from the lookup or the
    // delete stops before the insert.
    if (status != 0 && status != B_KEY_NOT_FOUND && status != B_END_OF_FILE) {
        ReportRecordManagerError(status, 1, B_GET_EQUAL, kAuditFile, 0);
        return status;
    }
    // The lookup and the delete were given the same key buffer, so the number is copied into it
    // again before the insert.
    std::memcpy(key.bytes, &number, 4);
    status = audit_.Write(B_INSERT, &record_, AUDIT_RECORD_SIZE, &key).status;
    if (status != 0)
        ReportRecordManagerError(status, 1, B_INSERT, kAuditFile, 0);
    return status;
}

// Gives the next log number from the counter record of the general settings file as right-aligned
// text in numberText, which needs at least 15 bytes. With update set, the record is read under a
// no-wait lock, written back and unlocked. Returns true only when every step succeeded, and
// counterStatus_ keeps the status.
bool AuditLog::ReadAuditLogLastNumbers(bwps::Table& general, int update, char* numberText)
{
    const bool accounting = accountingCounter_ != 0;
    const int file = GeneralFileOf(accounting);
    const char* recordKey = accounting ? GENERAL_KEY_TRANSINFO : GENERAL_KEY_LASTNUMBERS;
    const int length = accounting ? GENERAL_TRANSINFO_SIZE : GENERAL_LASTNUMBERS_SIZE;
    const int counter = accounting ? kTransInfoCounter : kLastNumbersCounter;
    // Reset, so GetLastLogKey and RegAuditLog see only this call's status.
    counterStatus_ = 0;
    // The log's own handle, or the file opened for this read alone.
    bwps::Table table = bwps::Table::Lent(static_cast<FileNo>(file), general.Handle());
    // When general_ failed to open at construction, the selected file is opened here for this read
    // instead.
    if (!general.IsOpen()) {
        const Status opened = table.Open(static_cast<FileNo>(file));
        if (!opened.Ok()) {
            opened.Report(1, 0);
            counterStatus_ = opened.status;
            return false;
        }
    }
    TagTransInfo record{};  // the longer of the two layouts
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, recordKey, GENERAL_KEY_SIZE);
    int status =
        table.Get(B_GET_EQUAL + (update ? B_LOCK_MULTI_NOWAIT : 0), key.bytes, &record, length)
            .status;
    if (status != 0) {
        ReportRecordManagerError(status, 1, B_GET_EQUAL, file, 0);
        counterStatus_ = status;
        return false;
    }
    // The counter is read as unsigned so its full range counts up, and the largest value wraps to
    // 1, never 0; for example, 41 becomes 42 and 4294967295 becomes 1.
    uint32_t value = static_cast<uint32_t>(record.Counters[counter]);
    value = value < 4294967295u ? value + 1 : 1;
    record.Counters[counter] = static_cast<int32_t>(value);
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    // Right-aligned in 14 characters (the counter never has more digits).
    const size_t digits = std::strlen(text);
    // For example, 42 becomes twelve blanks followed by "42".
    std::memset(numberText, ' ', 14);
    std::memcpy(numberText + 14 - digits, text, digits);
    numberText[14] = '\0';
    if (update) {
        status = table.Write(B_UPDATE, &record, length, &key).status;
        if (status != 0)
            ReportRecordManagerError(status, 1, B_UPDATE, file, 0);
        // Unlocks even when the update failed, so the lock is not left held; an unlock failure
        // becomes the result only if the update itself succeeded.
        const int unlocked = table.UnlockAll().status;
        if (unlocked != 0) {
            ReportRecordManagerError(unlocked, 1, -2, file, 0);
            if (status == 0)
                status = unlocked;
        }
    }
    counterStatus_ = status;
    return status == 0;
}

// Returns 0 when the counter could not be read or saved. Because the counter wraps to 1, a real
// number is never 0, and counterStatus_ tells which case occurred.
uint32_t AuditLog::GetLastLogKey()
{
    char text[16] = {};
    if (!ReadAuditLogLastNumbers(general_, 1, text))
        return 0;
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

// Splits a type into a hundreds offset and a row. For example, 131 gives offset 100 and row 31, so
// the entity is "Inventory" and the title "POS Inventory Adjustments". Rows outside 1 to 44 give
// "Record" and a title ending in "Unknown". Either output buffer may be null to skip it.
void AuditLog::GetEntityStringNames(ENTITY_TYPE type, char* entityName, char* title)
{
    const int offset = type / 100 * 100;
    const int proper = type % 100;
    const EntityName* e = proper >= 1 && proper <= 44 ? &kEntities[proper - 1] : nullptr;
    if (entityName != nullptr)
        std::strcpy(entityName, e != nullptr ? e->entity : "Record");
    if (title != nullptr)
        std::sprintf(title, "%s%s", Prefix(offset, proper), e != nullptr ? e->title : "Unknown");
}

// Only insert, update and delete have names; any other code, such as a changeType passed
// explicitly to ADbModify, reads "Change".
void AuditLog::GetChangeType(int16_t changeType, char* text)
{
    switch (changeType) {
        case B_INSERT:
            std::strcpy(text, "Insert");
            break;
        case B_UPDATE:
            std::strcpy(text, "Update");
            break;
        case B_DELETE:
            std::strcpy(text, "Delete");
            break;
        default:
            std::strcpy(text, "Change");
            break;
    }
}
