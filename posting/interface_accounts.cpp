// Interface account checks over the "0Interface     " record and the
// journal numbers of BPOSGLJL.DB.

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/records/masters.h"
#include "bwps/settings.h"
#include "fx.h"
#include "posting/journal_numbers.h"
#include "posting/posting_internal.h"
#include "session/state_resets.h"

using namespace bwps;
using namespace bwps::posting;

namespace {

// While set, ValidateInterfaceAccount shows no messages.
int quietValidation = 0;

// Number of account fields in the interface record; FieldOf returns an empty string for any index
// outside 0 to 13.
constexpr int kInterfaceFields = 14;
constexpr int kFieldWidth = ACCOUNT_NUMBER_WIDTH;
// By the 50 ms stated, 200 retries wait up to about 10 seconds.
constexpr int kRetries = 200;  // 50 ms each while another station holds the journal

bool ReadInterface(TagInterfaceRecord& record)
{
    // Zeroed first, so a failed read leaves every field empty rather than stale.
    std::memset(&record, 0, sizeof record);
    return ReadGeneralRecord(0, 0, GENERAL_INTERFACE_SIZE, GENERAL_KEY_INTERFACE, &record) == 0;
}

std::string FieldOf(const TagInterfaceRecord& record, int k)
{
    if (k < 0 || k >= kInterfaceFields)
        return {};
    // Fields are fixed-width and not terminated, so they are cut to kFieldWidth and trimmed.
    return Trim(FieldText(record.Accounts[k], kFieldWidth));
}

void Show(int message)
{
    // Only the validation functions go through Show. The other checks call ShowMessage directly
    // and still show messages in quiet mode.
    if (!quietValidation)
        ShowMessage(message, MESSAGE_DEFAULT_CONTEXT);
}

}  // namespace

namespace bwps::posting {

// Reads the journal's counter, and with take also locks it, increments it and writes it back.
// numberOut receives LastNumber+1 right-aligned to width 10. For example, LastNumber 41 gives "
// 42" and stores 42. Without take, the number is only read and nothing is reserved.
Status TakeJournalNumber(Table& journals, const char* code, bool take, char* numberOut,
                         TagJournal& record)
{
    char journal[LEDGER_JOURNAL_WIDTH];
    JournalKey(journal, code);
    // The lock bias is added to the get only when a number is taken.
    const int lock = take ? B_LOCK_MULTI_NOWAIT : 0;
    KeyBuffer key;
    key.Set(journal);
    Status s;
    for (int attempt = 0;; ++attempt) {
        key.Set(journal);
        s = journals.Get(B_GET_EQUAL + lock, key, record);
        if (s.NotFound()) {
            // A journal met for the first time starts at 0. Another station
            // that inserted it first (5) is read like a found one.
            TagJournal fresh{};
            std::memcpy(fresh.JournalCode, journal, sizeof journal);
            Status inserted = journals.Insert(fresh);
            if (!inserted.Ok() && !inserted.Is(B_DUPLICATE_KEY))
                return inserted;
            // When taking, the loop reads the new record again so that it is locked before use.
            if (!take) {
                record = fresh;
                s = Success();
            } else {
                continue;
            }
        }
        // A record held by another station is retried after a delay up to kRetries times. The last
        // status is then returned.
        if (s.InUse() && attempt < kRetries) {
            LockDelay(1);
            continue;
        }
        break;
    }
    if (!s.Ok())
        return s;
    char text[16];
    std::snprintf(text, sizeof text, "%u", record.LastNumber + 1);
    FxRightAlignNumber(text, 10);
    // Copies 11 bytes, which includes the terminator after the 10 digits.
    if (numberOut != nullptr)
        std::memcpy(numberOut, text, 11);
    if (!take)
        return s;
    record.LastNumber += 1;
    Status updated = journals.Update(record);
    // Every lock on the table is released whether or not the update succeeded.
    journals.UnlockAll();
    return updated;
}

void ResetPostingState()
{
    // Clears the quiet flag and the sale snapshots, so a session reset does not inherit them.
    quietValidation = 0;
    ResetSaleSnapshots();
}

namespace {
// The call runs during static initialisation of this file and registers ResetPostingState with the
// session resets.
[[maybe_unused]] const bool kPostingStateReset = session::AddStateReset(ResetPostingState);
}  // namespace

}  // namespace bwps::posting

namespace bwps {

int ValidateInterfaceAccount(Table& accounts, int field, const char* department,
                             const void* interfaceRecord)
{
    if (interfaceRecord == nullptr)
        return 0;
    const auto* record = static_cast<const TagInterfaceRecord*>(interfaceRecord);
    std::string account = FieldOf(*record, field);
    // The account is the interface field followed by the trimmed department. For example, field 5
    // "4000" with department "10" looks up "400010".
    if (department != nullptr)
        account += Trim(FieldText(department, 64));
    char number[kFieldWidth];
    bwps::text::StoredKey(FileNo::Accounts, number, sizeof number, account);
    TagAccount found;
    const bool exists = ValidateAccountNo(accounts, number, &found) != 0;
    if (!exists) {
        // Fields 4, 5 and 6 are the cost, sales and returns accounts. Any other field passes
        // message 0.
        Show(field == 4   ? bwps::msg::kDepartmentCostAccountMissing
             : field == 5 ? bwps::msg::kDepartmentSalesAccountMissing
             : field == 6 ? bwps::msg::kDepartmentReturnsAccountMissing
                          : 0);
        return 0;
    }
    if (found.Kind == 'G') {
        Show(field == 4   ? bwps::msg::kDepartmentCostAccountIsGeneral
             : field == 5 ? bwps::msg::kDepartmentSalesAccountIsGeneral
             : field == 6 ? bwps::msg::kDepartmentReturnsAccountIsGeneral
                          : 0);
        return 0;
    }
    // Only an account of kind D passes. A kind other than G or D fails without a message.
    return found.Kind == 'D' ? 1 : 0;
}

int ValidateInterfaceAccounts(Table& accounts, char* department, TagAccount* record)
{
    TagInterfaceRecord interface;
    if (!ReadInterface(interface))
        return 0;
    // With a department, the sales, cost and returns accounts are checked in that order, stopping
    // at the first that fails.
    if (department != nullptr && !Trim(FieldText(department, 64)).empty()) {
        return ValidateInterfaceAccount(accounts, 5, department, &interface) &&
               ValidateInterfaceAccount(accounts, 4, department, &interface) &&
               ValidateInterfaceAccount(accounts, 6, department, &interface);
    }
    if (record == nullptr)
        return 0;
    if (record->Kind == 'G') {
        Show(bwps::msg::kGeneralAccount);
        return 0;
    }
    const std::string number = TrimRight(FieldText(record->Number, kFieldWidth));
    bool begins = false;
    // The picked account must begin with a non-empty sales, returns or cost field.
    for (int k : {5, 6, 4}) {
        const std::string field = FieldOf(interface, k);
        if (!field.empty() && number.compare(0, field.size(), field) == 0) {
            begins = true;
            break;
        }
    }
    if (!begins) {
        Show(bwps::msg::kAccountOutsideInterfaceAccounts);
        return 0;
    }
    const std::string sales = FieldOf(interface, 5);
    // The department part is whatever follows the length of the sales field, even when another
    // field matched. For example, sales "4000" and account "400012" give "12".
    std::string part = number.size() > sales.size() ? number.substr(sales.size()) : std::string();
    // Refused when nothing follows the sales field, or when the part is over 6 characters with no
    // blank at position 5. At most 5 characters are kept.
    if (part.empty() || (part.size() > 6 && part[5] != ' ')) {
        Show(bwps::msg::kDepartmentPartOfAccount);
        return 0;
    }
    part = part.substr(0, 5);
    if (department != nullptr)
        std::memcpy(department, part.c_str(), part.size() + 1);
    return 1;
}

}  // namespace bwps

// The account pick list of the interface: it starts at the interface's
// sales account and takes the department part of the account picked.
int FlyAccountInterface(char* accountNumber, int, uint16_t handle, void* record, uint16_t row,
                        uint16_t column, uint16_t height, uint16_t width, FxHandler keyHandler)
{
    TagInterfaceRecord interface;
    const bool read = ReadInterface(interface);
    // A record that cannot be read is handled as mode N. Its zeroed fields give an empty base.
    const char mode = read ? interface.Flag : 'N';
    // The sales account of the interface (offset 72) starts the list.
    char base[sizeof interface.Accounts[0] + 1] = {};
    std::memcpy(base, interface.Accounts[5], sizeof interface.Accounts[5]);
    char start[64] = {};
    // In mode N the list starts at the sales account alone. Otherwise it starts at the account
    // built from the sales account and the number passed in.
    if (mode == 'N')
        std::snprintf(start, sizeof start, "%s", base);
    else
        BuildAccountNo(start, base, accountNumber != nullptr ? accountNumber : "");
    const int picked =
        FlyAccount(start, 1, handle, record, row, column, height, width, keyHandler, 1);
    if (!picked)
        return ACCOUNT_INTERFACE_NONE;
    TagAccount account;
    std::memcpy(&account, record, sizeof account);
    if (account.Kind == 'G') {
        ShowMessage(bwps::msg::kGeneralAccount, 0);
        return ACCOUNT_INTERFACE_REFUSED;
    }
    if (accountNumber == nullptr)
        return ACCOUNT_INTERFACE_PICKED;
    // In mode N the first 5 characters of the picked account are returned as they are.
    if (mode == 'N') {
        std::memcpy(accountNumber, account.Number, 5);
        accountNumber[5] = '\0';
        return ACCOUNT_INTERFACE_PICKED;
    }
    char chosen[sizeof account.Number + 1] = {};
    std::memcpy(chosen, account.Number, sizeof account.Number);
    FxTrimText(5, chosen);
    FxTrimText(5, base);
    // Strips as many leading characters as the trimmed base has. For example, base "4000" and
    // chosen "400012" leave "12", which is padded to "12    ".
    const size_t skip = std::min(std::strlen(base), std::strlen(chosen));
    char number[7] = {};
    std::snprintf(number, sizeof number, "%s", chosen + skip);
    FxPadBlanks(number, 6);
    std::memcpy(accountNumber, number, 6);
    if (ValidateInterfaceAccounts(handle, accountNumber, static_cast<TagAccount*>(record)) == 0)
        return ACCOUNT_INTERFACE_REFUSED;
    return ACCOUNT_INTERFACE_PICKED;
}

extern "C" {

char GetInterfaceFlag(void)
{
    TagInterfaceRecord record;
    // '\0' when the interface record cannot be read.
    return ReadInterface(record) ? record.Flag : '\0';
}

int ValidateInterfaceAccount(uint16_t accounts, int field, const char* department,
                             const void* interfaceRecord)
{
    Table lent = Table::Lent(FileNo::Accounts, accounts);
    return bwps::ValidateInterfaceAccount(lent, field, department, interfaceRecord);
}

int ValidateInterfaceAccounts(uint16_t accounts, char* department, TagAccount* record)
{
    Table lent = Table::Lent(FileNo::Accounts, accounts);
    return bwps::ValidateInterfaceAccounts(lent, department, record);
}

int ValidateInterfaceAccountsQuiet(uint16_t accounts, char* department, TagAccount* record)
{
    // The flag is set to 1 around the call and then set back to 0, not to any earlier value.
    quietValidation = 1;
    const int result = ValidateInterfaceAccounts(accounts, department, record);
    quietValidation = 0;
    return result;
}

int IsAccountReferenced(const char* account, uint16_t handle, int fileNumber)
{
    if (account == nullptr)
        return 0;
    // Vendors are searched only when interfaced to accounting.
    if (fileNumber == No(FileNo::Vendors) && !IsInterfacedToAccounting())
        return 0;
    Table table;
    Status s = table.Borrow(static_cast<FileNo>(fileNumber), handle);
    if (!s.Ok()) {
        ReportRecordManagerError(s.status, 1, OPEN_OPERATION, fileNumber, 0);
        return 0;
    }
    const int savedKey = table.Key();
    uint32_t position = 0;
    const bool kept = table.Position(position).Ok();
    table.SetKey(2);
    unsigned char record[1024] = {};
    // Uses the file's record length when it is between 1 and 1024, and 795 otherwise.
    const int length =
        GetDataFileRecordLength(fileNumber) > 0 && GetDataFileRecordLength(fileNumber) <= 1024
            ? GetDataFileRecordLength(fileNumber)
            : 795;
    KeyBuffer key;
    // The key is built with the customer layout's Account field for either file.
    bwps::text::StoredKeyOf(static_cast<FileNo>(fileNumber), offsetof(CustomerRecord, Account),
                            reinterpret_cast<char*>(key.bytes), sizeof(CustomerRecord::Account),
                            FieldText(account, 64));
    s = table.Get(B_GET_GE, key.bytes, record, length);
    bool found = false;
    if (!s.Ok() && !s.Is(B_END_OF_FILE)) {
        ReportRecordManagerError(s.status, 1, B_GET_EQUAL, fileNumber, 0);
    } else if (s.Ok() && length >= static_cast<int>(offsetof(CustomerRecord, ShipVia))) {
        CustomerRecord customer;
        std::memcpy(&customer, record, sizeof customer);
        found = TrimRight(FieldText(customer.Account, kFieldWidth)) ==
                TrimRight(FieldText(account, 64));
    }
    table.SetKey(savedKey);
    if (kept) {
        KeyBuffer back;
        // The saved position is placed in the first 4 bytes of the record buffer for the direct
        // get that puts the caller back on its record.
        std::memcpy(record, &position, 4);
        table.Get(B_GET_DIRECT, back.bytes, record, length);
    }
    return found ? 1 : 0;
}

int CheckAccountInUse(const char* account, const void* record)
{
    if (account == nullptr || record == nullptr)
        return 0;
    const char* fields = static_cast<const char*>(record);
    const std::string wanted = TrimRight(FieldText(account, 64));
    // Reads three account fields at fixed byte offsets of the record passed in.
    const std::string a28 = TrimRight(FieldText(fields + 28, kFieldWidth));
    const std::string a39 = TrimRight(FieldText(fields + 39, kFieldWidth));
    const std::string a50 = TrimRight(FieldText(fields + 50, kFieldWidth));
    // When the first two fields are both blank, the function returns 0 without any lookup.
    if (Trim(a28).empty() && Trim(a39).empty())
        return 0;
    bool inUse = wanted == a28 || wanted == a39 || wanted == a50;
    if (!inUse)
        inUse = IsAccountReferenced(account, 0, No(FileNo::Customers)) ||
                IsAccountReferenced(account, 0, No(FileNo::Vendors));
    if (inUse)
        ShowMessage(bwps::msg::kThisAccountIsInUseAs, MESSAGE_DEFAULT_CONTEXT);
    return inUse ? 1 : 0;
}

int CheckInterfaceAccountsSet(int flag, ...)
{
    TagInterfaceRecord interface;
    if (!ReadInterface(interface))
        return 0;
    // A non-zero flag requires field 0. The remaining arguments are field numbers ended by 0, and
    // each one from 1 to 9 must be non-empty; other numbers are ignored.
    bool ok = !(flag && FieldOf(interface, 0).empty());
    va_list args;
    va_start(args, flag);
    // The caller must end the list with 0, or va_arg reads past the arguments.
    for (int n = va_arg(args, int); ok && n != 0; n = va_arg(args, int)) {
        if (n >= 1 && n <= 9 && FieldOf(interface, n).empty())
            ok = false;
    }
    va_end(args);
    if (!ok)
        ShowMessage(bwps::msg::kRecordManagerMetErrorInsideTransaction, MESSAGE_DEFAULT_CONTEXT);
    return ok ? 1 : 0;
}

int CheckNotInterfaceAccount(const char* account, int flag, ...)
{
    TagInterfaceRecord interface;
    // Returns 0 without a message when the record cannot be read or the account is null.
    if (!ReadInterface(interface) || account == nullptr)
        return 0;
    const std::string wanted = Trim(FieldText(account, 64));
    if (flag && wanted == FieldOf(interface, 0)) {
        ShowMessage(bwps::msg::kRecordManagerMetErrorInsideTransaction, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    int result = 1;
    va_list args;
    va_start(args, flag);
    // The list is ended by 0. Any field from 1 to 9 equal to the account refuses it.
    for (int n = va_arg(args, int); n != 0; n = va_arg(args, int)) {
        if (n >= 1 && n <= 9 && wanted == FieldOf(interface, n)) {
            result = 0;
            break;
        }
    }
    va_end(args);
    if (!result)
        ShowMessage(bwps::msg::kThisAccountIsInUseAs, MESSAGE_DEFAULT_CONTEXT);
    return result;
}

int InsertJournalCode(uint16_t journals, const char* code, TagJournal* out)
{
    // The record is zero except its key, so the journal's number starts at 0. out receives it even
    // when the insert fails.
    TagJournal record{};
    JournalKey(record.JournalCode, code);
    Table table;
    table.Borrow(FileNo::Journals, journals);
    Status s = table.Insert(record);
    if (!s.Ok())
        ReportRecordManagerError(s.status, 1, B_INSERT, No(FileNo::Journals), 0);
    if (out != nullptr)
        *out = record;
    return s.status;
}

int IsReservedJournalCode(const char* code)
{
    if (code == nullptr)
        return 0;
    // Trimmed and upper-cased before comparing. For example, " ar " becomes "AR" and is reserved.
    std::string text = Trim(FieldText(code, 16));
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* reserved : {"AR", "AP", "CH", "BI", "PO", "IN", "PY"})
        if (text == reserved)
            return 1;
    return 0;
}

int EnsureJournalCode(int mode, uint16_t journals, const char* code, char* numberOut)
{
    Table table;
    table.Borrow(FileNo::Journals, journals);
    TagJournal record;
    // Mode 5 only reads the next number; every other mode takes it.
    Status s = TakeJournalNumber(table, code, mode != 5, numberOut, record);
    if (!s.Ok())
        s.Report(1, 0);
    return s.status;
}

}  // extern "C"

BWPS_ORDINAL(50, GetInterfaceFlag);
BWPS_ORDINAL(51, ValidateInterfaceAccounts);
BWPS_ORDINAL(52, ValidateInterfaceAccount);
BWPS_ORDINAL(53, CheckAccountInUse);
BWPS_ORDINAL(54, ValidateInterfaceAccountsQuiet);
BWPS_ORDINAL(55, CheckInterfaceAccountsSet);
BWPS_ORDINAL(56, InsertJournalCode);
BWPS_ORDINAL(57, IsReservedJournalCode);
BWPS_ORDINAL(58, EnsureJournalCode);
BWPS_ORDINAL(670, FlyAccountInterface);
