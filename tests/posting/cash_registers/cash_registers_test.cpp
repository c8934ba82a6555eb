/*
 * Tests register handling in the posting code: reading a register number from its "REG" key,
 * issuing shift numbers from a stored counter, opening and closing registers, saving
 * reconciliations by name, and purging registers. The fixture writes records through the Btr calls
 * and reads whole files back with ReadAll. Screens run from scripted answers, and their output is
 * checked in the transcript. One test forks a second process that holds an open transaction on the
 * general file, so that the counter update fails while the test calls NextRegisterSessionNumber.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bwps/cash_registers.h"
#include "bwps/files.h"
#include "bwps/records.h"
#include "bwps/records/general.h"
#include "bwps/settings.h"
#include "fx.h"
#include "posting/posting_internal.h"
#include "recman.h"
#include "recman_testing.h"
#include "tests/posting/fixture.h"
#include "tests/support/library.h"
#include "tests/support/privileges.h"

namespace fs = std::filesystem;
using namespace postingtest;

namespace {

class CashRegisterTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        FxUseScriptDriver();
        FxTranscriptClear();
    }

    // Reads every record of the numbered file, viewed as R.
    template <class R>
    std::vector<R> All(int file)
    {
        return ReadAll<R>(FilePath(file));
    }

    // Writes a last-numbers record in which only Counters[7] is set, so every other counter in it
    // becomes zero. A get-equal on its key decides between update and insert, so repeated calls
    // keep a single record.
    void PutShiftCounter(int32_t value)
    {
        TagLastNumbers n{};
        std::memcpy(n.Key, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE);
        n.Counters[7] = value;
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, FilePath(bwps::No(bwps::FileNo::General)).c_str(), 0, 0), 0);
        uint8_t key[256] = {};
        std::memcpy(key, n.Key, GENERAL_KEY_SIZE);
        TagLastNumbers old;
        if (BtrGet(B_GET_EQUAL, handle, key, &old, sizeof old) == 0)
            EXPECT_EQ(BtrWrite(B_UPDATE, handle, key, &n, sizeof n), 0);
        else
            EXPECT_EQ(BtrWrite(B_INSERT, handle, key, &n, sizeof n), 0);
        BtrCloseFile(handle);
    }

    // Scans file 31 as raw 60-byte blocks and picks the one whose first 15 bytes match the
    // last-numbers key. Returns -1 when no block matches.
    int32_t ShiftCounter()
    {
        for (const auto& raw : All<std::array<char, 60>>(31))
            if (std::memcmp(raw.data(), GENERAL_KEY_LASTNUMBERS, 15) == 0) {
                TagLastNumbers n;
                std::memcpy(&n, raw.data(), sizeof n);
                return n.Counters[7];
            }
        return -1;
    }

    // Keys are "REG" plus the number left-justified in 8 places, so 3 gives "REG3       ", 11
    // characters. A zeroed record comes back when no register has that key, so its Open reads 0.
    RegisterRecord Register(int number)
    {
        char name[12];
        std::snprintf(name, sizeof name, "REG%-8d", number);
        for (const RegisterRecord& r : All<RegisterRecord>(32))
            if (std::memcmp(r.Name, name, 11) == 0)
                return r;
        return RegisterRecord{};
    }

    // An insert keyed by the 11-byte name. Putting a name that already exists fails the EXPECT,
    // which is why tests use distinct registers.
    void PutRegister(RegisterRecord r)
    {
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, FilePath(bwps::No(bwps::FileNo::Registers)).c_str(), 0, 0),
                  0);
        uint8_t key[256] = {};
        std::memcpy(key, r.Name, 11);
        EXPECT_EQ(BtrWrite(B_INSERT, handle, key, &r, sizeof r), 0);
        BtrCloseFile(handle);
    }
};

TEST(RegisterNumbers, NumberFromTheKey)
{
    struct Case {
        const char* name;
        int number;
    } cases[] = {{"REG12", 12}, {"REG3       ", 3}, {"REG", 0}, {"RE", 0}, {"REGX", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RegisterNumberFromKey(c.name), c.number) << c.name;
}

TEST_F(CashRegisterTest, ShiftNumbersComeFromTheCounter)
{
    struct Case {
        int32_t stored, given, left;
    } cases[] = {{0, 1, 2}, {5, 5, 6}};
    for (const Case& c : cases) {
        PutShiftCounter(c.stored);
        EXPECT_EQ(NextRegisterSessionNumber(), c.given);
        EXPECT_EQ(ShiftCounter(), c.left);
    }
}

// The counter is read and locked, but its update fails: another station
// is in the middle of writing the settings file and does not finish in
// time. The number is refused rather than given twice, and the report is
// the update's (85, the file in use), not the read's.
TEST_F(CashRegisterTest, AShiftNumberThatCannotBeKeptIsNotGiven)
{
    PutShiftCounter(5);
    const std::string general = FilePath(bwps::No(bwps::FileNo::General));
    // toChild lets the parent release the child, and fromChild carries the child's readiness byte.
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // the other station: a transaction that has written the file
        RecmanReset();
        uint16_t handle = 0;
        // Stays 'x' unless the open, the transaction start and the insert all succeed. The parent
        // asserts on 'w'.
        char ready = 'x';
        if (BtrOpenFile(&handle, general.c_str(), 0, 0) == 0 && BtrTransaction(B_BEGIN_TRAN) == 0) {
            TagLastNumbers other{};
            std::memcpy(other.Key, "0OtherStation  ", GENERAL_KEY_SIZE);
            uint8_t key[256] = {};
            if (BtrWrite(B_INSERT, handle, key, &other, sizeof other) == 0)
                ready = 'w';
        }
        (void)!::write(fromChild[1], &ready, 1);
        // The child holds its transaction open until the parent writes. It then aborts, so the
        // inserted record never stays. _exit skips the destructors and exit handlers of the forked
        // copy.
        char c;
        (void)!::read(toChild[0], &c, 1);
        BtrTransaction(B_ABORT_TRAN);
        ::_exit(0);
    }
    char ready = 0;
    // The call below runs only after the child's write is in place.
    ASSERT_EQ(::read(fromChild[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'w');
    FxTranscriptClear();
    const int number = NextRegisterSessionNumber();
    // The transcript is captured before the child is released, so it holds only what this one call
    // reported.
    const std::string shown = FxTranscript();
    ASSERT_EQ(::write(toChild[1], "q", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(number, 0);
    EXPECT_NE(shown.find("record-manager status 85 on update (operation 3)"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("#  85 on file " + general), std::string::npos) << shown;
    EXPECT_EQ(shown.find("on read"), std::string::npos) << shown;
    EXPECT_EQ(ShiftCounter(), 5);
    // the record's lock went with the refusal: the next number is given
    EXPECT_EQ(NextRegisterSessionNumber(), 5);
}

TEST_F(CashRegisterTest, OpeningAMissingRegisterCreatesItOpen)
{
    RegisterRecord r{};
    // A missing register is created open and the call returns 1.
    EXPECT_EQ(OpenRegister(3, &r), 1);
    EXPECT_EQ(std::string(r.Name, 11), "REG3       ");
    EXPECT_EQ(+Register(3).Open, 1);
    // Open again: message 1179, and nothing changes unless the second
    // button is chosen.
    FxScriptLoad("answer 1\n");
    EXPECT_EQ(OpenRegister(3, &r), 0);
    EXPECT_EQ(+Register(3).Open, 1);
}

TEST_F(CashRegisterTest, WithTheOpeningAmountOptionARegisterOpensOnlyOnceItsAmountIsTaken)
{
    // Only the changed copy of the interface record is written, back under its own key.
    TagSysInterface options = *GetSysInterfaceRecord();
    options.OpeningAmount = 'Y';
    ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), options.Key,
                                  GENERAL_KEY_SIZE, &options, sizeof options),
              0);
    PutShiftCounter(5);
    struct Case {
        const char* name;
        int number;
        const char* script;
        int result;
        uint8_t open;
        int32_t shift;
        int32_t counter;
    } const cases[] = {
        {"declined", 3, "answer No\n", 0, 0, 0, 5},
        {"screen escaped", 4, "answer Yes\nkey Esc\n", 0, 0, 0, 5},
        {"amount taken", 5, "answer Yes\nkey F10\n", 1, 1, 5, 6},
    };
    for (const Case& c : cases) {
        FxTranscriptClear();
        FxScriptLoad(c.script);
        RegisterRecord r{};
        EXPECT_EQ(OpenRegister(c.number, &r), c.result) << c.name << "\n" << FxTranscript();
        // Every scripted answer must be used up, which shows that the screen asked exactly what
        // the script answers.
        EXPECT_EQ(FxScriptRemaining(), 0) << c.name;
        EXPECT_NE(std::string(FxTranscript()).find("Take the opening amount"), std::string::npos)
            << c.name;
        const RegisterRecord stored = Register(c.number);
        EXPECT_EQ(+stored.Open, +c.open) << c.name;
        EXPECT_EQ(int32_t{stored.Shift}, c.shift) << c.name;
        EXPECT_EQ(ShiftCounter(), c.counter) << c.name;
    }
}

TEST_F(CashRegisterTest, ClosingWithAReconciliationKeepsTheAmountsAndEmptiesTheSlots)
{
    RegisterRecord r{};
    std::memcpy(r.Name, "REG2       ", 11);
    r.Open = 1;
    r.Shift = 4;
    std::snprintf(r.Slots[0].Code, sizeof r.Slots[0].Code, "CASH");
    r.Slots[0].Amount = 100.0;
    std::snprintf(r.Slots[1].Code, sizeof r.Slots[1].Code, "CHECK");
    r.Slots[1].Amount = 25.5;
    PutRegister(r);

    // Yes starts the reconciliation, field 3 names it, F10 saves it, and No answers the question
    // that follows.
    FxScriptLoad("answer Yes\nfield 3 EOD1\nkey F10\nanswer No\n");
    EXPECT_EQ(CloseRegister(2, 1), 1) << FxTranscript();
    const auto saved = All<RegisterReconRecord>(48);
    ASSERT_EQ(saved.size(), 1u) << FxTranscript();
    EXPECT_STREQ(saved[0].Name, "EOD1");
    // The saved reconciliation holds a copy of the register with its slot amounts as they were
    // before closing.
    EXPECT_DOUBLE_EQ(saved[0].Register.Slots[0].Amount, 100.0);
    const RegisterRecord after = Register(2);
    EXPECT_EQ(+after.Open, 0);
    EXPECT_EQ(+after.Shift, 0);
    // 100.0 + 25.5 = 125.5 goes to Total. The slot amounts are zeroed, but the slot codes stay.
    EXPECT_DOUBLE_EQ(after.Total, 125.5);
    EXPECT_DOUBLE_EQ(after.Slots[0].Amount, 0.0);
    EXPECT_STREQ(after.Slots[1].Code, "CHECK");
}

TEST_F(CashRegisterTest, AReconciliationSavedUnderAnExistingNameIsReplacedOnlyWhenConfirmed)
{
    // Both rows share the reconciliation file, so saves accumulate. In "kept", No refuses the
    // replacement and the second register is saved as EOD2. In "replaced", the first register
    // saves EOD3 at 100, then Yes replaces it with the second register's 40.
    struct Case {
        const char* name;
        const char* registers[2];  // the first saves its reconciliation first
        const char* existing;      // under this name
        const char* script;        // closing the second
        // Every saved reconciliation afterwards: name and first slot amount.
        std::vector<std::pair<std::string, double>> saved;
    } const cases[] = {
        {"kept",
         {"REG2       ", "REG3       "},
         "EOD1",
         "answer Yes\nfield 3 EOD1\nkey F10\nanswer No\nfield 3 EOD2\nkey F10\nanswer No\n",
         {{"EOD1", 100.0}, {"EOD2", 40.0}}},
        {"replaced",
         {"REG4       ", "REG5       "},
         "EOD3",
         "answer Yes\nfield 3 EOD3\nkey F10\nanswer Yes\nanswer No\n",
         {{"EOD1", 100.0}, {"EOD2", 40.0}, {"EOD3", 40.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 2; ++i) {
            RegisterRecord r{};
            std::memcpy(r.Name, c.registers[i], 11);
            r.Open = 1;
            r.Slots[0].Amount = i == 0 ? 100.0 : 40.0;
            PutRegister(r);
        }
        // For example, "REG4       " gives 4.
        const int first = RegisterNumberFromKey(c.registers[0]);
        const int second = RegisterNumberFromKey(c.registers[1]);
        FxScriptLoad(
            ("answer Yes\nfield 3 " + std::string(c.existing) + "\nkey F10\nanswer No\n").c_str());
        ASSERT_EQ(CloseRegister(first, 1), 1) << FxTranscript();
        FxTranscriptClear();
        FxScriptLoad(c.script);
        EXPECT_EQ(CloseRegister(second, 1), 1) << FxTranscript();
        EXPECT_EQ(FxScriptRemaining(), 0) << FxTranscript();
        EXPECT_NE(std::string(FxTranscript()).find("saved already"), std::string::npos)
            << FxTranscript();
        std::vector<std::pair<std::string, double>> saved;
        for (const RegisterReconRecord& r : All<RegisterReconRecord>(48))
            saved.emplace_back(r.Name, double{r.Register.Slots[0].Amount});
        EXPECT_EQ(saved, c.saved) << FxTranscript();
        // In both rows, the second register's first slot ends up emptied after its close.
        EXPECT_DOUBLE_EQ(double{Register(second).Slots[0].Amount}, 0.0);
    }
}

TEST_F(CashRegisterTest, AReconciliationLeftWithEscKeepsTheSlots)
{
    RegisterRecord r{};
    std::memcpy(r.Name, "REG2       ", 11);
    r.Open = 1;
    r.Slots[0].Amount = 100.0;
    PutRegister(r);
    FxScriptLoad("answer Yes\nkey Esc\n");
    // Esc on the reconciliation screen still closes the register and returns 1. Nothing is saved,
    // and the slots keep their amounts.
    EXPECT_EQ(CloseRegister(2, 1), 1);
    EXPECT_TRUE(All<RegisterReconRecord>(48).empty());
    EXPECT_DOUBLE_EQ(Register(2).Slots[0].Amount, 100.0);
    EXPECT_EQ(+Register(2).Open, 0);
}

TEST_F(CashRegisterTest, PurgeRemovesOnlyRegistersWhoseSalesArePosted)
{
    // Per the file comments, invoice 1 is stored with Flags 2 as posted, and invoice 2 with Flags
    // 0 as unposted.
    auto sale = [&](const char* invoice, uint16_t flags) {
        TagSalesHdr h = Sale(invoice, 1, 10.0);
        h.Flags = flags;
        PutSale(h, {});
    };
    sale("0000000001", 2);
    sale("0000000002", 0);
    // Writes raw detail records to a register's file. Passing cut appends a 10-byte fragment that
    // is shorter than a record.
    auto detail = [&](const char* file, std::vector<const char*> invoices, bool cut) {
        std::ofstream out(DataPath(file), std::ios::binary);
        for (const char* invoice : invoices) {
            TagSalesDetail d{};
            std::memcpy(d.InvoiceNo, invoice, 10);
            out.write(reinterpret_cast<const char*>(&d), sizeof d);
        }
        if (cut)
            out.write("0000000002", 10);  // a last line cut short
    };
    for (int n : {1, 2, 3, 4, 5, 6}) {
        RegisterRecord r{};
        char name[16];
        std::snprintf(name, sizeof name, "REG%-8d", n);
        std::memcpy(r.Name, name, sizeof r.Name);
        PutRegister(r);
    }
    detail("REG1.db", {"0000000001"}, true);                 // posted; short tail ignored
    detail("REG2.db", {"0000000001", "0000000002"}, false);  // one unposted
    detail("REG3.db", {}, false);                            // empty
    detail("REG4.db", {"0000000099"}, false);                // its sale is gone
    // REG5 has no detail file.
    // REG6: an unposted sale's line after hundreds of posted ones
    std::vector<const char*> many(300, "0000000001");
    many.push_back("0000000002");
    detail("REG6.db", many, false);
    // REG1 (all lines posted), REG3 (empty) and REG4 (its sale is missing) are removed, and so are
    // their detail files. REG2 and REG6 each have an unposted line. REG6's comes after 300 posted
    // ones, so the scan must go past them. REG5, with no detail file, is kept.
    EXPECT_EQ(PurgeRegister(), 1);
    std::vector<std::string> left;
    for (const RegisterRecord& r : All<RegisterRecord>(32))
        left.emplace_back(r.Name, 4);
    EXPECT_EQ(left, (std::vector<std::string>{"REG2", "REG5", "REG6"}));
    EXPECT_FALSE(fs::exists(DataPath("REG1.db")));
    EXPECT_TRUE(fs::exists(DataPath("REG2.db")));
    EXPECT_TRUE(fs::exists(DataPath("REG6.db")));
    EXPECT_FALSE(fs::exists(DataPath("REG3.db")));
    EXPECT_FALSE(fs::exists(DataPath("REG4.db")));
}

}  // namespace
