// Ledger records and their posting to the chart of accounts: walking the
// unposted transactions, writing, merging and removing ledger lines, the
// journal numbers, posting a whole transaction to the chart, and the
// "0CurrPosting   " record of a posting run.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/messages.h"
#include "bwps/money.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/status_windows.h"
#include "fx.h"
#include "posting/chart_internal.h"
#include "posting/journal_numbers.h"
#include "posting/posting_internal.h"

using namespace bwps;
using namespace bwps::posting;

namespace {

// Ledger services behind numbered C entry points. They walk unposted ledger or assembly headers in
// a date range, read and update records by key, draw journal numbers, insert headers, and add,
// merge or remove ledger lines. They also post a whole transaction to the chart of accounts and
// keep the current posting run record in the general file. Each borrows open handles from the
// caller, and several report through a TagPostingStatus block that ShowPostingStatus turns into a
// window. PostTransactionToChart serves all three posting entries: it reads and checks every line,
// then rolls the amounts up and marks the header posted inside one record-manager batch.
constexpr int kAssemblyHeaderSize = 70;
// Bytes in one assembly detail line, read into a fixed buffer by AssemblyHasItemIn.
constexpr int kAssemblyLineSize = 72;
// The largest record a caller's buffer is taken to hold: RecordLength refuses longer files, and
// RestoreKeyPosition reads with this length.
constexpr int kRecordBuffer = 4096;
// Byte offsets inside the caller's period block: a 16-bit period index, and a byte whose nonzero
// value selects the alternate year in PostChartOfAccountsLocked.
constexpr int kPeriodIndexOffset = 11;
constexpr int kNextYearOffset = 2;
// Key lists of the ledger posting's error windows.
constexpr int kOutOfBalanceKeys = 121;
constexpr int kDifferenceAccountKeys = 122;
constexpr int kMissingLineAccountKeys = 123;

TagPostingStatus& BlockOr(TagPostingStatus* block, TagPostingStatus& local)
{
    // Callers may pass no block; the functions then fill a local one, so every status path can
    // write to a block without testing for null.
    return block != nullptr ? *block : local;
}
void ClearBlock(TagPostingStatus& block, FileNo file, int operation)
{
    // Everything is zeroed first, so a PostingCode, StopFlag or Key left from an earlier call
    // never carries into a new result.
    std::memset(&block, 0, sizeof block);
    block.FileNumber = No(file);
    block.Operation = operation;
}
int Finish(TagPostingStatus& block, const Status& s)
{
    // The status is always stored. Operation and file are taken from a failing status only, and
    // the file only when the status names one, so a success keeps the step the caller set.
    block.Status = s.status;
    if (!s.Ok()) {
        block.Operation = s.operation;
        if (s.file != FileNo::None)
            block.FileNumber = No(s.file);
    }
    return s.status;
}

int RecordLength(int fileNumber)
{
    // Returns 0 for an unknown file or for one longer than kRecordBuffer; callers treat 0 as an
    // invalid operation.
    const int32_t length = GetDataFileRecordLength(fileNumber);
    return length > 0 && length <= kRecordBuffer ? length : 0;
}

bool SameTransaction(const TagLedgerDetail& line, const TagLedgerKey& key)
{
    // Compares the fixed-width journal and number fields, padding included, so the first line of
    // the next transaction ends a walk begun at the key.
    return FieldText(line.JournalCode, LEDGER_JOURNAL_WIDTH) ==
               FieldText(key.JournalCode, LEDGER_JOURNAL_WIDTH) &&
           FieldText(line.TranNo, LEDGER_NUMBER_WIDTH) ==
               FieldText(key.TranNo, LEDGER_NUMBER_WIDTH);
}

TagLedgerKey KeyOf(const char* journal, const char* number)
{
    // Zero-initialised, so the bytes past the journal and number are the same for every key built
    // here.
    TagLedgerKey key{};
    JournalKey(key.JournalCode, journal);
    bwps::text::Put(key.TranNo, sizeof key.TranNo, number);
    return key;
}

// Every line of one transaction, read by key 0 from its first.
Status ReadTransactionLines(Table& lines, const TagLedgerKey& wanted,
                            std::vector<TagLedgerDetail>& out)
{
    out.clear();
    lines.SetKey(0);
    KeyBuffer key;
    key.Set(wanted);
    TagLedgerDetail line;
    // Reads from the first line at or after the key. A transaction with no lines gives an empty
    // list and success, and so does reaching the end of the file.
    Status s = lines.Get(B_GET_GE, key, line);
    while (s.Ok() && SameTransaction(line, wanted)) {
        out.push_back(line);
        s = lines.Get(B_GET_NEXT, key, line);
    }
    if (s.Ok() || s.NotFound())
        return Success();
    return s;
}

// Sets how PostTransactionToChart behaves: locked adds a wait lock to each account roll-up and
// releases it after the line, lockHeader also locks the header for its update, and reportRollUp
// shows errors to the user as well as returning them.
struct ChartPosting {
    bool locked = false;
    bool lockHeader = false;
    bool reportRollUp = false;  // PostGLToAccounts reports; the others fill the block
};

// The shared body of PostChartOfAccounts, its locked form and
// PostGLToAccounts: the whole transaction is read and checked first, then
// every line is rolled up and the header marked posted inside one
// record-manager transaction.
int PostTransactionToChart(uint16_t headers, uint16_t lines, uint16_t accounts, double* debitTotal,
                           double* creditTotal, int alternate, int period, TagGLHeader* header,
                           TagPostingStatus& block, const ChartPosting& how)
{
    // The totals start at zero, so a caller that passes them to ShowPostingStatus sees zeros after
    // an early failure.
    double debits = 0.0, credits = 0.0;
    if (debitTotal != nullptr)
        *debitTotal = 0.0;
    if (creditTotal != nullptr)
        *creditTotal = 0.0;
    Table lineTable, accountTable, headerTable;
    lineTable.Borrow(FileNo::LedgerDetail, lines);
    accountTable.Borrow(FileNo::Accounts, accounts);
    headerTable.Borrow(FileNo::LedgerHeader, headers);
    const TagLedgerKey wanted = KeyOf(header->JournalCode, header->TranNo);
    // The block starts as a line read of this transaction's key, so an early failure names the
    // line file and the key.
    ClearBlock(block, FileNo::LedgerDetail, B_GET_GE);
    std::memcpy(block.Key, &wanted, sizeof wanted);

    FxStatus* progress = FxStatusOpen("RSMsgPostingCOA", 0);
    // close() can run on every return: it clears the pointer, so the status window is closed only
    // once.
    auto close = [&] {
        if (progress != nullptr)
            FxStatusClose(progress);
        progress = nullptr;
    };

    std::vector<TagLedgerDetail> all;
    Status s = ReadTransactionLines(lineTable, wanted, all);
    if (!s.Ok()) {
        close();
        if (how.reportRollUp)
            s.Report(1, 0);
        return Finish(block, s);
    }
    bool anyAmount = false;
    for (const TagLedgerDetail& line : all) {
        // Except when reportRollUp is set, a difference account is accepted only in journal "SU";
        // in any other journal the posting stops with POSTING_DIFFERENCE_ACCOUNT before anything
        // is written.
        if (!how.reportRollUp && IsDifferenceAccount(line.Account) &&
            TrimRight(FieldText(line.JournalCode, LEDGER_JOURNAL_WIDTH)) != "SU") {
            close();
            block.PostingCode = POSTING_DIFFERENCE_ACCOUNT;
            block.Status = POSTING_DIFFERENCE_ACCOUNT;
            return POSTING_DIFFERENCE_ACCOUNT;
        }
        // A non-finite amount stops the posting as an invalid operation on the line file.
        if (!std::isfinite(line.Amount)) {
            close();
            return Finish(block, {B_INVALID_OPERATION, B_GET_NEXT, FileNo::LedgerDetail});
        }
        // anyAmount records whether any line has a nonzero amount; it decides below whether a zero
        // transaction becomes a deleted marker.
        double amount = line.Amount;
        if (!FxIsZeroAmount(&amount))
            anyAmount = true;
        (line.DebitCredit == 'D' ? debits : credits) += line.Amount;
    }
    // Both totals pass through money::Cents before they are handed back and compared, so the
    // caller gets the values that were tested.
    debits = money::Cents(debits);
    credits = money::Cents(credits);
    if (debitTotal != nullptr)
        *debitTotal = debits;
    if (creditTotal != nullptr)
        *creditTotal = credits;
    // When the totals differ, the reporting form shows the message and returns -1; the other forms
    // set PostingCode and Status, so ShowPostingStatus can show both totals.
    if (!FxAmountsEqual(debits, credits)) {
        close();
        if (how.reportRollUp) {
            ShowMessage(bwps::msg::kDebitsAndCreditsOfLedgerTransaction, MESSAGE_DEFAULT_CONTEXT);
            return -1;
        }
        block.PostingCode = POSTING_OUT_OF_BALANCE;
        block.Status = POSTING_OUT_OF_BALANCE;
        return POSTING_OUT_OF_BALANCE;
    }

    // Everything from here on, each account roll-up and the header update, runs in one batch; any
    // failure aborts it, so no account keeps part of the transaction.
    JoinedBatch batch;
    if (!batch.Ok()) {
        close();
        return Finish(block, batch.Begun());
    }
    // Every account of every line, and the accounts above them, must be
    // there before the first amount is added.
    for (const TagLedgerDetail& line : all) {
        bool missingParent = false;
        // This first pass runs with no progress window, no lock bias and a final false argument,
        // before any amount is added. A failure names the account in the block's key, and with
        // reportRollUp a missing parent account gets its own message.
        s = RollUpAmount(accountTable, line.Account, line.DebitCredit, alternate, period,
                         line.Amount, nullptr, 0, missingParent, false);
        if (!s.Ok()) {
            close();
            batch.Abort();
            ClearBlock(block, FileNo::Accounts, B_GET_EQUAL);
            bwps::text::Put(block.Key, ACCOUNT_NUMBER_WIDTH, line.Account);
            if (how.reportRollUp) {
                if (missingParent)
                    ShowMessage(bwps::msg::kAccountMissing, MESSAGE_DEFAULT_CONTEXT);
                else
                    s.Report(1, 0);
            }
            return Finish(block, s);
        }
    }
    // With locked set, each account read waits for its lock, and the locks are released after each
    // line, so only one line's accounts are held at a time.
    const int lockBias = how.locked ? B_LOCK_MULTI_WAIT : 0;
    for (const TagLedgerDetail& line : all) {
        ClearBlock(block, FileNo::Accounts, B_GET_EQUAL);
        bwps::text::Put(block.Key, ACCOUNT_NUMBER_WIDTH, line.Account);
        bool missingParent = false;
        s = RollUpAmount(accountTable, line.Account, line.DebitCredit, alternate, period,
                         line.Amount, progress, lockBias, missingParent);
        if (how.locked)
            accountTable.UnlockAll();
        if (!s.Ok()) {
            close();
            batch.Abort();
            if (how.reportRollUp) {
                if (missingParent)
                    ShowMessage(bwps::msg::kAccountMissing, MESSAGE_DEFAULT_CONTEXT);
                else
                    s.Report(1, 0);
            }
            return Finish(block, s);
        }
    }
    close();

    // The header is read again by key 0 and updated last, still inside the batch; block now names
    // a header update.
    ClearBlock(block, FileNo::LedgerHeader, B_UPDATE);
    std::memcpy(block.Key, &wanted, sizeof wanted);
    KeyBuffer key;
    key.Set(wanted);
    TagGLHeader stored;
    headerTable.SetKey(0);
    // Only the locked form with lockHeader set reads the header with a no-wait lock, and that lock
    // is released on both paths after the update.
    const int headerLock = how.locked && how.lockHeader ? B_LOCK_MULTI_NOWAIT : 0;
    s = headerTable.Get(B_GET_EQUAL + headerLock, key, stored);
    if (!s.Ok()) {
        if (headerLock != 0)
            headerTable.UnlockAll();
        batch.Abort();
        s.Report(1, 0);
        return Finish(block, s);
    }
    stored.DebitTotal = debits;
    stored.Posted = 'Y';
    double total = debits;
    const bool zero = FxIsZeroAmount(&total) != 0;
    // A transaction is also marked deleted in two cases. In the locked forms this needs a zero
    // debit total, no line with an amount and a journal other than "IA"; in the plain form a zero
    // total is enough; with reportRollUp it never happens. Example: a locked posting of journal
    // "SA" whose lines are all 0.00 becomes a deleted marker.
    const bool markDeleted =
        how.locked ? zero && !anyAmount &&
                         Trim(FieldText(stored.JournalCode, LEDGER_JOURNAL_WIDTH)) != "IA"
                   : zero && !how.reportRollUp;
    if (markDeleted) {
        stored.Deleted = 'Y';
        bwps::text::Put(stored.Reference, LEDGER_DELETED_TEXT);
    }
    s = headerTable.Update(stored);
    if (headerLock != 0)
        headerTable.UnlockAll();
    // The batch is committed only after the header update succeeded, and the caller's header is
    // replaced only when everything succeeded.
    if (s.Ok())
        s = batch.Commit();
    if (!s.Ok()) {
        batch.Abort();
        if (how.reportRollUp)
            s.Report(1, 0);
        return Finish(block, s);
    }
    *header = stored;
    return Finish(block, s);
}

}  // namespace

extern "C" {

char* GetRecordDateAndDeleted(int* deleted, int32_t* date, int fileNumber, void* record)
{
    // The outputs start at zero, so an unknown file or a null record reports not deleted with date
    // 0 and returns null.
    if (deleted != nullptr)
        *deleted = 0;
    if (date != nullptr)
        *date = 0;
    if (record == nullptr)
        return nullptr;
    char* bytes = static_cast<char*>(record);
    int dateOffset = 0, textOffset = 0;
    // Assembly headers use the fixed offsets below; ledger headers take theirs from TagGLHeader's
    // TranDate and Reference.
    if (fileNumber == No(FileNo::AssemblyHeader)) {
        dateOffset = 37;
        textOffset = 26;
    } else if (fileNumber == No(FileNo::LedgerHeader)) {
        dateOffset = offsetof(TagGLHeader, TranDate);
        textOffset = offsetof(TagGLHeader, Reference);
    } else {
        return nullptr;
    }
    if (date != nullptr)
        std::memcpy(date, bytes + dateOffset, 4);
    // A record counts as deleted when the first 11 bytes of its text field equal
    // LEDGER_DELETED_TEXT, the text that RemoveGLTransaction and the chart posting write into
    // Reference.
    if (deleted != nullptr)
        *deleted = FieldText(bytes + textOffset, 11) == LEDGER_DELETED_TEXT ? 1 : 0;
    // For either file, the returned pointer is at TagGLHeader's Posted offset; NextUnpostedInRange
    // reads and sets the posted flag through it.
    return bytes + offsetof(TagGLHeader, Posted);
}

int NextUnpostedInRange(char deleteFlag, int operation, uint16_t handle, int fileNumber, void* key,
                        void* record, const void* range, TagPostingStatus* block)
{
    TagPostingStatus local;
    TagPostingStatus& b = BlockOr(block, local);
    ClearBlock(b, static_cast<FileNo>(fileNumber), operation);
    // Only the assembly and ledger header files are walked; any other file, or a null record or
    // range, is an invalid operation.
    if (record == nullptr || range == nullptr ||
        (fileNumber != No(FileNo::AssemblyHeader) && fileNumber != No(FileNo::LedgerHeader)))
        return b.Status = B_INVALID_OPERATION;
    const int length =
        fileNumber == No(FileNo::LedgerHeader) ? int(sizeof(TagGLHeader)) : kAssemblyHeaderSize;
    int32_t first = 0, last = 0;
    // The range block holds the first and last date as 32-bit values, and both are inclusive
    // bounds.
    std::memcpy(&first, static_cast<const char*>(range) + 21, 4);
    std::memcpy(&last, static_cast<const char*>(range) + 25, 4);
    KeyBuffer localKey;
    uint8_t* keyBytes = key != nullptr ? static_cast<uint8_t*>(key) : localKey.bytes;
    // Lock biases are added in hundreds, so % 100 also recognises a locked B_GET_GE. Only then is
    // the key set to the first date, so the walk starts at the range; other operations go on from
    // the caller's key.
    if (operation % 100 == B_GET_GE)
        std::memcpy(keyBytes, &first, 4);
    Table table;
    table.Borrow(static_cast<FileNo>(fileNumber), handle);
    Status s = table.Get(operation, keyBytes, record, length);
    while (s.Ok()) {
        int deleted = 0;
        int32_t date = 0;
        char* posted = GetRecordDateAndDeleted(&deleted, &date, fileNumber, record);
        // The walk relies on the key being in date order: the first record past either bound ends
        // it as end of file.
        if (date < first || date > last) {
            s = {B_END_OF_FILE, B_GET_NEXT, static_cast<FileNo>(fileNumber)};
            break;
        }
        // The first record that is neither deleted nor posted is returned. Posted means any flag
        // other than 'N', 'n' or zero.
        if (!deleted && (*posted == 'N' || *posted == 'n' || *posted == 0))
            break;
        // Deleted records met on the way are removed when deleteFlag is yes; otherwise they are
        // marked posted and rewritten, so a later walk passes over them.
        if (deleted) {
            if (IsYes(deleteFlag)) {
                s = table.Delete();
            } else {
                *posted = 'Y';
                s = table.Write(B_UPDATE, record, length);
            }
            if (!s.Ok())
                break;
        }
        s = table.Get(B_GET_NEXT, keyBytes, record, length);
    }
    // End of file and key not found are normal ends. Any other error shows a database window and
    // sets StopFlag so the caller stops.
    if (!s.Ok() && !s.NotFound()) {
        ShowDatabaseErrorWindow(6, 1, s.status, s.operation, fileNumber, nullptr);
        b.StopFlag = 1;
    }
    // On success the block keeps the caller's operation; otherwise it names the step that failed.
    b.Operation = s.Ok() ? b.Operation : s.operation;
    b.Status = s.status;
    return s.status;
}

int ReadRecordByKey(uint16_t handle, int fileNumber, const char* key, void* record,
                    TagPostingStatus* block)
{
    TagPostingStatus local;
    TagPostingStatus& b = BlockOr(block, local);
    ClearBlock(b, static_cast<FileNo>(fileNumber), B_GET_EQUAL);
    const int length = RecordLength(fileNumber);
    // A null key or record, or a file whose length is unknown or too large, is refused without
    // reading.
    if (key == nullptr || record == nullptr || length == 0)
        return b.Status = B_INVALID_OPERATION;
    // The key is put into the block first, so a report names the key sought, and the read uses a
    // copy of it.
    bwps::text::Put(b.Key, sizeof b.Key, key);
    KeyBuffer buffer;
    std::memcpy(buffer.bytes, b.Key, sizeof b.Key);
    Table table;
    table.Borrow(static_cast<FileNo>(fileNumber), handle);
    return Finish(b, table.Get(B_GET_EQUAL, buffer.bytes, record, length));
}

int UpdateRecord(uint16_t handle, int fileNumber, void* record, TagPostingStatus* block)
{
    TagPostingStatus local;
    TagPostingStatus& b = BlockOr(block, local);
    ClearBlock(b, static_cast<FileNo>(fileNumber), B_UPDATE);
    // The record is written with the file's full record length from the record manager, not with a
    // length from the caller.
    const int length = RecordLength(fileNumber);
    if (record == nullptr || length == 0)
        return b.Status = B_INVALID_OPERATION;
    Table table;
    table.Borrow(static_cast<FileNo>(fileNumber), handle);
    return Finish(b, table.Write(B_UPDATE, record, length));
}

int DrawJournalNumber(uint16_t journals, const char* journal, char* numberOut,
                      TagPostingStatus* block)
{
    TagPostingStatus local;
    TagPostingStatus& b = BlockOr(block, local);
    ClearBlock(b, FileNo::Journals, B_GET_EQUAL);
    char code[LEDGER_JOURNAL_WIDTH];
    JournalKey(code, journal);
    // The block keeps the journal code so that a failure names it; the result is
    // TakeJournalNumber's status.
    std::memcpy(b.Key, code, sizeof code);
    Table table;
    table.Borrow(FileNo::Journals, journals);
    TagJournal record;
    return Finish(b, TakeJournalNumber(table, code, true, numberOut, record));
}

int InsertGLHeaderRecord(uint16_t headers, TagGLHeader* header, TagPostingStatus* block)
{
    TagPostingStatus local;
    TagPostingStatus& b = BlockOr(block, local);
    ClearBlock(b, FileNo::LedgerHeader, B_INSERT);
    if (header == nullptr)
        return b.Status = B_INVALID_OPERATION;
    // The block keeps the header's key so that a failed insert names the transaction.
    std::memcpy(b.Key, header, LEDGER_KEY_WIDTH);
    Table table;
    table.Borrow(FileNo::LedgerHeader, headers);
    Status s = table.Insert(*header);
    if (!s.Ok())
        return Finish(b, s);
    char journal[LEDGER_JOURNAL_WIDTH], number[LEDGER_NUMBER_WIDTH];
    std::memcpy(journal, header->JournalCode, sizeof journal);
    std::memcpy(number, header->TranNo, sizeof number);
    // After the insert, the journal and number go to FindDeletedMarkerByNumber with the same
    // block, and its result is returned.
    return FindDeletedMarkerByNumber(headers, journal, number, header, &b);
}

int AddGLDetailAmount(int merge, uint16_t lines, int32_t* debitCounter, int32_t* creditCounter,
                      TagLedgerDetail* line, TagPostingStatus* block)
{
    TagPostingStatus local;
    TagPostingStatus& b = BlockOr(block, local);
    ClearBlock(b, FileNo::LedgerDetail, B_GET_EQUAL);
    if (line == nullptr || debitCounter == nullptr || creditCounter == nullptr ||
        !std::isfinite(line->Amount))
        return b.Status = B_INVALID_OPERATION;
    Table table;
    table.Borrow(FileNo::LedgerDetail, lines);
    // The caller's key is saved and set back at the end; key 1 finds a line by journal, number and
    // account.
    const int keptKey = table.Key();
    table.SetKey(1);
    // A negative amount is stored as a positive one on the other side: a debit of -15.00 becomes a
    // credit of 15.00.
    if (line->Amount < 0) {
        line->DebitCredit = line->DebitCredit == 'D' ? 'C' : 'D';
        line->Amount = -line->Amount;
    }
    TagLedgerDetail found{};
    Status s{B_KEY_NOT_FOUND, B_GET_EQUAL, FileNo::LedgerDetail};
    if (merge) {
        TagLedgerAccountKey wanted{};
        std::memcpy(wanted.JournalCode, line->JournalCode, sizeof wanted.JournalCode);
        std::memcpy(wanted.TranNo, line->TranNo, sizeof wanted.TranNo);
        std::memcpy(wanted.Account, line->Account, sizeof wanted.Account);
        KeyBuffer key;
        key.Set(wanted);
        s = table.Get(B_GET_EQUAL, key, found);
    }
    // With merge off, or with no line yet for that account, a new line is inserted. Its number
    // comes from the counter of its side, which is then advanced: with the credit counter at 4,
    // the line gets 4 and the counter becomes 5.
    if (!merge || s.Is(B_KEY_NOT_FOUND)) {
        b.Operation = B_INSERT;
        int32_t& counter = line->DebitCredit == 'D' ? *debitCounter : *creditCounter;
        line->LineNo = static_cast<uint16_t>(counter);
        counter += 1;
        s = table.Insert(*line);
    } else if (s.Ok()) {
        b.Operation = B_UPDATE;
        if (found.DebitCredit == line->DebitCredit) {
            found.Amount = money::Cents(found.Amount + line->Amount);
        } else {
            found.Amount = money::Cents(found.Amount - line->Amount);
            if (found.Amount < 0) {
                found.DebitCredit = found.DebitCredit == 'D' ? 'C' : 'D';
                int32_t& counter = found.DebitCredit == 'D' ? *debitCounter : *creditCounter;
                found.LineNo = static_cast<uint16_t>(counter);
                counter += 1;
                found.Amount = -found.Amount;
            }
        }
        s = table.Update(found);
    }
    // A read error other than key not found skips both branches; the key is restored and the error
    // returned.
    table.SetKey(keptKey);
    b.Status = s.status;
    return s.status;
}

int PostChartOfAccounts(uint16_t headers, uint16_t lines, uint16_t accounts, double* debitTotal,
                        double* creditTotal, const void* periodInfo, TagGLHeader* header,
                        TagPostingStatus* block)
{
    // The plain form is the locked form called with -1, which turns both locks off.
    return PostChartOfAccountsLocked(headers, lines, accounts, debitTotal, creditTotal, periodInfo,
                                     header, block, -1);
}

int PostChartOfAccountsLocked(uint16_t headers, uint16_t lines, uint16_t accounts,
                              double* debitTotal, double* creditTotal, const void* periodInfo,
                              TagGLHeader* header, TagPostingStatus* block, int lockFlag)
{
    TagPostingStatus local;
    TagPostingStatus& b = BlockOr(block, local);
    // A null header or period block is refused before anything is read.
    if (header == nullptr || periodInfo == nullptr) {
        ClearBlock(b, FileNo::LedgerDetail, B_GET_GE);
        return b.Status = B_INVALID_OPERATION;
    }
    const auto* info = static_cast<const uint8_t*>(periodInfo);
    int16_t period = 0;
    // The period index and the alternate-year byte come from the period block. lockFlag 0 locks
    // each account, and a value above 0 locks the header too.
    std::memcpy(&period, info + kPeriodIndexOffset, 2);
    ChartPosting how;
    how.locked = lockFlag >= 0;  // the plain form passes -1
    how.lockHeader = lockFlag > 0;
    return PostTransactionToChart(headers, lines, accounts, debitTotal, creditTotal,
                                  info[kNextYearOffset] != 0, period, header, b, how);
}

int PostGLToAccounts(uint16_t headers, uint16_t lines, uint16_t accounts, int period, int alternate,
                     TagGLHeader* header)
{
    if (header == nullptr)
        return B_INVALID_OPERATION;
    Table headerTable;
    headerTable.Borrow(FileNo::LedgerHeader, headers);
    headerTable.SetKey(0);
    KeyBuffer key;
    key.Set(KeyOf(header->JournalCode, header->TranNo));
    TagGLHeader stored;
    // The stored header is read first, so the posting works from the stored copy and not the
    // caller's; a missing header is reported and its status returned.
    Status s = headerTable.Get(B_GET_EQUAL, key, stored);
    if (!s.Ok()) {
        s.Report(1, 0);
        return s.status;
    }
    TagPostingStatus block;
    ChartPosting how;
    // This form reports its own errors, skips the difference-account check, returns -1 when out of
    // balance and never marks the header deleted; the caller's header is replaced only on success.
    how.reportRollUp = true;
    const int result = PostTransactionToChart(headers, lines, accounts, nullptr, nullptr, alternate,
                                              period, &stored, block, how);
    if (result == 0)
        *header = stored;
    return result;
}

int ShowPostingStatus(double debitTotal, double creditTotal, const TagGLHeader* header,
                      TagPostingStatus* block)
{
    // Returns 0 when there is nothing to show, clearing StopFlag when the status is zero. After
    // showing a window it returns 1 with StopFlag set, so the run stops.
    if (block == nullptr)
        return 0;
    if (block->Status == 0) {
        block->StopFlag = 0;
        return 0;
    }
    const std::string journal =
        header != nullptr ? bwps::text::FieldTrim(header->JournalCode, LEDGER_JOURNAL_WIDTH) : "";
    const std::string number =
        header != nullptr ? bwps::text::FieldTrim(header->TranNo, LEDGER_NUMBER_WIDTH) : "";
    // With no posting code the status is a record-manager failure: key not found means a line's
    // account is missing, named from the block's key; any other status gets the general database
    // window.
    if (block->PostingCode == 0) {
        if (block->Status == B_KEY_NOT_FOUND)
            ShowErrorMessageWindow(bwps::msg::kAccountOfLedgerLineDoesNot, kMissingLineAccountKeys,
                                   2, 1, FieldText(block->Key, sizeof block->Key).c_str(),
                                   journal.c_str(), number.c_str(), nullptr);
        else
            ShowDatabaseErrorWindow(6, 1, block->Status, block->Operation, block->FileNumber,
                                    nullptr);
    } else if (block->PostingCode == POSTING_DIFFERENCE_ACCOUNT) {
        ShowErrorMessageWindow(bwps::msg::kDifferenceAccountCanOnlyBeUsed, kDifferenceAccountKeys,
                               3, 1, journal.c_str(), number.c_str(), nullptr);
    } else if (block->PostingCode == POSTING_OUT_OF_BALANCE) {
        // The balance screen shows the two totals as amounts.
        ShowErrorMessageWindow(bwps::msg::kDebitsAndCreditsOfThisLedger, kOutOfBalanceKeys, 2, 1,
                               &debitTotal, &creditTotal, journal.c_str(), number.c_str(), nullptr);
    }
    block->StopFlag = 1;
    return 1;
}

int SelectKeySavePosition(int* savedKey, int wantedKey, uint16_t handle, uint32_t* position)
{
    Table table;
    table.Borrow(FileNo::None, handle);
    // The current key always goes back through savedKey. When it is already the wanted key nothing
    // else happens, and no position is saved.
    const int key = table.Key();
    if (savedKey != nullptr)
        *savedKey = key;
    if (key == wantedKey)
        return 0;
    // The record's position is taken before the key changes, so RestoreKeyPosition can read the
    // record again; a failed position read saves 0, which makes the restore skip the read.
    uint32_t kept = 0;
    if (!table.Position(kept).Ok())
        kept = 0;
    if (position != nullptr)
        *position = kept;
    return table.SetKey(wantedKey).status;
}

int RestoreKeyPosition(int savedKey, int currentKey, uint16_t handle, uint32_t position,
                       void* record)
{
    // Equal keys mean that SelectKeySavePosition changed nothing, so there is nothing to undo.
    if (savedKey == currentKey)
        return 0;
    Table table;
    table.Borrow(FileNo::None, handle);
    Status s = table.SetKey(savedKey);
    if (s.Ok() && position != 0 && record != nullptr) {
        KeyBuffer key;
        // The position goes in the record's first four bytes, where a direct read takes it, and
        // the record is read back into the caller's buffer on the saved key.
        std::memcpy(record, &position, 4);
        s = table.Get(B_GET_DIRECT, key.bytes, record, kRecordBuffer);
    }
    return s.status;
}

int AssemblyHasItemIn(uint16_t details, uint16_t items, const char* assemblyKey)
{
    if (assemblyKey == nullptr)
        return 0;
    constexpr int kKeyWidth = 11, kItemOffset = 13, kItemWidth = 15;
    Table lines, products;
    lines.Borrow(FileNo::AssemblyDetail, details);
    products.Borrow(FileNo::Products, items);
    KeyBuffer key;
    std::memcpy(key.bytes, assemblyKey, kKeyWidth);
    unsigned char line[kAssemblyLineSize] = {};
    Status s = lines.Get(B_GET_GE, key.bytes, line, kAssemblyLineSize);
    // Lines are read from the first at or after the key while their first key bytes match. The
    // first line whose item is found in the products file returns 1; 0 means none was found or a
    // read ended the walk.
    while (s.Ok() && std::memcmp(line, assemblyKey, kKeyWidth) == 0) {
        KeyBuffer itemKey;
        std::memcpy(itemKey.bytes, line + kItemOffset, kItemWidth);
        itemKey.bytes[kItemWidth - 1] = 0;
        ProductRecord product;
        if (products.Get(B_GET_EQUAL, itemKey, product).Ok())
            return 1;
        s = lines.Get(B_GET_NEXT, key.bytes, line, kAssemblyLineSize);
    }
    return 0;
}

int ReadCurrentPosting(int settings, TagCurrentPosting* out)
{
    TagCurrentPosting local;
    // The record goes to the caller's buffer, or to a local one when out is null.
    TagCurrentPosting& record = out != nullptr ? *out : local;
    Table table;
    // A settings handle below 1 makes this function open the general file itself; otherwise the
    // caller's handle is used.
    if (settings < 1) {
        Status opened = table.Open(FileNo::General);
        if (!opened.Ok()) {
            opened.Report(1, 0);
            return 0;
        }
    } else {
        table.Borrow(FileNo::General, static_cast<uint16_t>(settings));
    }
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_CURRPOSTING, GENERAL_KEY_SIZE);
    Status s = table.Get(B_GET_EQUAL, key, record);
    // A missing record is created blank with only its key, so that later reads and
    // WriteCurrentPosting's locked update find it; the insert status is returned.
    if (s.Is(B_KEY_NOT_FOUND)) {
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.Key, GENERAL_KEY_CURRPOSTING, GENERAL_KEY_SIZE);
        s = table.Insert(record);
        if (!s.Ok())
            s.Report(1, 0);
        return s.status;
    }
    // A status for which InUse holds, other than incompatible mode or a permission error, is not
    // reported and returns 0.
    if (s.InUse() && !s.Is(B_INCOMPATIBLE_MODE) && !s.Is(B_PERMISSION_ERROR))
        return 0;
    if (!s.Ok())
        s.Report(1, 0);
    return s.status;
}

int WriteCurrentPosting(int settings, const TagCurrentPosting* record)
{
    if (record == nullptr)
        return 0;
    Table table;
    if (settings < 1) {
        Status opened = table.Open(FileNo::General);
        if (!opened.Ok()) {
            opened.Report(1, 0);
            return 0;
        }
    } else {
        table.Borrow(FileNo::General, static_cast<uint16_t>(settings));
    }
    TagCurrentPosting stored;
    // ReadCurrentPosting on the same handle makes sure the record exists; a nonzero status from it
    // ends the write with 0.
    if (ReadCurrentPosting(table.Handle(), &stored) != 0)
        return 0;
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_CURRPOSTING, GENERAL_KEY_SIZE);
    // The record is read again with a no-wait lock, which is held until the update.
    Status s = table.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, stored);
    if (!s.Ok()) {
        s.Report(1, 0);
        return 0;
    }
    // Marking a run under way while the stored record already shows one asks the user first;
    // choice starts at 1, and 1 releases the lock and gives up.
    if (stored.Flag == 'Y' && record->Flag == 'Y') {
        int choice = 1;
        AskMessage(bwps::msg::kAnotherPostingRunIsUnderWay, MESSAGE_DEFAULT_CONTEXT, &choice,
                   nullptr, nullptr, -1, -1, 0, 0, 0);
        if (choice == 1) {
            table.UnlockAll();
            return 0;
        }
    }
    // The key is forced on the written copy, so a caller's record with a different key still
    // updates this record.
    TagCurrentPosting written = *record;
    std::memcpy(written.Key, GENERAL_KEY_CURRPOSTING, GENERAL_KEY_SIZE);
    s = table.Update(written);
    table.UnlockAll();
    if (!s.Ok())
        s.Report(1, 0);
    // 1 means the record was written; 0 means a refusal or any failure.
    return s.Ok() ? 1 : 0;
}

int SetCurrentPosting(int settings, int32_t first, int32_t last)
{
    TagCurrentPosting record{};
    std::memcpy(record.Key, GENERAL_KEY_CURRPOSTING, GENERAL_KEY_SIZE);
    // Flag 'Y' together with the first and last values marks a run under way; WriteCurrentPosting
    // asks before replacing another run's record.
    record.Flag = 'Y';
    record.First = first;
    record.Last = last;
    return WriteCurrentPosting(settings, &record);
}

int ClearCurrentPosting(int settings)
{
    TagCurrentPosting record{};
    std::memcpy(record.Key, GENERAL_KEY_CURRPOSTING, GENERAL_KEY_SIZE);
    // Flag 'N' ends the run, and because the new flag is not 'Y', no question is asked.
    record.Flag = 'N';
    return WriteCurrentPosting(settings, &record);
}

int RemoveGLTransaction(int operation, uint16_t headers, uint16_t lines, const char* journal,
                        const char* number)
{
    if (journal == nullptr || number == nullptr)
        return B_INVALID_OPERATION;
    Table headerTable, lineTable;
    headerTable.Borrow(FileNo::LedgerHeader, headers);
    lineTable.Borrow(FileNo::LedgerDetail, lines);
    // The header file's key is saved and restored on every return after the header read.
    const int keptKey = headerTable.Key();
    headerTable.SetKey(0);
    const TagLedgerKey wanted = KeyOf(journal, number);
    KeyBuffer key;
    key.Set(wanted);
    JoinedBatch batch;
    TagGLHeader header;
    Status s = headerTable.Get(B_GET_EQUAL, key, header);
    if (s.Ok()) {
        // With B_UPDATE the header is kept as a marker with LEDGER_DELETED_TEXT in its reference,
        // the text GetRecordDateAndDeleted tests; any other operation is passed to Write as given.
        if (operation == B_UPDATE)
            bwps::text::Put(header.Reference, LEDGER_DELETED_TEXT);
        s = headerTable.Write(operation, &header, sizeof header);
        if (!s.Ok()) {
            headerTable.SetKey(keptKey);
            ReportRecordManagerError(s.status, 1, B_DELETE, No(FileNo::LedgerHeader), 0);
            return s.status;
        }
    }
    // Lines are removed whether or not a header was found, from the first line at the key and for
    // as long as they belong to this transaction.
    lineTable.SetKey(0);
    key.Set(wanted);
    TagLedgerDetail line;
    s = lineTable.Get(B_GET_GE, key, line);
    while (s.Ok() && SameTransaction(line, wanted)) {
        s = lineTable.Delete();
        if (!s.Ok())
            break;
        s = lineTable.Get(B_GET_NEXT, key, line);
    }
    headerTable.SetKey(keptKey);
    // Running out of lines is the normal end; any other error is reported as a failed line delete.
    if (!s.Ok() && !s.NotFound()) {
        ReportRecordManagerError(s.status, 1, B_DELETE, No(FileNo::LedgerDetail), 0);
        return s.status;
    }
    s = batch.Commit();
    return s.status;
}

int WriteGLTransaction(uint16_t headers, uint16_t lines, const char* journal, const char* number,
                       const char* description, int32_t date, double amount,
                       const TagAccount* account, const char* reference)
{
    // Returns 1 when the transaction is written, and 0 on null input, a non-finite amount or any
    // failure.
    if (journal == nullptr || number == nullptr || account == nullptr || !std::isfinite(amount))
        return 0;
    // The side follows the account type: debit-normal types book a positive amount as a debit,
    // other types as a credit, and a negative amount flips the side. Example: an expense account
    // with -25.00 gives a credit of 25.00, and any other type with 25.00 also gives a credit.
    const char side = (account->Type == ACCOUNT_ASSET || account->Type == ACCOUNT_EXPENSE ||
                       account->Type == ACCOUNT_OTHER_DEBIT)
                          ? (amount >= 0 ? 'D' : 'C')
                          : (amount >= 0 ? 'C' : 'D');
    amount = std::fabs(amount);
    TagGLHeader header{};
    JournalKey(header.JournalCode, journal);
    bwps::text::Put(header.TranNo, sizeof header.TranNo, number);
    header.TranDate = date;
    header.StartDate = date;
    if (reference != nullptr) {
        // in the reference's declared form, as the sale posting keeps it
        bwps::text::PutStoredAt(FileNo::LedgerHeader, &header, offsetof(TagGLHeader, Reference),
                                sizeof header.Reference,
                                FieldText(reference, sizeof header.Reference));
    } else {
        char text[16];
        // Without a reference, the text is the date, formatted into a buffer first padded with 10
        // spaces.
        FxPadString(text, 10, ' ');
        FxDateFormat(text, date);
        bwps::text::Put(header.Reference, sizeof header.Reference, text);
    }
    // The transaction is written already posted, neither deleted nor reversed, with the amount as
    // its debit total.
    header.Posted = 'Y';
    header.Deleted = 'N';
    header.Reverse = 'N';
    header.DebitTotal = amount;

    Table headerTable, lineTable;
    headerTable.Borrow(FileNo::LedgerHeader, headers);
    lineTable.Borrow(FileNo::LedgerDetail, lines);
    JoinedBatch batch;
    // A batch that failed to begin is reported as a failed header insert.
    Status s = batch.Ok() ? headerTable.Insert(header) : batch.Begun();
    if (!s.Ok()) {
        ReportRecordManagerError(s.status, 1, B_INSERT, No(FileNo::LedgerHeader), 0);
        return 0;
    }
    TagLedgerDetail line{};
    std::memcpy(line.JournalCode, header.JournalCode, sizeof line.JournalCode);
    std::memcpy(line.TranNo, header.TranNo, sizeof line.TranNo);
    line.LineNo = 0;
    std::memcpy(line.Account, account->Number, sizeof line.Account);
    // blank padded, as the posting keeps a line's description
    bwps::text::PutStoredAt(FileNo::LedgerDetail, &line, offsetof(TagLedgerDetail, Description),
                            sizeof line.Description, description != nullptr ? description : "");
    line.DebitCredit = side;
    line.Amount = amount;
    line.TranDate = date;
    s = lineTable.Insert(line);
    if (s.Ok()) {
        // The second line copies the first with line number 1, the account field rewritten as
        // shown and the opposite side, so debits equal credits.
        line.LineNo = 1;
        bwps::text::PutStoredAt(FileNo::LedgerDetail, &line, offsetof(TagLedgerDetail, Account),
                                sizeof line.Account, "D");
        line.DebitCredit = side == 'D' ? 'C' : 'D';
        s = lineTable.Insert(line);
    }
    if (s.Ok())
        s = batch.Commit();
    // On failure the report names the line file, the header is turned into a marker through
    // RemoveGLTransaction, and the batch is aborted.
    if (!s.Ok()) {
        ReportRecordManagerError(s.status, 1, B_INSERT, No(FileNo::LedgerDetail), 0);
        RemoveGLTransaction(B_UPDATE, headers, lines, header.JournalCode, header.TranNo);
        batch.Abort();
        return 0;
    }
    return 1;
}

int MergeGLLine(TagLedgerDetail* line, uint16_t lines, int accountType, int32_t* debitCounter,
                int32_t* creditCounter)
{
    if (line == nullptr || debitCounter == nullptr || creditCounter == nullptr ||
        !std::isfinite(line->Amount))
        return 0;
    // Asset, expense and other-debit accounts are debit-normal, and an amount's sign is read
    // against that side.
    const bool debitNormal = accountType == ACCOUNT_ASSET || accountType == ACCOUNT_EXPENSE ||
                             accountType == ACCOUNT_OTHER_DEBIT;
    Table table;
    table.Borrow(FileNo::LedgerDetail, lines);
    const int keptKey = table.Key();
    table.SetKey(1);
    TagLedgerAccountKey wanted{};
    std::memcpy(wanted.JournalCode, line->JournalCode, sizeof wanted.JournalCode);
    std::memcpy(wanted.TranNo, line->TranNo, sizeof wanted.TranNo);
    std::memcpy(wanted.Account, line->Account, sizeof wanted.Account);
    KeyBuffer key;
    key.Set(wanted);
    TagLedgerDetail found;
    Status s = table.Get(B_GET_EQUAL, key, found);
    if (s.Ok()) {
        // The stored amount is signed against the account's normal side before the new amount is
        // added. Example: for a debit-normal account, a stored credit of 20.00 and a new 50.00
        // give -20 + 50 = 30; the sum crossed to the normal side, so the line becomes a debit of
        // 30.00 and the debit counter advances.
        const bool reversed = debitNormal ? found.DebitCredit == 'C' : found.DebitCredit == 'D';
        double foundAmount = reversed ? -found.Amount : found.Amount;
        double sum = foundAmount + line->Amount;
        if ((reversed && sum > 0) || (!reversed && sum < 0)) {
            if (found.DebitCredit == 'D') {
                found.DebitCredit = 'C';
                *creditCounter += 1;
                line->LineNo = static_cast<uint16_t>(*creditCounter);
            } else {
                found.DebitCredit = 'D';
                *debitCounter += 1;
                line->LineNo = static_cast<uint16_t>(*debitCounter);
            }
        }
        if (sum < 0)
            sum = -sum;
        found.Amount = sum;
        s = table.Update(found);
        // On success the caller's line receives the stored result.
        if (s.Ok())
            *line = found;
        else
            s.Report(1, 0);
    } else if (s.Is(B_KEY_NOT_FOUND)) {
        // A new line takes its side from the sign: zero or a negative amount goes opposite the
        // normal side as a positive amount, and a positive one goes to the normal side. Its number
        // is that side's counter after advancing, so with the debit counter at 3 a new debit line
        // gets 4.
        if (line->Amount <= 0) {
            line->Amount = -line->Amount;
            line->DebitCredit = debitNormal ? 'C' : 'D';
        } else {
            line->DebitCredit = debitNormal ? 'D' : 'C';
        }
        int32_t& counter = line->DebitCredit == 'D' ? *debitCounter : *creditCounter;
        counter += 1;
        line->LineNo = static_cast<uint16_t>(counter);
        s = table.Insert(*line);
        if (!s.Ok())
            s.Report(1, 0);
    } else {
        s.Report(1, 0);
    }
    table.SetKey(keptKey);
    // Returns 1 when the line was written and 0 otherwise; errors are reported here, and the key
    // is restored either way.
    return s.Ok() ? 1 : 0;
}

}  // extern "C"

// Each entry pairs one of the functions above with its number through BWPS_ORDINAL.
BWPS_ORDINAL(98, NextUnpostedInRange);
BWPS_ORDINAL(99, GetRecordDateAndDeleted);
BWPS_ORDINAL(102, ReadRecordByKey);
BWPS_ORDINAL(103, UpdateRecord);
BWPS_ORDINAL(107, DrawJournalNumber);
BWPS_ORDINAL(108, InsertGLHeaderRecord);
BWPS_ORDINAL(109, AddGLDetailAmount);
BWPS_ORDINAL(110, PostChartOfAccounts);
BWPS_ORDINAL(111, ShowPostingStatus);
BWPS_ORDINAL(112, SelectKeySavePosition);
BWPS_ORDINAL(113, RestoreKeyPosition);
BWPS_ORDINAL(115, AssemblyHasItemIn);
BWPS_ORDINAL(116, ReadCurrentPosting);
BWPS_ORDINAL(117, WriteCurrentPosting);
BWPS_ORDINAL(118, SetCurrentPosting);
BWPS_ORDINAL(119, ClearCurrentPosting);
BWPS_ORDINAL(120, PostChartOfAccountsLocked);
BWPS_ORDINAL(201, WriteGLTransaction);
BWPS_ORDINAL(202, RemoveGLTransaction);
BWPS_ORDINAL(203, MergeGLLine);
BWPS_ORDINAL(859, PostGLToAccounts);
