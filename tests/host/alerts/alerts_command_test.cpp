// bwpos alerts over the demo company, and a customer's notes written from
// the customer screen and read back, from a private copy of the program
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/folders.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;

namespace {

using Outcome = bwpstest::ProgramRun;

// Each test runs the installed program against its own copy of the program folder and a demo
// company, both made in SetUp under one scratch folder.
class HostAlertsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = folder_.path();
        program_ = scratch_ + "/program";
        bwpstest::InstallProgramFolder(program_);
        company_ = scratch_ + "/demo-company";
        // Every later call goes through RunBwpos with program_, so the folder is installed first;
        // a failing "demo" run ends SetUp, and with it the test.
        ASSERT_EQ(Bwpos({"demo", company_}).status, 0);
    }
    Outcome Bwpos(const std::vector<std::string>& args)
    {
        return bwpstest::RunBwpos(program_, args);
    }
    // Takes args by value so it can put "alerts --company <company>" in front without changing the
    // caller's vector; {"rules"} becomes alerts --company <company> rules.
    Outcome Alerts(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"alerts", "--company", company_});
        return Bwpos(args);
    }

    bwpstest::ScratchFolder folder_{"hostalerts"};
    std::string scratch_, program_, company_;
};

TEST_F(HostAlertsTest, RulesRunAndTheAlertList)
{
    ASSERT_EQ(Alerts({"rule-add", "Over 10", "balance-over", "10"}).status, 0);
    ASSERT_EQ(
        Alerts({"rule-add", "Over 1000", "balance-over", "1000", "--range", "customer", "A", "Z"})
            .status,
        0);
    ASSERT_EQ(Alerts({"rule-add", "Stock", "reorder"}).status, 0);
    const Outcome rules = Alerts({"rules"});
    EXPECT_EQ(rules.status, 0);
    // The listing is in fixed-width columns, so this exact spacing is part of the check; the range
    // given with --range shows as "A .. Z".
    EXPECT_NE(rules.out.find("Over 1000                 balance-over      1000        A .. Z"),
              std::string::npos)
        << rules.out;
    const Outcome run = Alerts({"run", "--date", "12/31/2026"});
    EXPECT_EQ(run.status, 0) << run.out;
    // All three rules are evaluated and none skipped, yet the run leaves exactly one alert, which
    // the list shows as the "Over 10" rule's for C100.
    EXPECT_NE(run.out.find("3 rules, 0 not evaluated; 1 alerts in the list."), std::string::npos)
        << run.out;
    const Outcome list = Alerts({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("Over 10                   balance-over      C100"), std::string::npos)
        << list.out;
    // The run keeps its alerts in BWBCALRT.DB in the company folder.
    EXPECT_TRUE(fs::exists(company_ + "/BWBCALRT.DB"));
}

TEST_F(HostAlertsTest, MistakesAUserCanMake)
{
    // Adding "Twice" here makes the first case a duplicate, which gives status 1; the malformed
    // arguments after it give 2.
    ASSERT_EQ(Alerts({"rule-add", "Twice", "over-limit"}).status, 0);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"rule-add", "Twice", "over-limit"}, 1, "exists already"},
        {{"rule-add", "Bad", "balance-over", "12x"}, 2, "THRESHOLD must be an amount"},
        {{"rule-add", "Bad", "balance-over", "1e400"}, 2, "THRESHOLD must be an amount"},
        {{"rule-add", "Bad", "balance-over", "inf"}, 2, "THRESHOLD must be an amount"},
        {{"rule-add", "Bad", "invoice-older", "nan"}, 2, "THRESHOLD must be an amount"},
        {{"rule-add", "Bad", "sunshine"}, 2, "unknown CONDITION"},
        {{"rule-add", "Bad", "reorder", "", "--range", "zip", "1", "2"},
         2,
         "not a field of the rule's subjects"},
        {{"run", "--date", "13/45/2026"}, 2, "not a date"},
        {{"explode"}, 2, "alerts takes rule-add, rules, run or list (see bwpos alerts --help)"},
    };
    for (const auto& c : cases) {
        const Outcome out = Alerts(c.args);
        EXPECT_EQ(out.status, c.status) << c.args[0] << " " << out.out;
        EXPECT_NE(out.out.find(c.says), std::string::npos) << out.out;
    }
    // A company folder that does not exist gives status 4, apart from the usage errors above.
    const Outcome none = Bwpos({"alerts", "--company", scratch_ + "/nowhere", "rules"});
    EXPECT_EQ(none.status, 4) << none.out;
}

TEST_F(HostAlertsTest, ACustomersNotesAreWrittenFromTheCustomerScreen)
{
    const std::string script = scratch_ + "/notes.script";
    // Each script line is one typed text or one key, replayed in order by --script.
    std::ofstream(script)
        << "type C100\nkey Enter\nkey F3\ntype Called about the order\nkey Enter\n"
           "key Shift+F5\nkey F10\nkey Esc\n";
    // The empty user and password are still passed as separate arguments; the last argument is the
    // command the script drives.
    const Outcome out =
        Bwpos({"--company", company_, "--user", "", "--password", "", "--script", script, "120"});
    EXPECT_NE(out.out.find("window name RSRecordNotes"), std::string::npos) << out.out;
    // The note is written to C100.CST, named after the customer code.
    const std::string notes = bwpstest::ReadFileText(company_ + "/C100.CST");
    // rfind with position 0 can only match at the start, so this checks that the file begins with
    // the note and its CRLF.
    EXPECT_EQ(notes.rfind("Called about the order\r\n", 0), 0u) << notes;
    ASSERT_GE(notes.size(), 24u + 11u);
    // The note and its CRLF take 22 + 2 = 24 bytes, so the stamp starts at offset 24; it must be
    // exactly 11 bytes, such as 10:42:07 PM, so a trailing NUL or newline fails too.
    const std::string stamp = notes.substr(24);
    EXPECT_TRUE(stamp.size() == 11 && stamp[2] == ':' && stamp[5] == ':' &&
                (stamp.substr(8) == " AM" || stamp.substr(8) == " PM"))
        << "a time stamp and no NUL: " << stamp;
}

}  // namespace
