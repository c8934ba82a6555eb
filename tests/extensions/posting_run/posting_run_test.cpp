// The posting run through command 206 (ShowPosPostScreen) from a script,
// over the posting fixture's company.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "bwps/accounts.h"
#include "bwps/catalogue.h"
#include "bwps/customer_history.h"
#include "bwps/files.h"
#include "bwps/ledger.h"
#include "bwps/options.h"
#include "bwps/periods.h"
#include "bwps/records.h"
#include "bwps/records/check_register.h"
#include "bwps/records/customer_history.h"
#include "bwps/records/documents.h"
#include "bwps/records/masters.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/options.h"
#include "bwps/records/products.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/transfer.h"
#include "extensions/posting_run/post_outcome.h"
#include "fx.h"
#include "posting/posting_internal.h"
#include "recman.h"
#include "session/testing.h"
#include "tests/posting/fixture.h"
#include "tests/support/library.h"
#include "tests/support/transfer.h"

namespace fs = std::filesystem;
using namespace postingtest;
using namespace bwps::posting;

namespace {

// A sale whose lines are in the sales-lines file (register field -1).
TagSalesHdr Sale(const char* invoice, char type, double total)
{
    TagSalesHdr h = postingtest::Sale(invoice, type, total);
    h.FirstLineOffset = -1;
    return h;
}

constexpr const char* kRunScript = "type 01/05/26\nkey F10\nanswer Continue\n";

class PostingRunTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        FxUseScriptDriver();
        SetOnline('N');
    }

    // Runs command 206 with the script; the transcript.
    std::string Run(const std::string& script = kRunScript)
    {
        FxTranscriptClear();
        EXPECT_EQ(FxScriptLoad(script.c_str()), 0);
        EXPECT_EQ(ShowPosPostScreen(), 1) << FxTranscript();
        return FxTranscript();
    }

    void StoreDay()
    {
        TagSalesHdr cash = Sale("0000001001", 1, 42.0);
        bwps::text::Put(cash.Tender1, "CASH");
        cash.TenderAmount1 = 42.0;
        cash.Tendered = 42.0;
        cash.TaxAmount = 2.0;
        bwps::text::Put(cash.TaxCode, "ST");
        PutSale(cash, {{'P', "WIDGET", "", 2.0, 40.0}});

        TagSalesHdr refund = Sale("0000001002", 1, -10.0);
        bwps::text::Put(refund.Tender1, "CASH");
        refund.TenderAmount1 = -10.0;
        refund.Tendered = -10.0;
        PutSale(refund, {{'P', "GADGET", "", -1.0, -10.0}});

        TagSalesHdr charge = Sale("0000001003", 1, 25.0);
        bwps::text::Put(charge.CustomerNo, "C100");
        PutSale(charge, {{'S', "INSTALL", "", 1.0, 25.0}});

        TagSalesHdr voided = Sale("0000001004", 'V', 99.0);
        PutSale(voided, {{'P', "WIDGET", "", 1.0, 99.0}});

        TagSalesHdr done = Sale("0000001005", 1, 7.0);
        done.Flags = 2;
        PutSale(done, {{'P', "WIDGET", "", 1.0, 7.0}});
    }

    // Debit and credit totals of every ledger line.
    std::pair<double, double> Totals()
    {
        double debit = 0.0, credit = 0.0;
        for (const TagLedgerDetail& l : AllLines())
            (l.DebitCredit == 'D' ? debit : credit) += l.Amount;
        return {debit, credit};
    }

    template <class R, class F>
    void Each(int file, F f)
    {
        ForEachRecord<R>(FilePath(file), f);
    }

    TagProduct Product(const char* code)
    {
        TagProduct p{};
        uint16_t handle = 0;
        if (BtrOpenFile(&handle, FilePath(bwps::No(bwps::FileNo::Products)).c_str(), 0, 0) != 0)
            return p;
        uint8_t key[256] = {};
        std::snprintf(reinterpret_cast<char*>(key), 16, "%s", code);
        BtrGet(B_GET_EQUAL, handle, key, &p, sizeof p);
        BtrCloseFile(handle);
        return p;
    }
};

TEST_F(PostingRunTest, PostsTheDayOnceIntoOneBalancedRunTransaction)
{
    StoreDay();
    const double widgetsBefore = Product("WIDGET").Amounts[6];
    const std::string transcript = Run();
    EXPECT_NE(transcript.find("Sales posted: 4 of 4"), std::string::npos) << transcript;

    // Every sale taken is marked posted with its register field cleared.
    for (const char* invoice : {"0000001001", "0000001002", "0000001003", "0000001004"}) {
        const TagSalesHdr h = ReadSale(invoice);
        EXPECT_TRUE(h.Flags & 2) << invoice;
        EXPECT_EQ(+h.FirstLineOffset, -1) << invoice;
    }
    // One "POS" run transaction, its lines balanced and merged per account.
    // It is dated the posting date entered, not the period's end.
    int runs = 0;
    for (const TagGLHeader& h : Headers())
        if (std::strncmp(h.JournalCode, "POS", 3) == 0) {
            ++runs;
            EXPECT_EQ(+h.TranDate, 20260105);
        }
    EXPECT_EQ(runs, 1);
    const auto [debit, credit] = Totals();
    EXPECT_GT(debit, 0.0);
    EXPECT_NEAR(debit, credit, 0.005);
    std::map<std::pair<std::string, char>, int> seen;
    for (const TagLedgerDetail& l : AllLines()) {
        const std::pair<std::string, char> k{std::string(l.Account, 11), l.DebitCredit};
        EXPECT_EQ(++seen[k], 1) << "two lines for " << k.first;
    }
    // Two widgets left stock; the voided sale took none.
    EXPECT_NEAR(Product("WIDGET").Amounts[6], widgetsBefore - 2.0, 1e-9);
    // The period's history: the product's sales and cost, the service's
    // sales, the customer's purchases.
    std::map<std::string, std::pair<double, double>> products;
    Each<TagProductHistory>(bwps::No(bwps::FileNo::ProductHistory),
                            [&](const TagProductHistory& h) {
                                if (h.Year == 2026)
                                    products[h.Code] = {+h.First[0], +h.Second[0]};
                            });
    EXPECT_NEAR(products["WIDGET"].first, 40.0, 0.005);
    EXPECT_NEAR(products["WIDGET"].second, 8.0, 0.005);   // 2 at an average cost of 4
    EXPECT_NEAR(products["GADGET"].first, -10.0, 0.005);  // the return
    double service = 0.0, customer = 0.0;
    Each<TagServiceHistory>(bwps::No(bwps::FileNo::ServiceHistory),
                            [&](const TagServiceHistory& h) { service += h.Amounts[0]; });
    Each<TagCustomerStatistics>(bwps::No(bwps::FileNo::CustomerStatistics),
                                [&](const TagCustomerStatistics& h) {
                                    if (std::strncmp(h.Code, "C100", 4) == 0 && h.Kind == 2026)
                                        customer += h.First[0];
                                });
    EXPECT_NEAR(service, 25.0, 0.005);
    EXPECT_NEAR(customer, 25.0, 0.005);
    // The charge customer owes what the sale left unpaid.
    double balance = -1.0;
    Each<CustomerRecord>(bwps::No(bwps::FileNo::Customers), [&](const CustomerRecord& c) {
        if (std::strncmp(c.Code, "C100", 4) == 0)
            balance = c.Balance;
    });
    EXPECT_NEAR(balance, 25.0, 0.005);
    // The tax code's statistics of the period.
    double tax = 0.0;
    Each<TaxRecord>(bwps::No(bwps::FileNo::TaxTable), [&](const TaxRecord& t) {
        if (std::strncmp(t.Code, "ST", 2) == 0)
            tax = t.History[1][0];
    });
    EXPECT_NEAR(tax, 2.0, 0.005);

    // A second run finds nothing left and changes nothing.
    const auto lines = AllLines().size();
    const std::string again = Run();
    EXPECT_NE(again.find("nothing to export or post"), std::string::npos) << again;
    EXPECT_EQ(AllLines().size(), lines);
    EXPECT_NEAR(Totals().first, debit, 0.005);
}

// A unit cost of a half cent rounds half away from zero wherever the cost
// goes: one unit at 1.005 costs 1.01, two 2.01, three 3.02 (3.0149999...
// in binary), and the ledger's cost of goods, the product's history, its
// activity and its stock value all take the same 6.04.
TEST_F(PostingRunTest, AHalfCentCostRoundsAlikeInTheLedgerTheHistoryAndTheActivity)
{
    PutProduct("HALF", 1, 1.005);
    TagSysInterface sys = *GetSysInterfaceRecord();
    sys.ProductActivity = 'Y';
    ASSERT_EQ(
        bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), &sys, 15, &sys, sizeof sys),
        0);
    LoadSysInterfaceRecord();
    TagLastNumbers numbers{};  // the counter that numbers activity records
    std::memcpy(numbers.Key, GENERAL_KEY_LASTNUMBERS, GENERAL_KEY_SIZE);
    ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), &numbers, 15, &numbers,
                                  sizeof numbers),
              0);
    TagSalesHdr sale = Sale("0000001101", 1, 12.0);
    bwps::text::Put(sale.Tender1, "CASH");
    sale.TenderAmount1 = sale.Tendered = 12.0;
    sale.Period = 7;
    PutSale(
        sale,
        {{'P', "HALF", "", 1.0, 2.0}, {'P', "HALF", "", 2.0, 4.0}, {'P', "HALF", "", 3.0, 6.0}});
    const std::string transcript = Run();
    ASSERT_NE(transcript.find("Sales posted: 1 of 1"), std::string::npos) << transcript;

    double costOfGoods = 0.0, inventory = 0.0;
    for (const TagLedgerDetail& l : AllLines()) {
        const std::string account = TrimRight(FieldText(l.Account, sizeof l.Account));
        if (account == "5101")
            costOfGoods += l.DebitCredit == 'D' ? l.Amount : -l.Amount;
        if (account == "11071")
            inventory += l.DebitCredit == 'C' ? l.Amount : -l.Amount;
    }
    EXPECT_NEAR(costOfGoods, 6.04, 1e-9);
    EXPECT_NEAR(inventory, 6.04, 1e-9);

    double historyCost = 0.0;
    Each<TagProductHistory>(bwps::No(bwps::FileNo::ProductHistory),
                            [&](const TagProductHistory& h) {
                                if (FieldText(h.Code, sizeof h.Code) == "HALF")
                                    historyCost += h.Second[0];
                            });
    EXPECT_NEAR(historyCost, 6.04, 1e-9);

    std::multiset<double> activity;
    Each<TagProductActivity>(bwps::No(bwps::FileNo::ProductActivity),
                             [&](const TagProductActivity& a) {
                                 if (FieldText(a.Code, sizeof a.Code) == "HALF") {
                                     activity.insert(-a.Value);
                                     EXPECT_EQ(+a.Period, 7);  // the sale's period
                                 }
                             });
    EXPECT_EQ(activity, (std::multiset<double>{1.01, 2.01, 3.02}));

    const TagProduct half = Product("HALF");
    EXPECT_NEAR(half.Amounts[PRODUCT_VALUE], -6.04, 1e-9);
    EXPECT_NEAR(half.Runs[3][2], 6.04, 1e-9);  // the period's cost
}

// Amounts that binary fractions cannot hold add up to whole cents: two
// cash sales of 0.10 and 0.20 merge into one cash line of 0.30, and the
// cash account's totals are 0.30, not 0.30000000000000004.
TEST_F(PostingRunTest, MergedLinesAndAccountTotalsKeepWholeCents)
{
    for (auto [invoice, amount] : {std::pair{"0000001201", 0.1}, std::pair{"0000001202", 0.2}}) {
        TagSalesHdr sale = Sale(invoice, 1, amount);
        bwps::text::Put(sale.Tender1, "CASH");
        sale.TenderAmount1 = sale.Tendered = amount;
        PutSale(sale, {{'S', "INSTALL", "", 1.0, amount}});
    }
    const std::string transcript = Run();
    ASSERT_NE(transcript.find("Sales posted: 2 of 2"), std::string::npos) << transcript;
    int cashLines = 0;
    for (const TagLedgerDetail& l : AllLines())
        if (TrimRight(FieldText(l.Account, sizeof l.Account)) == "11021") {
            ++cashLines;
            EXPECT_EQ(+l.Amount, 0.3);
        }
    EXPECT_EQ(cashLines, 1);
    const TagAccount cash = Account("11021");
    EXPECT_EQ(+cash.DebitTotal, 0.3);
    EXPECT_EQ(+Headers().at(0).DebitTotal, 0.3);
}

// The period statistics a day's sales leave on the items and the customer,
// in the current year's slot (2) of their period arrays.
// The date fields take the date form: digits typed as 010526 read 01/05/26,
// and a date no calendar has is refused before the run.
TEST_F(PostingRunTest, TheDateIsTypedInTheDateForm)
{
    StoreDay();
    std::string transcript = Run("type 13/45/26\nkey Enter\nkey F10\nkey Enter\nkey Esc\n");
    EXPECT_NE(transcript.find("field 1 refused \"13/45/26\""), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("The date is not valid."), std::string::npos) << transcript;
    EXPECT_FALSE(ReadSale("0000001001").Flags & 2) << transcript;

    transcript = Run("type 010526\nkey Enter\nkey F10\nanswer Continue\n");
    EXPECT_NE(transcript.find("field 1 exit \"01/05/26\""), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Sales posted: 4 of 4"), std::string::npos) << transcript;
}

TEST_F(PostingRunTest, ItemsAndCustomersKeepThePeriodStatisticsOfTheirSales)
{
    TagSalesHdr charge = Sale("0000005001", 1, 42.0);  // 40 of widgets and 2 of tax, 10 paid
    bwps::text::Put(charge.CustomerNo, "C100");
    bwps::text::Put(charge.Tender1, "CASH");
    charge.TenderAmount1 = 10.0;
    charge.Tendered = 10.0;
    charge.TaxAmount = 2.0;
    bwps::text::Put(charge.TaxCode, "ST");
    PutSale(charge, {{'P', "WIDGET", "", 2.0, 40.0}});

    TagSalesHdr service = Sale("0000005002", 1, 25.0);
    bwps::text::Put(service.Tender1, "CASH");
    service.TenderAmount1 = 25.0;
    service.Tendered = 25.0;
    PutSale(service, {{'S', "INSTALL", "", 1.0, 25.0}});

    TagSalesHdr receipt = Sale("0000005003", SALE_TYPE_RECEIPT, 0.0);
    bwps::text::Put(receipt.CustomerNo, "C100");
    bwps::text::Put(receipt.Tender1, "CASH");
    receipt.TenderAmount1 = 12.0;
    receipt.Tendered = 12.0;
    receipt.TranDate = 20260106;
    PutSale(receipt, {});

    TagSalesHdr layaway = Sale("0000005004", SALE_TYPE_LAYAWAY, 30.0);  // in progress
    bwps::text::Put(layaway.CustomerNo, "L2");
    bwps::text::Put(layaway.LayawayCustomer, "C100");
    bwps::text::Put(layaway.Tender1, "CASH");
    layaway.TenderAmount1 = 15.0;
    layaway.Tendered = 15.0;
    PutSale(layaway, {{'P', "WIDGET", "", 1.0, 30.0}});

    const TagProduct widgetBefore = Product("WIDGET");
    // The sales-detail history lives with the accounting company's files.
    SetAccountingFolder(DataPath(""));
    uint8_t spec[FILE_SPEC_SIZE] = {};
    ASSERT_EQ(CreateSessionDataFile(bwps::No(bwps::FileNo::AccountingSalesLines), 0,
                                    DataPath("").c_str(), nullptr, spec),
              0);
    ASSERT_EQ(SetSystemOption(OPTION_SALES_DETAIL_HISTORY, 'Y'), 0);
    const std::string transcript = Run();
    SetSystemOption(OPTION_SALES_DETAIL_HISTORY, 'N');
    EXPECT_NE(transcript.find("Sales posted: 4 of 4"), std::string::npos) << transcript;

    const TagProduct widget = Product("WIDGET");
    // Two widgets sold and one put on layaway, at an average cost of 4.
    EXPECT_NEAR(widget.Runs[0][2] - widgetBefore.Runs[0][2], 3.0, 1e-9);           // quantity
    EXPECT_NEAR(widget.Runs[2][2] - widgetBefore.Runs[2][2], 70.0, 0.005);         // sales
    EXPECT_NEAR(widget.Runs[3][2] - widgetBefore.Runs[3][2], 12.0, 0.005);         // cost
    EXPECT_NEAR(widget.Runs[4][2], widget.Runs[2][2] - widget.Runs[3][2], 0.005);  // profit
    EXPECT_EQ(+widget.LastDate, 20260105);

    ServiceRecord install{};
    Each<ServiceRecord>(bwps::No(bwps::FileNo::Services), [&](const ServiceRecord& r) {
        if (std::strncmp(r.Code, "INSTALL", 7) == 0)
            install = r;
    });
    EXPECT_NEAR(install.Amounts[2], 25.0, 0.005);
    EXPECT_NEAR(install.Quantities[2], 1.0, 1e-9);
    EXPECT_EQ(+install.LastDate, 20260105);

    CustomerRecord c{};
    Each<CustomerRecord>(bwps::No(bwps::FileNo::Customers), [&](const CustomerRecord& r) {
        if (std::strncmp(r.Code, "C100", 4) == 0)
            c = r;
    });
    EXPECT_EQ(+c.Invoices[2], 1);
    EXPECT_NEAR(c.Sales[2], 40.0, 0.005);            // without its tax
    EXPECT_NEAR(c.Payments[2], 10.0 + 12.0, 0.005);  // on the sale and the receipt
    EXPECT_NEAR(c.PaymentsTotal, 12.0, 0.005);
    EXPECT_NEAR(c.Layaways[2], 15.0, 0.005);  // paid on the layaway in progress
    EXPECT_EQ(+c.LastSaleDate, 20260105);
    EXPECT_NEAR(c.LastSaleAmount, 40.0, 0.005);
    EXPECT_EQ(+c.LastPaymentDate, 20260106);
    EXPECT_NEAR(c.LastPaymentAmount, 12.0, 0.005);
    EXPECT_NEAR(c.Balance, 32.0 - 12.0, 0.005);  // owed on the sale, less the receipt
    EXPECT_NEAR(c.CreditsTotal, 12.0, 0.005);

    // One sales-detail history record per posted line; the layaway in
    // progress keeps none yet.
    std::map<std::string, SalesDetailHistoryRecord> history;
    Each<SalesDetailHistoryRecord>(
        bwps::No(bwps::FileNo::AccountingSalesLines),
        [&](const SalesDetailHistoryRecord& r) { history[std::string(r.InvoiceNo)] = r; });
    ASSERT_EQ(history.size(), 2u);
    const SalesDetailHistoryRecord& w = history["0000005001"];
    EXPECT_EQ(w.Kind, 'I');
    EXPECT_EQ(+w.ItemType, 3);
    EXPECT_STREQ(w.ItemCode, "WIDGET");
    EXPECT_STREQ(w.CustomerNo, "C100");
    EXPECT_NEAR(w.Amount, 40.0, 0.005);
    EXPECT_NEAR(w.Cost, 8.0, 0.005);
    EXPECT_EQ(+history["0000005002"].ItemType, 6);
}

// A history record that cannot be written (here another station's open
// transaction holds the file) fails the sale, which stays unposted with
// nothing of it written; once the file is free the next run posts it with
// its history.
TEST_F(PostingRunTest, ASalesDetailHistoryRecordThatCannotBeWrittenLeavesTheSaleForTheNextRun)
{
    SetAccountingFolder(DataPath(""));
    uint8_t spec[FILE_SPEC_SIZE] = {};
    ASSERT_EQ(CreateSessionDataFile(bwps::No(bwps::FileNo::AccountingSalesLines), 0,
                                    DataPath("").c_str(), nullptr, spec),
              0);
    TagSalesHdr sale = Sale("0000007001", 1, 40.0);
    bwps::text::Put(sale.Tender1, "CASH");
    sale.TenderAmount1 = 40.0;
    sale.Tendered = 40.0;
    PutSale(sale, {{'P', "WIDGET", "", 2.0, 40.0}});
    const double before = Product("WIDGET").Amounts[6];

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t station = fork();
    ASSERT_GE(station, 0);
    if (station == 0) {
        uint16_t handle = 0;
        SalesDetailHistoryRecord other{};
        bwps::text::Put(other.InvoiceNo, "0000000001");
        uint8_t key[256] = {};
        const bool held =
            BtrOpenFile(&handle, FilePath(bwps::No(bwps::FileNo::AccountingSalesLines)).c_str(), 0,
                        0) == 0 &&
            BtrTransaction(19) == 0 && BtrWrite(B_INSERT, handle, key, &other, sizeof other) == 0;
        const char answer = held ? 'Y' : 'N';
        (void)!write(ready[1], &answer, 1);
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'Y');
    ASSERT_EQ(SetSystemOption(OPTION_SALES_DETAIL_HISTORY, 'Y'), 0);

    const std::string failed = Run(std::string(kRunScript) + "key Enter\n");
    kill(station, SIGKILL);
    waitpid(station, nullptr, 0);
    EXPECT_NE(failed.find("sales-detail history"), std::string::npos) << failed;
    EXPECT_FALSE(ReadSale("0000007001").Flags & SALE_POSTED);
    EXPECT_NEAR(Product("WIDGET").Amounts[6], before, 1e-9);
    EXPECT_TRUE(AllLines().empty());

    ASSERT_EQ(SetSystemOption(OPTION_SALES_DETAIL_HISTORY, 'Y'), 0);
    Run();
    SetSystemOption(OPTION_SALES_DETAIL_HISTORY, 'N');
    EXPECT_TRUE(ReadSale("0000007001").Flags & SALE_POSTED);
    EXPECT_NEAR(Product("WIDGET").Amounts[6], before - 2.0, 1e-9);
    const auto history =
        ReadAll<SalesDetailHistoryRecord>(FilePath(bwps::No(bwps::FileNo::AccountingSalesLines)));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_STREQ(history[0].InvoiceNo, "0000007001");
}

// The last unit out takes the value left on hand as its cost, so stock is
// never worth less than nothing.
// The last units out take what value is left, and the ledger's inventory
// credit is what the stock's value lost: stock and ledger agree, also for
// a product on two lines of one sale.
TEST_F(PostingRunTest, TheLastUnitOutCostsWhatValueIsLeft)
{
    struct Case {
        const char* what;
        double onHand, value;
        std::vector<double> lines;
        double cost;
    } cases[] = {
        {"one line, the last unit", 1.0, 3.0, {1.0}, 3.0},
        {"two lines, the second takes the last unit", 2.0, 7.0, {1.0, 1.0}, 7.0},
        {"stock left, the unit cost", 3.0, 12.0, {1.0}, 4.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string code = "LAST" + std::to_string(++n);
        PutProduct(code.c_str(), 1, 4.0);
        TagProduct p = Product(code.c_str());
        p.Amounts[PRODUCT_QUANTITY] = c.onHand;
        p.Amounts[PRODUCT_VALUE] = c.value;
        ASSERT_EQ(
            bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::Products)), &p, 15, &p, sizeof p),
            0);
        char invoice[11];
        std::snprintf(invoice, sizeof invoice, "%010d", 8000 + n);
        TagSalesHdr sale = Sale(invoice, 1, 9.0);
        bwps::text::Put(sale.Tender1, "CASH");
        sale.TenderAmount1 = sale.Tendered = 9.0;
        std::vector<SaleLine> lines;
        for (double q : c.lines)
            lines.push_back({'P', code.c_str(), "", q, 9.0 / static_cast<double>(c.lines.size())});
        PutSale(sale, lines);
        const double creditBefore = Account("11071").CreditTotal;
        Run();
        const TagProduct after = Product(code.c_str());
        double sold = 0.0;
        for (double q : c.lines)
            sold += q;
        EXPECT_NEAR(after.Amounts[PRODUCT_QUANTITY], c.onHand - sold, 1e-9) << c.what;
        EXPECT_NEAR(after.Amounts[PRODUCT_VALUE], c.value - c.cost, 0.005) << c.what;
        EXPECT_NEAR(after.Runs[3][2], c.cost, 0.005) << c.what << ": the period's cost";
        EXPECT_NEAR(Account("11071").CreditTotal - creditBefore, c.cost, 0.005)
            << c.what << ": the inventory credit is what the stock's value lost";
    }
}

// Each product line keeps the cost its stock moved by, written on the line
// the posting read: stock that came back in costs below zero whatever the
// line's amount, and two lines alike (the same number and bytes, as the
// lines file's key allows) each get their own cost. The sale's total cost
// is the sum of its lines'.
TEST_F(PostingRunTest, EachProductLineKeepsTheCostItsStockMovedBy)
{
    struct Case {
        const char* what;
        std::vector<SaleLine> lines;
        bool firstTwice;            // the first line stored twice, alike
        std::vector<double> costs;  // each stored line's, in key order
    } cases[] = {
        {"a product returned at no price", {{'P', "WIDGET", "", -1.0, 0.0}}, false, {-4.0}},
        {"a product returned with its refund", {{'P', "WIDGET", "", -1.0, -10.0}}, false, {-4.0}},
        {"a product given at no price", {{'P', "WIDGET", "", 1.0, 0.0}}, false, {4.0}},
        {"two lines alike", {{'P', "WIDGET", "", 1.0, 10.0}}, true, {4.0, 4.0}},
        {"two lines alike, then one returned at no price",
         {{'P', "GADGET", "", 2.0, 30.0}, {'P', "WIDGET", "", -1.0, 0.0}},
         true,
         {20.0, 20.0, -4.0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutProduct("WIDGET", 1, 4.0);
        PutProduct("GADGET", 1, 10.0);
        char invoice[11];
        std::snprintf(invoice, sizeof invoice, "%010d", 8100 + ++n);
        double total = 0.0;
        for (const SaleLine& l : c.lines)
            total += l.extended;
        if (c.firstTwice)
            total += c.lines.front().extended;
        TagSalesHdr sale = Sale(invoice, 1, total);
        sale.Subtotal = total;
        bwps::text::Put(sale.Tender1, "CASH");
        sale.TenderAmount1 = sale.Tendered = total;
        PutSale(sale, c.lines);
        if (c.firstTwice)
            PutLineAgain(invoice, 1);
        const std::string transcript = Run();
        ASSERT_TRUE(ReadSale(invoice).Flags & SALE_POSTED) << transcript;
        std::vector<double> costs;
        Each<TagSalesDetail>(bwps::No(bwps::FileNo::SalesDetail), [&](const TagSalesDetail& l) {
            if (std::memcmp(l.InvoiceNo, invoice, 10) == 0)
                costs.push_back(l.Cost);
        });
        ASSERT_EQ(costs.size(), c.costs.size());
        double sum = 0.0;
        for (std::size_t i = 0; i < costs.size(); ++i) {
            EXPECT_NEAR(costs[i], c.costs[i], 1e-9) << "line " << i + 1;
            sum += costs[i];
        }
        EXPECT_NEAR(ReadSale(invoice).TotalCost, sum, 1e-9);
    }
}

// A completed layaway is its customer's sale: the customer is found through
// the layaway, and an unknown layaway stops the run with the sale unposted.
TEST_F(PostingRunTest, ACompletedLayawayIsPostedToTheLayawaysCustomer)
{
    TagSalesHdr done = Sale("0000006001", SALE_TYPE_LAYAWAY, 50.0);
    done.Flags = SALE_LAYAWAY_COMPLETED;
    bwps::text::Put(done.CustomerNo, "L1");  // the layaway number
    bwps::text::Put(done.Tender1, "CASH");
    done.TenderAmount1 = 10.0;
    done.Tendered = 10.0;
    PutSale(done, {{'P', "WIDGET", "", 1.0, 50.0}});
    Run();
    EXPECT_TRUE(ReadSale("0000006001").Flags & SALE_POSTED);
    CustomerRecord c{};
    Each<CustomerRecord>(bwps::No(bwps::FileNo::Customers), [&](const CustomerRecord& r) {
        if (std::strncmp(r.Code, "C100", 4) == 0)
            c = r;
    });
    EXPECT_EQ(+c.Invoices[2], 1);
    EXPECT_NEAR(c.Sales[2], 50.0, 0.005);

    TagSalesHdr unknown = Sale("0000006002", SALE_TYPE_LAYAWAY, 20.0);
    unknown.Flags = SALE_LAYAWAY_COMPLETED;
    bwps::text::Put(unknown.CustomerNo, "L9");
    PutSale(unknown, {{'P', "WIDGET", "", 1.0, 20.0}});
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad(kRunScript), 0);
    ShowPosPostScreen();
    EXPECT_FALSE(ReadSale("0000006002").Flags & SALE_POSTED);
}

TEST_F(PostingRunTest, ASaleThatCannotBePostedIsLeftWholeAndTheRunStops)
{
    TagSalesHdr good = Sale("0000002001", 1, 40.0);
    bwps::text::Put(good.Tender1, "CASH");
    good.TenderAmount1 = 40.0;
    good.Tendered = 40.0;
    PutSale(good, {{'P', "WIDGET", "", 2.0, 40.0}});
    TagSalesHdr bad = Sale("0000002002", 1, 5.0);
    bwps::text::Put(bad.Tender1, "CASH");
    bad.TenderAmount1 = 5.0;
    bad.Tendered = 5.0;
    PutSale(bad, {{'P', "NOSUCH", "", 1.0, 5.0}});
    TagSalesHdr later = Sale("0000002003", 1, 20.0);
    later.TranDate = 20260106;
    bwps::text::Put(later.Tender1, "CASH");
    later.TenderAmount1 = 20.0;
    later.Tendered = 20.0;
    PutSale(later, {{'P', "WIDGET", "", 1.0, 20.0}});

    const std::string transcript = Run(std::string(kRunScript) + "key Enter\n");
    EXPECT_NE(transcript.find("0000002002"), std::string::npos) << transcript;
    EXPECT_TRUE(ReadSale("0000002001").Flags & 2);
    EXPECT_FALSE(ReadSale("0000002002").Flags & 2);
    EXPECT_FALSE(ReadSale("0000002003").Flags & 2);
    const auto [debit, credit] = Totals();
    EXPECT_NEAR(debit, credit, 0.005);
    // The command reports the run as not done, with its counts.
    int found = 0, posted = 0, stopped = 0;
    EXPECT_EQ(PostingRunOutcome(&found, &posted, &stopped), 1);
    EXPECT_EQ(found, 3);
    EXPECT_EQ(posted, 1);

    // Put right, the next run posts the rest exactly once.
    PutProduct("NOSUCH", 1, 1.0);
    Run();
    EXPECT_EQ(PostingRunOutcome(&found, &posted, &stopped), 0);
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(ReadSale("0000002002").Flags & 2);
    EXPECT_TRUE(ReadSale("0000002003").Flags & 2);
    const auto after = Totals();
    EXPECT_NEAR(after.first, after.second, 0.005);
    EXPECT_NEAR(after.first - debit, 25.0 + 1.0, 30.0);  // more was posted
}

TEST_F(PostingRunTest, RegisterLinesAreCopiedOnceAndTheSaleIsPostedFromThem)
{
    // Sales whose lines live only in register 1's detail file: the second
    // one's line an earlier run copied before it was stopped (its header
    // still points into the register file); the third has more lines than
    // the file gives in one read.
    struct Stored {
        const char* invoice;
        double quantity;  // of each line
        int lines;
        bool copiedBefore;
    } const sales[] = {{"0000003001", 3.0, 1, false},
                       {"0000003002", 2.0, 1, true},
                       {"0000003003", 0.5, 40, false}};
    std::ofstream out(DataPath("REG1.db"), std::ios::binary);
    int32_t offset = 0;
    double quantity = 0.0;
    for (const Stored& st : sales) {
        const double total = 10.0 * st.quantity * st.lines;
        TagSalesHdr sale = Sale(st.invoice, 1, total);
        bwps::text::Put(sale.Tender1, "CASH");
        sale.TenderAmount1 = sale.Tendered = total;
        sale.RegisterNumber = 1;
        sale.FirstLineOffset = offset;
        if (st.copiedBefore)
            PutSale(sale, {{'P', "GADGET", "", st.quantity, 10.0 * st.quantity}});
        else
            PutSale(sale, {});
        for (int n = 1; n <= st.lines; ++n) {
            TagSalesDetail line{};
            std::memcpy(line.InvoiceNo, sale.InvoiceNo, sizeof line.InvoiceNo);
            line.LineNo = static_cast<int16_t>(n);
            line.Kind = 'P';
            bwps::text::Put(line.ItemCode, "GADGET");
            line.Quantity = st.quantity;
            line.LineAmount = line.Extended = 10.0 * st.quantity;
            out.write(reinterpret_cast<const char*>(&line), sizeof line);
            offset += static_cast<int32_t>(sizeof line);
        }
        quantity += st.quantity * st.lines;
    }
    out.write("cut short", 9);  // a last line cut short is not a line
    out.close();
    const double before = Product("GADGET").Amounts[6];
    const std::string transcript = Run();
    std::map<std::string, int> copied;
    uint16_t handle = 0;
    ASSERT_EQ(BtrOpenFile(&handle, FilePath(bwps::No(bwps::FileNo::SalesDetail)).c_str(), 0, 0), 0);
    uint8_t key[256] = {};
    TagSalesDetail row;
    for (int op = B_GET_FIRST; BtrGet(op, handle, key, &row, sizeof row) == 0; op = B_GET_NEXT)
        ++copied[std::string(row.InvoiceNo, strnlen(row.InvoiceNo, sizeof row.InvoiceNo))];
    BtrCloseFile(handle);
    for (const Stored& st : sales) {
        SCOPED_TRACE(st.invoice);
        const TagSalesHdr after = ReadSale(st.invoice);
        EXPECT_TRUE(after.Flags & 2) << transcript;
        EXPECT_EQ(+after.FirstLineOffset, -1);
        EXPECT_EQ(copied[st.invoice], st.lines);
    }
    EXPECT_NEAR(Product("GADGET").Amounts[6], before - quantity, 1e-9) << transcript;
}

TEST_F(PostingRunTest, AMissingRegisterFileStopsTheRunNamingTheFile)
{
    TagSalesHdr sale = Sale("0000004001", 1, 30.0);
    sale.RegisterNumber = 7;
    sale.FirstLineOffset = 0;
    PutSale(sale, {});
    const std::string transcript = Run(std::string(kRunScript) + "key Enter\n");
    EXPECT_NE(transcript.find("REG7.db"), std::string::npos) << transcript;
    EXPECT_FALSE(ReadSale("0000004001").Flags & 2);
    EXPECT_TRUE(AllLines().empty());
}

// Sales dated in no period (the store's periods begin with 2026: the dates
// of 2025 are in none) can never be posted by period: the window names each
// with what to do, and the run goes on with the period's own sales. F1
// shows the window's help and it waits again; Enter closes it.
TEST_F(PostingRunTest, SalesDatedInNoPeriodAreNamedAndThePeriodIsPostedWithoutThem)
{
    for (const auto& [invoice, date] : {std::pair{"0000005001", 20251115},
                                        {"0000005003", 20251201},
                                        {"0000005004", 20251202},
                                        {"0000005005", 20251231}}) {
        TagSalesHdr old = Sale(invoice, 1, 10.0);
        old.TranDate = date;
        PutSale(old, {{'S', "INSTALL", "", 1.0, 10.0}});
    }
    TagSalesHdr now = Sale("0000005002", 1, 10.0);
    PutSale(now, {{'S', "INSTALL", "", 1.0, 10.0}});
    const std::string transcript =
        Run("type 01/05/26\nkey F10\nkey F1\nkey Enter\nanswer Continue\n");
    EXPECT_NE(transcript.find("help 1 258"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("window close RSUnpostedTranCount"), std::string::npos) << transcript;
    for (const char* line :
         {"\"4 sale(s) dated in no accounting period (before the first):\"",
          "\"0000005001 11/15/25    0000005003 12/01/25    0000005004 12/02/25\"",
          "\"0000005005 12/31/25\"", "Transaction Viewing",
          "\"The posting goes on without them.\""})
        EXPECT_NE(transcript.find(line), std::string::npos) << line << "\n" << transcript;
    EXPECT_EQ(transcript.find("Sales of earlier periods"), std::string::npos) << transcript;
    EXPECT_TRUE(ReadSale("0000005002").Flags & 2) << transcript;
    for (const char* invoice : {"0000005001", "0000005003", "0000005004", "0000005005"})
        EXPECT_FALSE(ReadSale(invoice).Flags & 2) << invoice;
    int found = 0, posted = 0, stopped = 0;
    EXPECT_EQ(PostingRunOutcome(&found, &posted, &stopped), 0) << transcript;
    EXPECT_EQ(posted, 1);
}

// Unposted sales of earlier periods stop the run: a line a period (its
// dates and its count, in date order) and their sum, beside the sales
// dated in no period. The screen's keys are off while the window waits and
// on again after: F10 runs the check once more.
TEST_F(PostingRunTest, UnpostedSalesOfEarlierPeriodsStopTheRunCountedByPeriod)
{
    const std::pair<const char*, int32_t> sales[] = {
        {"0000005011", 20251115}, {"0000005012", 20260105}, {"0000005013", 20260131},
        {"0000005014", 20260201}, {"0000005015", 20260315}, {"0000005016", 20260401}};
    for (const auto& [invoice, date] : sales) {
        TagSalesHdr sale = Sale(invoice, 1, 10.0);
        sale.TranDate = date;
        PutSale(sale, {{'S', "INSTALL", "", 1.0, 10.0}});
    }
    const std::string transcript =
        Run("type 04/05/26\nkey F10\nkey Enter\nkey F10\nkey Enter\nkey Esc\n");
    const size_t again = transcript.find("window close RSUnpostedTranCount") + 1;
    EXPECT_NE(transcript.find("window close RSUnpostedTranCount", again), std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find("key F10 -> off"), std::string::npos) << transcript;
    for (const char* line : {"\"Sales of earlier periods are not posted:\"",
                             "\"     1   01/01/26   01/31/26         2\"",
                             "\"     2   02/01/26   02/28/26         1\"",
                             "\"     3   03/01/26   03/31/26         1\"",
                             "\"4 sale(s) in all. Post them first: the posting stops.\"",
                             "\"1 sale(s) dated in no accounting period (before the first):\"",
                             "\"0000005011 11/15/25\"", "\"They do not stop the posting.\""})
        EXPECT_NE(transcript.find(line), std::string::npos) << line << "\n" << transcript;
    for (const auto& [invoice, date] : sales)
        EXPECT_FALSE(ReadSale(invoice).Flags & 2) << invoice;
    EXPECT_TRUE(AllLines().empty());
    int found = 0, posted = 0, stopped = 0;
    EXPECT_EQ(PostingRunOutcome(&found, &posted, &stopped), 1) << "nothing could be posted";
    EXPECT_EQ(posted, 0);
}

}  // namespace

namespace {

class PostingVariantTest : public PostingRunTest {
protected:
    void SetInterface(char online, uint8_t variant, char describeBySale = 'N')
    {
        TagSysInterface record{};
        std::memcpy(record.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        InterfaceRecordDefaults(nullptr, &record);
        record.OnlineLedger = online;
        record.PostingVariant = variant;
        record.DescribeBySale = describeBySale;
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), &record, 15,
                                      &record, sizeof record),
                  0);
        LoadSysInterfaceRecord();
    }

    void CashSale(const char* invoice, int32_t date, double amount)
    {
        TagSalesHdr h = Sale(invoice, 1, amount);
        h.TranDate = date;
        bwps::text::Put(h.Tender1, "CASH");
        h.TenderAmount1 = h.Tendered = amount;
        PutSale(h, {{'P', "WIDGET", "", 1.0, amount}});
    }
};

TEST_F(PostingVariantTest, ThroughADatePostsUpToTheDateOfField4)
{
    SetInterface('N', 1);
    CashSale("0000006001", 20260105, 10.0);
    CashSale("0000006002", 20260106, 20.0);
    const std::string transcript =
        Run("type 01/05/26\nfield 4 01/05/26\nkey F10\nanswer Continue\n");
    EXPECT_NE(transcript.find("window name RSPosPost\n"), std::string::npos) << transcript;
    EXPECT_TRUE(ReadSale("0000006001").Flags & 2) << transcript;
    EXPECT_FALSE(ReadSale("0000006002").Flags & 2);
    // The run's mark in "0CurrPosting" is cleared at its end.
    TagCurrentPosting current{};
    ReadCurrentPosting(0, &current);
    EXPECT_NE(current.Flag, 'Y');
}

// F10 with the date field left empty is refused before any date check:
// the empty-entry message, the cursor back on the date field (field 1 by
// period, field 2 through a date), and nothing posted.
TEST_F(PostingVariantTest, F10WithTheDateFieldEmptyIsRefusedBeforeTheDateChecks)
{
    struct Case {
        const char* what;
        uint8_t variant;
        const char* script;
        const char* field;  // where the date typed after the refusal goes
    };
    const Case cases[] = {
        // the reference typed, then the date emptied again
        {"by period", 0, "field 5 REF\nfield 1 \nkey F10\ntype 010526\nkey Esc\n", "field 1 type"},
        {"through a date", 1, "field 5 REF\nfield 2 \nkey F10\ntype 010526\nkey Esc\n",
         "field 2 type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetInterface('N', c.variant);
        CashSale("0000006001", 20260105, 10.0);
        const std::string transcript = Run(c.script);
        const size_t refused = transcript.find("This entry cannot be left empty.");
        ASSERT_NE(refused, std::string::npos) << transcript;
        EXPECT_EQ(transcript.find("The date is not valid."), std::string::npos) << transcript;
        EXPECT_NE(transcript.find("key F10 -> stay focused", refused), std::string::npos)
            << transcript;
        EXPECT_NE(transcript.find(c.field, refused), std::string::npos) << transcript;
        EXPECT_FALSE(ReadSale("0000006001").Flags & 2) << transcript;
    }
}

// Through a date a store may describe lines by the sale: each sale's
// detail and tax lines stand on their own as "POS-" and the customer (or
// "POS-Walk-In"), then the invoice number without its leading zeros; the
// payments still merge into one line per account.
TEST_F(PostingVariantTest, ThroughADateLinesDescribedBySaleStandOnTheirOwn)
{
    SetInterface('N', 1, 'Y');
    CashSale("0000006001", 20260105, 10.0);
    TagSalesHdr charge = Sale("0000006002", 1, 21.0);
    bwps::text::Put(charge.CustomerNo, "C100");
    bwps::text::Put(charge.Tender1, "CASH");
    charge.TenderAmount1 = charge.Tendered = 21.0;
    charge.TaxAmount = 1.0;
    bwps::text::Put(charge.TaxCode, "ST");
    PutSale(charge, {{'P', "WIDGET", "", 1.0, 20.0}});
    Run("type 01/05/26\nfield 4 01/05/26\nkey F10\nanswer Continue\n");
    ASSERT_TRUE(ReadSale("0000006002").Flags & SALE_POSTED);

    std::map<std::string, int> described;
    std::map<std::string, int> summaryLines;  // per account and side
    double debit = 0.0, credit = 0.0, headerDebits = -1.0;
    for (const TagLedgerDetail& l : AllLines()) {
        std::string d(l.Description, strnlen(l.Description, sizeof l.Description));
        d.erase(d.find_last_not_of(' ') + 1);
        ++described[d];
        if (d == "POS System Summary")
            ++summaryLines[std::string(l.Account, 11) + l.DebitCredit];
        (l.DebitCredit == 'D' ? debit : credit) += l.Amount;
    }
    for (const TagGLHeader& h : Headers())
        headerDebits = h.DebitTotal;
    EXPECT_GE(described["POS-Walk-In /6001"], 2) << "sales and cost of the walk-in sale";
    EXPECT_GE(described["POS-C100 /6002"], 3) << "sales, cost and tax of the charge";
    EXPECT_EQ(described.count("POS System Summary-Tax"), 0u);
    EXPECT_NEAR(debit, credit, 0.005);
    EXPECT_NEAR(headerDebits, debit, 0.005);
    // The payments of both sales merge: one summary line per account.
    EXPECT_FALSE(summaryLines.empty());
    for (const auto& [account, count] : summaryLines)
        EXPECT_EQ(count, 1) << account;
}

TEST_F(PostingVariantTest, WithTheOnlineLedgerEachSaleGetsItsOwnPostedTransaction)
{
    SetInterface('Y', 0);
    CashSale("0000007001", 20260105, 10.0);
    CashSale("0000007002", 20260105, 20.0);
    Run();
    // One transaction per sale, each naming its sale and posted to the
    // chart; no run transaction.
    std::vector<std::string> sources;
    for (const TagGLHeader& h : Headers()) {
        sources.emplace_back(h.SourceDocument, 10);
        EXPECT_EQ(h.Posted, 'Y');
    }
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::string>{"0000007001", "0000007002"}));
    for (const char* invoice : {"0000007001", "0000007002"}) {
        const TagSalesHdr h = ReadSale(invoice);
        EXPECT_TRUE(h.Flags & 2) << invoice;
        EXPECT_NE(+h.LedgerKey, 0) << invoice;
    }
    const TagAccount cash = Account("11021");
    EXPECT_NEAR(cash.DebitTotal - cash.CreditTotal, 30.0, 0.005);
}

// With the on-line ledger each sale's posting is prepared once: the run's
// posting is the one its ledger transaction takes, and nothing of the sale
// is read a second time for it.
TEST_F(PostingVariantTest, WithTheOnlineLedgerEachSaleIsReadOnce)
{
    SetInterface('Y', 0);
    CashSale("0000007201", 20260105, 10.0);
    CashSale("0000007202", 20260105, 20.0);
    CashSale("0000007203", 20260105, 30.0);
    const int before = SaleSnapshotsRead();
    const std::string transcript = Run();
    ASSERT_NE(transcript.find("Sales posted: 3 of 3"), std::string::npos) << transcript;
    EXPECT_EQ(SaleSnapshotsRead() - before, 3);
    EXPECT_EQ(Headers().size(), 3u);
}

// The on-line ledger takes only accounts of the chart: a sale paid to a
// tender whose account is not there stops the run, and the box names the
// sale's ledger transaction and the account.
TEST_F(PostingVariantTest, WithTheOnlineLedgerTheStopBoxNamesTheTransaction)
{
    SetInterface('Y', 0);
    PutTender("ODD", "11099");
    TagSalesHdr h = Sale("0000007101", 1, 10.0);
    bwps::text::Put(h.Tender1, "ODD");
    h.TenderAmount1 = h.Tendered = 10.0;
    PutSale(h, {{'P', "WIDGET", "", 1.0, 10.0}});
    const std::string transcript = Run();
    EXPECT_NE(transcript.find("Error posting invoice number : 0000007101"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("Error Re-Generating GL Transaction POS 0000007101: account 11099 "
                              "cannot be posted to"),
              std::string::npos)
        << transcript;
    EXPECT_FALSE(ReadSale("0000007101").Flags & SALE_POSTED);
}

TEST_F(PostingVariantTest, ASaleInUseAtAnotherStationStopsTheRunWhenTheUserStops)
{
    SetInterface('N', 0);
    CashSale("0000008001", 20260105, 10.0);
    CashSale("0000008002", 20260105, 20.0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        uint16_t handle = 0;
        uint8_t key[256] = {};
        std::memcpy(key, "0000008002", 10);
        TagSalesHdr h;
        BtrOpenFile(&handle, FilePath(bwps::No(bwps::FileNo::SalesHeader)).c_str(), 0, 0);
        const int status = BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, handle, key, &h, sizeof h);
        (void)!write(ready[1], &status, sizeof status);
        pause();
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(read(ready[0], &status, sizeof status), static_cast<ssize_t>(sizeof status));
    ASSERT_EQ(status, 0);
    const std::string transcript = Run(std::string(kRunScript) + "answer Stop\n");
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_NE(transcript.find("in use at another station"), std::string::npos) << transcript;
    EXPECT_TRUE(ReadSale("0000008001").Flags & 2);
    EXPECT_FALSE(ReadSale("0000008002").Flags & 2);
    // Free again, the next run posts it.
    Run();
    EXPECT_TRUE(ReadSale("0000008002").Flags & 2);
}

// A sale whose batch has committed is free for other stations while the
// run goes on. Another station holds the second sale until it can lock the
// first one posted; the run, told to wait, then posts both.
TEST_F(PostingVariantTest, ASaleIsFreeForOtherStationsOnceItsBatchIsCommitted)
{
    SetInterface('N', 0);
    CashSale("0000008101", 20260105, 10.0);
    CashSale("0000008102", 20260105, 20.0);
    int ready[2], freed[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(freed), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const std::string path = FilePath(bwps::No(bwps::FileNo::SalesHeader));
        uint16_t holding = 0, trying = 0;
        uint8_t key[256] = {};
        std::memcpy(key, "0000008102", 10);
        TagSalesHdr h;
        BtrOpenFile(&holding, path.c_str(), 0, 0);
        BtrOpenFile(&trying, path.c_str(), 0, 0);
        const int status = BtrGet(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, holding, key, &h, sizeof h);
        (void)!write(ready[1], &status, sizeof status);
        char answer = 'N';
        for (int i = 0; i < 1000 && answer == 'N'; ++i) {
            uint8_t first[256] = {};
            std::memcpy(first, "0000008101", 10);
            if (BtrGet(B_GET_EQUAL, trying, first, &h, sizeof h) == 0 && (h.Flags & SALE_POSTED) &&
                BtrGet(B_GET_EQUAL + B_LOCK_SINGLE_NOWAIT, trying, first, &h, sizeof h) == 0)
                answer = 'Y';
            else
                usleep(10000);
        }
        BtrCloseFile(trying);
        BtrCloseFile(holding);
        (void)!write(freed[1], &answer, 1);
        pause();
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(read(ready[0], &status, sizeof status), static_cast<ssize_t>(sizeof status));
    ASSERT_EQ(status, 0);
    std::string script = "type 01/05/26\nkey F10\n";
    for (int i = 0; i < 2000; ++i)
        script += "answer Wait\n";
    const std::string transcript = Run(script);
    char answer = 0;
    EXPECT_EQ(read(freed[0], &answer, 1), 1);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(answer, 'Y') << transcript.substr(0, 3000);
    EXPECT_TRUE(ReadSale("0000008101").Flags & SALE_POSTED);
    EXPECT_TRUE(ReadSale("0000008102").Flags & SALE_POSTED);
}

}  // namespace

namespace {

// The sales check finds a sale's tax code and tender, and the posting
// takes the tax code's and the tender's accounts and keeps the tax code's
// statistics (with the on-line ledger too).
TEST_F(PostingRunTest, TaxCodesAndTendersAreFoundByTheCheckAndThePosting)
{
    struct Case {
        char online;
        const char* tax;
        const char* tender;
    };
    const Case cases[] = {{'N', "BATCH", "BATCHPAY"}, {'Y', "LIVE", "LIVEPAY"}};
    int invoice = 10101;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("tax code ") + c.tax + ", on-line ledger " + c.online);
        TagSysInterface record{};
        std::memcpy(record.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        InterfaceRecordDefaults(nullptr, &record);
        record.OnlineLedger = c.online;
        record.VerifyBeforeCopy = 'Y';
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), &record, 15,
                                      &record, sizeof record),
                  0);
        LoadSysInterfaceRecord();
        PutTax(c.tax, 5.0f, "2120", 0.0f, "");
        PutTender(c.tender, "11031");
        const std::string number = "00000" + std::to_string(invoice++);
        TagSalesHdr sale = Sale(number.c_str(), 1, 42.0);
        bwps::text::Put(sale.TaxCode, c.tax);
        sale.TaxAmount = sale.TaxableAmount = 2.0;
        bwps::text::Put(sale.Tender1, c.tender);
        sale.TenderAmount1 = sale.Tendered = 42.0;
        PutSale(sale, {{'P', "WIDGET", "", 2.0, 40.0}});
        const auto net = [&] {  // by account, debit positive
            std::map<std::string, double> sums;
            for (const TagLedgerDetail& l : AllLines())
                sums[TrimRight(FieldText(l.Account, sizeof l.Account))] +=
                    l.DebitCredit == 'D' ? l.Amount : -l.Amount;
            return sums;
        };
        std::map<std::string, double> before = net();

        const std::string transcript = Run();
        EXPECT_EQ(transcript.find("does not exist"), std::string::npos) << transcript;
        ASSERT_NE(transcript.find("Sales posted: 1 of 1"), std::string::npos) << transcript;
        std::map<std::string, double> after = net();
        EXPECT_NEAR(after["11031"] - before["11031"], 42.0, 0.005);  // the tender's account
        EXPECT_NEAR(after["2120"] - before["2120"], -2.0, 0.005);    // the tax code's account
        EXPECT_NEAR(after["11021"] - before["11021"], 0.0, 0.005);   // not the default tender's
        EXPECT_NEAR(after["21042"] - before["21042"], 0.0, 0.005);   // nor the summary tax's
        double tax = 0.0;
        Each<TaxRecord>(bwps::No(bwps::FileNo::TaxTable), [&](const TaxRecord& t) {
            if (TrimRight(FieldText(t.Code, sizeof t.Code)) == c.tax)
                tax = t.History[1][0];
        });
        EXPECT_NEAR(tax, 2.0, 0.005);
    }
}

TEST_F(PostingRunTest, TheVerificationSweepNamesEveryFaultAndPostsNothing)
{
    TagSysInterface record{};
    std::memcpy(record.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
    InterfaceRecordDefaults(nullptr, &record);
    record.OnlineLedger = 'N';
    record.VerifyBeforeCopy = 'Y';
    ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), &record, 15, &record,
                                  sizeof record),
              0);
    LoadSysInterfaceRecord();

    TagSalesHdr good = Sale("0000010001", 1, 10.0);
    bwps::text::Put(good.Tender1, "CASH");
    good.TenderAmount1 = good.Tendered = 10.0;
    PutSale(good, {{'P', "WIDGET", "", 1.0, 10.0}});
    TagSalesHdr bad = Sale("0000010002", 1, 10.0);
    bwps::text::Put(bad.CustomerNo, "NOBODY");
    bwps::text::Put(bad.Tender1, "GOLD");
    PutSale(bad, {{'P', "NOSUCH", "", 1.0, 5.0}, {'C', "NOFRT", "", 1.0, 5.0}});

    const std::string transcript =
        Run(std::string(kRunScript) + "answer OK\nanswer OK\nanswer OK\nanswer OK\n");
    for (const char* code : {"NOBODY", "GOLD", "NOSUCH", "NOFRT"})
        EXPECT_NE(transcript.find(code), std::string::npos) << code << "\n" << transcript;
    EXPECT_FALSE(ReadSale("0000010001").Flags & 2);
    EXPECT_TRUE(AllLines().empty());
}

// A walk-in sale paid more or less than its total, the change given back,
// would leave the difference on the balancing account with no customer:
// the check names it with the amounts and the run posts nothing. One paid
// its total with change given is sound.
TEST_F(PostingRunTest, TheCheckNamesAWalkInSalePaidOtherThanItsTotal)
{
    TagSysInterface record{};
    std::memcpy(record.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
    InterfaceRecordDefaults(nullptr, &record);
    record.OnlineLedger = 'N';
    record.VerifyBeforeCopy = 'Y';
    ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), &record, 15, &record,
                                  sizeof record),
              0);
    LoadSysInterfaceRecord();

    TagSalesHdr change = Sale("0000010101", 1, 10.0);
    bwps::text::Put(change.Tender1, "CASH");
    change.TenderAmount1 = 10.0;
    change.Tendered = 20.0;
    change.ChangeGiven = 10.0;
    PutSale(change, {{'P', "WIDGET", "", 1.0, 10.0}});
    TagSalesHdr over = Sale("0000010102", 1, 10.0);
    bwps::text::Put(over.Tender1, "CASH");
    over.TenderAmount1 = over.Tendered = 12.5;
    PutSale(over, {{'P', "WIDGET", "", 1.0, 10.0}});

    const std::string transcript = Run(std::string(kRunScript) + "answer OK\n");
    EXPECT_NE(transcript.find("Sale 0000010102: a walk-in sale paid 12.50 for its total of 10.00: "
                              "the 2.50 left would go to the balancing account with no customer."),
              std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find("Sale 0000010101: a walk-in"), std::string::npos) << transcript;
    EXPECT_FALSE(ReadSale("0000010101").Flags & 2);
    EXPECT_TRUE(AllLines().empty());
}

}  // namespace

namespace {

TEST_F(PostingRunTest, AnInterfacedStoreMakesNoFileInTheWorkingFolder)
{
    const fs::path work = fs::path(scratch_.path()) / "working";
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    fs::current_path(work);
    TagSysInterface record{};
    std::memcpy(record.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
    InterfaceRecordDefaults(nullptr, &record);
    record.Interfaced = 1;  // and no accounting folder yet
    const int put = bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), &record, 15,
                                        &record, sizeof record);
    LoadSysInterfaceRecord();
    fs::current_path(before);
    ASSERT_EQ(put, 0);
    EXPECT_TRUE(fs::is_empty(work));
}

}  // namespace

namespace {

TEST_F(PostingRunTest, EscBetweenSalesAsksAndAStopKeepsWhatWasPosted)
{
    for (const char* invoice : {"0000011001", "0000011002", "0000011003"}) {
        TagSalesHdr h = Sale(invoice, 1, 10.0);
        bwps::text::Put(h.Tender1, "CASH");
        h.TenderAmount1 = h.Tendered = 10.0;
        PutSale(h, {{'P', "WIDGET", "", 1.0, 10.0}});
    }
    // Esc after the first sale, answered No; Esc after the second, Yes.
    const std::string transcript =
        Run("type 01/05/26\nkey F10\nkey Esc\nanswer No\nkey Esc\nanswer Yes\n");
    EXPECT_NE(transcript.find("Sales posted: 2 of 3 (stopped)"), std::string::npos) << transcript;
    EXPECT_TRUE(ReadSale("0000011001").Flags & 2);
    EXPECT_TRUE(ReadSale("0000011002").Flags & 2);
    EXPECT_FALSE(ReadSale("0000011003").Flags & 2);
    Run();
    EXPECT_TRUE(ReadSale("0000011003").Flags & 2);
    double debit = 0.0, credit = 0.0;
    for (const TagLedgerDetail& l : AllLines())
        (l.DebitCredit == 'D' ? debit : credit) += l.Amount;
    EXPECT_NEAR(debit, credit, 0.005);
}

}  // namespace

namespace {

// Inside one batch, the third sale fails: before anything of it is written
// (its second line names a service not on file), or after its widget was
// written (its yarn, written after the widget, is held by another
// station). It
// is put back alone, the two before it stay posted, the run stops before
// the fourth; put right, the next run posts the rest once.
TEST_F(PostingRunTest, ASaleThatFailsInsideABatchGoesAloneAndTheSalesBeforeItStay)
{
    struct Case {
        const char* what;
        int first;  // the first invoice number
        SaleLine failing;
        const char* named;  // what the stop names
    } cases[] = {
        {"a service not on file", 12001, {'S', "NOSERV", "", 1.0, 0.0}, "NOSERV"},
        {"a product held by another station", 12101, {'P', "YARN", "", 1.0, 0.0}, "YARN"},
    };
    PutProduct("YARN", 1, 4.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double onHand = Product("WIDGET").Amounts[PRODUCT_QUANTITY];
        const double yarn = Product("YARN").Amounts[PRODUCT_VALUE];
        const double inventory = Account("11071").CreditTotal;
        std::vector<std::string> invoices;
        for (int i = 0; i < 4; ++i) {
            char invoice[11];
            std::snprintf(invoice, sizeof invoice, "%010d", c.first + i);
            invoices.emplace_back(invoice);
            TagSalesHdr h = Sale(invoice, 1, 10.0);
            bwps::text::Put(h.Tender1, "CASH");
            h.TenderAmount1 = h.Tendered = 10.0;
            if (i == 2)
                PutSale(h, {{'P', "WIDGET", "", 1.0, 10.0}, c.failing});
            else
                PutSale(h, {{'P', "WIDGET", "", 1.0, 10.0}});
        }
        // Another station holds the yarn until it is told to end.
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t station = fork();
        ASSERT_GE(station, 0);
        if (station == 0) {
            uint16_t handle = 0;
            uint8_t key[256] = {};
            std::memcpy(key, "YARN", 4);
            TagProduct p{};
            const bool locked =
                BtrOpenFile(&handle, FilePath(bwps::No(bwps::FileNo::Products)).c_str(), 0, 0) ==
                    0 &&
                BtrGet(B_GET_EQUAL + B_LOCK_SINGLE_NOWAIT, handle, key, &p, sizeof p) == 0;
            const char answer = locked ? 'Y' : 'N';
            (void)!write(ready[1], &answer, 1);
            char end = 0;
            (void)!read(done[0], &end, 1);
            _exit(0);
        }
        char answer = 0;
        ASSERT_EQ(read(ready[0], &answer, 1), 1);
        ASSERT_EQ(answer, 'Y');

        const std::string transcript = Run(std::string(kRunScript) + "key Enter\n");
        EXPECT_NE(transcript.find(invoices[2]), std::string::npos) << transcript;
        EXPECT_NE(transcript.find(c.named), std::string::npos) << transcript;
        EXPECT_TRUE(ReadSale(invoices[0].c_str()).Flags & SALE_POSTED);
        EXPECT_TRUE(ReadSale(invoices[1].c_str()).Flags & SALE_POSTED);
        EXPECT_FALSE(ReadSale(invoices[2].c_str()).Flags & SALE_POSTED);
        EXPECT_FALSE(ReadSale(invoices[3].c_str()).Flags & SALE_POSTED);
        EXPECT_NEAR(Product("WIDGET").Amounts[PRODUCT_QUANTITY], onHand - 2.0, 1e-9)
            << "the failed sale's widget is put back";
        auto [debit, credit] = Totals();
        EXPECT_NEAR(debit, credit, 0.005);
        EXPECT_NEAR(Account("11071").CreditTotal - inventory, 8.0, 0.005)
            << "the cost of two widgets, no more";

        (void)!write(done[1], "x", 1);
        waitpid(station, nullptr, 0);
        for (int fd : {ready[0], ready[1], done[0], done[1]})
            close(fd);
        if (c.failing.kind == 'S')
            PutService(c.failing.item);
        Run();
        for (const std::string& invoice : invoices)
            EXPECT_TRUE(ReadSale(invoice.c_str()).Flags & SALE_POSTED) << invoice;
        EXPECT_NEAR(Product("WIDGET").Amounts[PRODUCT_QUANTITY], onHand - 4.0, 1e-9);
        std::tie(debit, credit) = Totals();
        EXPECT_NEAR(debit, credit, 0.005);
        const double yarnCost = yarn - Product("YARN").Amounts[PRODUCT_VALUE];
        EXPECT_NEAR(Account("11071").CreditTotal - inventory, 16.0 + yarnCost, 0.005);
    }
}

// A file named like the accounting vendor file in the working folder is
// none of a stand-alone store's business: the run posts as without it.
TEST_F(PostingRunTest, AStrayVendorFileInTheWorkingFolderChangesNothing)
{
    const fs::path work = fs::path(scratch_.path()) / "working";
    fs::create_directories(work);
    {
        std::ofstream stray(work / "BWAVEND.DB");
        stray << "not a data file";
    }
    TagSalesHdr h = Sale("0000013001", 1, 10.0);
    bwps::text::Put(h.Tender1, "CASH");
    h.TenderAmount1 = h.Tendered = 10.0;
    PutSale(h, {{'P', "WIDGET", "", 1.0, 10.0}});
    const fs::path before = fs::current_path();
    fs::current_path(work);
    const std::string transcript = Run();
    fs::current_path(before);
    EXPECT_NE(transcript.find("Sales posted: 1 of 1"), std::string::npos) << transcript;
    EXPECT_TRUE(ReadSale("0000013001").Flags & SALE_POSTED);
}

}  // namespace

namespace {

// A tax code that the sale names but the tax file lacks posts its tax to
// the summary tax account, as a sale without a code does; the sale is
// posted.
TEST_F(PostingRunTest, ATaxCodeNotOnFilePostsItsTaxToTheSummaryAccount)
{
    TagSalesHdr h = Sale("0000014001", 1, 11.5);
    bwps::text::Put(h.Tender1, "CASH");
    h.TenderAmount1 = h.Tendered = 11.5;
    h.TaxAmount = 1.5;
    bwps::text::Put(h.TaxCode, "ZZ");
    PutSale(h, {{'P', "WIDGET", "", 1.0, 10.0}});
    const std::string transcript = Run();
    EXPECT_NE(transcript.find("Sales posted: 1 of 1"), std::string::npos) << transcript;
    EXPECT_TRUE(ReadSale("0000014001").Flags & SALE_POSTED);
    double tax = 0.0;
    for (const TagLedgerDetail& l : AllLines())
        if (std::strncmp(l.Description, "POS System Summary-Tax", 22) == 0)
            tax += l.DebitCredit == 'C' ? l.Amount : -l.Amount;
    EXPECT_NEAR(tax, 1.5, 0.005);
    const auto [debit, credit] = Totals();
    EXPECT_NEAR(debit, credit, 0.005);
}

// A stand-alone store's run writes a line to an account that is not on
// file as a detail account's line; the chart has nothing to roll it up to.
TEST_F(PostingRunTest, AStandAloneStoreWritesALineToAnAccountNotOnFile)
{
    TagSalesHdr h = Sale("0000014101", 6, 0.0);
    bwps::text::Put(h.Tender1, "CASH");
    h.TenderAmount1 = -3.0;
    h.Subtotal = 3.0;
    bwps::text::Put(h.Tender2, "9999");
    bwps::text::Put(h.CashDescription, "PETTY");
    PutSale(h, {});
    const std::string transcript = Run();
    EXPECT_NE(transcript.find("Sales posted: 1 of 1"), std::string::npos) << transcript;
    double net = 0.0;
    for (const TagLedgerDetail& l : AllLines())
        if (TrimRight(FieldText(l.Account, 11)) == "9999")
            net += l.DebitCredit == 'D' ? l.Amount : -l.Amount;
    EXPECT_NEAR(net, 3.0, 0.005);
    EXPECT_EQ(Account("9999").Number[0], '\0');
    const auto [debit, credit] = Totals();
    EXPECT_NEAR(debit, credit, 0.005);
}

// The sale's open receivable detail, marked posted, takes its precedence
// letter from its type digit, and an invoice the sale's cost as the
// posting wrote it (two widgets at 4.00).
TEST_F(PostingRunTest, AnOpenInvoicePostedTakesItsPrecedenceAndTheSalesCost)
{
    TagSalesHdr h = Sale("0000015001", 1, 40.0);
    bwps::text::Put(h.CustomerNo, "C100");
    PutSale(h, {{'P', "WIDGET", "", 2.0, 40.0}});
    TagOpenInvoice d{};
    bwps::text::Put(d.Customer, "C100");
    bwps::text::Put(d.Invoice, "0000015001");
    bwps::text::Put(d.Reference, "0000015001");
    d.Type = 'I';
    d.Type2 = '1';
    d.Status = 'O';
    d.Id = 7;
    d.Date = h.TranDate;
    d.Amount = 40.0;
    d.Precedence = '0';
    ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::ReceivablesOpenItems)), &d, 27,
                                  &d, sizeof d),
              0);
    TagOpenInvoiceHdr o{};
    bwps::text::Put(o.Customer, "C100");
    bwps::text::Put(o.Invoice, "0000015001");
    bwps::text::Put(o.Reference, "0000015001");
    o.Type = 'I';
    o.Precedence = '0';
    o.MainId = 7;
    o.Date = h.TranDate;
    o.Balance = o.ChargesTotal = o.BalanceLessDiscount = 40.0;
    ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::ReceivablesOpenHeaders)), &o, 22,
                                  &o, sizeof o),
              0);
    const std::string transcript = Run();
    EXPECT_NE(transcript.find("Sales posted: 1 of 1"), std::string::npos) << transcript;
    const auto details =
        ReadAll<TagOpenInvoice>(FilePath(bwps::No(bwps::FileNo::ReceivablesOpenItems)));
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].Status, 'P');
    EXPECT_EQ(details[0].Precedence, '1');
    EXPECT_NEAR(details[0].SaleCost, 8.0, 1e-9);
}

// With customer history kept, an open-item customer's invoice posted gets a
// numbered history record and the sale's own history record is marked
// posted with the sale's cost the posting wrote; a sale that fails leaves
// the history as it was.
TEST_F(PostingRunTest, WithCustomerHistoryAPostedInvoiceGetsItsNumberedRecordAndTheSalesOwnIsMarked)
{
    TagSysInterface record = *GetSysInterfaceRecord();
    record.CustomerHistoryKept = 'Y';
    ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), &record, 15, &record,
                                  sizeof record),
              0);
    ASSERT_TRUE(LoadSysInterfaceRecord());
    CustomerRecord customer{};
    bwps::text::Put(customer.Code, "C100");
    bwps::text::Put(customer.Account, "11051", ' ');
    customer.AccountType = 'O';
    ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::Customers)), &customer, 11,
                                  &customer, sizeof customer),
              0);

    struct Row {
        const char* invoice;
        const char* product;
        int32_t history;
        bool posted;
    } rows[] = {{"0000016001", "WIDGET", -2, true}, {"0000016002", "NOSUCH", -3, false}};
    for (const Row& r : rows) {
        TagSalesHdr h = Sale(r.invoice, 1, 40.0);
        bwps::text::Put(h.CustomerNo, "C100");
        h.HistoryNumber = r.history;
        PutSale(h, {{'P', r.product, "", 2.0, 40.0}});
        TagOpenInvoice d{};
        bwps::text::Put(d.Customer, "C100");
        bwps::text::Put(d.Invoice, r.invoice);
        bwps::text::Put(d.Reference, r.invoice);
        d.Type = 'I';
        d.Type2 = '1';
        d.Status = 'O';
        d.Date = h.TranDate;
        d.Amount = 40.0;
        d.Id = -10 * r.history;
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::ReceivablesOpenItems)), &d,
                                      27, &d, sizeof d),
                  0);
        TagOpenInvoiceHdr o{};
        bwps::text::Put(o.Customer, "C100");
        bwps::text::Put(o.Invoice, r.invoice);
        bwps::text::Put(o.Reference, r.invoice);
        o.Type = 'I';
        o.MainId = d.Id;
        o.Date = h.TranDate;
        o.Balance = o.ChargesTotal = o.BalanceLessDiscount = 40.0;
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::ReceivablesOpenHeaders)), &o,
                                      22, &o, sizeof o),
                  0);
        // The sale's own history record, as the register left it.
        ASSERT_EQ(OpenCustomerHistoryFiles(), 0);
        TagOpenInvoice own = d;
        own.Id = r.history;
        HistPostResult result{};
        ASSERT_EQ(PostCustHistDetail(B_INSERT, 0, &own, &customer, &h, &result), 0);
        CloseCustomerHistoryFiles();
    }
    const std::string transcript = Run(std::string(kRunScript) + "key Enter\n");
    EXPECT_TRUE(ReadSale("0000016001").Flags & 2) << transcript;
    EXPECT_FALSE(ReadSale("0000016002").Flags & 2);

    std::map<int32_t, CustHistDetail> byNumber;
    for (const CustHistDetail& d :
         ReadAll<CustHistDetail>(FilePath(bwps::No(bwps::FileNo::CustomerHistoryDetail)))) {
        const int32_t number = d.Line.Id;
        byNumber[number] = d;
    }
    ASSERT_EQ(byNumber.size(), 3u) << "the two sales' own records and one numbered record";
    EXPECT_EQ(byNumber[-2].Line.Status, 'P');
    EXPECT_NEAR(byNumber[-2].Line.SaleCost, 8.0, 1e-9);
    EXPECT_EQ(byNumber[-3].Line.Status, 'O') << "the sale that failed left its record";
    const auto numbered =
        std::find_if(byNumber.begin(), byNumber.end(), [](const auto& e) { return e.first > 0; });
    ASSERT_NE(numbered, byNumber.end());
    EXPECT_EQ(FieldText(numbered->second.Line.Invoice, 11), "0000016001");
    EXPECT_EQ(numbered->second.Line.Status, 'P');
}

}  // namespace

namespace {

// An interfaced store whose accounting company shares the data folder: the
// shared and accounting files under their accounting names, the posting
// accounts, the periods of 2026 and 2027, and documents of the accounting
// company.
class InterfacedPostingTest : public PostingRunTest {
protected:
    void SetUp() override
    {
        PostingRunTest::SetUp();
        if (IsSkipped())
            return;
        std::memcpy(accounts_.Key, GENERAL_KEY_INTERFACE, GENERAL_KEY_SIZE);
        InterfaceRecordDefaults(&accounts_, nullptr);
        for (int n = 1; n <= DATA_FILE_COUNT; ++n) {
            const int kind = GetDataFileKind(n);
            const char* name = GetDataFileEntry(n)->Name;
            if ((kind != FOLDER_SHARED && kind != FOLDER_ACCOUNTING) || name == nullptr)
                continue;
            const std::string own = DataPath(name);
            const std::string mapped = DataPath(MapToAccountingFileName(name));
            if (!fs::exists(own)) {
                uint8_t spec[FILE_SPEC_SIZE] = {};
                ASSERT_EQ(CreateDataFile(n, 0, data_.c_str(), nullptr, spec), 0) << n;
            }
            fs::copy_file(own, mapped, fs::copy_options::overwrite_existing);
        }
        general_ = DataPath(MapToAccountingFileName(
            GetDataFileEntry(bwps::No(bwps::FileNo::AccountingGeneral))->Name));
        ASSERT_EQ(bwpstest::PutRecord(general_, &accounts_, 15, &accounts_, sizeof accounts_), 0);
        TagAccountingSystemRecord system{};
        std::memcpy(system.Key, GENERAL_KEY_SYSTEM, GENERAL_KEY_SIZE);
        ASSERT_EQ(bwpstest::PutRecord(general_, &system, 15, &system, sizeof system), 0);
        PutPeriods('O', -1);

        TagSysInterface record = *GetSysInterfaceRecord();
        record.Interfaced = 1;
        record.InterfacedChar = 'Y';
        std::snprintf(record.DefaultTaxCode, sizeof record.DefaultTaxCode, "%s", "ST");
        std::snprintf(record.AccountingFolder, sizeof record.AccountingFolder, "%s/",
                      data_.c_str());
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), &record, 15,
                                      &record, sizeof record),
                  0);
        ASSERT_TRUE(LoadSysInterfaceRecord());
        ASSERT_TRUE(IsInterfacedToAccounting());

        TagSalesHdr h = Sale("0000012001", 1, 10.0);
        bwps::text::Put(h.Tender1, "CASH");
        h.TenderAmount1 = h.Tendered = 10.0;
        PutSale(h, {{'P', "WIDGET", "", 1.0, 10.0}});
    }

    // Monthly periods of 2026 and 2027; January 2026 with the status given.
    void PutPeriods(char january, int16_t current)
    {
        TagPeriods periods{};
        std::memcpy(periods.Key, GENERAL_KEY_PERIODS, GENERAL_KEY_SIZE);
        periods.Count = 12;
        periods.CurrentPeriod = current;
        for (int year = 0; year < 2; ++year)
            for (int m = 0; m < 12; ++m) {
                TagPeriodEntry& e = periods.Entries[year * 13 + m];
                e.Status = 'O';
                e.State = 'I';
                e.FirstDate = (2026 + year) * 10000 + (m + 1) * 100 + 1;
                e.LastDate = FxMonthEnd(e.FirstDate);
            }
        periods.Entries[0].Status = january;
        ASSERT_EQ(bwpstest::PutRecord(general_, &periods, 15, &periods, sizeof periods), 0);
    }

    void PutDocument(const char* number, char kind, int32_t date, char closed, char posted)
    {
        TagAccountingDocument d{};
        d.Kind = kind;
        bwps::text::Put(d.Number, number);
        d.Date = date;
        d.Closed = closed;
        d.Posted = posted;
        const std::string path = DataPath(MapToAccountingFileName(
            GetDataFileEntry(bwps::No(bwps::FileNo::PurchaseOrderHeader))->Name));
        ASSERT_EQ(bwpstest::PutRecord(path, &d, 16, &d, sizeof d), 0);
    }

    bool Posted() { return (ReadSale("0000012001").Flags & 2) != 0; }

    std::string general_;
    TagInterfaceRecord accounts_{};
};

TEST_F(InterfacedPostingTest, ADateThePeriodsRefuseIsNotPosted)
{
    struct Case {
        const char* name;
        char january;
        int16_t current;
        const char* date;
        bool posted;
    };
    const Case cases[] = {
        {"open January", 'O', -1, "01/05/26", true},
        {"closed January", 'C', -1, "01/05/26", false},
        {"the current period is March", 'O', 3, "01/05/26", false},
        {"before the first period", 'O', -1, "12/05/25", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutPeriods(c.january, c.current);
        const std::string transcript =
            Run(std::string("type ") + c.date + "\nkey F10\nkey Enter\nanswer Continue\nkey Esc\n");
        EXPECT_EQ(Posted(), c.posted) << transcript;
        if (c.posted)
            break;
    }
}

TEST_F(InterfacedPostingTest, UnpostedAccountingDocumentsAskBeforeTheRun)
{
    struct Case {
        const char* name;
        char kind;
        int32_t date;
        char closed, posted;
        bool asked;
    };
    const Case cases[] = {
        {"an order", 'O', 20260103, 'N', 'N', false},
        {"done with", 'I', 20260103, 'Y', 'N', false},
        {"posted", 'I', 20260103, 'N', 'Y', false},
        {"after the period", 'I', 20260203, 'N', 'N', false},
        {"unposted in the period", 'I', 20260103, 'N', 'N', true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutDocument(std::to_string(++number).c_str(), c.kind, c.date, c.closed, c.posted);
        // Answered No: the run stops before anything is posted.
        const std::string transcript =
            Run("type 01/05/26\nkey F10\nanswer No\nanswer Continue\nkey Esc\n");
        EXPECT_EQ(transcript.find("not posted.") != std::string::npos, c.asked) << transcript;
        EXPECT_EQ(Posted(), !c.asked) << transcript;
        if (!c.asked)
            return;
    }
    // Answered Yes: the sales are posted.
    const std::string transcript = Run("type 01/05/26\nkey F10\nanswer Yes\nanswer Continue\n");
    EXPECT_TRUE(Posted()) << transcript;
}

TEST_F(InterfacedPostingTest, AMissingPostingAccountKeepsTheScreenShut)
{
    // The sales account of the store's interface is not in the chart.
    TagInterfaceRecord accounts = accounts_;
    bwps::text::Put(accounts.Accounts[1], "9999", ' ');
    ASSERT_EQ(bwpstest::PutRecord(general_, &accounts, 15, &accounts, sizeof accounts), 0);
    FxTranscriptClear();
    ASSERT_EQ(FxScriptLoad("key Enter\ntype 01/05/26\nkey F10\nanswer Continue\n"), 0);
    EXPECT_EQ(ShowPosPostScreen(), 0) << FxTranscript();
    EXPECT_NE(std::string(FxTranscript()).find("9999"), std::string::npos) << FxTranscript();
    EXPECT_FALSE(Posted());
}

// The posting's bank entries keep their numbers in the register's one
// form: a deposit its account's counter in eight places, a refund
// "POS-REFND" filling the field; each is found on the register's account +
// check number key built from the number.
TEST_F(InterfacedPostingTest, ThePostingsBankEntriesAreFoundByTheirNumbers)
{
    const auto mapped = [&](bwps::FileNo file) {
        return DataPath(MapToAccountingFileName(GetDataFileEntry(bwps::No(file))->Name));
    };
    // the cash tender's account is a bank account kept in the register
    TagAccount bank = Account("11021");
    ASSERT_EQ(bwps::text::FieldTrim(bank.Number, sizeof bank.Number), "11021");
    bank.CheckRegister = 'Y';
    bank.NextNumber = 501;
    for (const std::string& path :
         {FilePath(bwps::No(bwps::FileNo::Accounts)), mapped(bwps::FileNo::Accounts)})
        ASSERT_EQ(bwpstest::PutRecord(path, bank.Number, sizeof bank.Number, &bank, sizeof bank),
                  0);
    TagSalesHdr refund = Sale("0000012002", 1, -4.0);
    bwps::text::Put(refund.Tender1, "CASH");
    refund.TenderAmount1 = refund.Tendered = -4.0;
    PutSale(refund, {{'P', "WIDGET", "", -1.0, -4.0}});
    const std::string transcript = Run();
    ASSERT_TRUE(Posted()) << transcript;

    uint16_t h = 0;
    ASSERT_EQ(BtrOpenFile(&h, mapped(bwps::FileNo::CheckRegister).c_str(), 0, 0), 0);
    BtrSetDefaults(h, 1, -1);
    const struct {
        const char* entry;
        const char* number;
        char kind;
    } rows[] = {{"the sale's deposit", "     501", 'D'}, {"the refund", "POS-REFND", 'M'}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.entry);
        char key[256] = {};
        bwps::text::StoredKeyOf(bwps::FileNo::CheckRegister, offsetof(TagCheckRegister, Account),
                                key, sizeof(TagCheckRegister::Account), "11021");
        bwps::text::StoredKeyOf(bwps::FileNo::CheckRegister, offsetof(TagCheckRegister, CheckNo),
                                key + offsetof(TagCheckRegister, CheckNo),
                                sizeof(TagCheckRegister::CheckNo), r.number);
        TagCheckRegister e{};
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h, key, &e, sizeof e), 0) << transcript;
        EXPECT_EQ(e.Kind, r.kind);
        EXPECT_TRUE(bwps::text::InStoredForm(bwps::FileNo::CheckRegister, &e,
                                             offsetof(TagCheckRegister, CheckNo),
                                             sizeof e.CheckNo));
    }

    // the register exported and read back in: the refund keeps its number
    char columns[TRANSFER_COLUMN_TEXT_SIZE] = "CHCK;";
    ASSERT_GT(ListFileColumns(bwps::No(bwps::FileNo::CheckRegister), columns + 5,
                              static_cast<int>(sizeof columns) - 5),
              0);
    TagCheckRegister record{};
    const auto context = [&] {
        return bwpstest::TextTransfer(bwps::No(bwps::FileNo::CheckRegister), columns,
                                      DataPath("register.csv"), &record, sizeof record, 1024);
    };
    TransferContext out = context();
    ASSERT_EQ(ExportDataFileToText(&out), 1) << out.Error;
    char key[256] = {};
    TagCheckRegister e{};
    while (BtrGet(B_GET_FIRST, h, key, &e, sizeof e) == 0)
        ASSERT_EQ(BtrWrite(B_DELETE, h, key, &e, sizeof e), 0);
    TransferContext in = context();
    ASSERT_EQ(ImportDataFileFromText(&in), 1) << in.Error;
    bool readBack = false;
    for (int op = B_GET_FIRST; BtrGet(op, h, key, &e, sizeof e) == 0; op = B_GET_NEXT)
        if (e.Kind == 'M') {
            readBack = true;
            EXPECT_EQ(std::string(e.CheckNo, sizeof e.CheckNo), "POS-REFND");
        }
    EXPECT_TRUE(readBack);
    BtrCloseFile(h);
}

}  // namespace
