// A day of every kind on a company made by create-company, written by its
// two writers (import and the sale writer) and posted by the day end
// (206): afterwards every customer's balance is the sum of its open items
// as the customer history viewer (401) totals them, receivables moved by
// what the customers and the layaway balancing moved by, no open item of a
// posted sale is left open, no product is committed below zero, and every
// amount import stored keeps its column's decimals. The day holds a
// receipt with a discount, a layaway picked up before it is paid in full,
// half cents brought in by import, a sale beyond the stock on hand and a
// sale dated before the first accounting period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/counters.h"
#include "bwps/records/general.h"
#include "bwps/records/layaways.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/products.h"
#include "bwps/records/promotions.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/support/books.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"

using bwps::FileNo;

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class BooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bwpstest::ResetLibraryState();
        program_ = folder_.path() + "/program";
        company_ = folder_.path() + "/shop";
        const bwpstest::ProgramRun made = bwpstest::InstallWithNewCompany(program_, company_);
        ASSERT_EQ(made.status, 0) << made.out;
        std::string error;
        ASSERT_TRUE(host::AddSampleStore(Paths(), company_, Today(), error)) << error;
        ASSERT_EQ(Post().status, 0);  // the sample store's own day
    }
    void TearDown() override { bwpstest::ResetLibraryState(); }

    static int32_t Today() { return bwpstest::Today(); }
    std::string Path(FileNo file) const { return company_ + "/" + GetDataFileName(bwps::No(file)); }
    host::FilePath Paths() const
    {
        return [this](FileNo file) { return Path(file); };
    }

    bwpstest::ProgramRun Run(const std::vector<std::string>& args)
    {
        const bwpstest::ProgramRun run = bwpstest::RunBwpos(program_, args, folder_.path());
        bwpstest::ResetLibraryState();
        return run;
    }
    // The day end, the window of sales in no period closed with Enter when
    // it shows.
    bwpstest::ProgramRun Post(const std::string& script = "key F10\nanswer Continue\n")
    {
        const std::string path = folder_.path() + "/post.txt";
        std::ofstream(path) << script;
        return Run(
            {"--company", company_, "--user", "", "--password", "", "--script", path, "206"});
    }
    void Import(int file, const char* columns, const std::string& line)
    {
        const std::string csv = folder_.path() + "/import.csv";
        std::ofstream(csv) << line << "\r\n";
        const bwpstest::ProgramRun run =
            Run({"import", "--company", company_, std::to_string(file), csv, "--columns", columns});
        ASSERT_EQ(run.status, 0) << line << "\n" << run.out;
    }

    // Customers brought in by import: I200 with an opening invoice of half
    // a cent over 1.00 (its balance, the item and its header), and R300 and
    // L400 owing nothing.
    void ImportCustomers()
    {
        const std::string today = [] {
            const int32_t d = bwpstest::Today();
            char text[16];
            std::snprintf(text, sizeof text, "%02d/%02d/%04d", d / 100 % 100, d % 100, d / 10000);
            return std::string(text);
        }();
        Import(10, "1,53,14,25", "\"I200\",\"Imported half cents\",O,1.005");
        Import(10, "1,53,14,25", "\"R300\",\"Receipts\",O,0");
        Import(10, "1,53,14,25", "\"L400\",\"Layaways\",O,0");
        Import(3, "1,2,4,5,6,7,8,11,15,22",
               "\"I200\",\"OB200\",\"OB200\",I,P,1,9001," + today + ",1.005,1");
        Import(70, "1,2,3,5,8,9,12,14,17,18",
               "\"I200\",\"OB200\",1,I,9001,\"OB200\"," + today + ",1.005,1.005,1.005");
    }

    CustomerRecord Customer(const char* code) const
    {
        bwps::Table t;
        EXPECT_TRUE(t.OpenPath(FileNo::Customers, Path(FileNo::Customers).c_str()).Ok());
        bwps::KeyBuffer key;
        bwps::text::Put(reinterpret_cast<char*>(key.bytes), sizeof CustomerRecord::Code, code);
        CustomerRecord c{};
        EXPECT_TRUE(t.Get(B_GET_EQUAL, key, c).Ok()) << code;
        return c;
    }
    TagSalesHdr Sale(const char* invoice) const
    {
        bwps::Table t;
        EXPECT_TRUE(t.OpenPath(FileNo::SalesHeader, Path(FileNo::SalesHeader).c_str()).Ok());
        bwps::KeyBuffer key;
        bwps::text::Put(reinterpret_cast<char*>(key.bytes), sizeof TagSalesHdr::InvoiceNo, invoice);
        TagSalesHdr h{};
        EXPECT_TRUE(t.Get(B_GET_EQUAL, key, h).Ok()) << invoice;
        return h;
    }

    bwpstest::ScratchFolder folder_{"books"};
    std::string program_, company_;
};

host::RungSale Sale(const char* invoice, const char* customer = "")
{
    host::RungSale s;
    s.invoice = invoice;
    s.date = bwpstest::Today();
    s.customer = customer;
    s.taxCode = "ST";
    s.taxRate = 5.0;
    return s;
}

host::RungSale Layaway(const char* invoice, const char* number, const char* customer)
{
    host::RungSale s = Sale(invoice, number);
    s.type = SALE_TYPE_LAYAWAY;
    s.layawayCustomer = customer;
    return s;
}

// The day the sale writer rings, besides the imported customers' own.
std::vector<host::RungSale> Day()
{
    std::vector<host::RungSale> day;
    host::RungSale s = Sale("0000007001");  // 26.25 paid from 50.00
    s.lines = {{'P', "WIDGET", 2, 12.5}};
    s.tenders = {{"CASH", 26.25}};
    s.changeGiven = 23.75;
    day.push_back(s);
    s = Sale("0000007002", "C100");  // 68.25 on account
    s.lines = {{'S', "INSTALL", 1, 60.0}, {'C', "FRT", 1, 5.0}};
    day.push_back(s);
    s = Sale("0000007003", "C100");  // 52.50, 20.00 paid
    s.lines = {{'P', "WIDGET", 4, 12.5}};
    s.tenders = {{"CASH", 20.0}};
    day.push_back(s);
    s = Sale("0000007004", "C100");  // a return on account: 31.50 back
    s.lines = {{'P', "GADGET", -1, 30.0}};
    day.push_back(s);
    s = Sale("0000007005", "R300");  // 196.00 and a 4.00 discount settle 200.00
    s.type = SALE_TYPE_RECEIPT;
    s.taxCode.clear();
    s.tenders = {{"CHECK", 196.0}};
    s.discount = 4.0;
    day.push_back(s);
    // layaway L0000701 of L400: 22.01 and 1.10 tax, 21.00 paid, 2.11 owed
    s = Layaway("0000007006", "L0000701", "L400");
    s.lines = {{'P', "WIDGET", 1, 22.01}};
    s.tenders = {{"CASH", 10.0}};
    day.push_back(s);
    s = Layaway("0000007007", "L0000701", "L400");
    s.tenders = {{"CASH", 5.0}};
    day.push_back(s);
    s = Layaway("0000007008", "L0000701", "L400");
    s.layawayCompleted = true;
    s.tenders = {{"CASH", 6.0}};
    day.push_back(s);
    // layaway L0000702 of C100, paid in full at its pick-up
    s = Layaway("0000007009", "L0000702", "C100");
    s.lines = {{'P', "GADGET", 1, 30.0}};
    s.tenders = {{"CASH", 16.0}};
    day.push_back(s);
    s = Layaway("0000007010", "L0000702", "C100");
    s.layawayCompleted = true;
    s.tenders = {{"CASH", 15.5}};
    day.push_back(s);
    s = Sale("0000007011", "I200");  // the imported customer's: 13.13 on account
    s.lines = {{'P', "WIDGET", 1, 12.5}};
    day.push_back(s);
    s = Sale("0000007012");  // more gadgets than the store holds: 94.50
    s.lines = {{'P', "GADGET", 3, 30.0}};
    s.tenders = {{"CASH", 94.5}};
    day.push_back(s);
    s = Sale("0000007013");  // dated last year, before the first period
    s.date = (bwpstest::Today() / 10000 - 1) * 10000 + 1231;
    s.lines = {{'P', "WIDGET", 1, 12.5}};
    s.tenders = {{"CASH", 13.13}};
    day.push_back(s);
    return day;
}

TEST_F(BooksTest, ADayOfEveryKindLeavesTheBooksInAgreement)
{
    ImportCustomers();
    const bwpstest::Books before = bwpstest::ReadBooks(program_, company_);

    std::string error;
    ASSERT_TRUE(host::RingSales(Paths(), company_, Day(), error)) << error;
    // the window of the sale dated in no period is closed with Enter
    bwpstest::ProgramRun run = Post("key F10\nkey Enter\nanswer Continue\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Has(run.out, "Sales posted: 12 of 12")) << run.out;
    EXPECT_TRUE(Has(run.out, "0000007013")) << run.out;
    EXPECT_FALSE(Sale("0000007013").Flags & SALE_POSTED);

    const bwpstest::Books after = bwpstest::ReadBooks(program_, company_);
    EXPECT_EQ(Lines(bwpstest::BooksDisagree(before, after)), "");
    EXPECT_EQ(Lines(bwpstest::AmountsBeyondTheirDecimals(program_, company_, {10, 3, 70})), "");
    // the receipt settles 200.00, the part-paid pick-up leaves 2.11
    EXPECT_NEAR(after.openItems.at("R300"), -200.0, 0.005);
    EXPECT_NEAR(after.openItems.at("L400"), 2.11, 0.005);
    EXPECT_NEAR(after.balances.at("L400"), 2.11, 0.005);
    EXPECT_NEAR(after.balances.at("I200"), 1.01 + 13.13, 1e-9);

    // the gadgets sold beyond the stock: the negative-stock alert finds them
    const double committed = [&] {
        bwps::Table t;
        EXPECT_TRUE(t.OpenPath(FileNo::Products, Path(FileNo::Products).c_str()).Ok());
        bwps::KeyBuffer key;
        bwps::text::Put(reinterpret_cast<char*>(key.bytes), sizeof ProductRecord::Code, "GADGET");
        ProductRecord p{};
        EXPECT_TRUE(t.Get(B_GET_EQUAL, key, p).Ok());
        EXPECT_LT(+p.Amounts[PRODUCT_QUANTITY], 0.0);
        return p.Amounts[PRODUCT_SECOND_QUANTITY];
    }();
    EXPECT_EQ(committed, 0.0);
    ASSERT_EQ(
        Run({"alerts", "--company", company_, "rule-add", "Negative", "negative-stock"}).status, 0);
    ASSERT_EQ(Run({"alerts", "--company", company_, "run"}).status, 0);
    run = Run({"alerts", "--company", company_, "list"});
    EXPECT_TRUE(Has(run.out, "GADGET")) << run.out;

    // a second day end posts nothing; the sale in no period is named again
    run = Post("key F10\nkey Enter\nanswer Continue\n");
    EXPECT_TRUE(Has(run.out, "0000007013")) << run.out;
    const bwpstest::Books again = bwpstest::ReadBooks(program_, company_);
    EXPECT_EQ(again.balances, after.balances);
    EXPECT_NEAR(again.receivables, after.receivables, 1e-9);
    EXPECT_EQ(Lines(bwpstest::BooksDisagree(after, again)), "");
}

// The posting writes back the cost each line's stock moved by (a returned
// line's below zero) and each sale's total cost, by period and through a
// date, with the on-line ledger off and on: sale by sale, the lines' costs
// and the header's total are what the product activity moved the stock
// by, and the day's totals what the products' values dropped by.
class SaleCostsTest : public BooksTest,
                      public ::testing::WithParamInterface<std::pair<uint8_t, char>> {
protected:
    void SetInterface(uint8_t variant, char online)
    {
        bwps::Table general;
        ASSERT_TRUE(general.OpenPath(FileNo::General, Path(FileNo::General).c_str()).Ok());
        bwps::KeyBuffer key;
        std::memcpy(key.bytes, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        TagSysInterface record{};
        ASSERT_TRUE(general.Get(B_GET_EQUAL, key, record).Ok());
        record.PostingVariant = variant;
        record.OnlineLedger = online;
        ASSERT_TRUE(general.Update(record).Ok());
    }
    template <class R, class F>
    void Each(FileNo file, F f) const
    {
        bwps::Table t;
        ASSERT_TRUE(t.OpenPath(file, Path(file).c_str()).Ok());
        bwps::KeyBuffer key;
        R r{};
        for (bwps::Status s = t.Get(B_GET_FIRST, key, r); s.Ok(); s = t.Get(B_GET_NEXT, key, r))
            f(r);
    }
    double StockValue() const
    {
        double value = 0.0;
        Each<ProductRecord>(FileNo::Products,
                            [&](const ProductRecord& p) { value += p.Amounts[PRODUCT_VALUE]; });
        return value;
    }
};

TEST_P(SaleCostsTest, EachPostedLineAndSaleCarriesTheCostItsStockMovedBy)
{
    const auto [variant, online] = GetParam();
    SetInterface(variant, online);
    ImportCustomers();
    std::vector<host::RungSale> day = Day();
    day.pop_back();                           // the sale of last year stays out of the dates
    host::RungSale s = ::Sale("0000007014");  // a fraction, its lines in the register's file
    s.lines = {{'P', "WIDGET", 1.5, 12.5}, {'S', "INSTALL", 1, 60.0}};
    s.tenders = {{"CASH", 82.69}};
    s.registerNumber = 1;
    day.push_back(s);
    s = ::Sale("0000007015");  // voided: nothing moves
    s.type = SALE_TYPE_VOID;
    s.lines = {{'P', "WIDGET", 1, 12.5}};
    day.push_back(s);
    std::string error;
    ASSERT_TRUE(host::RingSales(Paths(), company_, day, error)) << error;
    const double valueBefore = StockValue();

    const int32_t d = Today();
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", d / 100 % 100, d % 100, d / 10000 % 100);
    const bwpstest::ProgramRun run = variant == 1
                                         ? Post("type " + std::string(date) + "\nfield 4 " + date +
                                                "\nkey F10\nanswer Continue\n")
                                         : Post();
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(Has(run.out, "Sales posted: 14 of 14")) << run.out;

    // what the stock moved by, per sale and product (out positive)
    std::map<std::pair<std::string, std::string>, double> moved;
    Each<TagProductActivity>(FileNo::ProductActivity, [&](const TagProductActivity& a) {
        const std::string invoice = bwps::text::FieldTrim(a.Document, sizeof a.Document);
        if (invoice.rfind("00000070", 0) == 0)
            moved[{invoice, bwps::text::FieldTrim(a.Code, sizeof a.Code)}] -= a.Value;
    });
    std::map<std::pair<std::string, std::string>, double> lineCosts;
    std::map<std::string, double> saleCosts;
    Each<TagSalesDetail>(FileNo::SalesDetail, [&](const TagSalesDetail& l) {
        const std::string invoice = bwps::text::FieldTrim(l.InvoiceNo, sizeof l.InvoiceNo);
        if (invoice.rfind("00000070", 0) != 0)
            return;
        saleCosts[invoice] += l.Cost;
        if (l.Kind == 'P')
            lineCosts[{invoice, bwps::text::FieldTrim(l.ItemCode, sizeof l.ItemCode)}] += l.Cost;
        else
            EXPECT_EQ(l.Cost, 0.0) << invoice << " line " << l.LineNo;
    });
    double total = 0.0;
    for (const auto& [sale, cost] : moved) {
        EXPECT_NEAR(lineCosts[sale], cost, 0.001) << sale.first << " " << sale.second;
        lineCosts.erase(sale);
    }
    for (const auto& [sale, cost] : lineCosts)
        EXPECT_EQ(cost, 0.0) << sale.first << " " << sale.second << ": no stock moved";
    for (const auto& [invoice, cost] : saleCosts) {
        const TagSalesHdr h = BooksTest::Sale(invoice.c_str());
        EXPECT_TRUE(h.Flags & SALE_POSTED) << invoice;
        EXPECT_NEAR(h.TotalCost, cost, 0.001) << invoice;
        total += h.TotalCost;
    }
    // by hand: two widgets at 4.00, a gadget at 18.00 back, a widget and a
    // half on a register's lines
    const double costs[4] = {
        BooksTest::Sale("0000007001").TotalCost, BooksTest::Sale("0000007004").TotalCost,
        BooksTest::Sale("0000007014").TotalCost, BooksTest::Sale("0000007015").TotalCost};
    EXPECT_NEAR(costs[0], 8.0, 1e-9);
    EXPECT_NEAR(costs[1], -18.0, 1e-9);
    EXPECT_NEAR(costs[2], 6.0, 1e-9);
    EXPECT_EQ(costs[3], 0.0);
    EXPECT_NEAR(total, valueBefore - StockValue(), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Variants, SaleCostsTest,
                         ::testing::Values(std::pair<uint8_t, char>{0, 'N'},
                                           std::pair<uint8_t, char>{1, 'N'},
                                           std::pair<uint8_t, char>{0, 'Y'},
                                           std::pair<uint8_t, char>{1, 'Y'}));

// Numbered records brought in from another company's export: the counters
// they were given from move past them, so that the screens and the posting
// number their new records after them. The other company posted its day
// (ledger transaction POS 1 and its lines, activity from 1) and made a
// promotion (number 1); this new one imports them all, then makes a
// promotion and posts a day of its own, twice.
class ImportedNumbersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bwpstest::ResetLibraryState();
        program_ = folder_.path() + "/program";
        company_ = folder_.path() + "/shop";
        other_ = folder_.path() + "/other";
        ASSERT_EQ(bwpstest::InstallWithNewCompany(program_, company_).status, 0);
        const bwpstest::ProgramRun made = Run({"create-company", other_, "Other"});
        ASSERT_EQ(made.status, 0) << made.out;
        std::string error;
        ASSERT_TRUE(host::AddSampleStore(PathsOf(other_), other_, bwpstest::Today(), error))
            << error;
        ASSERT_EQ(Post(other_).status, 0);
        ASSERT_EQ(NewPromotion(other_).status, 0);
    }
    void TearDown() override { bwpstest::ResetLibraryState(); }

    static host::FilePath PathsOf(const std::string& company)
    {
        return [company](FileNo file) { return company + "/" + GetDataFileName(bwps::No(file)); };
    }
    bwpstest::ProgramRun Run(const std::vector<std::string>& args)
    {
        const bwpstest::ProgramRun run = bwpstest::RunBwpos(program_, args, folder_.path());
        bwpstest::ResetLibraryState();
        return run;
    }
    bwpstest::ProgramRun Script(const std::string& company, const std::string& command,
                                const std::string& script)
    {
        const std::string path = folder_.path() + "/script.txt";
        std::ofstream(path) << script;
        return Run(
            {"--company", company, "--user", "", "--password", "", "--script", path, command});
    }
    bwpstest::ProgramRun Post(const std::string& company)
    {
        return Script(company, "206", "key F10\nanswer Continue\n");
    }
    // A promotion numbered by Enter on the number field.
    bwpstest::ProgramRun NewPromotion(const std::string& company)
    {
        return Script(company, "904",
                      "key Enter\ntype 01/01/2027\nkey Enter\ntype 01/31/2027\nkey Enter\n"
                      "type Product\nkey Enter\ntype GADGET\nkey Enter\ntype WIDGET\nkey Enter\n"
                      "type Winter sale\nkey Enter\ntype Percent\nkey Enter\ntype 10\nkey Enter\n"
                      "key Enter\nkey Enter\nkey F10\nkey Esc\n");
    }
    // The other company's records of the file, exported and imported here.
    void Bring(FileNo file)
    {
        const std::string csv = folder_.path() + "/" + std::to_string(bwps::No(file)) + ".csv";
        bwpstest::ProgramRun run =
            Run({"export", "--company", other_, std::to_string(bwps::No(file)), csv});
        ASSERT_EQ(run.status, 0) << run.out;
        run = Run({"import", "--company", company_, std::to_string(bwps::No(file)), csv});
        ASSERT_EQ(run.status, 0) << run.out;
    }
    template <class R>
    std::vector<R> All(FileNo file, std::string company = {}) const
    {
        if (company.empty())
            company = company_;
        std::vector<R> out;
        bwps::Table t;
        EXPECT_TRUE(
            t.OpenPath(file, (company + "/" + GetDataFileName(bwps::No(file))).c_str()).Ok());
        bwps::KeyBuffer key;
        R r{};
        for (bwps::Status s = t.Get(B_GET_FIRST, key, r); s.Ok(); s = t.Get(B_GET_NEXT, key, r))
            out.push_back(r);
        return out;
    }

    // Every record of the file, as stored, in key order.
    std::vector<std::string> Stored(FileNo file, const std::string& company) const
    {
        std::vector<std::string> out;
        bwps::Table t;
        EXPECT_TRUE(
            t.OpenPath(file, (company + "/" + GetDataFileName(bwps::No(file))).c_str()).Ok());
        const int length = GetDataFileRecordLength(bwps::No(file));
        std::string record(static_cast<std::size_t>(length), '\0');
        char key[256] = {};
        for (bwps::Status s = t.Get(B_GET_FIRST, key, record.data(), length); s.Ok();
             s = t.Get(B_GET_NEXT, key, record.data(), length))
            out.push_back(record);
        return out;
    }
    std::string Export(const std::string& company, FileNo file, const std::string& name)
    {
        const std::string csv = folder_.path() + "/" + name + ".csv";
        const bwpstest::ProgramRun run =
            Run({"export", "--company", company, std::to_string(bwps::No(file)), csv});
        EXPECT_EQ(run.status, 0) << run.out;
        return csv;
    }

    bwpstest::ScratchFolder folder_{"numbers"};
    std::string program_, company_, other_;
};

TEST_F(ImportedNumbersTest, NewRecordsAreNumberedPastTheImportedOnes)
{
    for (FileNo file : {FileNo::PromotionHeader, FileNo::LedgerHeader, FileNo::LedgerDetail,
                        FileNo::ProductActivity})
        Bring(file);
    const std::size_t imported = All<TagProductActivity>(FileNo::ProductActivity).size();
    ASSERT_GT(imported, 0u);

    std::string error;
    ASSERT_TRUE(host::AddSampleStore(PathsOf(company_), company_, bwpstest::Today(), error))
        << error;
    // a new promotion takes the next number
    bwpstest::ProgramRun run = NewPromotion(company_);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_FALSE(Has(run.out, "already used")) << run.out;
    std::vector<std::string> promotions;
    for (const PromotionHeaderRecord& p : All<PromotionHeaderRecord>(FileNo::PromotionHeader))
        promotions.push_back(bwps::text::FieldTrim(p.Number, sizeof p.Number));
    EXPECT_EQ(promotions, (std::vector<std::string>{"1", "2"}));

    // the posting's transactions and activity come after the imported ones
    for (int day = 0; day < 2; ++day) {
        run = Post(company_);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_FALSE(Has(run.out, "already exists")) << run.out;
    }
    std::map<std::string, int> headers;
    for (const TagGLHeader& h : All<TagGLHeader>(FileNo::LedgerHeader))
        ++headers[bwps::text::FieldTrim(h.JournalCode, sizeof h.JournalCode) + " " +
                  bwps::text::FieldTrim(h.TranNo, sizeof h.TranNo)];
    EXPECT_EQ(headers, (std::map<std::string, int>{{"POS 1", 1}, {"POS 2", 1}}));
    std::map<std::string, int> numbers;
    const auto activity = All<TagProductActivity>(FileNo::ProductActivity);
    EXPECT_GT(activity.size(), imported);
    for (const TagProductActivity& a : activity)
        EXPECT_EQ(++numbers[bwps::text::FieldTrim(a.Number, sizeof a.Number)], 1)
            << "activity number " << a.Number << " given twice";
}

// Lines are known by their document and number: the other company's lines
// of sales and of the ledger transaction this one holds under the same
// numbers are refused, the company's own lines exported come back in place
// with --update, and lines imported after their new sale are taken. A sale
// whose lines do not add up to its subtotal is named by the sales check.
TEST_F(ImportedNumbersTest, ALineIsNeverJoinedToAnotherDocumentOfItsNumber)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(PathsOf(company_), company_, bwpstest::Today(), error))
        << error;
    const auto lines = [&] { return All<TagSalesDetail>(FileNo::SalesDetail).size(); };
    const std::size_t held = lines();
    int exports = 0;
    const auto exported = [&](const std::string& company, const char* file) {
        const std::string csv = folder_.path() + "/export" + std::to_string(++exports) + ".csv";
        const bwpstest::ProgramRun run = Run({"export", "--company", company, file, csv});
        EXPECT_EQ(run.status, 0) << run.out;
        return csv;
    };
    // the other register's day on the same sale numbers: its lines are
    // this company's lines' numbers, and one more
    const std::string ownLines = exported(company_, "37");
    std::string text;
    {
        std::ifstream in(exported(other_, "37"), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
        std::ifstream own(ownLines, std::ios::binary);
        std::string first;
        std::getline(own, first);
        ASSERT_EQ(first.rfind("\"0000001001\",1,", 0), 0u) << first;
        text += "\"0000001001\",9," + first.substr(15) + "\n";
    }
    const std::string joined = folder_.path() + "/joined.csv";
    std::ofstream(joined, std::ios::binary) << text;
    bwpstest::ProgramRun run = Run({"import", "--company", company_, "37", joined});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(Has(run.out, "line 1: a record with this key is already in the file")) << run.out;
    EXPECT_EQ(lines(), held);
    run = Run({"import", "--company", company_, "37", joined, "--update"});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(Has(run.out,
                    "the sale 0000001001 has lines in the file that this import does "
                    "not bring"))
        << run.out;
    EXPECT_EQ(lines(), held);
    // the company's own lines, in place
    run = Run({"import", "--company", company_, "37", ownLines, "--update"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(lines(), held);

    // its day without the lines of sale 1002, brought into a new company:
    // the sales check names the sale and nothing is posted
    const std::string headers = exported(company_, "36");
    const std::string partial = folder_.path() + "/partial.csv";
    {
        std::ifstream all(ownLines, std::ios::binary);
        std::ofstream kept(partial, std::ios::binary);
        for (std::string line; std::getline(all, line);)
            if (line.rfind("\"0000001002\"", 0) != 0)
                kept << line << "\n";
    }
    const std::string short_ = folder_.path() + "/short";
    ASSERT_EQ(Run({"create-company", short_, "Short"}).status, 0);
    ASSERT_EQ(Run({"import", "--company", short_, "36", headers}).status, 0);
    run = Run({"import", "--company", short_, "37", partial});
    ASSERT_EQ(run.status, 0) << run.out;
    std::string answers = "key F10\n";
    for (int n = 0; n < 40; ++n)
        answers += "answer Continue\n";
    run = Script(short_, "206", answers);
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(Has(run.out,
                    "Sale 0000001002: its lines add up to 0.00, not to its subtotal of "
                    "65.00"))
        << run.out;

    // the other company's POS 1 beside this one's
    ASSERT_EQ(Post(company_).status, 0);
    const std::size_t ledgerLines = All<TagLedgerDetail>(FileNo::LedgerDetail).size();
    {
        std::ifstream in(exported(other_, "12"), std::ios::binary);
        std::string first;
        std::getline(in, first);
        ASSERT_EQ(first.rfind("\"POS\",\"1\",", 0), 0u) << first;
        const std::size_t at = first.find(',', first.find(',') + 1);
        std::ofstream(joined, std::ios::binary)
            << first.substr(0, at + 1) + "99" + first.substr(first.find(',', at + 1)) << "\n";
    }
    run = Run({"import", "--company", company_, "12", joined, "--update"});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(Has(run.out, "the ledger transaction POS 1 has lines in the file")) << run.out;
    EXPECT_EQ(All<TagLedgerDetail>(FileNo::LedgerDetail).size(), ledgerLines);

    // a new company takes the other's day, its lines after their sales, and
    // is told the sales were posted there
    const std::string third = folder_.path() + "/third";
    ASSERT_EQ(Run({"create-company", third, "Third"}).status, 0);
    run = Run({"import", "--company", third, "36", exported(other_, "36")});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Has(run.out, "6 of the new sales are marked posted")) << run.out;
    run = Run({"import", "--company", third, "37", exported(other_, "37")});
    EXPECT_EQ(run.status, 0) << run.out;
}

// A day exported before the day end (a store's own copy) and imported back
// after it, with and without --update, sets no posted sale, no posted open
// item and no picked-up layaway back: a line that would change one is
// refused by name and nothing is written; the posted day's own export is
// taken as it is, and a second posting finds nothing to post.
TEST_F(ImportedNumbersTest, APostedDayIsNeverSetBackByAnEarlierExport)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(PathsOf(company_), company_, bwpstest::Today(), error))
        << error;
    ASSERT_TRUE(
        host::AddLayawaySales(PathsOf(company_), bwpstest::Today() - 1, bwpstest::Today(), error))
        << error;
    const FileNo files[] = {FileNo::SalesHeader, FileNo::SalesDetail, FileNo::LayawayHeader,
                            FileNo::ReceivablesOpenItems};
    std::map<FileNo, std::string> before;
    for (FileNo file : files)
        before[file] = Export(company_, file, "before" + std::to_string(bwps::No(file)));
    {
        // the layaway as it stood before its pick-up: not held, no final
        // receipt (its last two columns)
        std::string text = bwpstest::ReadFileText(before[FileNo::LayawayHeader]);
        const std::size_t end = text.find_first_of("\r\n");
        const std::size_t held = text.rfind(",1,\"", end);
        ASSERT_NE(held, std::string::npos) << text;
        text.replace(held, end - held, ",0,\"\"");
        std::ofstream(before[FileNo::LayawayHeader], std::ios::binary) << text;
    }
    ASSERT_EQ(Post(company_).status, 0);
    std::map<FileNo, std::vector<std::string>> posted;
    std::map<FileNo, std::string> after;
    for (FileNo file : files) {
        posted[file] = Stored(file, company_);
        after[file] = Export(company_, file, "after" + std::to_string(bwps::No(file)));
    }
    const struct {
        FileNo file;
        const char* refusal;
    } rows[] = {
        {FileNo::SalesHeader, "is posted: import does not change a posted sale"},
        {FileNo::SalesDetail, "is posted: import does not change its line"},
        {FileNo::LayawayHeader, "was picked up (final receipt"},
        {FileNo::ReceivablesOpenItems, "is posted: import does not change a posted item"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(bwps::No(row.file));
        const std::string number = std::to_string(bwps::No(row.file));
        bwpstest::ProgramRun run =
            Run({"import", "--company", company_, number, before[row.file], "--update"});
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_TRUE(Has(run.out, row.refusal)) << run.out;
        EXPECT_TRUE(Has(run.out, "nothing was written")) << run.out;
        run = Run({"import", "--company", company_, number, before[row.file]});
        EXPECT_EQ(run.status, 1) << run.out;
        run = Run({"import", "--company", company_, number, after[row.file], "--update"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(Stored(row.file, company_), posted[row.file]);
    }
    const bwpstest::ProgramRun again = Post(company_);
    EXPECT_FALSE(Has(again.out, "Sales posted: ")) << again.out;
    for (FileNo file : files)
        EXPECT_EQ(Stored(file, company_), posted[file]) << bwps::No(file);
}

// A document's lines are imported as a set: an import that leaves out a
// line the document holds is refused by name, --update too, and nothing is
// written; the company's own export comes back in place with --update and
// is refused without it (never a second time). Product activity already
// held is taken only as it is stored.
TEST_F(ImportedNumbersTest, ADocumentsLinesComeInWholeOrNotAtAll)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(PathsOf(company_), company_, bwpstest::Today(), error))
        << error;
    ASSERT_EQ(Post(company_).status, 0);
    const auto withoutSecondLine = [](std::string text) {
        const std::size_t second = text.find('\n') + 1;
        return text.erase(second, text.find('\n', second) + 1 - second);
    };
    const auto anotherDocument = [](std::string text) {
        const std::size_t at = text.find("\"0000001");
        return text.replace(at, 11, "\"0000009999");
    };
    const struct {
        FileNo file;
        std::function<std::string(std::string)> edit;
        const char* refusal;
    } rows[] = {
        {FileNo::SalesDetail, withoutSecondLine,
         "the sale 0000001002 has lines in the file that this import does not bring"},
        {FileNo::LedgerDetail, withoutSecondLine,
         "the ledger transaction POS 1 has lines in the file that this import does not bring"},
        {FileNo::ProductActivity, anotherDocument, "is in the file with other values"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(bwps::No(row.file));
        const std::string number = std::to_string(bwps::No(row.file));
        const std::vector<std::string> held = Stored(row.file, company_);
        ASSERT_FALSE(held.empty());
        const std::string own = Export(company_, row.file, "own" + number);
        const std::string edited = folder_.path() + "/edited" + number + ".csv";
        std::ofstream(edited, std::ios::binary) << row.edit(bwpstest::ReadFileText(own));
        bwpstest::ProgramRun run = Run({"import", "--company", company_, number, edited});
        EXPECT_EQ(run.status, 1) << run.out;
        run = Run({"import", "--company", company_, number, edited, "--update"});
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_TRUE(Has(run.out, row.refusal)) << run.out;
        EXPECT_EQ(Stored(row.file, company_), held);
        run = Run({"import", "--company", company_, number, own});
        EXPECT_EQ(run.status, 1) << run.out;
        run = Run({"import", "--company", company_, number, own, "--update"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(Stored(row.file, company_), held);
    }
}

// Import never lets a counter fall behind the numbers the company holds:
// promotion lines brought without their promotions move the promotion
// counter past them (a new promotion is numbered after them); another company's
// journals imported with --update keep each journal's count past the
// transactions of it in the ledger, so the posting numbers its own after
// them.
TEST_F(ImportedNumbersTest, NoCounterFallsBehindTheNumbersHeld)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(PathsOf(company_), company_, bwpstest::Today(), error))
        << error;
    Bring(FileNo::PromotionProducts);
    const auto counter = [this](const char* record, std::size_t at) {
        bwps::Table general;
        EXPECT_TRUE(
            general
                .OpenPath(FileNo::General,
                          (company_ + "/" + GetDataFileName(bwps::No(FileNo::General))).c_str())
                .Ok());
        std::vector<char> bytes(64);
        char key[256] = {};
        std::memcpy(key, record, 16);
        EXPECT_TRUE(general.Get(B_GET_EQUAL, key, bytes.data(), 60).Ok()) << record;
        int32_t value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    };
    // the promotion counter (the fifth of the last numbers)
    EXPECT_GE(counter(GENERAL_KEY_LASTNUMBERS, offsetof(TagLastNumbers, Counters) + 5 * 4), 1);

    bwpstest::ProgramRun run = Post(company_);
    ASSERT_EQ(run.status, 0) << run.out;
    // another company's journals, whose count of POS is behind this one's
    std::string text = bwpstest::ReadFileText(Export(other_, FileNo::Journals, "journals"));
    const std::size_t pos = text.find("\"POS\",");
    ASSERT_NE(pos, std::string::npos) << text;
    text.replace(pos + 6, text.find_first_of("\r\n", pos) - pos - 6, "0");
    const std::string journals = folder_.path() + "/behind.csv";
    std::ofstream(journals, std::ios::binary) << text;
    run = Run({"import", "--company", company_, "11", journals, "--update"});
    ASSERT_EQ(run.status, 0) << run.out;
    for (const TagJournal& j : All<TagJournal>(FileNo::Journals)) {
        if (bwps::text::FieldTrim(j.JournalCode, sizeof j.JournalCode) == "POS") {
            const uint32_t last = j.LastNumber;  // a packed field, read by value
            EXPECT_EQ(last, 1u);
        }
    }
}

// The beginning balance of a product posts a transaction of journal SU,
// numbered by the journal's count. Another company's SU transactions brought
// in without the journals, their lines with or without their headers, move
// that count on (a journal not held is added), so that a new company's own
// beginning balance is written after them.
TEST_F(ImportedNumbersTest, ABeginningBalanceIsPostedAfterImportedTransactionsOfItsJournal)
{
    const std::string part =
        "type PART\nkey Enter\nfield 2 Spare part\nfield 26 3\nkey F10\nkey Esc\n";
    const std::string balance =
        "type PART\nkey Enter\nkey F7\nfield 2 OPEN\nkey Enter\nfield 3 10\nkey Enter\n"
        "field 4 2.5\nkey Enter\nkey F10\nkey Esc\n";
    ASSERT_EQ(Script(other_, "122", part).status, 0);
    bwpstest::ProgramRun run = Script(other_, "122", balance);
    ASSERT_EQ(run.status, 0) << run.out;
    std::map<FileNo, std::string> exported;
    for (FileNo file : {FileNo::LedgerHeader, FileNo::LedgerDetail}) {
        exported[file] = folder_.path() + "/" + std::to_string(bwps::No(file)) + ".csv";
        run = Run({"export", "--company", other_, std::to_string(bwps::No(file)), exported[file]});
        ASSERT_EQ(run.status, 0) << run.out;
    }
    const struct {
        const char* name;
        std::vector<FileNo> files;
    } cases[] = {
        {"headers-and-lines", {FileNo::LedgerHeader, FileNo::LedgerDetail}},
        {"lines-alone", {FileNo::LedgerDetail}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shop = folder_.path() + "/" + c.name;
        run = Run({"create-company", shop, c.name});
        ASSERT_EQ(run.status, 0) << run.out;
        ASSERT_EQ(Script(shop, "122", part).status, 0);
        for (FileNo file : c.files) {
            run =
                Run({"import", "--company", shop, std::to_string(bwps::No(file)), exported[file]});
            EXPECT_EQ(run.status, 0) << run.out;
        }
        run = Script(shop, "122", balance);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(Has(run.out, "run end RSEditProdBal F10")) << run.out;
        std::set<std::string> transactions;
        for (const TagGLHeader& h : All<TagGLHeader>(FileNo::LedgerHeader, shop))
            transactions.insert(bwps::text::FieldTrim(h.JournalCode, sizeof h.JournalCode) + " " +
                                bwps::text::FieldTrim(h.TranNo, sizeof h.TranNo));
        EXPECT_TRUE(transactions.count("SU 2")) << "the beginning balance wrote no transaction";
        std::map<std::string, int> lines;
        for (const TagLedgerDetail& d : All<TagLedgerDetail>(FileNo::LedgerDetail, shop))
            if (bwps::text::FieldTrim(d.JournalCode, sizeof d.JournalCode) == "SU")
                ++lines[bwps::text::FieldTrim(d.TranNo, sizeof d.TranNo)];
        EXPECT_EQ(lines, (std::map<std::string, int>{{"1", 2}, {"2", 2}}));
    }
}

// A day's sales brought in by import as a store owner meets them (an
// export line of the company's own day, altered): a layaway's deposit or
// pick-up rung for another customer than the layaway's, and a sale on
// account brought in without its open item, are named by the sales check,
// and the run stops before it writes anything; the same sales rung for the
// layaway's own customer, or brought in with their open item, post.
TEST_F(ImportedNumbersTest, TheSalesCheckNamesALayawayOfAnotherCustomerAndASaleWithoutItsItem)
{
    const std::string today = [] {
        const int32_t d = bwpstest::Today();
        char text[16];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", d / 100 % 100, d % 100, d / 10000);
        return std::string(text);
    }();
    // The company's own export line of `invoice` in `file`, each line of it
    // renumbered to `renumbered` and its text `from` made `to`.
    const auto line = [&](const std::string& company, const char* file, const char* invoice,
                          const char* renumbered, const std::string& from, const std::string& to) {
        const std::string csv = folder_.path() + "/export" + file + ".csv";
        EXPECT_EQ(Run({"export", "--company", company, file, csv}).status, 0);
        std::istringstream all(bwpstest::ReadFileText(csv));
        std::string out;
        const std::string start = "\"" + std::string(invoice) + "\"";
        for (std::string l; std::getline(all, l);) {
            if (l.rfind(start, 0) != 0)
                continue;
            l.replace(1, start.size() - 2, renumbered);
            if (!from.empty()) {
                const std::size_t at = l.find(from);
                EXPECT_NE(at, std::string::npos) << l;
                if (at != std::string::npos)
                    l.replace(at, from.size(), to);
            }
            out += l + "\n";
        }
        EXPECT_FALSE(out.empty()) << invoice;
        return out;
    };
    const auto import = [&](const std::string& company, const char* file, const std::string& text,
                            std::vector<std::string> more = {}) {
        const std::string csv = folder_.path() + "/import.csv";
        std::ofstream(csv, std::ios::binary) << text;
        std::vector<std::string> args{"import", "--company", company, file, csv};
        args.insert(args.end(), more.begin(), more.end());
        const bwpstest::ProgramRun run = Run(args);
        EXPECT_EQ(run.status, 0) << text << run.out;
    };
    // deposit 2001 and pick-up 2002 of layaway L0000001 (customer C100);
    // 1002 is C100's sale on account of 68.25
    const auto depositOf = [&](const char* customer) {
        return [=](const std::string& company) {
            import(company, "36",
                   line(company, "36", "0000002001", "0000009001", "\"C100\"",
                        std::string("\"") + customer + "\""));
        };
    };
    // the fields of an export line (text in quotes holds no comma here)
    const auto fields = [](const std::string& l) {
        std::vector<std::string> out;
        std::istringstream in(l);
        for (std::string f; std::getline(in, f, ',');)
            out.push_back(f);
        return out;
    };
    const auto pickUpFor = [&](const char* customer) {
        return [=](const std::string& company) {
            // the pick-up's line with its customer where the deposit's line
            // has the deposit's
            const std::vector<std::string> deposit =
                fields(line(company, "36", "0000002001", "0000002001", "", ""));
            std::vector<std::string> pickUp =
                fields(line(company, "36", "0000002002", "0000002002", "", ""));
            const auto at = std::find(deposit.begin(), deposit.end(), "\"C100\"");
            ASSERT_NE(at, deposit.end());
            ASSERT_EQ(pickUp.size(), deposit.size());
            pickUp[std::size_t(at - deposit.begin())] = std::string("\"") + customer + "\"";
            std::string text;
            for (const std::string& f : pickUp)
                text += (text.empty() ? "" : ",") + f;
            import(company, "36", text + "\n", {"--update"});
        };
    };
    const auto onAccount = [&](bool withItem) {
        return [=](const std::string& company) {
            import(company, "36", line(company, "36", "0000001002", "0000009003", "", ""));
            import(company, "37", line(company, "37", "0000001002", "0000009003", "", ""));
            if (withItem)
                import(company, "3",
                       "\"C100\",\"0000009003\",\"0000009003\",I,O,1,9003," + today + ",68.25,1\n",
                       {"--columns", "1,2,4,5,6,7,8,11,15,22"});
            if (withItem)
                import(company, "70",
                       "\"C100\",\"0000009003\",1,I,9003,\"0000009003\"," + today +
                           ",68.25,68.25,68.25\n",
                       {"--columns", "1,2,3,5,8,9,12,14,17,18"});
        };
    };
    const struct {
        const char* name;
        std::function<void(const std::string&)> bring;
        const char* named;  // the check's finding; none: the day posts
        const char* posted;
    } rows[] = {
        {"deposit on another customer's layaway", depositOf("C200"),
         "The layaway the sale names belongs to another customer", nullptr},
        {"pick-up of another customer's layaway", pickUpFor("C200"),
         "The layaway the sale names belongs to another customer", nullptr},
        {"sale on account without its open item", onAccount(false),
         "its open item is not in the file", nullptr},
        {"deposit on the customer's own layaway", depositOf("C100"), nullptr,
         "Sales posted: 9 of 9"},
        {"pick-up of the customer's own layaway", pickUpFor("C100"), nullptr,
         "Sales posted: 8 of 8"},
        {"sale on account with its open item", onAccount(true), nullptr, "Sales posted: 9 of 9"},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "Day" + std::to_string(++made);
        const std::string company = folder_.path() + "/" + name;
        ASSERT_EQ(Run({"create-company", company, name}).status, 0);
        std::string error;
        ASSERT_TRUE(host::AddSampleStore(PathsOf(company), company, bwpstest::Today(), error))
            << error;
        ASSERT_TRUE(
            host::AddLayawaySales(PathsOf(company), bwpstest::Today(), bwpstest::Today(), error))
            << error;
        import(company, "10", "\"C200\",\"Second customer\",O,0\n", {"--columns", "1,53,14,25"});
        row.bring(company);
        const std::vector<std::string> ledger = Stored(FileNo::LedgerDetail, company);
        std::string answers = "key F10\n";
        for (int n = 0; n < 40; ++n)
            answers += "answer Continue\n";
        const bwpstest::ProgramRun run = Script(company, "206", answers);
        if (row.named != nullptr) {
            EXPECT_EQ(run.status, 33) << run.out;
            EXPECT_TRUE(Has(run.out, row.named)) << run.out;
            EXPECT_TRUE(Has(run.out, "no sale was posted")) << run.out;
            EXPECT_EQ(Stored(FileNo::LedgerDetail, company), ledger);
            for (const TagSalesHdr& sale : All<TagSalesHdr>(FileNo::SalesHeader, company))
                EXPECT_EQ(sale.Flags & SALE_POSTED, 0) << sale.InvoiceNo;
        } else {
            EXPECT_EQ(run.status, 0) << run.out;
            EXPECT_TRUE(Has(run.out, row.posted)) << run.out;
        }
    }
}

// The header of an open document is imported after its open items: one
// whose item is not in the company is refused by name, nothing written.
TEST_F(ImportedNumbersTest, AnOpenDocumentsHeaderIsNotTakenWithoutItsOpenItem)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(PathsOf(company_), company_, bwpstest::Today(), error))
        << error;
    const std::string today = [] {
        const int32_t d = bwpstest::Today();
        char text[16];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", d / 100 % 100, d % 100, d / 10000);
        return std::string(text);
    }();
    const auto import = [&](const char* file, const char* columns, const std::string& text) {
        const std::string csv = folder_.path() + "/import.csv";
        std::ofstream(csv, std::ios::binary) << text << "\n";
        return Run({"import", "--company", company_, file, csv, "--columns", columns});
    };
    const char* headerColumns = "1,2,3,5,8,9,12,14,17,18";
    const std::string header =
        "\"C100\",\"OB100\",1,I,9001,\"OB100\"," + today + ",12.50,12.50,12.50";
    const std::vector<std::string> held = Stored(FileNo::ReceivablesOpenHeaders, company_);
    bwpstest::ProgramRun run = import("70", headerColumns, header);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(Has(run.out, "the document OB100 of customer C100 has no open item in the file"))
        << run.out;
    EXPECT_EQ(Stored(FileNo::ReceivablesOpenHeaders, company_), held);
    // with its item in place it is taken
    run = import("3", "1,2,4,5,6,7,8,11,15,22",
                 "\"C100\",\"OB100\",\"OB100\",I,P,1,9001," + today + ",12.50,1");
    ASSERT_EQ(run.status, 0) << run.out;
    run = import("70", headerColumns, header);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Stored(FileNo::ReceivablesOpenHeaders, company_).size(), held.size() + 1);
}

// A layaway's lines carry no number and come in as one set: the company's
// own export of them taken again adds no line (refused without --update,
// left as stored with it), and another company's lines of a layaway of the
// same number are refused by name, with --update too, without joining this
// company's open layaway.
TEST_F(ImportedNumbersTest, ALayawaysLinesComeInAsOneSet)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(PathsOf(company_), company_, bwpstest::Today(), error))
        << error;
    const auto deposit = [](std::vector<host::RungLine> lines) {
        host::RungSale sale;
        sale.invoice = "0000003001";
        sale.type = SALE_TYPE_LAYAWAY;
        sale.customer = "L0000007";
        sale.layawayCustomer = "C100";
        sale.date = bwpstest::Today();
        sale.lines = std::move(lines);
        sale.tenders = {{"CASH", 10.0}};
        return std::vector<host::RungSale>{sale};
    };
    ASSERT_TRUE(
        host::RingSales(PathsOf(company_), company_, deposit({{'P', "GADGET", 1, 30.0}}), error))
        << error;
    ASSERT_TRUE(host::RingSales(PathsOf(other_), other_,
                                deposit({{'P', "WIDGET", 2, 12.5}, {'P', "GADGET", 1, 30.0}}),
                                error))
        << error;
    const std::vector<std::string> held = Stored(FileNo::LayawayDetail, company_);
    ASSERT_FALSE(held.empty());
    const std::string own = Export(company_, FileNo::LayawayDetail, "own35");
    const std::string others = Export(other_, FileNo::LayawayDetail, "other35");
    const char* const joins = "the layaway L0000007 has other lines in the file";
    const struct {
        const char* what;
        std::string csv;
        bool update;
        int status;
        const char* says;
    } rows[] = {
        {"its own lines", own, false, 1, "a record with this key is already in the file"},
        {"its own lines updated", own, true, 0, ""},
        {"its own lines updated again", own, true, 0, ""},
        {"another company's", others, false, 1, joins},
        {"another company's updated", others, true, 1, joins},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args = {"import", "--company", company_, "35", row.csv};
        if (row.update)
            args.push_back("--update");
        const bwpstest::ProgramRun run = Run(args);
        EXPECT_EQ(run.status, row.status) << run.out;
        EXPECT_TRUE(Has(run.out, row.says)) << run.out;
        EXPECT_EQ(Stored(FileNo::LayawayDetail, company_), held);
    }
}

// An assembly's lines come in as one set (they carry no number of their
// own): an assembly of two lines is taken, the company's own export of
// them adds no line (refused without --update, left as stored with it), and
// another company's lines of an assembly of the same number, or a part of
// this one's, are refused by name without joining this company's.
TEST_F(ImportedNumbersTest, AnAssemblysLinesComeInAsOneSet)
{
    const auto import = [&](const std::string& company, const char* file, const std::string& text) {
        const std::string csv = folder_.path() + "/assembly" + file + ".csv";
        std::ofstream(csv, std::ios::binary) << text;
        return Run({"import", "--company", company, file, csv, "--columns", "1,2"});
    };
    for (const std::string& company : {company_, other_}) {
        const bwpstest::ProgramRun run = import(company, "6", "\"A1\",\"Built\"\n");
        ASSERT_EQ(run.status, 0) << run.out;
    }
    bwpstest::ProgramRun run = import(company_, "5", "\"A1\",\"WIDGET\"\n\"A1\",\"GADGET\"\n");
    ASSERT_EQ(run.status, 0) << run.out;
    run = import(other_, "5", "\"A1\",\"GADGET\"\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> held = Stored(FileNo::AssemblyDetail, company_);
    ASSERT_EQ(held.size(), 2u);
    const std::string own = Export(company_, FileNo::AssemblyDetail, "own5");
    const std::string others = Export(other_, FileNo::AssemblyDetail, "other5");
    const std::string part = folder_.path() + "/part5.csv";
    {
        const std::string text = bwpstest::ReadFileText(own);
        std::ofstream(part, std::ios::binary) << text.substr(0, text.find('\n') + 1);
    }
    const char* const apart = "the assembly A1 has other lines in the file";
    const struct {
        const char* what;
        std::string csv;
        bool update;
        int status;
        const char* says;
    } rows[] = {
        {"its own lines", own, false, 1, "a record with this key is already in the file"},
        {"its own lines updated", own, true, 0, ""},
        {"its own lines updated again", own, true, 0, ""},
        {"its first line", part, true, 1, apart},
        {"another company's", others, false, 1, apart},
        {"another company's updated", others, true, 1, apart},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args = {"import", "--company", company_, "5", row.csv};
        if (row.update)
            args.push_back("--update");
        run = Run(args);
        EXPECT_EQ(run.status, row.status) << run.out;
        EXPECT_TRUE(Has(run.out, row.says)) << run.out;
        EXPECT_EQ(Stored(FileNo::AssemblyDetail, company_), held);
    }
}

// A document's lines come in after the document: the lines of a sale, a
// quote or a layaway the company does not hold are refused by name (they
// would join the next document given that number), with --update too, and
// nothing is written; brought after their documents they are taken.
TEST_F(ImportedNumbersTest, ADocumentsLinesComeInAfterTheDocument)
{
    std::string error;
    ASSERT_TRUE(
        host::AddLayawaySales(PathsOf(other_), bwpstest::Today() - 1, bwpstest::Today(), error))
        << error;
    const struct {
        FileNo header, lines;
        const char* refusal;
    } rows[] = {
        {FileNo::SalesHeader, FileNo::SalesDetail, "the sale 0000001001 is not in the file"},
        {FileNo::QuoteHeader, FileNo::QuoteDetail, "the quote Q000000001 is not in the file"},
        {FileNo::LayawayHeader, FileNo::LayawayDetail, "the layaway L0000001 is not in the file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(bwps::No(row.lines));
        const std::string lines = std::to_string(bwps::No(row.lines));
        const std::string csv = Export(other_, row.lines, "lines" + lines);
        for (const bool update : {false, true}) {
            std::vector<std::string> args = {"import", "--company", company_, lines, csv};
            if (update)
                args.push_back("--update");
            const bwpstest::ProgramRun run = Run(args);
            EXPECT_EQ(run.status, 1) << run.out;
            EXPECT_TRUE(Has(run.out, row.refusal)) << run.out;
            EXPECT_TRUE(Stored(row.lines, company_).empty());
        }
        const std::string header = std::to_string(bwps::No(row.header));
        bwpstest::ProgramRun run =
            Run({"import", "--company", company_, header, Export(other_, row.header, header)});
        ASSERT_EQ(run.status, 0) << run.out;
        run = Run({"import", "--company", company_, lines, csv});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(Stored(row.lines, company_), Stored(row.lines, other_));
    }
}

// A posted ledger transaction stays as it is: another company's export of
// its own transaction of the same journal and number (this company's
// export with an amount of its first line changed) is refused by name with
// --update, its header as its lines, and nothing is written; the company's
// own export is taken as it is.
TEST_F(ImportedNumbersTest, APostedLedgerTransactionIsNeverChangedByImport)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(PathsOf(company_), company_, bwpstest::Today(), error))
        << error;
    ASSERT_EQ(Post(company_).status, 0);
    const struct {
        FileNo file;
        const char* amount;  // a column of the first line, and what it becomes
        const char* other;
        const char* refusal;
    } rows[] = {
        {FileNo::LedgerHeader, ",199.13,", ",299.13,",
         "the ledger transaction POS 1 is posted: import does not change a posted transaction"},
        {FileNo::LedgerDetail, ",30.00,", ",31.00,",
         "the ledger transaction POS 1 is posted: import does not change its line 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(bwps::No(row.file));
        const std::string number = std::to_string(bwps::No(row.file));
        const std::vector<std::string> held = Stored(row.file, company_);
        const std::string own = Export(company_, row.file, "own" + number);
        std::string text = bwpstest::ReadFileText(own);
        const std::size_t at = text.find(row.amount);
        ASSERT_LT(at, text.find('\n')) << text;
        text.replace(at, std::strlen(row.amount), row.other);
        const std::string others = folder_.path() + "/other" + number + ".csv";
        std::ofstream(others, std::ios::binary) << text;
        bwpstest::ProgramRun run =
            Run({"import", "--company", company_, number, others, "--update"});
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_TRUE(Has(run.out, row.refusal)) << run.out;
        EXPECT_EQ(Stored(row.file, company_), held);
        run = Run({"import", "--company", company_, number, own, "--update"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(Stored(row.file, company_), held);
    }
}

// The sale writer numbers a sale's open item as the program does and keeps
// the counter the program numbers its own items from past it. In a company
// whose counters are written (a day of an open-item customer posted, its
// history numbered), the items of sales on account rung after the posting
// leave the counter at or past their numbers.
TEST_F(ImportedNumbersTest, TheSaleWriterKeepsTheOpenItemCounterPastItsItems)
{
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(PathsOf(company_), company_, bwpstest::Today(), error))
        << error;
    const std::string customers = folder_.path() + "/customers.csv";
    std::ofstream(customers, std::ios::binary) << "\"C100\",O\n";
    bwpstest::ProgramRun run =
        Run({"import", "--company", company_, "10", customers, "--columns", "1,14", "--update"});
    ASSERT_EQ(run.status, 0) << run.out;
    run = Post(company_);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto counter = [this] {
        bwps::Table general;
        EXPECT_TRUE(
            general
                .OpenPath(FileNo::General,
                          (company_ + "/" + GetDataFileName(bwps::No(FileNo::General))).c_str())
                .Ok());
        TagIndexValues counters{};
        char key[256] = {};
        std::memcpy(key, GENERAL_KEY_INDEXVALUES, sizeof counters.Key);
        EXPECT_TRUE(general.Get(B_GET_EQUAL, key, &counters, INDEX_VALUES_SIZE).Ok())
            << "the posting wrote no counters";
        const int32_t value = counters.OpenInvoices;
        return value;
    };
    const int32_t posted = counter();

    const auto onAccount = [](const char* invoice) {
        host::RungSale sale;
        sale.invoice = invoice;
        sale.customer = "C100";
        sale.date = bwpstest::Today();
        sale.lines = {{'P', "WIDGET", 1, 12.5}};
        return sale;
    };
    ASSERT_TRUE(host::RingSales(PathsOf(company_), company_,
                                {onAccount("0000004001"), onAccount("0000004002")}, error))
        << error;
    int32_t highest = 0;
    for (const TagOpenInvoice& item : All<TagOpenInvoice>(FileNo::ReceivablesOpenItems)) {
        const int32_t id = item.Id;
        highest = std::max(highest, id);
    }
    ASSERT_GT(highest, posted);
    EXPECT_GE(counter(), highest);
}

}  // namespace
