// Chart-of-accounts services: account numbers and records, the difference
// account and the roll-up of an amount through the parent chain.

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/messages.h"
#include "bwps/money.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "fx.h"
#include "posting/chart_internal.h"
#include "posting/posting_internal.h"

using namespace bwps;
using namespace bwps::posting;

namespace {

// The status ReadActive gives for an inactive record. ReadAccount and RollUpAmount turn it into
// B_KEY_NOT_FOUND, so their callers see an inactive account as one that is not on file.
constexpr int kInactive = 10000;          // get equal met an inactive record
// RollUpAmount fails once its chain holds 64 accounts and the 64th is not a top account.
// ReadPostingAccount stops climbing after 63 parent reads.
constexpr std::size_t kMaxLevels = 64;    // deeper chains are taken as broken
constexpr int kMissingAccountKeys = 131;  // key list of the missing-account window

// Indexed by account type 1 to 7. Entry 0 is never returned, because AccountTypeText answers
// nullptr outside 1 to 7.
const char* const kTypeTexts[8] = {"",        "Asset",   "Liability", "Capital",
                                   "Revenue", "Expense", "Other Cr",  "Other Dr"};

// Asset, expense and other-debit accounts take a debit as a positive change. Apply flips the sign
// for a credit to these accounts and for a debit to all others.
bool DebitNormal(int type)
{
    return type == ACCOUNT_ASSET || type == ACCOUNT_EXPENSE || type == ACCOUNT_OTHER_DEBIT;
}

// A read of the chart that passes over inactive records ('A', blank or
// zero at 568 are active).
Status ReadActive(Table& accounts, int op, KeyBuffer& key, TagAccount& record)
{
    // The active check runs only after a successful read, so a failed read comes back with its own
    // status unchanged.
    Status s = accounts.Get(op, key, record);
    // The inactive record is still left in record. op % 100 keeps only the operation's last two
    // digits, so any hundreds added as lock bias are dropped from the reported operation.
    if (s.Ok() && record.RecordStatus != 'A' && record.RecordStatus != ' ' &&
        record.RecordStatus != '\0')
        return {kInactive, op % 100, FileNo::Accounts};
    return s;
}

// A negative amount lands on the other side's total as a positive value: side 'D' with -5.00 adds
// 5.00 to the credit total. Every sum is rounded to cents. A nonzero alternate picks the second
// pair of totals, but Balance and the period change either way.
void Apply(TagAccount& record, char side, int alternate, int period, double amount)
{
    // The record is packed: totals are read and written by value.
    double debit = alternate ? record.DebitTotal2 : record.DebitTotal;
    double credit = alternate ? record.CreditTotal2 : record.CreditTotal;
    if (side == 'D') {
        if (amount >= 0)
            debit = money::Cents(debit + amount);
        else
            credit = money::Cents(credit - amount);
    } else {
        if (amount >= 0)
            credit = money::Cents(credit + amount);
        else
            debit = money::Cents(debit - amount);
    }
    if (alternate) {
        record.DebitTotal2 = debit;
        record.CreditTotal2 = credit;
    } else {
        record.DebitTotal = debit;
        record.CreditTotal = credit;
    }
    double signedAmount = amount;
    // Worked example for an expense account given 12.50: side 'D' raises the balance and the
    // period by 12.50, and side 'C' lowers both by 12.50. For a revenue account the signs are the
    // reverse.
    if (DebitNormal(record.Type) ? side == 'C' : side == 'D')
        signedAmount = -amount;
    record.Balance = money::Cents(record.Balance + signedAmount);
    // The period must be in 0 to ACCOUNT_PERIODS-1. RollUpAmount checks this before any Apply
    // call.
    record.Periods[period] = money::Cents(record.Periods[period] + signedAmount);
}

}  // namespace

namespace bwps {

// Returns 1 only when ReadAccount finds an active account, and 0 otherwise. A null or empty number
// gives 0 without touching out. Any other failure leaves out zeroed, and a read error is reported
// by ReadAccount.
int ValidateAccountNo(Table& accounts, const char* account, TagAccount* out)
{
    if (account == nullptr || account[0] == '\0')
        return 0;
    // Receives the record when the caller passes no out.
    TagAccount local;
    return posting::ReadAccount(accounts, account, out != nullptr ? *out : local) == 0 ? 1 : 0;
}

}  // namespace bwps

namespace bwps::posting {

// Copies the stored form that AccountKey gives for the number into the front of a new key buffer,
// with no terminator.
KeyBuffer AccountKeyBuffer(const char* account)
{
    KeyBuffer key;
    const std::string text = AccountKey(account);
    std::memcpy(key.bytes, text.data(), text.size());
    return key;
}

int ReadAccount(Table& accounts, const char* account, TagAccount& out)
{
    Table table;
    table.Borrow(FileNo::Accounts, accounts);
    KeyBuffer key = AccountKeyBuffer(account);
    // ReadActive fills out even for an inactive record, so the memset below is what keeps that
    // record from reaching the caller.
    Status s = ReadActive(table, B_GET_EQUAL, key, out);
    if (s.Ok())
        return 0;
    // Not found, inactive, or a read error: never an account from a stale
    // buffer. A read error is reported.
    std::memset(&out, 0, sizeof out);
    // Inactive and not-found both become B_KEY_NOT_FOUND. Only other statuses reach Report.
    if (s.Is(B_KEY_NOT_FOUND) || s.Is(kInactive))
        return B_KEY_NOT_FOUND;
    s.Report(1, 0);
    return s.status;
}

}  // namespace bwps::posting

namespace bwps::posting {

// Works in two passes. The first walks from the account through each record's Parent up to a level
// '1' record, reading only active records and collecting the numbers. The second re-reads each
// number, applies the amount and updates the record. A cycle, or a chain of 64 without a top,
// fails with B_KEY_NOT_FOUND before anything is written.
Status RollUpAmount(Table& accounts, const char* account, char side, int alternate, int period,
                    double amount, FxStatus* progress, int lockBias, bool& missingParent,
                    bool apply)
{
    missingParent = false;
    // A null account, a period outside 0 to ACCOUNT_PERIODS-1, or a NaN or infinite amount fails
    // before any read.
    if (account == nullptr || period < 0 || period >= ACCOUNT_PERIODS || !std::isfinite(amount))
        return {B_INVALID_OPERATION, B_GET_EQUAL, FileNo::Accounts};
    // The whole chain first: nothing changes unless every parent is there.
    std::vector<std::string> chain;
    KeyBuffer key = AccountKeyBuffer(account);
    TagAccount record;
    for (;;) {
        Status s = ReadActive(accounts, B_GET_EQUAL + lockBias, key, record);
        if (!s.Ok()) {
            // Only a missing or inactive account sets missingParent. A read error leaves it false,
            // so callers report the status itself.
            missingParent = s.Is(B_KEY_NOT_FOUND) || s.Is(kInactive);
            if (s.Is(kInactive))
                s.status = B_KEY_NOT_FOUND;
            return s;
        }
        // Numbers are compared in AccountKey's form, the same form the second pass reads by.
        std::string number = AccountKey(record.Number);
        for (const std::string& seen : chain) {
            // The scan is linear over at most 64 entries.
            if (seen == number) {  // a chain that comes back on itself has no top
                missingParent = true;
                return {B_KEY_NOT_FOUND, B_GET_EQUAL, FileNo::Accounts};
            }
        }
        chain.push_back(number);
        // The top account is already in the chain, so it also receives the amount.
        if (record.Level == '1')
            break;
        // Checked after the push, so a chain whose 64th account is level '1' still succeeds.
        if (chain.size() >= kMaxLevels) {
            missingParent = true;
            return {B_KEY_NOT_FOUND, B_GET_EQUAL, FileNo::Accounts};
        }
        key = AccountKeyBuffer(record.Parent);
    }
    // The first pass's locks are released here. The second pass takes each lock again, one account
    // at a time.
    if (lockBias != 0)
        accounts.UnlockAll();
    // With apply false the call is only a check, and it returns after the locks are released.
    if (!apply)
        return Success();
    // Runs in chain order, from the account itself up to the top.
    for (const std::string& number : chain) {
        if (progress != nullptr)
            FxStatusUpdate(progress, 0);
        key = AccountKeyBuffer(number.c_str());
        // A plain Get, so the first pass's active check is not repeated here.
        Status s = accounts.Get(B_GET_EQUAL + lockBias, key, record);
        if (!s.Ok())
            return s;
        Apply(record, side, alternate, period, amount);
        s = accounts.Update(record);
        // The lock is released after every update, whether or not the update succeeded.
        if (lockBias != 0)
            accounts.UnlockAll();
        // Accounts earlier in the chain are already changed at this point. The callers shown run
        // the roll-up inside a JoinedBatch and abort it on failure.
        if (!s.Ok())
            return s;
    }
    return Success();
}

}  // namespace bwps::posting

extern "C" {

// Posts the amount through RollUpAmount with no lock bias, inside a JoinedBatch that is committed
// only when the roll-up succeeds. Any failure aborts the batch. A missing parent shows
// kAccountMissing, and any other failure is reported. Returns the status, which is 0 on success.
int PostAccountAmount(uint16_t accounts, const char* account, char side, int alternate, int period,
                      double amount, FxStatus* progress)
{
    Table table;
    table.Borrow(FileNo::Accounts, accounts);
    JoinedBatch batch;
    // If the batch cannot begin, that status is reported and no account is read.
    if (!batch.Ok()) {
        batch.Begun().Report(1, 0);
        return batch.Begun().status;
    }
    bool missingParent = false;
    Status s =
        RollUpAmount(table, account, side, alternate, period, amount, progress, 0, missingParent);
    // A failed commit takes the same abort-and-report path. missingParent is false in that case.
    if (s.Ok())
        s = batch.Commit();
    if (!s.Ok()) {
        batch.Abort();
        if (missingParent)
            ShowMessage(bwps::msg::kAccountMissing, MESSAGE_DEFAULT_CONTEXT);
        else
            s.Report(1, 0);
    }
    return s.status;
}

// Does the same posting as PostAccountAmount but shows no windows. The outcome goes into block:
// file, operation, key and status.
int PostAccountAmountStatus(uint16_t accounts, const char* account, char side, int alternate,
                            int period, double amount, TagPostingStatus* block, FxStatus* progress)
{
    Table table;
    table.Borrow(FileNo::Accounts, accounts);
    // Block is filled before any work, so even a failure to begin the batch leaves the file and
    // key in it.
    if (block != nullptr) {
        std::memset(block, 0, sizeof *block);
        block->FileNumber = No(FileNo::Accounts);
        block->Operation = B_GET_EQUAL;
        if (account != nullptr)
            bwps::text::Put(block->Key, ACCOUNT_NUMBER_WIDTH, account);
    }
    JoinedBatch batch;
    // A batch that cannot begin is carried through the same path as a failed roll-up.
    Status s = batch.Ok() ? Success() : batch.Begun();
    bool missingParent = false;
    if (s.Ok())
        s = RollUpAmount(table, account, side, alternate, period, amount, progress, 0,
                         missingParent);
    if (s.Ok())
        s = batch.Commit();
    if (!s.Ok())
        batch.Abort();
    if (block != nullptr) {
        block->Status = s.status;
        // On success Operation stays B_GET_EQUAL. On failure it becomes the operation that failed.
        if (!s.Ok())
            block->Operation = s.operation;
    }
    return s.status;
}

// Returns 1 when the balance is not zero. Returns 2 when the balance is zero but some period
// amount is not. Returns 0 otherwise, and for a null record.
int AccountHasAmounts(const TagAccount* record)
{
    if (record == nullptr)
        return 0;
    // The value is copied into a local because FxIsZeroAmount takes a pointer. The loop below
    // copies each period for the same reason.
    double balance = record->Balance;
    if (!FxIsZeroAmount(&balance))
        return 1;
    for (double amount : record->Periods) {
        if (!FxIsZeroAmount(&amount))
            return 2;
    }
    return 0;
}

// Wraps the handle in a lent Table and hands the work to the bwps:: overload.
int ValidateAccountNo(uint16_t accounts, const char* account, TagAccount* out)
{
    Table lent = Table::Lent(FileNo::Accounts, accounts);
    return bwps::ValidateAccountNo(lent, account, out);
}

// Remembers the handle's position, validates the account, then reads the remembered position back
// under key 0. This leaves the caller's current record where it was. The result is the
// validation's; the status of the re-read is not used.
int ValidateAccountKeepPosition(uint16_t accounts, const char* account)
{
    Table table;
    table.Borrow(FileNo::Accounts, accounts);
    table.SetKey(1);
    uint32_t position = 0;
    const bool kept = table.Position(position).Ok();
    TagAccount record;
    const int result = ValidateAccountNo(accounts, account, &record);
    table.SetKey(0);
    if (kept) {
        ReadDirect(table, position, record);
    }
    return result;
}

const char* AccountTypeText(int type)
{
    // For example, type 4 gives "Revenue", while 0 or 8 gives nullptr.
    return type >= 1 && type <= 7 ? kTypeTexts[type] : nullptr;
}

int IsDifferenceAccount(const char* account)
{
    // Compares the number, right-trimmed, with "D": "D   " matches and " D" does not.
    return account != nullptr && TrimRight(FieldText(account, 64)) == "D" ? 1 : 0;
}

// Zeroes the record and sets the defaults of a new general account. GetDifferenceAccount starts
// from these defaults and then overrides several of them. Returns 0 both for a null record and
// when the record is set.
int InitAccountRecord(TagAccount* record)
{
    if (record == nullptr)
        return 0;
    std::memset(record, 0, sizeof *record);
    record->Type = ACCOUNT_ASSET;
    record->Kind = 'G';
    record->CheckRegister = 'N';
    record->Value80 = 1;
    record->NextNumber = 1;
    return 0;
}

// Returns 0 when the records match and 1 when they differ or either is null. Texts are compared at
// fixed widths, then type, level, kind and the register flag, then the first count entries of
// Periods2. Count is capped at ACCOUNT_PERIODS, and a count of 0 or less compares no entries.
// Balance and Periods are not compared.
int CompareAccountRecords(int count, const TagAccount* a, const TagAccount* b)
{
    if (a == nullptr || b == nullptr)
        return 1;
    const auto same = text::Same;
    if (!same(a->Number, b->Number, 11) || !same(a->Parent, b->Parent, 11) ||
        !same(a->Description, b->Description, 26) || !same(a->Text64, b->Text64, 11) ||
        a->Type != b->Type || a->Level != b->Level || a->Kind != b->Kind ||
        a->CheckRegister != b->CheckRegister)
        return 1;
    if (count > ACCOUNT_PERIODS)
        count = ACCOUNT_PERIODS;
    for (int i = 0; i < count; ++i) {
        if (!FxAmountsEqual(a->Periods2[i], b->Periods2[i]))
            return 1;
    }
    return 0;
}

int BuildAccountNo(char* out11, const char* base, const char* suffix)
{
    if (out11 == nullptr)
        return 0;
    // Each part is right-trimmed and a null part counts as empty. For example, "100 " and "20"
    // join to "10020", which is then stored in the accounts file's key form.
    std::string joined = TrimRight(base != nullptr ? FieldText(base, 64) : "") +
                         TrimRight(suffix != nullptr ? FieldText(suffix, 64) : "");
    bwps::text::StoredKey(FileNo::Accounts, out11, ACCOUNT_NUMBER_WIDTH, joined);
    return 0;
}

// Opens its own accounts table and answers 1 when the number is on file. The read is a plain Get,
// so unlike ValidateAccountNo an inactive record counts as found. An open failure is reported and
// gives 0.
int ReadAccountRecord(const char* account)
{
    Table table;
    Status s = table.Open(FileNo::Accounts);
    if (!s.Ok()) {
        s.Report(1, 0);
        return 0;
    }
    TagAccount record;
    KeyBuffer key = AccountKeyBuffer(account);
    return account != nullptr && table.Get(B_GET_EQUAL, key, record).Ok() ? 1 : 0;
}

// Reads account "D". When it is missing, it is created as an active top-level other-debit account
// and then read again under the lock bias, so the caller gets the stored record. Returns 1 on
// success.
int GetDifferenceAccount(uint16_t accounts, int lockBias, TagAccount* out)
{
    Table table;
    table.Borrow(FileNo::Accounts, accounts);
    TagAccount local;
    TagAccount& record = out != nullptr ? *out : local;
    uint32_t position = 0;
    // The position is kept only when the caller passes no out. In that case the handle's earlier
    // record is read back into a scratch record at the end.
    const bool kept = out == nullptr && table.Position(position).Ok();
    KeyBuffer key = AccountKeyBuffer("D");
    Status s = table.Get(B_GET_EQUAL + lockBias, key, record);
    if (s.Is(B_KEY_NOT_FOUND)) {
        InitAccountRecord(&record);
        bwps::text::PutStoredAt(FileNo::Accounts, &record, offsetof(TagAccount, Number),
                                sizeof record.Number, "D");
        bwps::text::Put(record.Description, "Difference");
        record.Level = '1';
        record.Type = ACCOUNT_OTHER_DEBIT;
        record.Kind = 'D';
        record.CheckRegister = 'N';
        // These are zero here, unlike the 1 that InitAccountRecord set.
        record.Value80 = 0;
        record.NextNumber = 0;
        record.RecordStatus = 'A';  // active, as every account of the chart
        bwps::text::Put(record.TypeText, "Other Dr");
        s = table.Insert(record);
        if (s.Ok()) {
            // Read again under the lock bias so the record the caller gets is the stored one, read
            // the same way as an existing account.
            key = AccountKeyBuffer("D");
            s = table.Get(B_GET_EQUAL + lockBias, key, record);
        }
    } else if (s.InUse()) {
        s.status = 37;
    }
    if (!s.Ok())
        s.Report(1, 0);
    if (kept) {
        TagAccount other;
        ReadDirect(table, position, other);
    }
    return s.Ok() ? 1 : 0;
}

// Retries a no-wait lock on account "D" until a try gives any status other than in use, and
// returns that status. A missing account also ends the loop. While the record stays in use,
// kDifferenceAccountIsInUseAt is asked once the clock has moved more than 2. Choice 2 gives up
// with the in-use status; any other choice restarts the wait.
int LockDifferenceAccount(uint16_t accounts, TagAccount* out)
{
    Table table;
    table.Borrow(FileNo::Accounts, accounts);
    TagAccount local;
    TagAccount& record = out != nullptr ? *out : local;
    int started = FxClock();
    for (;;) {
        KeyBuffer key = AccountKeyBuffer("D");
        Status s = table.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, record);
        if (!s.InUse())
            return s.status;
        const int now = FxClock();
        // The difference is wrapped at 1440. For example, started 1439 and now 2 gives (2 - 1439 +
        // 1440) % 1440 = 3, which is more than 2, so the question is asked.
        if ((now - started + 1440) % 1440 > 2) {
            int choice = 1;
            AskMessage(bwps::msg::kDifferenceAccountIsInUseAt, MESSAGE_DEFAULT_CONTEXT, &choice,
                       nullptr, nullptr, -1, -1, 0, 0, 0);
            if (choice == 2)
                return s.status;
            started = FxClock();
        }
        LockDelay(1);
    }
}

// Fills block with the file, operation and key, then reads the account with a plain Get. With
// climb nonzero it follows Parent up to a level '1' account. Out ends up holding the last record
// read. After 63 parent reads the climb stops at whatever account it has reached. The final status
// goes into block and is returned.
int ReadPostingAccount(int climb, uint16_t accounts, const char* account, TagAccount* out,
                       TagPostingStatus* block)
{
    TagPostingStatus localBlock;
    TagPostingStatus& b = block != nullptr ? *block : localBlock;
    std::memset(&b, 0, sizeof b);
    b.FileNumber = No(FileNo::Accounts);
    b.Operation = B_GET_EQUAL;
    if (account != nullptr)
        bwps::text::Put(b.Key, ACCOUNT_NUMBER_WIDTH, account);
    TagAccount local;
    TagAccount& record = out != nullptr ? *out : local;
    Table table;
    table.Borrow(FileNo::Accounts, accounts);
    KeyBuffer key = AccountKeyBuffer(account);
    Status s = table.Get(B_GET_EQUAL, key, record);
    std::size_t levels = 0;
    while (climb && s.Ok() && record.Level != '1' && ++levels < kMaxLevels) {
        // The key is set before the parent is read, so a failed parent read leaves that parent's
        // number in the block.
        bwps::text::Put(b.Key, ACCOUNT_NUMBER_WIDTH,
                        TrimRight(FieldText(record.Parent, 11)).c_str(), ' ');
        key = AccountKeyBuffer(record.Parent);
        s = table.Get(B_GET_EQUAL, key, record);
    }
    b.Status = s.status;
    return s.status;
}

// The variable arguments are indices into the interface record's Accounts, and the list ends at
// the first index outside 0 to 11, such as -1. Each account is read in turn and the first failure
// stops the list. Not-found or end-of-file shows kInterfaceAccountDoesNotExistIn with the key and
// the index's name from text list 403. Any other status shows the database error window. Returns
// the last status, which is 0 when every account was read.
int ReadPostingAccounts(int climb, uint16_t accounts, TagAccount* out, const void* interfaceRecord,
                        TagPostingStatus* block, ...)
{
    if (interfaceRecord == nullptr)
        return B_INVALID_OPERATION;
    const auto* interface = static_cast<const TagInterfaceRecord*>(interfaceRecord);
    TagPostingStatus localBlock;
    TagPostingStatus* b = block != nullptr ? block : &localBlock;
    int status = 0;
    va_list args;
    va_start(args, block);
    for (int index = va_arg(args, int); index >= 0 && index <= 11; index = va_arg(args, int)) {
        status = ReadPostingAccount(climb, accounts, interface->Accounts[index], out, b);
        if (status == 0)
            continue;
        if (status == B_END_OF_FILE || status == B_KEY_NOT_FOUND) {
            // 168 matches the limit passed to FxTextListLoad. The index < count test guards the
            // lookup, and the list is freed only when it loaded.
            char* names[168] = {};
            int width = 0, count = 0;
            std::string name;
            if (FxTextListLoad(403, names, &width, &count, 168) == 0) {
                if (index < count && names[index] != nullptr)
                    name = names[index];
                FxTextListFree(names);
            }
            PostingErrorWindow(bwps::msg::kInterfaceAccountDoesNotExistIn, kMissingAccountKeys, 2,
                               1, {FieldText(b->Key, sizeof b->Key), name});
        } else {
            PostingDatabaseErrorWindow(2, 1, status, B_GET_EQUAL, No(FileNo::Accounts));
        }
        break;
    }
    va_end(args);
    return status;
}

}  // extern "C"

// Each C entry point above is bound here to a fixed ordinal through BWPS_ORDINAL.
BWPS_ORDINAL(1, PostAccountAmount);
BWPS_ORDINAL(2, AccountHasAmounts);
BWPS_ORDINAL(3, ValidateAccountNo);
BWPS_ORDINAL(4, ValidateAccountKeepPosition);
BWPS_ORDINAL(5, AccountTypeText);
BWPS_ORDINAL(6, GetDifferenceAccount);
BWPS_ORDINAL(7, IsDifferenceAccount);
BWPS_ORDINAL(8, InitAccountRecord);
BWPS_ORDINAL(9, CompareAccountRecords);
BWPS_ORDINAL(10, BuildAccountNo);
BWPS_ORDINAL(12, ReadAccountRecord);
BWPS_ORDINAL(104, ReadPostingAccount);
BWPS_ORDINAL(105, PostAccountAmountStatus);
BWPS_ORDINAL(106, LockDifferenceAccount);
BWPS_ORDINAL(114, ReadPostingAccounts);
