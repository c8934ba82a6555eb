// The day end of a store's company, as the posting bench measures it: the
// company made as create-company makes one and filled through the sale
// writer, posted by the program and by the posting screen in process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "bwps/records/keys.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "host/store_run.h"
#include "recman.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"
#include "tests/support/unsynced_disk.h"

namespace fs = std::filesystem;

namespace {

using bwpstest::Today;

// A small store: every kind of sale three times over.
const host::StoreDay kSmallStore{30, 12, 8};

class StoreDayEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bwpstest::ResetLibraryState();
        program_ = folder_.path() + "/program";
        bwpstest::InstallProgramFolder(program_);
        bwpos_ = program_ + "/bwpos";
    }
    void TearDown() override { bwpstest::ResetLibraryState(); }

    static TagSysInterface Options(const std::string& company)
    {
        bwps::Table general;
        TagSysInterface record{};
        const std::string path = host::CompanyFiles(company)(bwps::FileNo::General);
        EXPECT_TRUE(general.OpenPath(bwps::FileNo::General, path.c_str()).Ok()) << path;
        bwps::KeyBuffer key;
        std::memcpy(key.bytes, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        EXPECT_TRUE(general.Get(B_GET_EQUAL, key, record).Ok());
        return record;
    }

    // The records of every data file of the company, by file name.
    static std::map<std::string, long> RecordCounts(const std::string& company)
    {
        std::map<std::string, long> counts;
        for (int n = 1; n <= bwps::No(bwps::FileNo::CashRegisters); ++n) {
            const int kind = GetDataFileKind(n);
            const char* name = GetDataFileName(n);
            if ((kind != 1 && kind != 2) || name == nullptr)
                continue;
            bwps::Table file;
            if (!file.OpenPath(static_cast<bwps::FileNo>(n), (company + "/" + name).c_str()).Ok())
                continue;
            unsigned char stat[RECMAN_STAT_BUFFER] = {};
            if (!file.Stat(stat).Ok())
                continue;
            TagFileSpec spec;
            std::memcpy(&spec, stat, sizeof spec);
            counts[name] = static_cast<int32_t>(spec.RecordCount);
        }
        return counts;
    }

    bwpstest::ScratchFolder folder_{"storedayend"};
    std::string program_, bwpos_;
};

// A posting station held between the commits of a batch (Ctrl-Z, a
// debugger, a slow disk): another station's `files` and its posting wait
// for it, then say that it is busy and exit 29, never that the company is
// damaged or of another release; once the station goes on, its run posts
// every sale.
TEST_F(StoreDayEndTest, AHeldPostingStationIsBusyForTheOthersNeverDamaged)
{
    std::string error;
    const std::string store = folder_.path() + "/store";
    ASSERT_TRUE(host::MakeStoreCompany(bwpos_, store, Today(), kSmallStore, error)) << error;
    bwpstest::ResetLibraryState();
    const pid_t held = ::fork();
    if (held == 0) {
        testdisk::CutBetweenCommits(store, 1, 1, testdisk::Cut::Stop);
        ::_exit(host::PostInProcess(program_, store) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(held, &status, WUNTRACED), held);
    ASSERT_TRUE(WIFSTOPPED(status)) << "held between the commits of a batch (exit "
                                    << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
    struct Run {
        const char* what;
        std::vector<std::string> args;
    } const runs[] = {
        {"files", {"files", "--company", store}},
        {"the posting", {"--company", store, "--user", "CLERK", "206"}},
    };
    // (side by side, as two stations meet the held one: each waits its
    // time for the held files before it says so)
    std::vector<std::future<bwpstest::ProgramRun>> outs;
    for (const Run& r : runs)
        outs.push_back(std::async(std::launch::async,
                                  [this, &r] { return bwpstest::RunBwpos(program_, r.args); }));
    for (size_t i = 0; i < outs.size(); ++i) {
        SCOPED_TRACE(runs[i].what);
        const bwpstest::ProgramRun out = outs[i].get();
        EXPECT_EQ(out.status, 29) << out.out;
        EXPECT_NE(out.out.find("busy: another station holds " + store + "/"), std::string::npos)
            << out.out;
        for (const char* wrong : {"damaged", "another release"})
            EXPECT_EQ(out.out.find(wrong), std::string::npos) << out.out;
    }
    ::kill(held, SIGCONT);
    ASSERT_EQ(::waitpid(held, &status, 0), held);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const host::ProgramRun again = host::PostWithProgram(bwpos_, store, folder_.path());
    EXPECT_EQ(again.output.find("Sales posted:"), std::string::npos)
        << "the held run posted every sale: " << again.output;
}

// A sale another station holds stops the run there: the line says which
// sale and that another station holds it, not only that the run stopped.
TEST_F(StoreDayEndTest, ARunStoppedBySaleAnotherStationHoldsSaysSo)
{
    std::string error;
    const std::string store = folder_.path() + "/store";
    ASSERT_TRUE(host::MakeStoreCompany(bwpos_, store, Today(), kSmallStore, error)) << error;
    bwpstest::ResetLibraryState();
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t station = ::fork();
    if (station == 0) {
        bwps::Table sales;
        const std::string path = host::CompanyFiles(store)(bwps::FileNo::SalesHeader);
        bwps::KeyBuffer key;
        std::memcpy(key.bytes, "2000000005", 10);
        TagSalesHdr sale{};
        const bool locked = sales.OpenPath(bwps::FileNo::SalesHeader, path.c_str()).Ok() &&
                            sales.Get(B_GET_GE + B_LOCK_SINGLE_NOWAIT, key, sale).Ok() &&
                            std::memcmp(sale.InvoiceNo, "2000000005", 10) == 0;
        const char said = locked ? 'y' : 'n';
        (void)!::write(held[1], &said, 1);
        char byte = 0;
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char said = 0;
    ASSERT_EQ(::read(held[0], &said, 1), 1);
    ASSERT_EQ(said, 'y') << "the other station holds sale 2000000005";
    const host::ProgramRun run = host::PostWithProgram(bwpos_, store, folder_.path());
    (void)!::write(release[1], "x", 1);
    ::waitpid(station, nullptr, 0);
    for (int fd : {held[0], held[1], release[0], release[1]})
        ::close(fd);
    EXPECT_EQ(run.status, 33) << run.output;
    EXPECT_NE(run.output.find("the run was stopped"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("sale 2000000005: another station holds it"), std::string::npos)
        << run.output;
}

// A damaged page of the products file: the sales check stops on that
// file's read error, naming the file, and blames no sale for a product it
// names.
TEST_F(StoreDayEndTest, ADamagedProductPageIsNamedNotBlamedOnTheSales)
{
    std::string error;
    const std::string store = folder_.path() + "/store";
    ASSERT_TRUE(host::MakeStoreCompany(bwpos_, store, Today(), kSmallStore, error)) << error;
    const std::string products = host::CompanyFiles(store)(bwps::FileNo::Products);
    std::string bytes = bwpstest::ReadFileText(products);
    const size_t at = bytes.find("P000001");
    ASSERT_NE(at, std::string::npos);
    ASSERT_GT(at / 4096, 0u) << "a page past the file's header";
    std::memset(bytes.data() + at / 4096 * 4096, 0x7F, 12);  // a header no page has
    {
        std::ofstream out(products, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const host::ProgramRun run = host::PostWithProgram(bwpos_, store, folder_.path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("error 2 on " + products), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("does not exist"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Sales posted:"), std::string::npos) << run.output;
}

// The bench's company keeps every option a new company is given: the
// journal check, the sales check before the pass and the customer history
// among them, so that it measures the day end a store runs.
TEST_F(StoreDayEndTest, TheStoreCompanyHasTheOptionsOfACreatedCompany)
{
    const bwpstest::ProgramRun created =
        bwpstest::RunBwpos(program_, {"create-company", folder_.path() + "/plain", "Plain"});
    ASSERT_EQ(created.status, 0) << created.out;
    std::string error;
    const std::string store = folder_.path() + "/store";
    ASSERT_TRUE(host::MakeStoreCompany(bwpos_, store, Today(), kSmallStore, error)) << error;

    const TagSysInterface plain = Options(folder_.path() + "/plain");
    const TagSysInterface options = Options(store);
    // (copied out of the packed record before they are compared)
    const int journalCheck = options.CheckJournalPrinted;
    const char salesCheck = options.VerifyBeforeCopy, history = options.CustomerHistoryKept;
    EXPECT_EQ(journalCheck, 1);
    EXPECT_EQ(salesCheck, 'Y');
    EXPECT_EQ(history, 'Y');
    EXPECT_EQ(std::memcmp(&options, &plain, sizeof options), 0)
        << "the store's settings differ from a created company's";
}

// The program's run and the run in process post the same books from the
// same store, the ordered day's and a store's day's (its sales over several
// days): every kind of sale posted, the same trial balance, open invoices
// and records in every file (the customer history among them).
TEST_F(StoreDayEndTest, TheProgramsRunAndTheRunInProcessPostTheSameBooks)
{
    for (const host::DayDraw draw : {host::DayDraw::Ordered, host::DayDraw::Store}) {
        SCOPED_TRACE(draw == host::DayDraw::Store ? "a store's day" : "the ordered day");
        std::string error;
        const std::string name = draw == host::DayDraw::Store ? "/store-day" : "/ordered-day";
        const std::string byProgram = folder_.path() + name;
        const std::string inProcess = folder_.path() + name + "-in-process";
        host::StoreDay size = kSmallStore;
        size.draw = draw;
        ASSERT_TRUE(host::MakeStoreCompany(bwpos_, byProgram, Today(), size, error)) << error;
        fs::copy(byProgram, inProcess, fs::copy_options::recursive);
        const std::map<std::string, long> before = RecordCounts(byProgram);

        const host::ProgramRun run = host::PostWithProgram(bwpos_, byProgram, folder_.path());
        ASSERT_EQ(run.status, 0) << run.output;
        // the sample store's day and every sale of the store's
        const std::string all = std::to_string(kSmallStore.sales + 6);
        EXPECT_NE(run.output.find("Sales posted: " + all + " of " + all), std::string::npos)
            << run.output;
        bwpstest::ResetLibraryState();
        host::PostInProcess(program_, inProcess);

        const host::FilePath programFiles = host::CompanyFiles(byProgram);
        const host::FilePath processFiles = host::CompanyFiles(inProcess);
        const std::vector<std::string> trial = host::TrialBalanceLines(programFiles);
        ASSERT_FALSE(trial.empty());
        EXPECT_NE(trial.back().find("(balanced)"), std::string::npos) << trial.back();
        EXPECT_EQ(host::TrialBalanceLines(processFiles), trial);
        EXPECT_EQ(host::OpenInvoiceLines(processFiles), host::OpenInvoiceLines(programFiles));
        const std::map<std::string, long> after = RecordCounts(byProgram);
        EXPECT_NE(after, before) << "the program's run posted nothing";
        EXPECT_EQ(RecordCounts(inProcess), after);
    }
}

// A store's day draws the same sales from the same seed, its products
// skewed (the most sold tenth of the catalogue takes most lines), its
// dates over five days of the month of the day whatever day of the month
// it is, in the order the sales were rung.
TEST(StoreDayDraw, TheSameSeedDrawsTheSameSkewedDayInsideTheMonth)
{
    host::StoreDay size{2000, 400, 1000, host::DayDraw::Store, 7};
    for (const int32_t day : {20260101, 20260115, 20260131, 20260228}) {
        SCOPED_TRACE(day);
        std::map<int, int> sold;
        std::map<int32_t, int> dates;
        int32_t last = 0;
        for (int j = 0; j < size.sales; ++j) {
            const host::DrawnSale a = host::DrawStoreSale(size, day, j);
            const host::DrawnSale b = host::DrawStoreSale(size, day, j);
            ASSERT_EQ(a.customer, b.customer);
            ASSERT_EQ(std::vector<int>(a.products, a.products + 5),
                      std::vector<int>(b.products, b.products + 5));
            ASSERT_GE(a.customer, 0);
            ASSERT_LT(a.customer, size.customers);
            for (int p : a.products) {
                ASSERT_GE(p, 0);
                ASSERT_LT(p, size.products);
                ++sold[p];
            }
            EXPECT_EQ(a.date / 100, day / 100) << "a date of another month";
            EXPECT_GE(a.date, last) << "the dates in the order the sales were rung";
            last = a.date;
            ++dates[a.date];
        }
        EXPECT_EQ(dates.size(), static_cast<size_t>(host::kStoreDays));
        std::vector<int> counts;
        for (const auto& [product, n] : sold)
            counts.push_back(n);
        std::sort(counts.rbegin(), counts.rend());
        long top = 0, all = 0;
        for (size_t i = 0; i < counts.size(); ++i) {
            all += counts[i];
            if (i < static_cast<size_t>(size.products / 10))
                top += counts[i];
        }
        EXPECT_GT(top * 2, all) << "the tenth sold most takes most lines";
    }
    // another seed, another day
    host::StoreDay other = size;
    other.seed = 8;
    int same = 0;
    for (int j = 0; j < 100; ++j)
        same += host::DrawStoreSale(size, 20260115, j).customer ==
                host::DrawStoreSale(other, 20260115, j).customer;
    EXPECT_LT(same, 10);
}

// The sales check reads every sale's lines however far they lie after the
// last sale it read: past the lines of a sale it skips (voided at the
// register), few or many, it still finds a sale's product that is not in
// the store, and the run posts nothing.
TEST_F(StoreDayEndTest, TheSalesCheckFindsALineAfterTheLinesOfASaleItSkips)
{
    for (const int skipped : {2, 30}) {
        SCOPED_TRACE(std::to_string(skipped) + " lines skipped");
        std::string error;
        const std::string store = folder_.path() + "/skip" + std::to_string(skipped);
        ASSERT_TRUE(host::MakeStoreCompany(bwpos_, store, Today(), {3, 3, 3}, error)) << error;
        host::RungSale voided;
        voided.invoice = "2100000001";
        voided.type = 'V';
        voided.date = Today();
        for (int i = 0; i < skipped; ++i)
            voided.lines.push_back({'P', "WIDGET", 1, 12.5});
        host::RungSale faulty;
        faulty.invoice = "2100000002";
        faulty.date = Today();
        faulty.lines = {{'P', "WIDGET", 1, 12.5}, {'P', "NOSUCH", 1, 10.0}};
        faulty.tenders = {{"CASH", 22.5}};
        ASSERT_TRUE(host::RingSales(host::CompanyFiles(store), store, {voided, faulty}, error))
            << error;

        const host::ProgramRun run = host::PostWithProgram(bwpos_, store, folder_.path());
        EXPECT_NE(run.output.find("NOSUCH"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("2100000002"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Sales posted:"), std::string::npos) << run.output;
    }
}

// Each long step of the run that reads or writes no sale of its own
// shows its count moving in a window: the count of the sales before the
// sales check and before the pass, and the close of the run's files.
TEST_F(StoreDayEndTest, TheCountsAndTheCloseShowTheirCountMoving)
{
    std::string error;
    const std::string store = folder_.path() + "/store";
    ASSERT_TRUE(host::MakeStoreCompany(bwpos_, store, Today(), kSmallStore, error)) << error;
    const host::ProgramRun run = host::PostWithProgram(bwpos_, store, folder_.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& transcript = run.output;
    ASSERT_NE(transcript.find("Sales posted:"), std::string::npos) << transcript;

    struct Step {
        const char* window;
        const char* text;
    } const steps[] = {
        {"RSVerifyingPosted", "Counting the sales"},
        {"RSPostingTrnHdrs", "Counting the sales"},
        {"RSPostingTrnHdrs", "Closing the files"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.window) + ": " + step.text);
        // the step's lines in turn: "<text>...: n of N"
        const std::regex line("status " + std::string(step.window) + " line 1 \"" + step.text +
                              "[^:]*: ([0-9]+) of ([0-9]+)\"");
        std::vector<long> counts;
        long total = -1;
        for (auto it = std::sregex_iterator(transcript.begin(), transcript.end(), line);
             it != std::sregex_iterator(); ++it) {
            counts.push_back(std::stol((*it)[1]));
            total = std::stol((*it)[2]);
        }
        ASSERT_GE(counts.size(), 2u) << transcript;
        EXPECT_EQ(counts.front(), 0);
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        EXPECT_GT(counts.back(), 0);
        EXPECT_LE(counts.back(), total);
    }
    // the close is told to its end
    EXPECT_TRUE(
        std::regex_search(transcript, std::regex("Closing the files, [0-9]+ s: ([0-9]+) of \\1\"")))
        << transcript;
}

// The sales check reads a few dozen sales at a time together: a fault in
// the first sale of a new read, in the sale after a fault and well past
// one, in a day of more sales than one read takes, is each reported; so is
// a code found missing before, in each sale that names it, after the check
// has looked up more of the store's products than its first room holds.
TEST_F(StoreDayEndTest, TheSalesCheckReportsEveryFaultAcrossItsReads)
{
    std::string error;
    const std::string store = folder_.path() + "/faults";
    ASSERT_TRUE(host::MakeStoreCompany(bwpos_, store, Today(), {99, 12, 90}, error)) << error;
    const struct {
        const char* invoice;
        const char* product;
    } faults[] = {
        {"2100000001", "NOSUCH1"},  // about the 100th sale: near a read's start
        {"2100000002", "NOSUCH2"},  // after a fault
        {"2100000003", "WIDGET"},  {"2100000004", "NOSUCH4"},
        {"2100000005", "NOSUCH1"},  // missing again
    };
    std::vector<host::RungSale> sales;
    for (const auto& fault : faults) {
        host::RungSale sale;
        sale.invoice = fault.invoice;
        sale.date = Today();
        sale.lines = {{'P', "WIDGET", 1, 12.5}, {'P', fault.product, 1, 10.0}};
        sale.tenders = {{"CASH", 22.5}};
        sales.push_back(sale);
    }
    ASSERT_TRUE(host::RingSales(host::CompanyFiles(store), store, sales, error)) << error;

    const host::ProgramRun run = host::PostWithProgram(bwpos_, store, folder_.path());
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.invoice);
        const bool missing = std::strcmp(fault.product, "WIDGET") != 0;
        // the message names the item and the invoice
        const std::regex message(std::string("does not exist[^\"]*\\\\n") + fault.product +
                                 " *\\\\n" + fault.invoice);
        EXPECT_EQ(std::regex_search(run.output, message), missing) << run.output;
    }
    EXPECT_EQ(run.output.find("Sales posted:"), std::string::npos) << run.output;
}

}  // namespace
