// bwpos verify-gl and verify-checks run as a user runs them: over a company
// made on the command line and then interfaced (its accounting company is
// its own folder) with the online options on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/options.h"
#include "bwps/records/general.h"
#include "bwps/records/ledger.h"
#include "bwps/settings.h"
#include "recman.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;

namespace {

using Outcome = bwpstest::ProgramRun;

std::string FileText(const std::string& path)
{
    return bwpstest::ReadFileText(path);
}

// Zeroes the whole fixed field, then copies at most N - 1 characters, so the field always ends in
// a NUL and the unused bytes are zero; for an 11-byte field, "77" is followed by nine zero bytes.
template <size_t N>
void Put(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

// Each test gets its own scratch folder with the program installed in it and a company made by the
// program's own create-company command, so the tests run against what a user would have.
class VerifyCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library state is reset in both SetUp and TearDown, so each test starts from a reset
        // state and leaves one behind.
        bwpstest::ResetLibraryState();
        scratch_ = folder_.path();
        program_ = scratch_ + "/program";
        company_ = scratch_ + "/shop";
        bwpstest::InstallProgramFolder(program_);
        // An ASSERT in SetUp stops the test body from running, so no test runs without the binary
        // or a created company.
        ASSERT_TRUE(fs::exists(program_ + "/bwpos"));
        const Outcome o = Bwpos({"create-company", company_, "Shop"});
        ASSERT_EQ(o.status, 0) << o.out;
    }
    void TearDown() override { bwpstest::ResetLibraryState(); }

    // Runs the installed bwpos with these arguments and returns its exit status and captured
    // output.
    Outcome Bwpos(const std::vector<std::string>& args)
    {
        return bwpstest::RunBwpos(program_, args);
    }

    std::string Path(const char* name) const { return company_ + "/" + name; }

    // The store becomes interfaced with its own folder as the accounting
    // company: the files it shares take their accounting names, and the
    // online ledger and check register are wanted and applied.
    void Interface()
    {
        // Each store file named BPOS*.DB is copied under its accounting name by dropping "BPOS"
        // and adding "BWA"; BPOSGNRL.DB becomes BWAGNRL.DB. skip_existing leaves any accounting
        // file that is already there untouched.
        for (const auto& entry : fs::directory_iterator(company_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("BPOS", 0) == 0 && name.size() > 3 &&
                name.substr(name.size() - 3) == ".DB")
                fs::copy_file(entry.path(), Path(("BWA" + name.substr(4)).c_str()),
                              fs::copy_options::skip_existing);
        }
        // Files that only an accounting company keeps.
        SetFolders(program_.c_str(), company_.c_str(), (program_ + "/RAZAVUR").c_str());
        // Only files that are missing are created, as session data file 30 for BWAVEND.DB and 8
        // for BWACHCK.DB, in the company folder.
        for (const char* name : {"BWAVEND.DB", "BWACHCK.DB"}) {
            if (!fs::exists(Path(name))) {
                uint8_t spec[FILE_SPEC_SIZE] = {};
                const int file = std::strcmp(name, "BWAVEND.DB") == 0 ? 30 : 8;
                ASSERT_EQ(CreateSessionDataFile(file, 0, company_.c_str(), nullptr, spec), 0)
                    << name;
                ASSERT_TRUE(fs::exists(Path(name))) << name;
            }
        }
        // The existing system interface record is read by its key and only the interface fields
        // are changed, so the rest of the record keeps the values that create-company stored.
        TagSysInterface r{};
        uint16_t h = 0;
        ASSERT_EQ(BtrOpenFile(&h, Path("BPOSGNRL.DB").c_str(), 0, 0), 0);
        char key[256] = {};
        std::memcpy(key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h, key, &r, sizeof r), 0);
        // The handle is closed before PutRecord opens the same file to write the changed record
        // back.
        BtrCloseFile(h);
        r.Interfaced = 1;
        r.InterfacedChar = 'Y';
        // snprintf truncates a long path and always leaves the folder field terminated.
        std::snprintf(r.AccountingFolder, sizeof r.AccountingFolder, "%s", company_.c_str());
        r.OnlineLedger = 'Y';
        r.OnlineCheckRegister = 'Y';
        ASSERT_EQ(bwpstest::PutRecord(Path("BPOSGNRL.DB"), r.Key, 16, &r, sizeof r), 0);
        // The interface record takes its defaults and goes into the accounting general file, not
        // the store's.
        TagInterfaceRecord accounts{};
        InterfaceRecordDefaults(&accounts, nullptr);
        std::memcpy(accounts.Key, GENERAL_KEY_INTERFACE, GENERAL_KEY_SIZE);
        ASSERT_EQ(
            bwpstest::PutRecord(Path("BWAGNRL.DB"), accounts.Key, 16, &accounts, sizeof accounts),
            0);
        // The system preferences in the accounting general file switch on both online options that
        // verify-gl and verify-checks need.
        TagSystemPref system{};
        std::memcpy(system.Key, GENERAL_KEY_SYSTEM, GENERAL_KEY_SIZE);
        system.Options[OPTION_LEDGER_ONLINE] = 'Y';
        system.Options[OPTION_REGISTER_ONLINE] = 'Y';
        ASSERT_EQ(bwpstest::PutRecord(Path("BWAGNRL.DB"), &system, 16, &system, sizeof system), 0);
    }

    // An unposted "PO" ledger transaction of a sale that is not there.
    void PutOrphanTransaction()
    {
        TagGLHeader h{};
        // The journal code is copied as "PO" padded with spaces to six characters plus the
        // terminator, all 7 bytes.
        std::memcpy(h.JournalCode, "PO    ", 7);
        Put(h.TranNo, "77");
        // Reference and source document name a sale that does not exist, and the transaction stays
        // unposted, which makes it the invalid transaction that verify-gl must find.
        h.TranDate = 20260105;
        Put(h.Reference, "GONE");
        Put(h.SourceDocument, "GONE");
        h.Posted = 'N';
        h.Deleted = 'N';
        h.Reverse = 'N';
        ASSERT_EQ(bwpstest::PutRecord(Path("BWAGLTH.DB"), h.JournalCode, 18, &h, sizeof h), 0);
        uint16_t line = 1;
        // A debit and a credit line of 10 each, numbered 1 and 2, so the transaction itself
        // balances and only its missing source makes it invalid.
        for (char side : {'D', 'C'}) {
            TagLedgerDetail d{};
            std::memcpy(d.JournalCode, h.JournalCode, 7);
            std::memcpy(d.TranNo, h.TranNo, 11);
            d.LineNo = line++;
            d.DebitCredit = side;
            d.Amount = 10;
            ASSERT_EQ(bwpstest::PutRecord(Path("BWAGLTD.DB"), &d, 20, &d, sizeof d), 0);
        }
    }
    // Returns the first header in BWAGLTH.DB, which is the orphan once it is the only transaction.
    // EXPECT is used because ASSERT cannot be used in a function that returns a value.
    TagGLHeader Header()
    {
        TagGLHeader h{};
        uint16_t handle = 0;
        EXPECT_EQ(BtrOpenFile(&handle, Path("BWAGLTH.DB").c_str(), 0, 0), 0);
        char key[256] = {};
        EXPECT_EQ(BtrGet(B_GET_FIRST, handle, key, &h, sizeof h), 0);
        BtrCloseFile(handle);
        return h;
    }

    // Looks for the text anywhere in the run's captured output.
    static bool Has(const Outcome& o, const std::string& text)
    {
        return o.out.find(text) != std::string::npos;
    }

    // Declared before the strings, and SetUp takes the scratch path from it.
    bwpstest::ScratchFolder folder_{"verify"};
    std::string scratch_, program_, company_;
};

TEST_F(VerifyCommandTest, VerifyGLRepairsTheLedgerAndLogsWhatItDid)
{
    Interface();
    PutOrphanTransaction();
    Outcome o = Bwpos({"verify-gl", company_});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "ONLINEGL.LOG:")) << o.out;
    EXPECT_TRUE(Has(o,
                    "Deleted GL transaction number 77, journal code PO. Invalid source "
                    "transaction."))
        << o.out;
    // The log holds exactly one CRLF-terminated line per action.
    EXPECT_EQ(FileText(Path("ONLINEGL.LOG")),
              "Deleted GL transaction number 77, journal code PO. Invalid source transaction.\r\n");
    const TagGLHeader h = Header();
    // The transaction is marked deleted and its reference is overwritten rather than the record
    // being removed.
    EXPECT_EQ(h.Deleted, 'Y');
    EXPECT_STREQ(h.Reference, "DELETED");

    // Run again: nothing left to repair.
    o = Bwpos({"verify-gl", company_});
    // The second run replaces the log instead of appending to it, so only the new line is there.
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(FileText(Path("ONLINEGL.LOG")),
              "No invalid transactions were detected in the GL.\r\n");

    // The same company has no check register transactions, so verify-checks reports nothing
    // invalid.
    o = Bwpos({"verify-checks", company_});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(FileText(Path("ONLINECK.LOG")),
              "No invalid source transactions were detected in the check register.\r\n");
}

// A store that is not interfaced keeps no online ledger or register: the
// run says so (not that an option is off) and exits 33, nothing verified.
TEST_F(VerifyCommandTest, AStoreOnItsOwnIsToldThatNothingWasVerified)
{
    const struct {
        const char* command;
        const char* line;
        const char* log;
    } cases[] = {
        {"verify-gl",
         "bwpos: nothing was verified: This store is not interfaced with an accounting company: "
         "it keeps no online general ledger to verify.",
         "ONLINEGL.LOG"},
        {"verify-checks",
         "bwpos: nothing was verified: This store is not interfaced with an accounting company: "
         "it keeps no online check register to verify.",
         "ONLINECK.LOG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome o = Bwpos({c.command, company_});
        // Both commands exit with 33, and the trailing newline checks that the message is a whole
        // line.
        EXPECT_EQ(o.status, 33) << o.out;
        EXPECT_TRUE(Has(o, std::string(c.line) + "\n")) << o.out;
        EXPECT_FALSE(Has(o, "feature is enabled")) << o.out;
        // Nothing is verified, so no log file is written.
        EXPECT_FALSE(fs::exists(Path(c.log)));
    }
}

TEST_F(VerifyCommandTest, BadArgumentsAndFoldersAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"verify-gl"}, 2, "verify-gl takes one company folder DIR (see bwpos verify-gl --help)"},
        {{"verify-checks", "a", "b"}, 2, "verify-checks takes one company folder DIR"},
        {{"verify-gl", "/no/such/company"}, 4, "does not exist"},
    };
    for (const Case& c : cases) {
        const Outcome o = Bwpos(c.args);
        EXPECT_EQ(o.status, c.status) << o.out;
        EXPECT_TRUE(Has(o, c.says)) << o.out;
    }
    const Outcome help = Bwpos({"--help"});
    EXPECT_TRUE(Has(help, "bwpos verify-gl DIR")) << help.out;
}

}  // namespace
