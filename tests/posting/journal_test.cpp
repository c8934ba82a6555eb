// Journal numbers and the interface account checks.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "bwps/accounts.h"
#include "bwps/files.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/settings.h"
#include "posting/posting_internal.h"
#include "recman.h"
#include "recman_testing.h"
#include "tests/posting/fixture.h"

namespace postingtest {
namespace {

class JournalTest : public PostingTest {
protected:
    uint16_t OpenJournals()
    {
        uint16_t handle = 0;
        EXPECT_EQ(BtrOpenFile(&handle, FilePath(bwps::No(bwps::FileNo::Journals)).c_str(), 0, 0),
                  0);
        return handle;
    }
};

TEST_F(JournalTest, ANewJournalStartsAtOneAndLookingDoesNotTake)
{
    uint16_t h = OpenJournals();
    char number[16] = {};
    // Mode 5 only reports the next number, padded to ten characters. On a journal with nothing
    // drawn that is 1, and the stored last number stays 0.
    EXPECT_EQ(EnsureJournalCode(5, h, "GJ", number), 0);
    EXPECT_STREQ(number, "         1");
    EXPECT_EQ(+Journal("GJ").LastNumber, 0u) << "mode 5 only looks";
    // Mode 3 takes the number it reports. The first take gives 1, the second 2, and LastNumber
    // follows each take, so it ends at 2.
    EXPECT_EQ(EnsureJournalCode(3, h, "GJ", number), 0);
    EXPECT_STREQ(number, "         1");
    EXPECT_EQ(EnsureJournalCode(3, h, "GJ", number), 0);
    EXPECT_STREQ(number, "         2");
    EXPECT_EQ(+Journal("GJ").LastNumber, 2u);
    // DrawJournalNumber fills this status block; the test expects file number 11 in it.
    TagPostingStatus block;
    // DrawJournalNumber advances the same counter that mode 3 uses, so after two takes it gives 3.
    EXPECT_EQ(DrawJournalNumber(h, "GJ", number, &block), 0);
    EXPECT_STREQ(number, "         3");
    EXPECT_EQ(+block.FileNumber, 11);
    BtrCloseFile(h);
}

// Two forked children each take 60 numbers of journal POS with mode 3 and write them to separate
// files. The parent then checks that there are 120 distinct numbers and that LastNumber is 120, so
// no draw repeated a number or skipped the counter.
TEST_F(JournalTest, NumbersDrawnByTwoProcessesNeverRepeat)
{
    constexpr int kEach = 60;
    const std::string out[2] = {DataPath("numbers-a.txt"), DataPath("numbers-b.txt")};
    // No connection of this process is carried into the children; this
    // process keeps the file open while they draw.
    RecmanReset();
    // The parent's own handle stays open for the whole draw, so the children share the file with
    // an opener that is not drawing.
    const uint16_t held = OpenJournals();
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        // Each child opens a handle of its own below, because nothing of the parent's connection
        // is carried across the fork.
        children[c] = ::fork();
        if (children[c] == 0) {
            uint16_t h = 0;
            // Exit code 10 marks a failed open and 11 a failed draw, so the parent's status check
            // tells which step failed.
            if (BtrOpenFile(&h, FilePath(bwps::No(bwps::FileNo::Journals)).c_str(), 0, 0) != 0)
                ::_exit(10);
            std::FILE* f = std::fopen(out[c].c_str(), "w");
            for (int i = 0; i < kEach; ++i) {
                char number[16] = {};
                if (EnsureJournalCode(3, h, "POS", number) != 0)
                    ::_exit(11);
                // Each number is written as its padded text. The parent reads it back with >>,
                // which skips the leading spaces.
                std::fprintf(f, "%s\n", number);
            }
            std::fclose(f);
            BtrCloseFile(h);
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal fails here, with the signal number in the message.
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    BtrCloseFile(held);
    std::set<long> seen;
    for (const std::string& path : out) {
        std::ifstream in(path);
        long n = 0;
        while (in >> n)
            EXPECT_TRUE(seen.insert(n).second) << "number " << n << " drawn twice";
    }
    EXPECT_EQ(seen.size(), 2u * kEach);
    EXPECT_EQ(+Journal("POS").LastNumber, 2u * kEach);
}

TEST_F(JournalTest, ReservedJournalCodes)
{
    // The check ignores case and surrounding spaces, so " ar  " counts as AR. POS, GJ, SU and the
    // empty code are not reserved.
    for (const char* code : {"AR", "AP", "CH", "BI", "PO", "IN", "PY", " ar  "})
        EXPECT_EQ(IsReservedJournalCode(code), 1) << code;
    for (const char* code : {"POS", "GJ", "SU", ""})
        EXPECT_EQ(IsReservedJournalCode(code), 0) << code;
}

TEST_F(JournalTest, ExportsAreReachedByOrdinal)
{
    const std::pair<int, const char*> rows[] = {{1, "PostAccountAmount"},
                                                {3, "ValidateAccountNo"},
                                                {10, "BuildAccountNo"},
                                                {58, "EnsureJournalCode"},
                                                {107, "DrawJournalNumber"},
                                                {110, "PostChartOfAccounts"},
                                                {120, "PostChartOfAccountsLocked"},
                                                {203, "MergeGLLine"},
                                                {859, "PostGLToAccounts"}};
    // Each listed ordinal must resolve to an entry, and BWPSOrdinalName must give the listed name
    // for it.
    for (const auto& [ordinal, name] : rows) {
        ASSERT_NE(BWPSOrdinal(ordinal), nullptr) << ordinal;
        EXPECT_STREQ(BWPSOrdinalName(ordinal), name);
    }
    // Ordinal 58 must resolve to the very address of EnsureJournalCode, not just an entry with
    // that name.
    EXPECT_EQ(BWPSOrdinal(58), reinterpret_cast<void*>(&EnsureJournalCode));
}

TEST_F(JournalTest, InterfaceAccountsOfADepartment)
{
    uint16_t accounts = 0;
    ASSERT_EQ(BtrOpenFile(&accounts, FilePath(bwps::No(bwps::FileNo::Accounts)).c_str(), 0, 0), 0);
    TagInterfaceRecord interface {
    };
    // Fills the zeroed record with the default interface fields; the field numbers passed below
    // index into this record.
    InterfaceRecordDefaults(&interface, nullptr);
    // Department "01": 410101 and 510101 exist as detail accounts, 420101
    // is a general account.
    PutAccount("410101", "41", '3', ACCOUNT_REVENUE, 'D');
    PutAccount("510101", "5", '2', ACCOUNT_EXPENSE, 'D');
    PutAccount("420101", "41", '3', ACCOUNT_REVENUE, 'G');
    // Validation asks for each field's account in the given department. Per the test's messages,
    // field 6 names the general account 420101, and field 5 in department 02 names an account that
    // is absent.
    EXPECT_EQ(ValidateInterfaceAccount(accounts, 5, "01", &interface), 1);
    EXPECT_EQ(ValidateInterfaceAccount(accounts, 4, "01", &interface), 1);
    EXPECT_EQ(ValidateInterfaceAccount(accounts, 6, "01", &interface), 0) << "general account";
    EXPECT_EQ(ValidateInterfaceAccount(accounts, 5, "02", &interface), 0) << "missing";
    char department[16] = "01";
    // With the department already given and no account record, the quiet check answers 0.
    EXPECT_EQ(ValidateInterfaceAccountsQuiet(accounts, department, nullptr), 0);

    // Without a department, the account names it after the sales account.
    TagAccount record{};
    bwps::text::Put(record.Number, "410101", ' ');
    record.Kind = 'D';
    char part[16] = {};
    // With no department, the department part is taken from the sales account number: 410101 gives
    // "01". The number 4101 has no such part, and 9999 is not a sales account; both give 0.
    EXPECT_EQ(ValidateInterfaceAccountsQuiet(accounts, part, &record), 1);
    EXPECT_STREQ(part, "01");
    bwps::text::Put(record.Number, "4101", ' ');
    EXPECT_EQ(ValidateInterfaceAccountsQuiet(accounts, part, &record), 0) << "no department part";
    bwps::text::Put(record.Number, "9999", ' ');
    EXPECT_EQ(ValidateInterfaceAccountsQuiet(accounts, part, &record), 0) << "not a sales account";
    BtrCloseFile(accounts);
}

TEST_F(JournalTest, InterfaceAccountsSetSkipsNumbersOutsideTheFields)
{
    EXPECT_EQ(CheckInterfaceAccountsSet(1, 10, 3, 0), 1) << "10 is skipped, field 3 is set";
    EXPECT_EQ(CheckInterfaceAccountsSet(0, 2, 0), 0) << "field 2 of the defaults is empty";
    EXPECT_EQ(CheckNotInterfaceAccount("4101", 0, 5, 0), 0);
    EXPECT_EQ(CheckNotInterfaceAccount("6100", 1, 5, 6, 0), 1);
    EXPECT_EQ(GetInterfaceFlag(), 'N');
}

}  // namespace
}  // namespace postingtest
