// Runs the bwpos program from a private copy of the program folder: creating
// a company, commands headless, the demo, and the errors a user can make.
#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bwps/version.h"
#include "extensions/utilities/backup_restore.h"
#include "recman.h"
#include "tests/support/folders.h"
#include "tests/support/privileges.h"
#include "tests/support/program.h"
#include "tests/support/unsynced_disk.h"

#include "recman.h"

namespace fs = std::filesystem;

namespace {

using Outcome = bwpstest::ProgramRun;

std::string Quote(const std::string& s)
{
    return bwpstest::ShellQuote(s);
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = folder_.path();
        program_ = scratch_ + "/program";
        bwpstest::InstallProgramFolder(program_);
        ASSERT_TRUE(fs::exists(program_ + "/bwpos"));
    }

    Outcome Bwpos(const std::vector<std::string>& args)
    {
        return bwpstest::RunBwpos(program_, args);
    }

    // As Bwpos, without the super-user's rights (the scratch folder is
    // handed to the unprivileged id first).
    Outcome BwposUnprivileged(const std::vector<std::string>& args)
    {
        std::string command = Quote(program_ + "/bwpos");
        for (const std::string& a : args)
            command += " " + Quote(a);
        Outcome o;
        o.status = bwpstest::RunCommandUnprivileged(command, o.out);
        return o;
    }

    // Creates a company; fails the test when it cannot.
    void CreateCompany(const std::string& folder, const std::string& name = "Shop")
    {
        const Outcome o = Bwpos({"create-company", folder, name});
        ASSERT_EQ(o.status, 0) << o.out;
    }

    // The company folder with the usual sign-in options and commands.
    std::vector<std::string> Headless(const std::string& company,
                                      std::initializer_list<std::string> rest)
    {
        std::vector<std::string> args = {"--company", company, "--user", "", "--password", ""};
        args.insert(args.end(), rest);
        return args;
    }

    static bool Has(const Outcome& o, const std::string& text)
    {
        return o.out.find(text) != std::string::npos;
    }

    static int Lines(const std::string& text)
    {
        int n = 0;
        for (char c : text)
            if (c == '\n')
                ++n;
        return n;
    }

    bwpstest::ScratchFolder folder_{"host"};
    std::string scratch_;
    std::string program_;
};

TEST_F(HostTest, CreateCompanyThenRunCommandsHeadless)
{
    const std::string company = scratch_ + "/shop";
    Outcome o = Bwpos({"create-company", company, "Corner Shop"});
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("Created company \"Corner Shop\""), std::string::npos) << o.out;
    EXPECT_TRUE(fs::exists(company + "/BPOSGNRL.DB"));

    o = Bwpos({"--company", company, "--user", "", "--password", "", "CmdRefreshHeading", "103"});
    EXPECT_EQ(o.status, 0) << o.out;

    // Nothing was converted: no form-conversion status window.
    EXPECT_FALSE(Has(o, "RSConvertingForms")) << o.out;

    // The form setup (151) opens its screen and ends with it.
    o = Bwpos({"--company", company, "--user", "", "--password", "", "151"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "window name RSEditFormSetup \"Form Setup\"")) << o.out;

    // The leave question answered from a script.
    const std::string script = scratch_ + "/leave.txt";
    std::ofstream(script) << "answer Yes\n";
    o = Bwpos({"--company", company, "--user", "", "--password", "", "--script", script, "104"});
    EXPECT_EQ(o.status, 27) << o.out;
    EXPECT_NE(o.out.find("Exit the program?\" [Yes,No] -> Yes"), std::string::npos) << o.out;

    // The same folder again is refused without touching it, and so is a
    // folder that holds only some of a company's files.
    o = Bwpos({"create-company", company, "Other"});
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(Lines(o.out), 1) << o.out;
    fs::remove(company + "/BPOSGNRL.DB");
    const auto customers = fs::file_size(company + "/BPOSCUST.DB");
    o = Bwpos({"create-company", company, "Other"});
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(Lines(o.out), 1) << o.out;
    EXPECT_EQ(fs::file_size(company + "/BPOSCUST.DB"), customers);

    // A name the company list holds (in whatever case) is refused, as the
    // screen that adds a company refuses it, and no folder is made.
    const std::string second = scratch_ + "/second";
    o = Bwpos({"create-company", second, "corner shop"});
    EXPECT_EQ(o.status, 4) << o.out;
    EXPECT_TRUE(
        Has(o, "bwpos: a company named \"corner shop\" is already listed (its data in " + company))
        << o.out;
    EXPECT_FALSE(fs::exists(second));
}

// A company folder removed by hand leaves its row in the company list: the
// folder is created again under the name the list gives it, and under
// another name the run says which name the list keeps for it.
TEST_F(HostTest, ACompanyFolderRemovedByHandIsCreatedAgainInItsListedPlace)
{
    const std::string company = scratch_ + "/again";
    ASSERT_EQ(Bwpos({"create-company", company, "Again Shop"}).status, 0);
    fs::remove_all(company);
    Outcome o = Bwpos({"create-company", company, "Again Shop"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(
        o, "Created company \"Again Shop\" in " + company + " and added it to the company list."))
        << o.out;
    EXPECT_TRUE(fs::exists(company + "/BPOSGNRL.DB"));

    fs::remove_all(company);
    o = Bwpos({"create-company", company, "Other Shop"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "Created company \"Other Shop\" in " + company +
                           "; the company list already held this folder, as \"Again Shop\", and "
                           "keeps that name."))
        << o.out;
}

// A folder written "~/x" (quoted, so that no shell expands it) is read as
// the creation screen reads it: x in the home folder.
TEST_F(HostTest, CreateCompanyReadsATildeAsTheHomeFolder)
{
    const char* kept = std::getenv("HOME");
    const std::string home = kept != nullptr ? kept : "";
    ::setenv("HOME", scratch_.c_str(), 1);
    const Outcome o = Bwpos({"create-company", "~/tilde", "Tilde"});
    if (kept != nullptr)
        ::setenv("HOME", home.c_str(), 1);
    else
        ::unsetenv("HOME");
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(fs::exists(scratch_ + "/tilde/BPOSGNRL.DB")) << o.out;
    EXPECT_FALSE(fs::exists(fs::current_path() / "~")) << o.out;
}

TEST_F(HostTest, DemoCreatesOpensAndListsTheCompany)
{
    const std::string folder = scratch_ + "/demo";
    Outcome o = Bwpos({"demo", folder});
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("Signed in"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(folder), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Demo Company"), std::string::npos) << o.out;
    // The day's sales are posted into balanced books.
    EXPECT_NE(o.out.find("Sales posted: 6 of 6"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Sales: 6 posted, 0 waiting"), std::string::npos) << o.out;
    // The demo's books: the trial balance and what the customer owes.
    EXPECT_NE(o.out.find("199.13       199.13  (balanced)"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("  C100            68.25\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("0000001002      68.25 posted"), std::string::npos) << o.out;
    const std::string books = o.out.substr(o.out.find("Sales: 6 posted"));
    // A second run opens the same company, finds nothing left to post and
    // changes nothing.
    o = Bwpos({"demo", folder});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("already"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("nothing to export or post"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.substr(o.out.find("Sales: 6 posted")), books);
}

// Two demo companies share their name: the company lists of opening (110)
// and of copying (111) a company show each row's folder, which tells them
// apart.
TEST_F(HostTest, TheCompanyListShowsEachCompanysFolder)
{
    const std::string first = scratch_ + "/demo-one", second = scratch_ + "/demo-two";
    ASSERT_EQ(Bwpos({"demo", first}).status, 0);
    ASSERT_EQ(Bwpos({"demo", second}).status, 0);
    const std::string script = scratch_ + "/list.txt";
    std::ofstream(script) << "key Esc\n";
    for (const char* command : {"110", "111"}) {
        SCOPED_TRACE(command);
        const Outcome o = Bwpos(Headless(first, {"--script", script, command}));
        EXPECT_TRUE(Has(o, "list heading \"Company            Date       Default Folder\""))
            << o.out;
        EXPECT_TRUE(Has(o, "   " + first.substr(0, 36))) << o.out;
        EXPECT_TRUE(Has(o, "   " + second.substr(0, 36))) << o.out;
    }
}

// Command 111 over a company opened by a folder the company list does not
// hold copies that company (never the list's default one), and a set-up
// copy's closing box says that the copy has no users and no supervisor
// password; a copy of all the data keeps both and says only that it was
// copied.
TEST_F(HostTest, TheCopyTakesTheFolderOpenedAndSaysWhatASetUpCopyLacks)
{
    const std::string listed = scratch_ + "/listed", unlisted = scratch_ + "/unlisted";
    ASSERT_EQ(Bwpos({"create-company", listed, "Listed"}).status, 0);
    fs::copy(listed, unlisted, fs::copy_options::recursive);
    const std::string tender = scratch_ + "/tender.csv";
    std::ofstream(tender) << "\"ONLYU\",\"Only unlisted\",N,0,\"11021\",\"\",O\n";
    ASSERT_EQ(Bwpos({"import", "--company", unlisted, "33", tender}).status, 0);
    struct Case {
        const char* mode;
        const char* name;
        const char* says;
        const char* notSaid;
    };
    const Case cases[] = {
        {"Set-up", "Set-up copy", "The copy has no users and no supervisor password",
         "The company was copied and added"},
        {"All data", "Whole copy", "The company was copied and added",
         "The copy has no users and no supervisor password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string copy = scratch_ + (c.mode[0] == 'S' ? "/setup-copy" : "/whole-copy");
        const std::string script = scratch_ + "/copy.txt";
        std::ofstream(script) << "field 1 " << c.name << "\nfield 2 " << copy << "\nfield 3 "
                              << c.mode << "\nkey F10\nkey F10\n";
        const Outcome o = Bwpos(Headless(unlisted, {"--script", script, "111"}));
        EXPECT_EQ(o.status, 0) << o.out;
        EXPECT_TRUE(Has(o, c.says)) << o.out;
        EXPECT_FALSE(Has(o, c.notSaid)) << o.out;
        const std::string csv = scratch_ + "/tenders.csv";
        ASSERT_EQ(Bwpos({"export", "--company", copy, "33", csv}).status, 0);
        EXPECT_NE(bwpstest::ReadFileText(csv).find("\"ONLYU\""), std::string::npos)
            << "the copy is not of the company opened";
    }
}

// A copy left before it made one did its work nowhere: a headless run says
// so and exits 27, never 0 with nothing copied.
TEST_F(HostTest, ACopyLeftBeforeItMadeOneIsCancelled)
{
    const std::string listed = scratch_ + "/listed", unlisted = scratch_ + "/unlisted";
    ASSERT_EQ(Bwpos({"create-company", listed, "Listed"}).status, 0);
    fs::copy(listed, unlisted, fs::copy_options::recursive);
    const std::string copy = scratch_ + "/copy";
    const struct {
        const char* what;
        std::string company;
        std::string script;
    } cases[] = {
        {"the list left", listed, "key Esc\n"},
        {"the new company's box left", listed, "key Enter\nfield 1 Copy\nkey Esc\nkey Esc\n"},
        {"the script ran out at the box", listed,
         "key Enter\nfield 1 Copy\nfield 2 " + copy + "\n"},
        {"an unlisted company's box left", unlisted, "field 1 Copy\nkey Esc\n"},
    };
    const std::string script = scratch_ + "/copy.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(script, std::ios::trunc) << c.script;
        const Outcome o = Bwpos(Headless(c.company, {"--script", script, "111"}));
        EXPECT_EQ(o.status, 27) << o.out;
        EXPECT_TRUE(Has(o, "command 111 (CmdCopyCompany) ended cancelled")) << o.out;
        EXPECT_FALSE(fs::exists(copy)) << o.out;
    }
}

// Each tender of the demo company names an account of its chart, so the
// tender editor saves every one of them as it stands.
TEST_F(HostTest, EveryTenderOfTheDemoSavesWithTheAccountItNames)
{
    const std::string folder = scratch_ + "/demo";
    ASSERT_EQ(Bwpos({"demo", folder}).status, 0);
    for (const char* tender : {"CASH", "CHECK", "M/C", "VISA", "AMEX"}) {
        SCOPED_TRACE(tender);
        const std::string script = scratch_ + "/tender.txt";
        std::ofstream(script) << "type " << tender << "\nkey Enter\nkey F10\nkey Esc\n";
        const Outcome o = Bwpos(Headless(folder, {"--script", script, "130"}));
        EXPECT_EQ(o.status, 0) << o.out;
        EXPECT_TRUE(Has(o, "Saved.")) << o.out;
        EXPECT_FALSE(Has(o, "does not exist")) << o.out;
    }
}

// Every mistake gives one line and a non-zero status, never a crash.
TEST_F(HostTest, MistakesGiveOneLineAndFailure)
{
    fs::create_directories(scratch_ + "/empty");
    const std::vector<std::vector<std::string>> cases = {
        {"--company"},
        {"--company", scratch_ + "/missing", "103"},
        {"--company", scratch_ + "/" + std::string(150, 'x'), "103"},
        {"--company", scratch_ + "/line\nbreak", "103"},
        {"help"},
        {"crate-company", scratch_ + "/x", "Name"},
        {"create-company", scratch_ + "/x", std::string(19, 'n')},
        {"create-company", scratch_ + "/x", std::string(10, '\xC3') + std::string(10, '\xA9')},
        {"create-company", scratch_ + "/" + std::string(150, 'y'), "Name"},
        {"create-company", program_ + "/RAZAVUR/inside", "Name"},
        {"--company", scratch_ + "/empty", "103"},
        {"--company", scratch_ + "/empty"},
        {"--bogus", "1"},
        {"create-company", scratch_ + "/x"},
        {"create-company", scratch_ + "/x", "A name that is far too long"},
        {"create-company", program_, "Prog"},
        {"demo", "a", "b"},
    };
    for (const auto& args : cases) {
        const Outcome o = Bwpos(args);
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        EXPECT_NE(o.status, 0) << shown;
        EXPECT_LT(o.status, 128) << shown << o.out;
        EXPECT_EQ(Lines(o.out), 1) << shown << o.out;
    }
}

// What the one line says for the mistakes a user makes most.
TEST_F(HostTest, MistakesSayWhatIsWrong)
{
    const std::string plainFile = scratch_ + "/plain";
    std::ofstream(plainFile) << "not a company\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"help"}, 2, "bwpos: unknown command help"},
        {{"crate-company", "x", "y"}, 2, "bwpos: unknown command crate-company"},
        {{"--company", scratch_ + "/" + std::string(150, 'x'), "103"}, 4, "at most 143"},
        {{"--company", scratch_ + "/line\nbreak", "103"}, 4, "/line\\nbreak"},
        {{"create-company", scratch_ + "/x", std::string(19, 'n')}, 2, "1 to 18 characters"},
        // a name of blanks alone would be listed as an empty row
        {{"create-company", scratch_ + "/x", "   "}, 2, "cannot be all blanks"},
        // Nineteen letters that are two bytes each in UTF-8: counted as characters.
        {{"create-company", scratch_ + "/x",
          [] {
              std::string name;
              for (int i = 0; i < 19; ++i)
                  name += "\xC3\xA9";
              return name;
          }()},
         2,
         "\" has 19"},
        // A letter stored text cannot hold.
        {{"create-company", scratch_ + "/x", "Gy\xC5\x91r"},
         2,
         "the company name \"Gy\xC5\x91r\": \"\xC5\x91\" (U+0151) is not a character"},
        {{"create-company", scratch_ + "/x", "Shop \xE2\x9C\x93"},
         2,
         "the company name \"Shop \xE2\x9C\x93\": \"\xE2\x9C\x93\" (U+2713) is not a character"},
        {{"create-company", scratch_ + "/" + std::string(150, 'y'), "Name"}, 4, "at most 143"},
        {{"create-company", program_ + "/RAZAVUR/inside", "Name"}, 4, "program folder"},
        // a file where the company folder should be, whichever subcommand opens it
        {{"--company", plainFile, "103"}, 4, "is a file, not a company folder"},
        {{"verify-gl", plainFile}, 4, "is a file, not a company folder"},
        {{"card", "--company", plainFile, "--amount", "1"}, 4, "is a file, not a company folder"},
        // an empty folder argument is named, not left as a bare "bwpos: "
        {{"create-company", "", "Name"}, 4, "the company folder is empty"},
        {{"verify-gl", ""}, 4, "the company folder is empty"},
    };
    for (const Case& c : cases) {
        const Outcome o = Bwpos(c.args);
        EXPECT_EQ(o.status, c.status) << o.out;
        EXPECT_TRUE(Has(o, c.says)) << o.out;
        EXPECT_EQ(Lines(o.out), 1) << o.out;
    }
    EXPECT_FALSE(fs::exists(scratch_ + "/x"));
    // A name of 18 characters fits whatever its letters take in UTF-8.
    CreateCompany(scratch_ + "/cafe",
                  "Caf\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC\xC5\x92\xC3\xAB\xC3\xA9\xC3\xA9\xC3\xA9");
}

// The widest line of a text, in characters: usage texts are read in an
// 80-column terminal.
size_t WidestLine(const std::string& text)
{
    size_t widest = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t width = 0;
        for (const unsigned char c : line)
            width += (c & 0xC0) != 0x80;
        widest = std::max(widest, width);
    }
    return widest;
}

// --help lists every command with its number, name, title and whether this
// build has it, and says how a new company signs in.
TEST_F(HostTest, HelpListsTheCommands)
{
    const Outcome o = Bwpos({"--help"});
    EXPECT_EQ(o.status, 0);
    for (const char* line : {"    103 CmdCompanyHeading        Company banner",
                             "    141 CmdEditCompanyId         Company information",
                             "    110 CmdOpenCompany", "    401 CmdCustomerHistory"})
        EXPECT_TRUE(Has(o, line)) << line << "\n" << o.out;
    EXPECT_TRUE(Has(o, "at most 143 characters")) << o.out;
    EXPECT_TRUE(Has(o, "no users and no passwords")) << o.out;
    EXPECT_TRUE(Has(o, "\n    28  the command is not")) << o.out;
    // and every subcommand's usage, each at the start of its line
    for (const char* usage :
         {"       bwpos create-company DIR", "       bwpos demo [DIR]",
          "       bwpos export --company", "       bwpos import --company",
          "       bwpos files --company", "       bwpos alerts --company",
          "       bwpos card --company DIR --amount", "       bwpos verify-gl DIR"})
        EXPECT_TRUE(Has(o, std::string("\n") + usage)) << usage << "\n" << o.out;
    EXPECT_LE(WidestLine(o.out), 80u) << o.out;
}

// Each subcommand prints its own usage (and no other's) for --help; the
// release is --version; every option takes --name=VALUE as well.
TEST_F(HostTest, EachSubcommandHasItsOwnUsageAndOptionsTakeAnEqualsSign)
{
    struct Case {
        std::vector<std::string> args;
        const char* own;
        const char* other;  // what another subcommand's usage says
    };
    const Case cases[] = {
        {{"export", "--help"}, "usage: bwpos export --company DIR", "bwpos import"},
        {{"import", "--help"}, "usage: bwpos import --company DIR", "bwpos export"},
        {{"files", "--help"}, "usage: bwpos files --company DIR", "bwpos export"},
        {{"card", "--help"}, "usage: bwpos card --company DIR", "bwpos export"},
        {{"create-company", "--help"}, "usage: bwpos create-company DIR NAME", "bwpos card"},
        {{"demo", "--help"}, "usage: bwpos demo [DIR]", "bwpos card"},
        {{"verify-gl", "--help"}, "usage: bwpos verify-gl DIR", "bwpos card"},
        {{"alerts", "--help"}, "usage: bwpos alerts --company DIR", "bwpos card"},
        {{"--company", "x", "--help"}, "bwpos --company DIR --user ID", "bwpos card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome o = Bwpos(c.args);
        EXPECT_EQ(o.status, 0) << o.out;
        EXPECT_TRUE(Has(o, c.own)) << o.out;
        EXPECT_FALSE(Has(o, c.other)) << o.out;
        EXPECT_LE(WidestLine(o.out), 80u) << o.out;
    }
    Outcome o = Bwpos({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "bwpos " BWPS_VERSION "\n");

    const std::string company = scratch_ + "/shop";
    o = Bwpos({"create-company", company, "Shop", "--schema=x"});
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_TRUE(Has(o, "--schema goes with --server")) << o.out;
    CreateCompany(company);
    o = Bwpos({"--company=" + company, "--user=", "--password=", "103"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "banner")) << o.out;
    o = Bwpos({"files", "--company=" + company});
    EXPECT_EQ(o.status, 0) << o.out;
    o = Bwpos({"files", "--company", company, "--update=yes"});
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_TRUE(Has(o, "option --update takes no value")) << o.out;
    // A value that itself looks like an option is the option's value.
    o = Bwpos({"--company", company, "--user", "", "--password", "--x=y", "103"});
    EXPECT_EQ(o.status, 0) << o.out;
}

// "--" ends the options: a name, a command or a path after it that looks
// like an option is taken as it is.
TEST_F(HostTest, TwoDashesEndTheOptions)
{
    const std::string company = scratch_ + "/shop";
    const Outcome made = Bwpos({"create-company", company, "--", "--Shop"});
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_TRUE(Has(made, "Created company \"--Shop\"")) << made.out;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--company", company, "--user", "", "--password", "", "--", "103"}, 0, "banner"},
        {{"export", "--company", company, "--", "10", scratch_ + "/--out.csv"}, 0, "--out.csv"},
        {{"files", "--company", company, "--", "--update"}, 2, "files takes no other argument"},
        {{"card", "--company", company, "--", "--amount"}, 2, "unknown argument --amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const Outcome o = Bwpos(c.args);
        EXPECT_EQ(o.status, c.status) << o.out;
        EXPECT_TRUE(Has(o, c.says)) << o.out;
    }
    EXPECT_TRUE(fs::exists(scratch_ + "/--out.csv"));
}

// A damaged company list: the company cannot be opened, so nobody is
// signed in, no command runs and the run fails with one line saying why.
TEST_F(HostTest, SignInFailsClosedOnADamagedCompanyList)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    std::ofstream(program_ + "/RAZAVUR/BPOSCID.DB", std::ios::trunc) << "not a company list";
    const Outcome o = Bwpos(Headless(company, {"103"}));
    EXPECT_NE(o.status, 0) << o.out;
    EXPECT_FALSE(Has(o, "banner")) << o.out;  // command 103 did not run
    EXPECT_TRUE(Has(o, "bwpos: not signed in to the company in " + company)) << o.out;
    EXPECT_TRUE(Has(o, "BPOSCID.DB")) << o.out;
}

// A long folder is never cut to the session's 143 characters: the company
// at the cut path is neither opened nor written.
TEST_F(HostTest, LongCompanyFolderIsRefusedNotCut)
{
    std::string shortFolder = scratch_ + "/";
    shortFolder += std::string(143 - shortFolder.size(), 's');
    ASSERT_EQ(shortFolder.size(), 143u);
    CreateCompany(shortFolder, "Short");
    const std::string longFolder = shortFolder + "-longer";
    fs::copy(shortFolder, longFolder);
    const auto before = fs::last_write_time(shortFolder + "/BPOSGNRL.DB");

    const Outcome o = Bwpos(Headless(longFolder, {"103"}));
    EXPECT_EQ(o.status, 4) << o.out;
    EXPECT_TRUE(Has(o, "a company folder has at most 143")) << o.out;
    EXPECT_FALSE(Has(o, "banner")) << o.out;
    EXPECT_EQ(Lines(o.out), 1) << o.out;
    EXPECT_EQ(fs::last_write_time(shortFolder + "/BPOSGNRL.DB"), before);
}

// A folder that is not a company that opens says what is wrong with it.
TEST_F(HostTest, DamagedOrIncompleteCompanyNamesTheFile)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    fs::create_directories(scratch_ + "/empty");

    const std::string damaged = scratch_ + "/damaged";
    fs::copy(company, damaged);
    std::ofstream(damaged + "/BPOSGNRL.DB", std::ios::trunc) << "not a data file";
    const std::string incomplete = scratch_ + "/incomplete";
    fs::copy(company, incomplete);
    fs::remove(incomplete + "/BPOSTEND.DB");

    struct Case {
        std::string folder;
        const char* says;
    };
    const Case cases[] = {
        {damaged, "is damaged: BPOSGNRL.DB cannot be opened (record-manager status"},
        {incomplete, "is incomplete: BPOSTEND.DB is missing"},
        {scratch_ + "/empty", "no company in"},
    };
    for (const Case& c : cases) {
        const Outcome o = Bwpos(Headless(c.folder, {"103"}));
        EXPECT_EQ(o.status, 4) << o.out;
        EXPECT_TRUE(Has(o, c.says)) << o.out;
        EXPECT_EQ(Lines(o.out), 1) << o.out;
    }
}

// Scripts are checked before anything runs: the line or the reason is
// named, and no command runs.
TEST_F(HostTest, ScriptsThatCannotBeUsedAreRefused)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = scratch_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    fs::create_directories(scratch_ + "/folder.txt");
    const std::string fifo = scratch_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = scratch_ + "/big.txt";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string line(1023, ' ');
        for (int i = 0; i < 16 * 1024 + 1; ++i)
            out << line << '\n';
    }
    struct Case {
        std::string script;
        const char* says;
    };
    const Case cases[] = {
        {write("bad.txt", "key F10\nanswer Yes\nfly away\n"),
         "line 3 is not an event: \"fly away\""},
        {write("nul.txt", std::string("key F10\ntype a\0b\n", 17)), "line 2 holds a NUL byte"},
        {write("pick.txt", "pick 99999999999999999999\n"), "line 1: a pick number is 0 to"},
        // a check mark is no character of the stored texts, as the list's
        // mark it shows is no typed text
        {write("mark.txt", "key F10\ntype Shop \xE2\x9C\x93\n"),
         "line 2: \"\xE2\x9C\x93\" (U+2713) is not a character the store's texts can hold"},
        {scratch_ + "/folder.txt", "is a folder, not a file"},
        {fifo, "is not a plain file"},
        {"/dev/null", "is not a plain file"},
        {big, "is larger than 16 MB"},
        {scratch_ + "/missing.txt", "cannot read the script"},
    };
    for (const Case& c : cases) {
        const Outcome o = Bwpos(Headless(company, {"--script", c.script, "103"}));
        EXPECT_EQ(o.status, 2) << c.script << "\n" << o.out;
        EXPECT_TRUE(Has(o, c.says)) << o.out;
        EXPECT_FALSE(Has(o, "banner")) << o.out;
        EXPECT_EQ(Lines(o.out), 1) << o.out;
    }

    // Events left over at the end are reported; the run itself is done.
    const Outcome o =
        Bwpos(Headless(company, {"--script", write("extra.txt", "answer No\nkey F10\n"), "104"}));
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "1 script event(s) were not used")) << o.out;
}

// Without the super-user's rights (the tests may run as the super-user):
// a company whose files cannot be written fails with the record-manager
// error, and a folder that cannot be read says "permission denied".
TEST_F(HostTest, ReadOnlyOrUnreadableCompanyFails)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    ASSERT_TRUE(bwpstest::GiveToUnprivileged(scratch_));
    for (const auto& entry : fs::directory_iterator(company))
        fs::permissions(entry.path(),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(company, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
    Outcome o = BwposUnprivileged(Headless(company, {"103"}));
    EXPECT_EQ(o.status, 6) << o.out;
    EXPECT_TRUE(Has(o, "record-manager error 94")) << o.out;

    // A company that cannot be created says why on the error stream.
    o = BwposUnprivileged({"create-company", company + "/inner", "Inner"});
    EXPECT_EQ(o.status, 4) << o.out;
    EXPECT_TRUE(Has(o, "cannot create the folder " + company + "/inner")) << o.out;
    EXPECT_EQ(Lines(o.out), 1) << o.out;

    fs::permissions(company, fs::perms::none);
    o = BwposUnprivileged(Headless(company, {"103"}));
    EXPECT_EQ(o.status, 4) << o.out;
    EXPECT_TRUE(Has(o, "cannot read the company folder " + company + ": Permission denied"))
        << o.out;
    EXPECT_FALSE(Has(o, "no company")) << o.out;
    fs::permissions(company, fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(company))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(HostTest, UnknownCommandIsRefused)
{
    const std::string company = scratch_ + "/shop";
    ASSERT_EQ(Bwpos({"create-company", company, "Shop"}).status, 0);
    for (const char* command : {"CmdNoSuchThing", "999", "106"}) {
        const Outcome o = Bwpos({"--company", company, command});
        EXPECT_NE(o.status, 0) << command;
        EXPECT_NE(o.out.find("bwpos:"), std::string::npos) << o.out;
    }
}

TEST_F(HostTest, MissingLibraryOrDamagedBaseFolderIsReported)
{
    // the data dictionary is a file of the program folder as the base
    // files are: its absence is named, before any command needs it
    const std::string dictionary = program_ + "/ROVAZERI/WBWPOCOL.DB";
    fs::rename(dictionary, dictionary + ".keep");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "--company", scratch_, "10", scratch_ + "/out.csv"},
          std::vector<std::string>{"demo", scratch_ + "/demo"}}) {
        SCOPED_TRACE(args[0]);
        const Outcome o = Bwpos(args);
        EXPECT_EQ(o.status, 3) << o.out;
        EXPECT_NE(o.out.find("ROVAZERI/WBWPOCOL.DB"), std::string::npos) << o.out;
        EXPECT_EQ(Lines(o.out), 1) << o.out;
    }
    fs::rename(dictionary + ".keep", dictionary);

    fs::remove(program_ + "/RAZAVUR/BPOSKEY.DB");
    Outcome o = Bwpos({"demo", scratch_ + "/demo"});
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.out.find("BPOSKEY.DB"), std::string::npos) << o.out;
    EXPECT_EQ(Lines(o.out), 1) << o.out;

    fs::rename(program_ + "/libbwpos-1.so.1", program_ + "/libbwpos-1.keep");
    o = Bwpos({"demo", scratch_ + "/demo"});
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.out.find("libbwpos-1.so.1"), std::string::npos) << o.out;
    EXPECT_EQ(Lines(o.out), 1) << o.out;
    fs::rename(program_ + "/libbwpos-1.keep", program_ + "/libbwpos-1.so.1");

    fs::remove_all(program_ + "/RAZAVUR");
    o = Bwpos({"demo", scratch_ + "/demo"});
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.out.find("RAZAVUR"), std::string::npos) << o.out;
    EXPECT_EQ(Lines(o.out), 1) << o.out;
    EXPECT_FALSE(fs::exists(scratch_ + "/demo"));
}

// A supervisor password protects the company once the system options put
// passwords in force; until then the password screen says so.
TEST_F(HostTest, ASupervisorPasswordInForceRefusesAWrongOne)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    const std::string password = scratch_ + "/password.txt";
    std::ofstream(password) << "field 1 SECRET\nfield 2 SECRET\nkey F10\n";
    Outcome o = Bwpos(Headless(company, {"--script", password, "150"}));
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "Passwords are not in force")) << o.out;
    EXPECT_EQ(Bwpos({"--company", company, "--user", "x", "--password", "wrong", "103"}).status, 0);

    const std::string options = scratch_ + "/options.txt";
    std::ofstream(options) << "field 2 Yes\nkey Enter\nfield 14 \nkey F10\n";
    o = Bwpos(Headless(company, {"--script", options, "system-options"}));
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "RSEditInterface")) << o.out;

    // a refusal says what was refused, and nothing of another status than
    // the one the run ends with
    struct Case {
        const char* user;
        const char* password;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {"x", "wrong", 5, "not signed in to the company in %s: the user id x is not known\n"},
        {"HEADKEEPER", "wrong", 5,
         "not signed in to the company in %s: the password given for HEADKEEPER was refused\n"},
        {"headkeeper", "secret", 0, ""},
        {"HEADKEEPER", "SECRET", 0, ""},
    };
    for (const Case& c : cases) {
        o = Bwpos({"--company", company, "--user", c.user, "--password", c.password, "103"});
        EXPECT_EQ(o.status, c.status) << c.user << " " << c.password << "\n" << o.out;
        std::string said = c.said;
        if (const size_t at = said.find("%s"); at != std::string::npos)
            said.replace(at, 2, company);
        EXPECT_TRUE(Has(o, said)) << o.out;
        EXPECT_FALSE(Has(o, "exit code")) << o.out;
        // a command number nobody has is a usage mistake for every user
        o = Bwpos({"--company", company, "--user", c.user, "--password", c.password, "999"});
        EXPECT_EQ(o.status, 2) << c.user << " " << c.password << "\n" << o.out;
        EXPECT_TRUE(Has(o, "unknown command 999")) << o.out;
    }
    // Only the supervisor opens the system options now; left with Esc they
    // end cancelled.
    o = Bwpos({"--company", company, "--user", "x", "--password", "wrong", "system-options"});
    EXPECT_EQ(o.status, 5) << o.out;
    const std::string leave = scratch_ + "/leave.txt";
    std::ofstream(leave) << "key Esc\n";
    o = Bwpos({"--company", company, "--user", "HEADKEEPER", "--password", "SECRET", "--script",
               leave, "system-options"});
    EXPECT_EQ(o.status, 27) << o.out;
    o = Bwpos({"--company", company, "--user", "HEADKEEPER", "--password", "SECRET", "--script",
               password, "150"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_FALSE(Has(o, "Passwords are not in force")) << o.out;
}

// The data commands' mistakes in the arguments exit 2 as README says; a
// file that cannot be written says why, and a new company has its card
// authorizer folder, its texts saying that nobody set it up.
TEST_F(HostTest, DataCommandMistakesAndFileErrorsSayWhat)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    const std::string prm = company + "/authorizer/ATOM.PRM";
    ASSERT_TRUE(fs::exists(prm));
    std::ifstream in(prm, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(bytes.substr(1270, 14), "NOT CONFIGURED");
    EXPECT_EQ(bytes.substr(1649, 14), "NOT CONFIGURED");

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {{"export", "--company", company, "1", scratch_ + "/c.csv", "--columns", "code,name"},
         2,
         "\"code\" is not one"},
        {{"export", "--company", company, "1", scratch_ + "/no/such/c.csv"},
         1,
         "No such file or directory"},
        {{"import", "--company", company, "1", scratch_ + "/missing.csv"},
         1,
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        const Outcome o = Bwpos(c.args);
        EXPECT_EQ(o.status, c.status) << o.out;
        EXPECT_TRUE(Has(o, c.said)) << o.out;
    }
}

// The screens the menu opens besides the commands of the command entry
// pass the layout check when they start, as every command's screen does.
TEST_F(HostTest, TheMenusOwnScreensStartWithoutALayoutProblem)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    const std::string leave = scratch_ + "/leave.txt";
    std::ofstream(leave) << "key Esc\nanswer Yes\n";
    for (const char* command :
         {"system-options", "RSPromotionalPrice", "RSPromoRepScreen", "RSEditVarsFile"}) {
        const Outcome o = Bwpos(Headless(company, {"--script", leave, command}));
        EXPECT_TRUE(Has(o, "run begin")) << command << "\n" << o.out;
        EXPECT_FALSE(Has(o, "layout problem")) << command << "\n" << o.out;
    }
}

// The host opens the form-variables editor by its entry's name: a
// variable saved there is in the company's BPOSVAR.DB.
TEST_F(HostTest, TheHostOpensTheFormVariablesEditor)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    const std::string script = scratch_ + "/variable.txt";
    std::ofstream(script) << "type ZZTEST\nkey Enter\ntype 9\nkey Enter\ntype 1\nkey Enter\n"
                             "key F10\nkey Esc\n";
    Outcome o = Bwpos(Headless(company, {"--script", script, "RSEditVarsFile"}));
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "window name RSEditVarsFile")) << o.out;
    EXPECT_TRUE(Has(o, "Saved.")) << o.out;
    const std::string csv = scratch_ + "/variables.csv";
    o = Bwpos({"export", "--company", company, "98", csv, "--columns", "1,2,3"});
    ASSERT_EQ(o.status, 0) << o.out;
    std::ifstream in(csv);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"ZZTEST\",9,1"), std::string::npos) << text;
}

// A copied program folder runs on its own libraries: one missing from the
// copy is reported, not taken from the folder the program was built in.
TEST_F(HostTest, ACopiedProgramFolderLoadsOnlyItsOwnLibraries)
{
    for (const char* library : {"libDuVaVedu.so.1"}) {
        SCOPED_TRACE(library);
        fs::rename(program_ + "/" + library, program_ + "/keep.so");
        const Outcome o = Bwpos({"demo", scratch_ + "/demo"});
        EXPECT_EQ(o.status, 3) << o.out;
        EXPECT_TRUE(Has(o, library)) << o.out;
        EXPECT_EQ(Lines(o.out), 1) << o.out;
        fs::rename(program_ + "/keep.so", program_ + "/" + library);
    }
    EXPECT_FALSE(fs::exists(scratch_ + "/demo"));
}

// What the README's table of exit statuses promises, with one line on the
// error stream saying why.
TEST_F(HostTest, FailuresExitWithTheStatusTheyAreListedUnder)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    const std::string missing = scratch_ + "/missing";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{}, 2, "bwpos: no terminal"},
        {{"export", "--company", missing, "20", scratch_ + "/out.csv"}, 4, "does not exist"},
        {{"import", "--company", missing, "20", scratch_ + "/out.csv"}, 4, "does not exist"},
        {{"files", "--company", missing}, 4, "does not exist"},
        {{"files", "--company", scratch_}, 4, "no company in"},
    };
    for (const Case& c : cases) {
        const Outcome o = Bwpos(c.args);
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        EXPECT_EQ(o.status, c.status) << shown << "\n" << o.out;
        EXPECT_TRUE(Has(o, c.says)) << shown << "\n" << o.out;
    }
    EXPECT_EQ(Lines(Bwpos({}).out), 1);
}

// A create-company killed while it makes the files leaves a folder that
// says how to finish it; the same command again finishes it, keeping the
// folder an administrator made (its mode, its group's bit, a file of its
// own), and a finished company is never made again.
TEST_F(HostTest, ACreationKilledHalfWayIsFinishedByTheNextOne)
{
    for (const int killedAt : {1, 20, 50}) {
        SCOPED_TRACE(killedAt);
        const std::string company = scratch_ + "/shop" + std::to_string(killedAt);
        fs::create_directories(company);
        ::chmod(company.c_str(), 02770);
        std::ofstream(company + "/README.store") << "the administrator's";
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string bwpos = program_ + "/bwpos";
            const std::string name = "Shop " + std::to_string(killedAt);
            ::execl(bwpos.c_str(), bwpos.c_str(), "create-company", company.c_str(), name.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // killed once the folder holds that many files of the creation
        int status = 0;
        bool ended = false;
        for (;;) {
            const auto made = std::distance(fs::directory_iterator(company), {});
            if (made >= killedAt + 1) {
                ::kill(child, SIGKILL);
                break;
            }
            if (::waitpid(child, &status, WNOHANG) == child) {
                ended = true;
                break;
            }
            ::usleep(1000);
        }
        if (!ended)
            ::waitpid(child, &status, 0);
        ASSERT_FALSE(ended) << "the creation ended before it was killed";

        Outcome o = Bwpos({"files", "--company", company});
        EXPECT_EQ(o.status, 4) << o.out;
        EXPECT_TRUE(Has(o, "create-company")) << o.out;
        const std::string name = "Shop " + std::to_string(killedAt);
        o = Bwpos({"create-company", company, name});
        ASSERT_EQ(o.status, 0) << o.out;
        EXPECT_TRUE(Has(o, "Finished company")) << o.out;
        o = Bwpos({"files", "--company", company});
        EXPECT_EQ(o.status, 0) << o.out;
        struct stat st {};
        ASSERT_EQ(::stat(company.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 02770u);
        EXPECT_EQ(bwpstest::ReadFileText(company + "/README.store"), "the administrator's");
        o = Bwpos({"create-company", company, name});
        EXPECT_EQ(o.status, 4) << o.out;
        EXPECT_TRUE(Has(o, "already holds a company")) << o.out;
    }
}

// A transaction marker that a stopped process left in the company folder
// is gone once the company is opened again.
TEST_F(HostTest, OpeningTheCompanyClearsAStoppedProcesssMarker)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    const std::string marker = company + "/.recman-tx-4242-0badf00d";
    std::ofstream(marker) << "0000000000000000\n";
    const Outcome o = Bwpos(Headless(company, {"103"}));
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_FALSE(fs::exists(marker));
}

// A company folder copied without its transaction logs while a transaction
// over two of its files was left unfinished (a process cut between their
// commits): the copy cannot tell whether the transaction ended, so it is
// not opened, with one line that names the file, what is missing and what
// to do. The folder copied from, with its logs, opens.
TEST_F(HostTest, ACompanyCopiedWithoutItsTransactionLogsIsRefusedInOneLine)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    const pid_t cut = ::fork();
    if (cut == 0) {
        testdisk::CutBetweenCommits(company, 1, 1);
        // a record of each of two files written again as it is
        uint16_t files[2] = {};
        uint8_t key[256] = {}, record[4096] = {};
        int status = BtrTransaction(B_BEGIN_TRAN);
        for (int i = 0; i < 2 && status == 0; ++i) {
            const std::string path = company + (i == 0 ? "/BPOSGNRL.DB" : "/BPOSTEND.DB");
            status = BtrOpenFile(&files[i], path.c_str(), 0, 0);
            if (status == 0)
                status = BtrGet(B_GET_FIRST, files[i], key, record, sizeof record);
            if (status == 0)
                status = BtrWrite(B_UPDATE, files[i], nullptr, record, BtrCall218(files[i]));
        }
        if (status == 0)
            status = BtrTransaction(B_END_TRAN);
        ::_exit(status == 0 ? 0 : 10);
    }
    int raw = 0;
    ::waitpid(cut, &raw, 0);
    ASSERT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) << "cut between the commits";

    const std::string copy = scratch_ + "/copy";
    fs::create_directories(copy);
    for (const auto& e : fs::directory_iterator(company))
        if (e.path().filename().string().rfind(".recman-tx-log-", 0) != 0)
            fs::copy(e.path(), copy / e.path().filename(), fs::copy_options::recursive);
    const Outcome o = Bwpos(Headless(copy, {"103"}));
    EXPECT_NE(o.status, 0) << o.out;
    EXPECT_EQ(Lines(o.out), 1) << o.out;
    for (const char* says :
         {"record-manager error 14 on", "/BPOSGNRL.DB", ".recman-tx-log-", "restore a backup"})
        EXPECT_TRUE(Has(o, says)) << says << ": " << o.out;

    const Outcome original = Bwpos(Headless(company, {"103"}));
    EXPECT_EQ(original.status, 0) << original.out;
}

// A company whose record-manager files cannot be trusted (a link at a
// transaction log's name, a log whose header was overwritten after a cut
// between two files' commits) is not opened: one line names the file and
// what to do, and the file a link leads to is untouched.
TEST_F(HostTest, ACompanyWhoseTransactionLogCannotBeTrustedIsRefusedInOneLineNamingIt)
{
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a damaged log");
        const std::string company = scratch_ + (link ? "/linked" : "/damaged");
        CreateCompany(company, link ? "Linked" : "Damaged");
        const std::string victim = scratch_ + "/victim";
        std::ofstream(victim) << std::string(5000, 'v');
        if (link) {
            fs::create_symlink(victim, company + "/.recman-tx-log-3");
        } else {
            const pid_t cut = ::fork();
            if (cut == 0) {
                testdisk::CutBetweenCommits(company, 1, 1);
                uint16_t files[2] = {};
                uint8_t key[256] = {}, record[4096] = {};
                int status = BtrTransaction(B_BEGIN_TRAN);
                for (int i = 0; i < 2 && status == 0; ++i) {
                    const std::string path = company + (i == 0 ? "/BPOSGNRL.DB" : "/BPOSTEND.DB");
                    status = BtrOpenFile(&files[i], path.c_str(), 0, 0);
                    if (status == 0)
                        status = BtrGet(B_GET_FIRST, files[i], key, record, sizeof record);
                    if (status == 0)
                        status =
                            BtrWrite(B_UPDATE, files[i], nullptr, record, BtrCall218(files[i]));
                }
                if (status == 0)
                    status = BtrTransaction(B_END_TRAN);
                ::_exit(status == 0 ? 0 : 10);
            }
            int raw = 0;
            ::waitpid(cut, &raw, 0);
            ASSERT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) << "cut between the commits";
            std::fstream log(company + "/.recman-tx-log-0",
                             std::ios::in | std::ios::out | std::ios::binary);
            log.seekp(10);
            log.put('\x55');
        }
        const Outcome o = Bwpos(Headless(company, {"103"}));
        EXPECT_NE(o.status, 0) << o.out;
        EXPECT_EQ(Lines(o.out), 1) << o.out;
        for (const char* says : {"record-manager error 14 on", ".recman-tx-log-"})
            EXPECT_TRUE(Has(o, says)) << says << ": " << o.out;
        EXPECT_TRUE(Has(o, link ? "symbolic link" : "is damaged")) << o.out;
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(5000, 'v'));
    }
}

// Command 112 succeeds only when the backup ran to its end: a missing
// library or a screen left without a run is not a success.
TEST_F(HostTest, ABackupThatDidNotRunDoesNotExitDone)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    const std::string backups = scratch_ + "/backups";
    const std::string script = scratch_ + "/backup.txt";
    std::ofstream(script) << "field 4 " << backups << "\nkey F10\nanswer Yes\n";
    struct Case {
        const char* name;
        bool library;
        const char* script;
        int status;
        bool archive;
    };
    const Case cases[] = {
        {"left at once", true, "key Esc\n", 27, false},
        {"without the library", false, nullptr, 27, false},
        {"run", true, nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(backups);
        fs::create_directories(backups);
        if (!c.library)
            fs::rename(program_ + "/libDuVoDod.so", program_ + "/keep.so");
        std::string used = script;
        if (c.script != nullptr) {
            used = scratch_ + "/other.txt";
            std::ofstream(used) << c.script;
        }
        const Outcome o = Bwpos(Headless(company, {"--script", used, "112"}));
        if (!c.library)
            fs::rename(program_ + "/keep.so", program_ + "/libDuVoDod.so");
        EXPECT_EQ(o.status, c.status) << o.out;
        EXPECT_EQ(!fs::is_empty(backups), c.archive) << o.out;
        if (!c.library) {
            EXPECT_TRUE(Has(o, "The backup library is not in the program folder")) << o.out;
        }
    }
}

// The verification of command 113 on a copy of the demo company, whose
// sales and quote the demo's sale writer stored and the posting posted:
// every check passes, no sale is voided or changed and no quote deleted.
TEST_F(HostTest, VerifyOnACopyOfTheDemoChangesNoSaleOrQuote)
{
    const std::string demo = scratch_ + "/demo";
    ASSERT_EQ(Bwpos({"demo", demo}).status, 0);
    const std::string copy = scratch_ + "/copy";
    fs::copy(demo, copy, fs::copy_options::recursive);
    auto sales = [&](const char* name) {
        const std::string csv = scratch_ + "/" + name;
        const Outcome o = Bwpos({"export", "--company", copy, "36", csv});
        EXPECT_EQ(o.status, 0) << o.out;
        return bwpstest::ReadFileText(csv);
    };
    auto files = [&] {
        const Outcome o = Bwpos({"files", "--company", copy});
        EXPECT_EQ(o.status, 0) << o.out;
        return o.out;
    };
    const std::string salesBefore = sales("before.csv");
    const std::string filesBefore = files();
    ASSERT_TRUE(filesBefore.find("Quote Headers                     1") != std::string::npos)
        << filesBefore;
    const std::string script = scratch_ + "/verify.txt";
    std::ofstream(script) << "type A\nkey Enter\ntype Verify\nkey F10\n"
                          << "answer Continue\nanswer Continue\nkey Esc\n";
    const std::string lists = scratch_ + "/lists";
    fs::create_directories(lists);
    const Outcome o =
        bwpstest::RunBwpos(program_, Headless(copy, {"--script", script, "113"}), lists);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "The verification is done.")) << o.out;
    // the lists lie in the company's folder, not where bwpos was started
    EXPECT_TRUE(fs::is_empty(lists));
    EXPECT_EQ(bwpstest::ReadFileText(copy + "/versale.txt"),
              "     All Invoices Found OK. None deleted \n");
    EXPECT_EQ(bwpstest::ReadFileText(copy + "/verquote.txt"),
              "     All Quotes Found OK. None deleted \n");
    EXPECT_EQ(sales("after.csv"), salesBefore);
    EXPECT_EQ(files(), filesBefore);
}

// Verify All asks its question once for every kind of document; Cancel
// there leaves every file as it is and, headless, exits 27 as a cancelled
// command does.
TEST_F(HostTest, VerifyAllAsksOnceAndACancelIsNoSuccess)
{
    const std::string demo = scratch_ + "/demo";
    ASSERT_EQ(Bwpos({"demo", demo}).status, 0);
    struct Case {
        const char* answer;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"Continue", 0, "The verification is done."},
        {"Cancel", 27, "The verification was cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string script = scratch_ + "/verify.txt";
        std::ofstream(script) << "type A\nkey Enter\ntype Verify\nkey F10\nanswer " << c.answer
                              << "\nanswer Continue\nkey Esc\n";
        const Outcome o = Bwpos(Headless(demo, {"--script", script, "113"}));
        EXPECT_EQ(o.status, c.status) << o.out;
        EXPECT_TRUE(Has(o, c.says)) << o.out;
        const std::string question = "Go on with the verification?";
        const size_t first = o.out.find(question);
        ASSERT_NE(first, std::string::npos) << o.out;
        EXPECT_EQ(o.out.find(question, first + 1), std::string::npos)
            << "asked more than once: " << o.out;
    }
}

// A new code that another customer has is refused on the replace screen
// before its question, and nothing changes.
TEST_F(HostTest, AReplacementCodeInUseIsRefusedBeforeTheQuestion)
{
    const std::string demo = scratch_ + "/demo";
    ASSERT_EQ(Bwpos({"demo", demo}).status, 0);
    const std::string script = scratch_ + "/replace.txt";
    std::ofstream(script) << "type C200\nkey Enter\nfield 2 Second\nkey F10\n"
                          << "type C100\nkey Enter\nkey Shift+F6\nfield 3 C200\nkey F10\n"
                          << "key Esc\nkey Esc\nkey Esc\n";
    const Outcome o = Bwpos(Headless(demo, {"--script", script, "120"}));
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "message \"A customer with the new code exists already.\"")) << o.out;
    EXPECT_FALSE(Has(o, "Replace the code in every file")) << o.out;
    const std::string csv = scratch_ + "/customers.csv";
    ASSERT_EQ(Bwpos({"export", "--company", demo, "10", csv}).status, 0);
    const std::string customers = bwpstest::ReadFileText(csv);
    EXPECT_NE(customers.find("\"C100\""), std::string::npos) << customers;
    EXPECT_NE(customers.find("\"Second\""), std::string::npos) << customers;
}

// A posted sale of the demo deleted from the invoices' browse screen goes
// whole, header and lines, whether it is deleted by its header or by its
// last line (no question keeps an invoice without lines); the other sales
// stay as they were.
TEST_F(HostTest, APostedInvoiceDeletedInTheBrowseGoesWithItsHeader)
{
    const std::string demo = scratch_ + "/demo";
    ASSERT_EQ(Bwpos({"demo", demo}).status, 0);
    auto rows = [&](const std::string& company, int file) {
        const std::string csv = scratch_ + "/rows.csv";
        const Outcome o = Bwpos({"export", "--company", company, std::to_string(file), csv});
        EXPECT_EQ(o.status, 0) << o.out;
        std::vector<std::string> numbers;
        std::istringstream in(bwpstest::ReadFileText(csv));
        for (std::string line; std::getline(in, line);)
            numbers.push_back(line.substr(0, line.find(',')));
        return numbers;
    };
    struct Case {
        const char* what;
        const char* keys;  // in the invoices' list, on its first row
        const char* invoice;
    } const cases[] = {
        {"by its header", "key F6\nanswer Yes\n", "\"0000001001\""},
        {"by its last line", "key Enter\nkey F6\nanswer Yes\nkey Esc\n", "\"0000001001\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string copy = scratch_ + "/copy";
        fs::remove_all(copy);
        fs::copy(demo, copy, fs::copy_options::recursive);
        std::vector<std::string> headers = rows(copy, 36), lines = rows(copy, 37);
        ASSERT_EQ(headers.front(), c.invoice);
        const std::string script = scratch_ + "/browse.txt";
        std::ofstream(script) << "type 25\nkey Enter\nfield 3 Transaction Viewing\nkey F10\n"
                              << c.keys << "key Esc\nkey Esc\n";
        const Outcome o = Bwpos(Headless(copy, {"--script", script, "113"}));
        EXPECT_EQ(o.status, 0) << o.out;
        EXPECT_FALSE(Has(o, "no lines left")) << o.out;
        std::erase(headers, c.invoice);
        std::erase(lines, c.invoice);
        EXPECT_EQ(rows(copy, 36), headers) << o.out;
        EXPECT_EQ(rows(copy, 37), lines) << o.out;
    }
}

// A company whose files another station holds (as a backup or restore
// holds them while its question is open) is in use, not damaged: the line
// names the file held and the run ends with the status of its own.
TEST_F(HostTest, ACompanyHeldByAnotherStationIsInUseNotDamaged)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    {
        // a station that only has the company open shares it
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, (company + "/BPOSCUST.DB").c_str(), 0, 0), 0);
        const Outcome o = Bwpos(Headless(company, {"103"}));
        EXPECT_EQ(o.status, 0) << o.out;
        BtrCloseFile(handle);
    }
    DataFolderHold hold(company.c_str());
    ASSERT_TRUE(hold.Held());
    const std::vector<std::vector<std::string>> runs = {
        Headless(company, {"103"}),
        {"files", "--company", company},
        {"alerts", "--company", company, "list"},
        {"verify-gl", company},
        {"card", "--company", company, "--amount", "1.00"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        const Outcome o = Bwpos(args);
        EXPECT_EQ(o.status, 29) << o.out;
        EXPECT_EQ(Lines(o.out), 1) << o.out;
        EXPECT_TRUE(Has(o, "is in use at another station")) << o.out;
        EXPECT_TRUE(Has(o, ".DB")) << o.out;
        EXPECT_FALSE(Has(o, "damaged")) << o.out;
    }
}

// With passwords in force a user runs the commands whose rights were
// granted (F3 of the user screen lists the secured functions); any other
// command is refused with one line naming the function and right to grant,
// and a status that is not 0.
TEST_F(HostTest, ARefusedCommandExitsWithOneLineNamingTheRightToGrant)
{
    const std::string company = scratch_ + "/shop";
    CreateCompany(company);
    const std::string supervisor = scratch_ + "/supervisor.txt";
    std::ofstream(supervisor) << "field 1 SECRET\nfield 2 SECRET\nkey F10\n";
    ASSERT_EQ(Bwpos(Headless(company, {"--script", supervisor, "150"})).status, 0);
    // the clerk: the first function of the list (the system date) granted
    const std::string user = scratch_ + "/user.txt";
    std::ofstream(user) << "type CLERK\nkey Enter\nfield 2 pw1\nfield 3 pw1\n"
                        << "key F3\nkey F3\nkey F10\nkey Esc\n";
    Outcome o = Bwpos(Headless(company, {"--script", user, "149"}));
    ASSERT_EQ(o.status, 0) << o.out;
    ASSERT_TRUE(Has(o, "\xE2\x9C\x93    1 System date")) << o.out;  // a check mark
    const std::string options = scratch_ + "/options.txt";
    std::ofstream(options) << "field 2 Yes\nkey Enter\nfield 14 \nkey F10\n";
    ASSERT_EQ(Bwpos(Headless(company, {"--script", options, "system-options"})).status, 0);

    const std::string leave = scratch_ + "/leave.txt";
    std::ofstream(leave) << "key Esc\nanswer Yes\n";
    struct Case {
        const char* user;
        const char* password;
        const char* command;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"CLERK", "pw1", "102", 0, ""},
        {"CLERK", "pw1", "120", 5, "has not been granted \"Customers: open and add\" (right 14)"},
        {"CLERK", "pw1", "206", 5, "\"Post sales\""},
        {"CLERK", "pw1", "149", 5, "\"User access rights\""},
        {"HEADKEEPER", "SECRET", "120", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.command);
        o = Bwpos({"--company", company, "--user", c.user, "--password", c.password, "--script",
                   leave, c.command});
        EXPECT_EQ(o.status, c.status) << o.out;
        if (c.status != 0) {
            // one line on the error stream, among the screens' transcript
            const size_t at = o.out.find("bwpos: ");
            ASSERT_NE(at, std::string::npos) << o.out;
            EXPECT_EQ(o.out.find("bwpos: ", at + 1), std::string::npos) << o.out;
            const std::string line = o.out.substr(at, o.out.find('\n', at) - at);
            EXPECT_NE(line.find(c.says), std::string::npos) << o.out;
        }
    }
}

}  // namespace
