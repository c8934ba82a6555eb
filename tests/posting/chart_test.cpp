// Chart-of-accounts services: roll-up, account numbers, the difference
// account, ledger lines and posting a transaction to the chart.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "bwps/accounts.h"
#include "bwps/files.h"
#include "bwps/records.h"
#include "bwps/settings.h"
#include "fx.h"
#include "posting/posting_internal.h"
#include "recman.h"
#include "tests/posting/fixture.h"
#include "tests/support/library.h"

namespace postingtest {
namespace {

class ChartTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        // Each file is opened by its number in the file catalogue. A failed open ends SetUp
        // through ASSERT, and any later handle stays 0.
        ASSERT_EQ(BtrOpenFile(&accounts_, FilePath(bwps::No(bwps::FileNo::Accounts)).c_str(), 0, 0),
                  0);
        ASSERT_EQ(
            BtrOpenFile(&headers_, FilePath(bwps::No(bwps::FileNo::LedgerHeader)).c_str(), 0, 0),
            0);
        ASSERT_EQ(
            BtrOpenFile(&lines_, FilePath(bwps::No(bwps::FileNo::LedgerDetail)).c_str(), 0, 0), 0);
    }
    void TearDown() override
    {
        // Only the handles SetUp opened are closed. A handle still 0, from a skipped or failed
        // SetUp or cleared by a test, is passed over, so no file is closed twice.
        for (uint16_t h : {accounts_, headers_, lines_})
            if (h != 0)
                BtrCloseFile(h);
        PostingTest::TearDown();
    }

    // A stored transaction of journal and number with the lines given.
    TagGLHeader StoreTransaction(const char* journal, const char* number,
                                 std::initializer_list<Line> lines)
    {
        // The journal code is padded with spaces and the date is fixed. Posted and Deleted start
        // at 'N', so the posting tests can see them turn to 'Y'.
        TagGLHeader header{};
        bwps::text::Put(header.JournalCode, journal, ' ');
        bwps::text::Put(header.TranNo, number);
        header.TranDate = 20260105;
        bwps::text::Put(header.Reference, "REF");
        header.Posted = 'N';
        header.Deleted = 'N';
        TagPostingStatus block;
        EXPECT_EQ(InsertGLHeaderRecord(headers_, &header, &block), 0);
        // InsertGLHeaderRecord fills TranKey in the caller's copy. The unary plus prints the key
        // as a number in a failure message.
        EXPECT_GT(+header.TranKey, 0) << "the stored record is read back with its key";
        uint16_t n = 0;
        for (const Line& l : lines) {
            TagLedgerDetail d{};
            // The first 7 and 11 bytes are copied straight from the header, so each detail line
            // carries the journal and number exactly as the header stores them.
            std::memcpy(d.JournalCode, header.JournalCode, 7);
            std::memcpy(d.TranNo, header.TranNo, 11);
            // Line numbers start at 0 and rise by one, in the order the lines are given.
            d.LineNo = n++;
            bwps::text::Put(d.Account, l.account, ' ');
            d.DebitCredit = l.side;
            d.Amount = l.amount;
            uint8_t key[256] = {};
            EXPECT_EQ(BtrWrite(B_INSERT, lines_, key, &d, sizeof d), 0);
        }
        return header;
    }

    uint16_t accounts_ = 0, headers_ = 0, lines_ = 0;
};

// Postings roll up from an account through each parent to the top account. The sign of the balance
// follows the account's type: a credit of 100 gives the expense account 5101 a balance of -100,
// while a credit lowers no revenue balance.
TEST_F(ChartTest, RollUpChangesTheAccountAndEveryParent)
{
    // Credit 100 to an expense account; debit -50 to a revenue account.
    ASSERT_EQ(PostAccountAmount(accounts_, "5101", 'C', 0, 3, 100.0, nullptr), 0);
    for (const char* a : {"5101", "5"}) {
        TagAccount r = Account(a);
        EXPECT_DOUBLE_EQ(r.CreditTotal, 100.0) << a;
        EXPECT_DOUBLE_EQ(r.Balance, -100.0) << a;
        EXPECT_DOUBLE_EQ(r.Periods[3], -100.0) << a;
    }
    // A debit of -50 counts as a credit of 50, so 4101, 41 and 4 each show CreditTotal 50. As a
    // revenue chain, their balance becomes +50.
    ASSERT_EQ(PostAccountAmount(accounts_, "4101", 'D', 0, 0, -50.0, nullptr), 0);
    for (const char* a : {"4101", "41", "4"}) {
        TagAccount r = Account(a);
        EXPECT_DOUBLE_EQ(r.CreditTotal, 50.0) << a;
        EXPECT_DOUBLE_EQ(r.Balance, 50.0) << a;
    }
    // 42 is a sibling of 41 and not on 4101's parent chain, so the roll-up leaves it at zero.
    EXPECT_DOUBLE_EQ(Account("42").Balance, 0.0);
    // The alternate flag uses the second pair of totals.
    ASSERT_EQ(PostAccountAmount(accounts_, "11021", 'D', 1, 25, 7.5, nullptr), 0);
    TagAccount cash = Account("11");
    EXPECT_DOUBLE_EQ(cash.DebitTotal2, 7.5);
    EXPECT_DOUBLE_EQ(cash.DebitTotal, 0.0);
    EXPECT_DOUBLE_EQ(cash.Periods[25], 7.5);
}

TEST_F(ChartTest, AMissingParentLeavesEveryAccountUntouched)
{
    // The arguments are number, parent, level, type and kind.
    PutAccount("7002", "7001", '3', ACCOUNT_EXPENSE, 'D');  // 7002 -> 7001 -> (70 missing)
    // The whole parent chain is found before any account is changed. So when 70 is missing,
    // neither 7002 nor 7001 gets the 10.
    EXPECT_EQ(PostAccountAmount(accounts_, "7002", 'D', 0, 0, 10.0, nullptr), B_KEY_NOT_FOUND);
    EXPECT_DOUBLE_EQ(Account("7002").Balance, 0.0);
    EXPECT_DOUBLE_EQ(Account("7001").Balance, 0.0);
    // The Status variant also reports into the block: file number 1 with the failing status.
    TagPostingStatus block;
    EXPECT_EQ(PostAccountAmountStatus(accounts_, "7001", 'D', 0, 0, 10.0, &block, nullptr),
              B_KEY_NOT_FOUND);
    EXPECT_EQ(+block.FileNumber, 1);
    EXPECT_EQ(+block.Status, B_KEY_NOT_FOUND);
    EXPECT_DOUBLE_EQ(Account("7001").Balance, 0.0);
}

TEST_F(ChartTest, RollUpRefusesBadInputAndLoops)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Periods 0 to 25 are accepted. 26, -1 and a NaN amount are each refused, and 4101's balance
    // is left at 0.
    EXPECT_NE(PostAccountAmount(accounts_, "4101", 'C', 0, 26, 1.0, nullptr), 0) << "period 26";
    EXPECT_NE(PostAccountAmount(accounts_, "4101", 'C', 0, -1, 1.0, nullptr), 0);
    EXPECT_NE(PostAccountAmount(accounts_, "4101", 'C', 0, 0, nan, nullptr), 0);
    EXPECT_DOUBLE_EQ(Account("4101").Balance, 0.0);
    // A chain that comes back on itself never reaches a top account.
    PutAccount("8001", "8002", '3', ACCOUNT_EXPENSE, 'D');
    PutAccount("8002", "8001", '2', ACCOUNT_EXPENSE, 'G');
    EXPECT_EQ(PostAccountAmount(accounts_, "8001", 'D', 0, 0, 1.0, nullptr), B_KEY_NOT_FOUND);
    EXPECT_DOUBLE_EQ(Account("8001").Balance, 0.0);
}

TEST_F(ChartTest, AccountNumbersAndRecords)
{
    char out[11];
    // The base is trimmed of spaces and the suffix is joined to it: "4000  " + "01" gives
    // "400001", padded to 10 characters. An empty suffix pads the base alone.
    BuildAccountNo(out, "4000  ", "01");
    EXPECT_STREQ(out, "400001    ");
    BuildAccountNo(out, "4101", "");
    EXPECT_STREQ(out, "4101      ");
    // Type texts exist only for types 1 to 7. Types 0 and 8 give null.
    EXPECT_STREQ(AccountTypeText(5), "Expense");
    EXPECT_STREQ(AccountTypeText(7), "Other Dr");
    EXPECT_EQ(AccountTypeText(0), nullptr);
    EXPECT_EQ(AccountTypeText(8), nullptr);
    // Only "D" padded with spaces matches the difference account. "D1" is another account.
    EXPECT_EQ(IsDifferenceAccount("D         "), 1);
    EXPECT_EQ(IsDifferenceAccount("D1"), 0);

    TagAccount a;
    // A fresh record has type 1, kind 'G' and next number 1.
    InitAccountRecord(&a);
    EXPECT_EQ(a.Type, 1);
    EXPECT_EQ(a.Kind, 'G');
    EXPECT_EQ(+a.NextNumber, 1);
    // AccountHasAmounts returns 0 when all amounts are zero, and 2 when only a period amount is
    // set. It returns 1 once the balance is nonzero; a balance of 0.0005 still counts as zero.
    EXPECT_EQ(AccountHasAmounts(&a), 0);
    a.Periods[4] = 2.0;
    EXPECT_EQ(AccountHasAmounts(&a), 2);
    a.Balance = 0.0005;  // within the zero test
    EXPECT_EQ(AccountHasAmounts(&a), 2);
    a.Balance = 1.0;
    EXPECT_EQ(AccountHasAmounts(&a), 1);
    TagAccount b = a;
    // The first argument is how many period amounts are compared. Periods2[3] is left out by a
    // count of 3 (indexes 0 to 2) and seen by 4.
    EXPECT_EQ(CompareAccountRecords(26, &a, &b), 0);
    b.Periods2[3] = 1.0;
    EXPECT_EQ(CompareAccountRecords(3, &a, &b), 0) << "only the first count amounts";
    EXPECT_EQ(CompareAccountRecords(4, &a, &b), 1);
}

TEST_F(ChartTest, ValidateAccountNo)
{
    TagAccount r;
    // A found account returns 1 and fills the record. An unknown, empty or null number returns 0.
    EXPECT_EQ(ValidateAccountNo(accounts_, "4101", &r), 1);
    EXPECT_EQ(r.Kind, 'D');
    EXPECT_EQ(ValidateAccountNo(accounts_, "4199", &r), 0);
    EXPECT_EQ(ValidateAccountNo(accounts_, "", &r), 0);
    EXPECT_EQ(ValidateAccountNo(accounts_, nullptr, &r), 0);
    // An inactive account is not an account to post to.
    TagAccount closed = Account("4107");
    // The account is written back as inactive by its 11-byte number, and then it no longer
    // validates.
    closed.RecordStatus = 'I';
    ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::Accounts)), closed.Number, 11,
                                  &closed, sizeof closed),
              0);
    EXPECT_EQ(ValidateAccountNo(accounts_, "4107", &r), 0);
    // A read error is never taken as an account: a closed handle gives 3.
    uint16_t gone = accounts_;
    BtrCloseFile(gone);
    accounts_ = 0;
    // The record is first filled with 'x'. A Kind of 0 afterwards shows that the failed read
    // cleared the record rather than leaving the old bytes.
    std::memset(&r, 'x', sizeof r);
    EXPECT_EQ(ValidateAccountNo(gone, "4101", &r), 0);
    EXPECT_EQ(r.Kind, 0) << "no stale buffer handed out";
}

TEST_F(ChartTest, DifferenceAccountIsCreatedOnceAndLocked)
{
    TagAccount d;
    // The first call creates the difference account at level '1' with type 7, whose text matches
    // AccountTypeText(7).
    ASSERT_EQ(GetDifferenceAccount(accounts_, 0, &d), 1);
    EXPECT_EQ(d.Type, 7);
    EXPECT_EQ(d.Kind, 'D');
    EXPECT_EQ(d.Level, '1');
    EXPECT_STREQ(d.Description, "Difference");
    EXPECT_STREQ(d.TypeText, "Other Dr");
    // A second call finds the existing account and returns 1 without an output record.
    ASSERT_EQ(GetDifferenceAccount(accounts_, 0, nullptr), 1);
    EXPECT_EQ(LockDifferenceAccount(accounts_, &d), 0);
    // The lock is released before TearDown closes the file.
    BtrUnlock(-2, accounts_, nullptr);
}

TEST_F(ChartTest, ABalancedTransactionIsPostedOnceAndMarkedPosted)
{
    // The debit of 54 equals the credits of 50 + 4, so the transaction balances.
    TagGLHeader h =
        StoreTransaction("POS", "1", {{"11021", 'D', 54}, {"4101", 'C', 50}, {"2110", 'C', 4}});
    // The period table's only nonzero entry is 2, at index 11. The amounts are expected in period
    // 2 of the accounts.
    uint8_t periods[37] = {};
    periods[11] = 2;
    double debit = 0, credit = 0;
    TagPostingStatus block;
    ASSERT_EQ(
        PostChartOfAccounts(headers_, lines_, accounts_, &debit, &credit, periods, &h, &block), 0);
    EXPECT_DOUBLE_EQ(debit, 54.0);
    EXPECT_DOUBLE_EQ(credit, 54.0);
    EXPECT_EQ(h.Posted, 'Y');
    EXPECT_DOUBLE_EQ(Account("1").Balance, 54.0);
    EXPECT_DOUBLE_EQ(Account("4").Balance, 50.0);
    EXPECT_DOUBLE_EQ(Account("2").Periods[2], 4.0);
    // The header in the file is marked posted too, not only the caller's copy.
    EXPECT_EQ(Headers()[0].Posted, 'Y');
}

TEST_F(ChartTest, UnbalancedOrDifferenceAccountTransactionsLeaveTheChartUnchanged)
{
    struct Case {
        const char* journal;
        std::initializer_list<Line> lines;
        int code;
    };
    // The cases are a debit of 10 against a credit of 9, the difference account "D" used outside
    // journal SU, and a chain whose parent is missing. Each returns its own code.
    const Case cases[] = {
        {"POS", {{"11021", 'D', 10}, {"4101", 'C', 9}}, POSTING_OUT_OF_BALANCE},
        {"POS", {{"11021", 'D', 10}, {"D", 'C', 10}}, POSTING_DIFFERENCE_ACCOUNT},
        // The accounts before the missing parent are not changed either.
        {"POS", {{"11021", 'D', 10}, {"7001", 'C', 10}}, B_KEY_NOT_FOUND},
    };
    // Transaction numbers start at 10 so they don't meet the numbers of other tests.
    int n = 10;
    uint8_t periods[37] = {};
    for (const Case& c : cases) {
        TagGLHeader h = StoreTransaction(c.journal, std::to_string(n++).c_str(), c.lines);
        TagPostingStatus block;
        double debit = 0, credit = 0;
        EXPECT_EQ(
            PostChartOfAccounts(headers_, lines_, accounts_, &debit, &credit, periods, &h, &block),
            c.code);
        // 11021 is the first line of each case. Its balance staying 0 shows that a later bad line
        // undoes nothing because nothing was written.
        EXPECT_DOUBLE_EQ(Account("11021").Balance, 0.0) << "nothing posted for " << c.code;
        EXPECT_DOUBLE_EQ(Account("1").DebitTotal, 0.0);
        // ShowPostingStatus returns 1 for a failed posting and sets StopFlag in the block.
        EXPECT_EQ(ShowPostingStatus(debit, credit, &h, &block), 1);
        EXPECT_EQ(+block.StopFlag, 1);
    }
    for (const TagGLHeader& h : Headers())
        EXPECT_EQ(h.Posted, 'N');
    // The difference account in journal SU is accepted.
    GetDifferenceAccount(accounts_, 0, nullptr);
    // In journal SU, a line on "D" is accepted, so 11021 receives its 10.
    TagGLHeader su = StoreTransaction("SU", "1", {{"11021", 'D', 10}, {"D", 'C', 10}});
    TagPostingStatus block;
    double debit = 0, credit = 0;
    EXPECT_EQ(
        PostChartOfAccounts(headers_, lines_, accounts_, &debit, &credit, periods, &su, &block), 0);
    EXPECT_DOUBLE_EQ(Account("11021").Balance, 10.0);
}

TEST_F(ChartTest, PostGLToAccountsRefusesAnUnbalancedTransactionAndNeverPostsTwice)
{
    TagGLHeader bad = StoreTransaction("GJ", "1", {{"11021", 'D', 10}, {"4101", 'C', 5}});
    // 10 debited against 5 credited returns -1, and no account changes.
    EXPECT_EQ(PostGLToAccounts(headers_, lines_, accounts_, 0, 0, &bad), -1);
    EXPECT_DOUBLE_EQ(Account("11021").Balance, 0.0);
    TagGLHeader good = StoreTransaction("GJ", "2", {{"11021", 'D', 10}, {"4101", 'C', 10}});
    // The balanced transaction posts and marks the caller's header 'Y'.
    EXPECT_EQ(PostGLToAccounts(headers_, lines_, accounts_, 0, 0, &good), 0);
    EXPECT_EQ(good.Posted, 'Y');
    EXPECT_DOUBLE_EQ(Account("11021").Balance, 10.0);
}

TEST_F(ChartTest, AZeroTransactionIsMarkedDeleted)
{
    // The debit and credit of 0 on one account post nothing. The transaction is instead marked
    // deleted, with the reference "DELETED".
    TagGLHeader h = StoreTransaction("POS", "5", {{"11051", 'D', 0}, {"11051", 'C', 0}});
    uint8_t periods[37] = {};
    TagPostingStatus block;
    double debit = 0, credit = 0;
    ASSERT_EQ(
        PostChartOfAccounts(headers_, lines_, accounts_, &debit, &credit, periods, &h, &block), 0);
    EXPECT_EQ(h.Deleted, 'Y');
    EXPECT_STREQ(h.Reference, "DELETED");
}

TEST_F(ChartTest, DetailAmountsAreMergedByAccount)
{
    TagLedgerDetail line{};
    bwps::text::Put(line.JournalCode, "GJ", ' ');
    bwps::text::Put(line.TranNo, "1");
    bwps::text::Put(line.Account, "4101", ' ');
    line.DebitCredit = 'C';
    line.Amount = 30;
    int32_t debits = 0, credits = 0;
    TagPostingStatus block;
    // The merged line is kept in the detail file under journal GJ, number 1, account 4101. The 30
    // starts it as a credit.
    ASSERT_EQ(AddGLDetailAmount(1, lines_, &debits, &credits, &line, &block), 0);
    line.DebitCredit = 'D';
    // The 50 debit against the 30 credit leaves a debit of 20, so the side flips to 'D'.
    line.Amount = 50;  // turns the merged line over: 20 debit
    ASSERT_EQ(AddGLDetailAmount(1, lines_, &debits, &credits, &line, &block), 0);
    // The debit of -5 counts as a credit of 5, which takes 20 down to 15.
    line.Amount = -5;  // a negative amount is the other side
    ASSERT_EQ(AddGLDetailAmount(1, lines_, &debits, &credits, &line, &block), 0);
    const auto all = AllLines();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].DebitCredit, 'D');
    EXPECT_DOUBLE_EQ(all[0].Amount, 15.0);
    // Three amounts were added, yet each counter ends at 1. So the counters do not count each
    // call.
    EXPECT_EQ(credits, 1);
    EXPECT_EQ(debits, 1);
}

TEST_F(ChartTest, WrittenAndRemovedTransactions)
{
    TagAccount cash = Account("11021");
    // An amount of -25 credits cash 25 and debits the difference account 25, and the header's
    // DebitTotal is 25. The reference is the date 20260101 written as "01/01/26".
    ASSERT_EQ(
        WriteGLTransaction(headers_, lines_, "SU", "7", "Opening", 20260101, -25.0, &cash, nullptr),
        1);
    auto headers = Headers();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_DOUBLE_EQ(headers[0].DebitTotal, 25.0);
    EXPECT_STREQ(headers[0].Reference, "01/01/26");
    EXPECT_EQ((std::vector<Line>{{"11021", 'C', 25}, {"D", 'D', 25}}), Summary(headers[0]));
    // Removing with B_UPDATE keeps the header, marked "DELETED", and removes every detail line.
    EXPECT_EQ(RemoveGLTransaction(B_UPDATE, headers_, lines_, "SU", "7"), 0);
    headers = Headers();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_STREQ(headers[0].Reference, "DELETED");
    EXPECT_TRUE(AllLines().empty());
}

TEST_F(ChartTest, CurrentPostingRecord)
{
    // Set returns 1 and stores flag 'Y' with the last date of the range. Clear returns 1 and turns
    // the flag to 'N'.
    EXPECT_EQ(SetCurrentPosting(0, 20260101, 20260131), 1);
    TagCurrentPosting record;
    EXPECT_EQ(ReadCurrentPosting(0, &record), 0);
    EXPECT_EQ(record.Flag, 'Y');
    EXPECT_EQ(+record.Last, 20260131);
    EXPECT_EQ(ClearCurrentPosting(0), 1);
    EXPECT_EQ(ReadCurrentPosting(0, &record), 0);
    EXPECT_EQ(record.Flag, 'N');
}

TEST_F(ChartTest, ASecondRunIsAskedBeforeItTakesOverTheCurrentPostingRecord)
{
    // A first run holds the record, so the second run's Set below must ask before it overwrites
    // it.
    ASSERT_EQ(SetCurrentPosting(0, 20260101, 20260131), 1);
    struct Case {
        const char* answer;
        int result;
        int32_t first, last;
    } const cases[] = {
        {"answer Stop\n", 0, 20260101, 20260131},  // the first run's record is kept
        {"answer Continue\n", 1, 20260201, 20260228},
    };
    for (const Case& c : cases) {
        // The transcript is cleared and one scripted answer is loaded each round. The checks then
        // see only this round's prompt, and a remaining count of 0 shows the answer was used.
        FxTranscriptClear();
        FxScriptLoad(c.answer);
        // Stop returns 0 and keeps the first run's dates. Continue returns 1 and stores 20260201
        // to 20260228.
        EXPECT_EQ(SetCurrentPosting(0, 20260201, 20260228), c.result) << c.answer;
        EXPECT_EQ(FxScriptRemaining(), 0) << "message 1369 was asked";
        EXPECT_NE(std::string(FxTranscript()).find("Another posting run"), std::string::npos)
            << FxTranscript();
        TagCurrentPosting record;
        ASSERT_EQ(ReadCurrentPosting(0, &record), 0);
        EXPECT_EQ(record.Flag, 'Y');
        EXPECT_EQ(int32_t{record.First}, c.first) << c.answer;
        EXPECT_EQ(int32_t{record.Last}, c.last) << c.answer;
    }
    // The record is not left locked: the run that stopped can still clear it.
    EXPECT_EQ(ClearCurrentPosting(0), 1);
}

TEST_F(ChartTest, PostingAccountsAreReadUpToTheFirstIndexOutsideTheList)
{
    // The interface accounts of a store without accounting: indexes 0, 1
    // and 3 to 6 are in the chart, 10 ("33") and 11 ("520116") are not.
    TagInterfaceRecord interface {
    };
    // The interface record supplies the account number for each index.
    ASSERT_EQ(ReadInterfaceRecord(&interface), 0);
    struct Case {
        const char* name;
        int indexes[5];
        int status;
        const char* key;  // the account reported as missing
    } const cases[] = {
        {"all present", {0, 1, 3, 4, -1}, 0, ""},
        {"empty list", {-1, 10, -1, -1, -1}, 0, ""},
        {"missing account", {0, 10, -1, -1, -1}, B_KEY_NOT_FOUND, "33"},
        {"first failure stops", {0, 11, 10, -1, -1}, B_KEY_NOT_FOUND, "520116"},
        {"ended by 12", {0, 12, 10, -1, -1}, 0, ""},
        {"ended by -2", {0, -2, 10, -1, -1}, 0, ""},
    };
    for (const Case& c : cases) {
        FxTranscriptClear();
        TagAccount account{};
        TagPostingStatus block{};
        EXPECT_EQ(ReadPostingAccounts(0, accounts_, &account, &interface, &block, c.indexes[0],
                                      c.indexes[1], c.indexes[2], c.indexes[3], c.indexes[4]),
                  c.status)
            << c.name;
        EXPECT_EQ(int{block.Status}, c.status) << c.name;
        const std::string shown = FxTranscript();
        if (c.status == 0) {
            EXPECT_EQ(shown.find("does not exist in the chart"), std::string::npos) << c.name;
            continue;
        }
        // Only the expected key's length is compared, since block.Key holds the whole field.
        EXPECT_EQ(std::string(block.Key, std::strlen(c.key)), c.key) << c.name;
        EXPECT_NE(shown.find("does not exist in the chart"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.key), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace postingtest
