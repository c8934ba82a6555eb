// A store's day end on a company made on the command line: the sample
// store's records and day of sales, a layaway deposit and its pick-up as the
// register stores them, posted by the sales posting (command 206) run
// headless, with the on-line ledger off and on.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/accounts.h"
#include "bwps/records/general.h"
#include "bwps/records/ledger.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;

namespace {

int32_t Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

class DayEndTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override
    {
        bwpstest::ResetLibraryState();
        program_ = folder_.path() + "/program";
        company_ = folder_.path() + "/shop";
        bwpstest::InstallProgramFolder(program_);
        const bwpstest::ProgramRun o =
            bwpstest::RunBwpos(program_, {"create-company", company_, "Shop"});
        ASSERT_EQ(o.status, 0) << o.out;
    }
    void TearDown() override { bwpstest::ResetLibraryState(); }

    std::string Path(bwps::FileNo file) const
    {
        return company_ + "/" + GetDataFileName(bwps::No(file));
    }
    host::FilePath Paths() const
    {
        return [this](bwps::FileNo file) { return Path(file); };
    }

    // The on-line ledger option of the store ("0sysinterface  ").
    void SetOnlineLedger(char flag)
    {
        bwps::Table general;
        ASSERT_TRUE(
            general.OpenPath(bwps::FileNo::General, Path(bwps::FileNo::General).c_str()).Ok());
        bwps::KeyBuffer key;
        std::memcpy(key.bytes, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        TagSysInterface record{};
        ASSERT_TRUE(general.Get(B_GET_EQUAL, key, record).Ok());
        record.OnlineLedger = flag;
        ASSERT_TRUE(general.Update(record).Ok());
    }

    bwpstest::ProgramRun Post()
    {
        const std::string script = folder_.path() + "/post.txt";
        std::ofstream(script) << "key F10\nanswer Continue\n";
        return bwpstest::RunBwpos(program_, {"--company", company_, "--user", "", "--password", "",
                                             "--script", script, "206"});
    }

    bwpstest::ScratchFolder folder_{"dayend"};
    std::string program_, company_;
};

// A new company stores no layaway, layaway-sales or summary-tax account of
// its own: the posting takes the built-in ones (2105, 4105), so that no
// ledger line is left without an account and the books balance.
TEST_P(DayEndTest, LayawaysOfANewCompanyPostToTheBuiltInAccountsAndTheBooksBalance)
{
    const int32_t today = Today();
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(Paths(), company_, today, error)) << error;
    ASSERT_TRUE(host::AddLayawaySales(Paths(), today, today, error)) << error;
    SetOnlineLedger(GetParam());

    const bwpstest::ProgramRun run = Post();
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Sales posted: 8 of 8"), std::string::npos) << run.out;

    std::map<std::string, double> net;  // debit positive, by account
    int lines = 0;
    bwps::Table ledger;
    ASSERT_TRUE(
        ledger.OpenPath(bwps::FileNo::LedgerDetail, Path(bwps::FileNo::LedgerDetail).c_str()).Ok());
    bwps::KeyBuffer key;
    TagLedgerDetail line;
    for (bwps::Status s = ledger.Get(B_GET_FIRST, key, line); s.Ok();
         s = ledger.Get(B_GET_NEXT, key, line)) {
        ++lines;
        const std::string account = bwps::text::FieldTrim(line.Account, sizeof line.Account);
        EXPECT_FALSE(account.empty())
            << "a line of " << line.DebitCredit << " " << line.Amount << " has no account";
        net[account] += line.DebitCredit == 'D' ? line.Amount : -line.Amount;
    }
    EXPECT_GT(lines, 0);
    // The deposit is held on the layaway account until the pick-up takes it
    // off; the layaway's goods are sold on the layaway-sales account.
    EXPECT_NEAR(net["2105"], 0.0, 0.005);
    EXPECT_LT(net["4105"], -0.005);

    const std::vector<std::string> trial = host::TrialBalanceLines(Paths());
    ASSERT_FALSE(trial.empty());
    EXPECT_NE(trial.back().find("(balanced)"), std::string::npos) << trial.back();
}

// A headless run writes its transcript as it goes: while another station
// holds a sale, the posting's question is already out, before the run can
// end (nothing is kept back to the end).
TEST_F(DayEndTest, AHeadlessRunWritesItsTranscriptAsItGoes)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(Paths(), company_, Today(), error)) << error;
    bwps::Table sales;
    ASSERT_TRUE(
        sales.OpenPath(bwps::FileNo::SalesHeader, Path(bwps::FileNo::SalesHeader).c_str()).Ok());
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, "0000001001", 10);
    TagSalesHdr held;
    ASSERT_TRUE(sales.Get(B_GET_EQUAL + B_LOCK_SINGLE_NOWAIT, key, held).Ok());

    const std::string script = folder_.path() + "/post.txt";
    {
        std::ofstream out(script);
        out << "key F10\n";
        for (int i = 0; i < 600; ++i)
            out << "answer Wait\n";
        out << "answer Continue\n";
    }
    std::string command = bwpstest::ShellQuote(program_ + "/bwpos");
    for (const std::string& a : {std::string("--company"), company_, std::string("--user"),
                                 std::string(), std::string("--password"), std::string(),
                                 std::string("--script"), script, std::string("206")})
        command += " " + bwpstest::ShellQuote(a);
    FILE* run = popen((command + " </dev/null 2>&1").c_str(), "r");
    ASSERT_NE(run, nullptr);
    // Read until the question shows, for at most a minute: the run waits
    // a second between its tries, far longer than the test needs.
    std::string out;
    const int fd = fileno(run);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (out.find("[Wait,Stop]") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    const bool seenWhileHeld = out.find("[Wait,Stop]") != std::string::npos;
    sales.UnlockAll();
    sales.Close();
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, run)) > 0;)
        out.append(chunk, n);
    const int status = pclose(run);
    EXPECT_TRUE(seenWhileHeld) << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("Sales posted: 6 of 6"), std::string::npos) << out;
}

// A backup names each file as it takes it, with its count of the total;
// the count ends at the total.
TEST_F(DayEndTest, ABackupCountsItsFilesOfTheTotal)
{
    const std::string backups = folder_.path() + "/backups";
    std::filesystem::create_directories(backups);
    const std::string script = folder_.path() + "/backup.txt";
    std::ofstream(script) << "field 4 " << backups << "\nkey F10\nanswer Yes\n";
    const bwpstest::ProgramRun run = bwpstest::RunBwpos(
        program_,
        {"--company", company_, "--user", "", "--password", "", "--script", script, "112"});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::regex count("\"File (\\d+) of (\\d+)\"");
    std::vector<std::pair<int, int>> seen;
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), count), end; it != end; ++it)
        seen.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    ASSERT_FALSE(seen.empty()) << run.out;
    EXPECT_EQ(seen.front().first, 1) << run.out;
    EXPECT_GT(seen.front().second, 1);
    EXPECT_EQ(seen.back().first, seen.back().second) << run.out;
}

INSTANTIATE_TEST_SUITE_P(OnlineLedger, DayEndTest, ::testing::Values('N', 'Y'),
                         [](const ::testing::TestParamInfo<char>& info) {
                             return std::string(info.param == 'Y' ? "On" : "Off");
                         });

}  // namespace
