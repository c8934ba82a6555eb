// A store's day end on a company made on the command line: the sample
// store's records and day of sales, a layaway deposit and its pick-up as the
// register stores them, posted by the sales posting (command 206) run
// headless, with the on-line ledger off and on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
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
#include <thread>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/accounts.h"
#include "bwps/records/general.h"
#include "bwps/records/layaways.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;

namespace {

using bwpstest::Today;

class DayEndTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override
    {
        bwpstest::ResetLibraryState();
        program_ = folder_.path() + "/program";
        company_ = folder_.path() + "/shop";
        const bwpstest::ProgramRun o = bwpstest::InstallWithNewCompany(program_, company_);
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

// The run's standard output is a pipe of one page that the test leaves
// unread until it is full. A run that writes its transcript as it goes
// fills it while it still checks the sales and waits there, the last sale
// not yet posted; a run that kept its transcript would write it only once
// every sale was posted.
TEST_F(DayEndTest, AHeadlessRunWritesItsTranscriptAsItGoes)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(Paths(), company_, Today(), error)) << error;
    ASSERT_TRUE(host::AddManySales(Paths(), company_, Today(), 400, error)) << error;
    const std::string last = "2000000400";
    const std::string script = folder_.path() + "/post.txt";
    std::ofstream(script) << "key F10\nanswer Continue\n";

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int page = fcntl(ends[0], F_SETPIPE_SZ, 4096);
    ASSERT_GT(page, 0);
    const std::string bwpos = program_ + "/bwpos";
    std::vector<std::string> args = {bwpos,        "--company", company_,   "--user", "",
                                     "--password", "",          "--script", script,   "206"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        execv(bwpos.c_str(), argv.data());
        _exit(127);
    }
    close(ends[1]);

    // Until the pipe is full or the run has ended.
    int pending = 0;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_EQ(ioctl(ends[0], FIONREAD, &pending), 0);
        if (pending >= page)
            break;
        siginfo_t state{};
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &state, WEXITED | WNOHANG | WNOWAIT), 0);
        if ((ended = state.si_pid == child))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool lastPosted = true;
    {
        bwps::Table sales;
        ASSERT_TRUE(
            sales.OpenPath(bwps::FileNo::SalesHeader, Path(bwps::FileNo::SalesHeader).c_str())
                .Ok());
        bwps::KeyBuffer key;
        std::memcpy(key.bytes, last.data(), last.size());
        TagSalesHdr sale{};
        ASSERT_TRUE(sales.Get(B_GET_EQUAL, key, sale).Ok());
        lastPosted = (int{sale.Flags} & SALE_POSTED) != 0;
    }

    std::string out;
    char chunk[4096];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(ended) << "the run ended with less than a page written: " << out;
    EXPECT_FALSE(lastPosted) << "a full page was written only after the sales were posted";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("Sales posted: 406 of 406"), std::string::npos) << out;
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

// Each posted sale counts in its salesperson's period sales, by the
// sale's date: the sale before tax, a return taken off, a void and a sale
// without a salesperson not at all; a salesperson not yet on file is made
// from the code. A second run posts nothing and counts nothing again.
TEST_P(DayEndTest, EachPostedSaleCountsInItsSalespersonsPeriodSales)
{
    const int32_t today = Today();
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(Paths(), company_, today, error)) << error;
    auto sale = [&](const char* invoice, const char* salesperson) {
        host::RungSale s;
        s.invoice = invoice;
        s.date = today;
        s.salesperson = salesperson;
        s.taxCode = "ST";
        s.taxRate = 5.0;
        return s;
    };
    std::vector<host::RungSale> sales;
    host::RungSale s = sale("0000002001", "ANN");
    s.lines = {{'P', "WIDGET", 2, 12.5}};
    s.tenders = {{"CASH", 26.25}};
    sales.push_back(s);
    s = sale("0000002002", "ANN");  // a return
    s.lines = {{'P', "GADGET", -1, 30.0}};
    s.tenders = {{"CASH", -31.50}};
    sales.push_back(s);
    s = sale("0000002003", "ANN");  // voided at the register
    s.type = SALE_TYPE_VOID;
    s.lines = {{'P', "WIDGET", 1, 12.5}};
    sales.push_back(s);
    s = sale("0000002004", "BOB");  // on account
    s.customer = "C100";
    s.lines = {{'S', "INSTALL", 1, 60.0}};
    sales.push_back(s);
    ASSERT_TRUE(host::RingSales(Paths(), company_, sales, error)) << error;
    SetOnlineLedger(GetParam());

    // The period of each salesperson's sales and their sum there.
    const auto periodSales = [&] {
        std::map<std::string, std::map<int, double>> sums;
        bwps::Table people;
        EXPECT_TRUE(
            people.OpenPath(bwps::FileNo::Salespersons, Path(bwps::FileNo::Salespersons).c_str())
                .Ok());
        bwps::KeyBuffer key;
        SalespersonRecord p;
        for (bwps::Status st = people.Get(B_GET_FIRST, key, p); st.Ok();
             st = people.Get(B_GET_NEXT, key, p))
            for (int i = 0; i < 26; ++i) {
                const double amount = p.Sales[i];  // (a packed record: read by value)
                if (amount != 0.0)
                    sums[bwps::text::FieldTrim(p.Code, sizeof p.Code)][i] += amount;
            }
        return sums;
    };
    ASSERT_TRUE(periodSales().empty());

    bwpstest::ProgramRun run = Post();
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Sales posted: 10 of 10"), std::string::npos) << run.out;
    const auto posted = periodSales();
    ASSERT_EQ(posted.size(), 2u);
    ASSERT_EQ(posted.at("ANN").size(), 1u);
    const int period = posted.at("ANN").begin()->first;
    EXPECT_NEAR(posted.at("ANN").at(period), 25.0 - 30.0, 1e-9);
    EXPECT_EQ(posted.at("BOB"), (std::map<int, double>{{period, 60.0}}));

    Post();
    EXPECT_EQ(periodSales(), posted);
}

// The run reads a sale's lines at once, as many as the sale before it had
// and one more: a sale longer than the one before it (or than one read
// takes) is still posted with every line, and a shorter one with none of
// the next sale's.
TEST_P(DayEndTest, EverySaleIsPostedWithAllItsLinesWhateverTheSaleBeforeIt)
{
    const int32_t today = Today();
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(Paths(), company_, today, error)) << error;
    SetOnlineLedger(GetParam());
    ASSERT_EQ(Post().status, 0);  // the sample store's own day

    const auto widgets = [&] {
        bwps::Table products;
        EXPECT_TRUE(
            products.OpenPath(bwps::FileNo::Products, Path(bwps::FileNo::Products).c_str()).Ok());
        bwps::KeyBuffer key;
        ProductRecord p{};
        for (bwps::Status st = products.Get(B_GET_FIRST, key, p); st.Ok();
             st = products.Get(B_GET_NEXT, key, p))
            if (bwps::text::FieldTrim(p.Code, sizeof p.Code) == "WIDGET") {
                const double quantity = p.Amounts[PRODUCT_QUANTITY];  // (packed: by value)
                return quantity;
            }
        ADD_FAILURE() << "no WIDGET on file";
        return 0.0;
    };
    const double before = widgets();
    struct Case {
        const char* invoice;
        int lines;
    } const cases[] = {
        {"0000003001", 1},   // one line
        {"0000003002", 3},   // longer than the sale before it
        {"0000003003", 40},  // longer than one read takes
        {"0000003004", 2},   // shorter than the sale before it
        {"0000003005", 17},  // longer again
    };
    std::vector<host::RungSale> sales;
    int total = 0;
    for (const Case& c : cases) {
        host::RungSale s;
        s.invoice = c.invoice;
        s.date = today;
        for (int i = 0; i < c.lines; ++i)
            s.lines.push_back({'P', "WIDGET", 1, 12.5});
        s.tenders = {{"CASH", 12.5 * c.lines}};
        sales.push_back(s);
        total += c.lines;
    }
    ASSERT_TRUE(host::RingSales(Paths(), company_, sales, error)) << error;

    const bwpstest::ProgramRun run = Post();
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Sales posted: 5 of 5"), std::string::npos) << run.out;
    EXPECT_NEAR(before - widgets(), double(total), 1e-9);
}

// A new store imports its customers and products into the empty files of a
// company made on the command line; its registers then ring sales naming
// them. The sales are posted: each code imported is the code its sale
// holds, and the sale on account leaves its customer an open invoice.
TEST_P(DayEndTest, CustomersAndProductsImportedIntoANewCompanyAreTheOnesItsSalesName)
{
    const int32_t today = Today();
    SetOnlineLedger(GetParam());
    struct Import {
        int file;
        const char* columns;
        const char* lines;
    } const imports[] = {
        {10, "1,53,14", "\"H10\",\"Harbor Cafe\",O\r\n"},
        {20, "1,2,39", "\"BOOK\",\"Paperback\",7.50\r\n\"MAP\",\"Harbor map\",3.25\r\n"},
    };
    for (const Import& i : imports) {
        const std::string csv = folder_.path() + "/import.csv";
        std::ofstream(csv) << i.lines;
        const bwpstest::ProgramRun run = bwpstest::RunBwpos(
            program_,
            {"import", "--company", company_, std::to_string(i.file), csv, "--columns", i.columns});
        ASSERT_EQ(run.status, 0) << run.out;
    }
    std::vector<host::RungSale> sales(2);
    sales[0].invoice = "0000007001";  // on account
    sales[0].date = today;
    sales[0].customer = "H10";
    sales[0].lines = {{'P', "BOOK", 2, 7.5}};
    sales[1].invoice = "0000007002";  // cash
    sales[1].date = today;
    sales[1].lines = {{'P', "MAP", 1, 3.25}, {'P', "BOOK", 1, 7.5}};
    sales[1].tenders = {{"CASH", 10.75}};
    std::string error;
    ASSERT_TRUE(host::RingSales(Paths(), company_, sales, error)) << error;

    const bwpstest::ProgramRun run = Post();
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Sales posted: 2 of 2"), std::string::npos) << run.out;
    const std::vector<std::string> trial = host::TrialBalanceLines(Paths());
    ASSERT_FALSE(trial.empty());
    EXPECT_NE(trial.back().find("(balanced)"), std::string::npos) << trial.back();
    bool open = false;
    for (const std::string& line : host::OpenInvoiceLines(Paths()))
        open = open || (line.find("H10") != std::string::npos &&
                        line.find("0000007001") != std::string::npos &&
                        line.find("15.00") != std::string::npos);
    EXPECT_TRUE(open);
}

// A store moving to a new company takes its day with it: the sales and
// their lines exported from the company whose registers rang them, imported
// into a company made and stocked the same way, post to the same books
// with the open invoices of its sales on account (each line's quantity,
// posted amount and cost go with it).
TEST_P(DayEndTest, ADayExportedAndImportedIntoAnotherCompanyPostsToTheSameBooks)
{
    const int32_t today = Today();
    const std::string other = folder_.path() + "/quay";
    ASSERT_EQ(bwpstest::RunBwpos(program_, {"create-company", other, "Quay"}).status, 0);
    const auto run = [&](const std::string& company, std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"--company", company});
        const bwpstest::ProgramRun r = bwpstest::RunBwpos(program_, args);
        EXPECT_EQ(r.status, 0) << r.out;
    };
    const std::string stock = folder_.path() + "/stock.csv";
    for (const std::string& company : {company_, other}) {
        std::ofstream(stock) << "\"H10\",\"Harbor Cafe\",O\r\n";
        run(company, {"import", "10", stock, "--columns", "1,53,14"});
        std::ofstream(stock) << "\"BOOK\",\"Paperback\",7.50\r\n\"MAP\",\"Harbor map\",3.25\r\n";
        run(company, {"import", "20", stock, "--columns", "1,2,39"});
    }
    std::vector<host::RungSale> sales(2);
    sales[0].invoice = "0000007101";  // on account
    sales[0].date = today;
    sales[0].customer = "H10";
    sales[0].lines = {{'P', "BOOK", 3, 7.5}, {'P', "MAP", 2, 3.25}};
    sales[1].invoice = "0000007102";  // cash
    sales[1].date = today;
    sales[1].lines = {{'P', "MAP", 1, 3.25}};
    sales[1].tenders = {{"CASH", 3.25}};
    std::string error;
    ASSERT_TRUE(host::RingSales(Paths(), company_, sales, error)) << error;
    for (const char* file : {"36", "37", "3", "70"}) {
        const std::string csv = folder_.path() + "/day-" + file + ".csv";
        run(company_, {"export", file, csv});
        run(other, {"import", file, csv});
    }

    SetOnlineLedger(GetParam());
    const bwpstest::ProgramRun here = Post();
    ASSERT_EQ(here.status, 0) << here.out;
    const std::string moved = company_;
    company_ = other;
    SetOnlineLedger(GetParam());
    const bwpstest::ProgramRun there = Post();
    ASSERT_EQ(there.status, 0) << there.out;
    EXPECT_NE(there.out.find("Sales posted: 2 of 2"), std::string::npos) << there.out;
    const std::vector<std::string> books = host::TrialBalanceLines(Paths());
    const std::vector<std::string> open = host::OpenInvoiceLines(Paths());
    company_ = moved;
    EXPECT_EQ(books, host::TrialBalanceLines(Paths()));
    EXPECT_EQ(open, host::OpenInvoiceLines(Paths()));
}

// A layaway brought into the store by import is the one its sales name:
// the layaway as the register stored it, exported, taken out of the file
// and imported again; the deposit and the pick-up then post.
TEST_P(DayEndTest, AnImportedLayawayIsPostedAndPickedUp)
{
    const int32_t today = Today();
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(Paths(), company_, today, error)) << error;
    ASSERT_TRUE(host::AddLayawaySales(Paths(), today, today, error)) << error;
    SetOnlineLedger(GetParam());
    const std::string csv = folder_.path() + "/layaways.csv";
    bwpstest::ProgramRun run =
        bwpstest::RunBwpos(program_, {"export", "--company", company_, "34", csv});
    ASSERT_EQ(run.status, 0) << run.out;
    {
        bwps::Table layaways;
        const std::string path = Path(bwps::FileNo::LayawayHeader);
        ASSERT_TRUE(layaways.OpenPath(bwps::FileNo::LayawayHeader, path.c_str()).Ok());
        bwps::KeyBuffer key;
        LayawayRecord layaway;
        while (layaways.Get(B_GET_FIRST, key, layaway).Ok())
            ASSERT_TRUE(layaways.Delete().Ok());
    }
    run = bwpstest::RunBwpos(program_, {"import", "--company", company_, "34", csv});
    ASSERT_EQ(run.status, 0) << run.out;

    run = Post();
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Sales posted: 8 of 8"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Error in reading layaway"), std::string::npos) << run.out;
}

// A day whose check refuses the run before it begins (a sale names a
// customer not on file) posts nothing, and the run's line says so rather
// than counting "0 of 0" sales while some wait.
TEST_P(DayEndTest, ARunRefusedBeforeItBeginsSaysNoSaleWasPosted)
{
    SetOnlineLedger(GetParam());
    std::vector<host::RungSale> sales(1);
    sales[0].invoice = "0000008001";
    sales[0].date = Today();
    sales[0].customer = "NOBODY";
    std::string error;
    ASSERT_TRUE(host::RingSales(Paths(), company_, sales, error)) << error;

    const bwpstest::ProgramRun run = Post();
    EXPECT_EQ(run.status, 33) << run.out;
    EXPECT_NE(run.out.find("ended with exit code 33: no sale was posted: the run was refused "
                           "before it began"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("0 of 0"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(OnlineLedger, DayEndTest, ::testing::Values('N', 'Y'),
                         [](const ::testing::TestParamInfo<char>& info) {
                             return std::string(info.param == 'Y' ? "On" : "Off");
                         });

}  // namespace
