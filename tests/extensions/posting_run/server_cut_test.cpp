// The posting run of a company on a PostgreSQL server that stops in the
// middle of the run (as a crash of the server or a cut network would): the
// run ends with the record manager's status for a lost session and says
// that sales are left; every sale is whole or absent; once the server is
// back, the next run posts what is left, each sale once, and the books are
// those of one run never interrupted. The server is one of this test's own
// (the run's shared one is never stopped). What the program itself exits
// with then, the host's lost-server test shows.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/records.h"
#include "bwps/records/options.h"
#include "bwps/records/products.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "extensions/posting_run/post_outcome.h"
#include "fx.h"
#include "posting/posting_internal.h"
#include "recman.h"
#include "recman_testing.h"
#include "tests/extensions/posting_run/books.h"
#include "tests/posting/fixture.h"
#include "tests/support/library.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;
using namespace postingtest;
using namespace bwps::posting;

namespace {

constexpr int kSales = 400;

std::string Script()
{
    return std::string(BWPS_SOURCE_FOLDER) + "/scripts/pg_test_server.sh";
}

class PostingServerCutTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        server_ = "/tmp/bwps-pgcut-" + std::to_string(::getpid());
        const std::string start =
            "bash " + Script() + " start " + server_ + " > " + scratch_.path() + "/uri.txt 2>&1";
        if (std::system(start.c_str()) != 0)
            GTEST_SKIP() << "no PostgreSQL server can be started here";
        started_ = true;
        uri_ = "postgresql://postgres@/postgres?host=" + server_;

        FxUseScriptDriver();
        SetOnline('N');
        PutSales();
        RecmanReset();
    }
    // The day's sales of the company.
    virtual void PutSales()
    {
        for (int i = 0; i < kSales; ++i) {
            char invoice[11];
            std::snprintf(invoice, sizeof invoice, "%010d", 7000 + i);
            TagSalesHdr h = Sale(invoice, 1, 30.0 + i);
            h.FirstLineOffset = -1;
            bwps::text::Put(h.Tender1, i % 3 == 0 ? "CHECK" : "CASH");
            h.TenderAmount1 = h.Tendered = 30.0 + i;
            if (i % 5 == 0)
                PutSale(h, {{'P', "WIDGET", "", 1.0, 10.0}, {'S', "INSTALL", "", 1.0, 20.0 + i}});
            else
                PutSale(h, {{'P', "GADGET", "", 2.0, 30.0 + i}});
        }
    }
    void TearDown() override
    {
        RecmanReset();
        if (started_)
            std::system(("bash " + Script() + " stop " + server_).c_str());
        PostingTest::TearDown();
    }

    void Server(const char* what)
    {
        ASSERT_EQ(std::system(("bash " + Script() + " " + what + " " + server_).c_str()), 0)
            << what;
    }

    // The company's data files copied into a folder, local or (with a
    // connection file) on the test's server.
    std::string CopyOfTheCompany(const char* name, bool onServer)
    {
        const std::string copy = scratch_.path() + "/" + name;
        fs::create_directories(copy);
        if (onServer)
            std::ofstream(copy + "/SERVER.CONF") << uri_ << "\nschema " << name << "\n";
        std::vector<std::string> names;
        RecmanListFiles(
            data_.c_str(),
            [](const char* n, void* c) { static_cast<std::vector<std::string>*>(c)->push_back(n); },
            &names);
        for (const std::string& n : names)
            EXPECT_EQ(RecmanCopyFile((data_ + "/" + n).c_str(), (copy + "/" + n).c_str()), 0) << n;
        return copy;
    }

    Books Read(const std::string& folder) { return ReadBooks(folder); }

    int Posted(const std::string& folder)
    {
        int posted = 0;
        ForEachRecord<TagSalesHdr>(
            folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::SalesHeader)),
            [&](const TagSalesHdr& h) { posted += (h.Flags & 2) ? 1 : 0; });
        return posted;
    }

    // A posting run in a process of its own, as command 206 runs it; its
    // transcript goes to `transcript`; the process exits 33 when the run
    // says sales are left unposted.
    pid_t Start(const std::string& folder, const std::string& transcript)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            SessionBlock* session = GetSessionPaths();
            std::snprintf(session->DataPath, sizeof session->DataPath, "%s", folder.c_str());
            SetFolders(program_.c_str(), folder.c_str(), (program_ + "/RAZAVUR").c_str());
            FxScriptLoad("type 01/05/26\nkey F10\nanswer Continue\n");
            ShowPosPostScreen();
            std::ofstream(transcript) << FxTranscript();
            int found = 0, posted = 0, stopped = 0;
            _exit(PostingRunOutcome(&found, &posted, &stopped) ? 33 : 0);
        }
        return pid;
    }

    static int ExitOf(pid_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string server_, uri_;
    bool started_ = false;
};

TEST_F(PostingServerCutTest, ARunCutByAStoppedServerEndsWithAStatusAndTheNextRunPostsTheRestOnce)
{
    // The books of a run never interrupted, on a local copy.
    const std::string reference = CopyOfTheCompany("reference", false);
    CopyOfTheCompany("unposted", false);
    const std::string remote = CopyOfTheCompany("remote", true);
    RecmanReset();
    ASSERT_EQ(ExitOf(Start(reference, scratch_.path() + "/reference.txt")), 0);
    const Books expected = Read(reference);
    ASSERT_EQ(expected.posted, kSales);

    // The server stops once the run has posted some sales.
    const std::string cutTranscript = scratch_.path() + "/cut.txt";
    const pid_t run = Start(remote, cutTranscript);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (Posted(remote) < 5 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(run, &status, WNOHANG) == run) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(ended) << "the run ended before the server stopped";
    // The run waits, frozen, while the server goes down, so that however
    // long stopping the server takes the run still has sales to post.
    ::kill(run, SIGSTOP);
    Server("halt");
    ::kill(run, SIGCONT);
    RecmanReset();
    const int code = ExitOf(run);
    const std::string transcript = bwpstest::ReadFileText(cutTranscript);
    EXPECT_EQ(code, 33) << transcript;
    EXPECT_NE(transcript.find("95"), std::string::npos) << transcript;

    // Back again: every sale the cut run committed is whole (the stock it
    // took, its ledger lines netting to zero with their cost of goods), the
    // rest is left for the next run.
    Server("resume");
    const Books before = Read(reference.substr(0, reference.rfind('/')) + "/unposted");
    std::map<std::string, double> took;
    int posted = 0;
    ForEachRecord<TagSalesHdr>(remote + "/" + GetDataFileName(bwps::No(bwps::FileNo::SalesHeader)),
                               [&](const TagSalesHdr& h) {
                                   if (!(h.Flags & 2))
                                       return;
                                   ++posted;
                                   const int i =
                                       std::atoi(std::string(h.InvoiceNo, 10).c_str()) - 7000;
                                   took[i % 5 == 0 ? "WIDGET" : "GADGET"] += i % 5 == 0 ? 1.0 : 2.0;
                               });
    EXPECT_GT(posted, 0);
    EXPECT_LT(posted, kSales);
    const Books cut = Read(remote);
    for (const char* code : {"WIDGET", "GADGET"})
        EXPECT_NEAR(before.onHand.at(code) - cut.onHand.at(code), took[code], 1e-9) << code;
    double net = 0.0, cost = 0.0;
    for (const auto& [account, amount] : cut.lineNet) {
        net += amount;
        if (account.substr(0, account.find_first_of(std::string(" \0", 2))) == "5101")
            cost += amount;
    }
    EXPECT_NEAR(net, 0.0, 0.005);
    EXPECT_NEAR(cost, took["WIDGET"] * 4.0 + took["GADGET"] * 10.0, 0.005);

    RecmanReset();
    EXPECT_EQ(ExitOf(Start(remote, scratch_.path() + "/rerun.txt")), 0)
        << bwpstest::ReadFileText(scratch_.path() + "/rerun.txt");
    const Books got = Read(remote);
    EXPECT_EQ(got.posted, kSales);
    EXPECT_EQ(got.accounts, expected.accounts);
    EXPECT_EQ(got.lineNet, expected.lineNet);
    EXPECT_EQ(got.onHand, expected.onHand);
}

// Sales of more products than the run holds handles for, on a server: a
// sale's products, history and statistics records, customer and posted
// mark, written back together, come out as a local run writes them one by
// one.
class PostingServerHistoryTest : public PostingServerCutTest {
protected:
    void PutSales() override
    {
        PutCustomer("C100", "");
        std::vector<SaleLine> lines;
        for (int p = 0; p < 11; ++p) {
            codes_[p] = "P0" + std::to_string(p);
            PutProduct(codes_[p].c_str(), 1, 2.0 + p);
            lines.push_back({'P', codes_[p].c_str(), "", 1.0 + p % 3, 5.0 + p});
        }
        // the first sale makes every record, the second adds to them
        for (int i = 0; i < 3; ++i) {
            char invoice[11];
            std::snprintf(invoice, sizeof invoice, "%010d", 8000 + i);
            std::vector<SaleLine> sold(lines.begin(), lines.end() - (i == 2 ? 8 : 0));
            double total = 0.0;
            for (const SaleLine& l : sold)
                total += l.extended;
            TagSalesHdr h = Sale(invoice, 1, total);
            h.FirstLineOffset = -1;
            bwps::text::Put(h.CustomerNo, "C100");
            bwps::text::Put(h.Tender1, "CASH");
            h.TenderAmount1 = h.Tendered = total;
            PutSale(h, sold);
        }
    }
    template <class R>
    std::vector<std::string> Records(const std::string& folder, bwps::FileNo file)
    {
        std::vector<std::string> rows;
        ForEachRecord<R>(folder + "/" + GetDataFileName(bwps::No(file)), [&](const R& r) {
            rows.emplace_back(reinterpret_cast<const char*>(&r), sizeof r);
        });
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::string codes_[11];
};

TEST_F(PostingServerHistoryTest, ASalesHistoryWrittenTogetherIsTheHistoryWrittenOneByOne)
{
    const std::string local = CopyOfTheCompany("local", false);
    const std::string remote = CopyOfTheCompany("remote", true);
    RecmanReset();
    ASSERT_EQ(ExitOf(Start(local, scratch_.path() + "/local.txt")), 0)
        << bwpstest::ReadFileText(scratch_.path() + "/local.txt");
    ASSERT_EQ(ExitOf(Start(remote, scratch_.path() + "/remote.txt")), 0)
        << bwpstest::ReadFileText(scratch_.path() + "/remote.txt");
    RecmanReset();
    const auto history = Records<TagProductHistory>(local, bwps::FileNo::ProductHistory);
    EXPECT_EQ(history.size(), 11u);
    EXPECT_EQ(Records<TagProductHistory>(remote, bwps::FileNo::ProductHistory), history);
    const auto statistics = Records<TagCustomerStatistics>(local, bwps::FileNo::CustomerStatistics);
    EXPECT_EQ(statistics.size(), 1u);
    EXPECT_EQ(Records<TagCustomerStatistics>(remote, bwps::FileNo::CustomerStatistics), statistics);
    EXPECT_EQ(Records<ProductRecord>(remote, bwps::FileNo::Products),
              Records<ProductRecord>(local, bwps::FileNo::Products));
    EXPECT_EQ(Records<CustomerRecord>(remote, bwps::FileNo::Customers),
              Records<CustomerRecord>(local, bwps::FileNo::Customers));
    const auto sales = Records<TagSalesHdr>(local, bwps::FileNo::SalesHeader);
    for (const std::string& sale : sales)
        EXPECT_TRUE(reinterpret_cast<const TagSalesHdr*>(sale.data())->Flags & SALE_POSTED);
    EXPECT_EQ(Records<TagSalesHdr>(remote, bwps::FileNo::SalesHeader), sales);
}

}  // namespace
