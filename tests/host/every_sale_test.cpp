// Every kind of sale a register stores, rung by the sale writer on a company
// made by create-company and posted by the sales posting (command 206) run
// headless, with the on-line ledger off and on: for each, what the ledger's
// accounts, the customer, the stock and the open items move by, worked out
// by hand; after them all, every customer's balance is the sum of its open
// items and the receivables account moved by the balances' total.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/general.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/products.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "host/sample_store.h"
#include "recman.h"
#include "tests/support/folders.h"
#include "tests/support/library.h"
#include "tests/support/program.h"

namespace {

using bwpstest::Today;

using bwps::FileNo;

// What the books hold that a sale moves.
struct Books {
    std::map<std::string, double> accounts;                  // the ledger's lines, debit positive
    std::map<std::string, double> balances;                  // customers' balances
    std::map<std::string, double> openItems;                 // the balances of their open items
    std::map<std::string, std::pair<double, double>> stock;  // quantity and value on hand
};

using Amounts = std::map<std::string, double>;
using Stock = std::map<std::string, std::pair<double, double>>;

// One kind of sale: the sales the register stored, and what the posting
// moves, by hand.
struct Row {
    const char* name;
    std::vector<host::RungSale> sales;
    Amounts ledger;        // by account, debit positive
    double customer;       // C100's balance
    double openItems;      // C100's open items
    Stock stock;           // by product: quantity and value
    bool checked = true;   // the codes are checked before the run (a new company's setting)
    bool refused = false;  // the check refuses the run: nothing moves
};

class EverySaleTest : public ::testing::TestWithParam<char> {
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

    std::string Path(FileNo file) const { return company_ + "/" + GetDataFileName(bwps::No(file)); }
    host::FilePath Paths() const
    {
        return [this](FileNo file) { return Path(file); };
    }

    // The on-line ledger option and the check of every code before the run.
    void SetOptions(char onlineLedger, bool checked)
    {
        bwps::Table general;
        ASSERT_TRUE(general.OpenPath(FileNo::General, Path(FileNo::General).c_str()).Ok());
        bwps::KeyBuffer key;
        std::memcpy(key.bytes, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        TagSysInterface record{};
        ASSERT_TRUE(general.Get(B_GET_EQUAL, key, record).Ok());
        record.OnlineLedger = onlineLedger;
        record.VerifyBeforeCopy = checked ? 'Y' : 0;
        ASSERT_TRUE(general.Update(record).Ok());
    }

    // A product kept in stock, as the product editor saves a new one, with
    // what is on hand.
    void AddProduct(const char* code, double cost, double price, int16_t unitFactor, char assembly,
                    double onHand, double value)
    {
        bwps::Table products;
        ASSERT_TRUE(products.OpenPath(FileNo::Products, Path(FileNo::Products).c_str()).Ok());
        ProductRecord p{};
        bwps::text::Put(p.Code, code);
        bwps::text::Put(p.Description, code);
        std::memcpy(p.YesNo, "NYNNN", sizeof p.YesNo);
        p.AssemblyOnly = assembly;
        p.CodePrinted = 'Y';
        bwps::text::Put(p.Unit1, "EA");
        bwps::text::Put(p.Unit2, "EA");
        p.Kind = 1;
        p.UnitFactor = unitFactor;
        p.SecondUnitFactor = 1;
        p.Status = 'A';
        p.Amounts[PRODUCT_PRICE] = price;
        p.Amounts[PRODUCT_AVERAGE_COST] = p.Amounts[PRODUCT_LAST_COST] =
            p.Amounts[PRODUCT_STANDARD_COST] = cost;
        p.Amounts[PRODUCT_QUANTITY] = onHand;
        p.Amounts[PRODUCT_VALUE] = value;
        ASSERT_TRUE(products.Insert(p).Ok());
    }

    bwpstest::ProgramRun Post()
    {
        const std::string script = folder_.path() + "/post.txt";
        std::ofstream(script) << "key F10\nanswer Continue\n";
        return bwpstest::RunBwpos(program_, {"--company", company_, "--user", "", "--password", "",
                                             "--script", script, "206"});
    }

    Books Read() const
    {
        Books b;
        {
            bwps::Table t;
            EXPECT_TRUE(t.OpenPath(FileNo::LedgerDetail, Path(FileNo::LedgerDetail).c_str()).Ok());
            bwps::KeyBuffer key;
            TagLedgerDetail l;
            for (bwps::Status s = t.Get(B_GET_FIRST, key, l); s.Ok();
                 s = t.Get(B_GET_NEXT, key, l)) {
                const double amount = l.Amount;
                b.accounts[bwps::text::FieldTrim(l.Account, sizeof l.Account)] +=
                    l.DebitCredit == 'D' ? amount : -amount;
            }
        }
        {
            bwps::Table t;
            EXPECT_TRUE(t.OpenPath(FileNo::Customers, Path(FileNo::Customers).c_str()).Ok());
            bwps::KeyBuffer key;
            CustomerRecord c;
            for (bwps::Status s = t.Get(B_GET_FIRST, key, c); s.Ok(); s = t.Get(B_GET_NEXT, key, c))
                b.balances[bwps::text::FieldTrim(c.Code, sizeof c.Code)] = c.Balance;
        }
        {
            bwps::Table t;
            EXPECT_TRUE(t.OpenPath(FileNo::ReceivablesOpenHeaders,
                                   Path(FileNo::ReceivablesOpenHeaders).c_str())
                            .Ok());
            bwps::KeyBuffer key;
            TagOpenInvoiceHdr h;
            for (bwps::Status s = t.Get(B_GET_FIRST, key, h); s.Ok(); s = t.Get(B_GET_NEXT, key, h))
                // what a document leaves open: its balance less the
                // discounts taken with its payments
                b.openItems[bwps::text::FieldTrim(h.Customer, sizeof h.Customer)] +=
                    h.BalanceLessDiscount;
        }
        {
            bwps::Table t;
            EXPECT_TRUE(t.OpenPath(FileNo::Products, Path(FileNo::Products).c_str()).Ok());
            bwps::KeyBuffer key;
            ProductRecord p;
            for (bwps::Status s = t.Get(B_GET_FIRST, key, p); s.Ok();
                 s = t.Get(B_GET_NEXT, key, p)) {
                const double quantity = p.Amounts[PRODUCT_QUANTITY],
                             value = p.Amounts[PRODUCT_VALUE];
                b.stock[bwps::text::FieldTrim(p.Code, sizeof p.Code)] = {quantity, value};
            }
        }
        return b;
    }

    bwpstest::ScratchFolder folder_{"everysale"};
    std::string program_, company_;
};

// The accounts of a new company: the cash and check tenders', the customer's
// receivables, sales, returns, cost of sales and inventory, the tax code's
// tax, the freight billing code's, the receipt discount's, the layaway
// sales' and the summary tax account.
const char* const kCash = "11021";
const char* const kCheck = "11021";  // a new company's check tender takes the cash account
const char* const kReceivables = "11051";
const char* const kInventory = "11071";
const char* const kSales = "4101";
const char* const kReturns = "4201";
const char* const kCost = "5101";
const char* const kTax = "21042";
const char* const kFreight = "4501";
const char* const kDiscount = "4107";
const char* const kLayawaySales = "4105";
const char* const kSummaryTax = "21042";  // a new company's: the sales tax account

std::vector<Row> Rows(int32_t day)
{
    auto sale = [day](const char* invoice) {
        host::RungSale s;
        s.invoice = invoice;
        s.date = day;
        s.taxCode = "ST";
        s.taxRate = 5.0;
        return s;
    };
    std::vector<Row> rows;
    {
        // 2 x 12.50 = 25.00, tax 1.25: 26.25 paid from 50.00.
        host::RungSale s = sale("0000003001");
        s.lines = {{'P', "WIDGET", 2, 12.5}};
        s.tenders = {{"CASH", 26.25}};
        s.changeGiven = 23.75;
        rows.push_back(
            {"cash sale with change given",
             {s},
             {{kCash, 26.25}, {kSales, -25}, {kTax, -1.25}, {kCost, 8}, {kInventory, -8}},
             0,
             0,
             {{"WIDGET", {-2, -8}}}});
    }
    {
        // 60.00 + freight 5.00, tax 3.25: 68.25 on account.
        host::RungSale s = sale("0000003002");
        s.customer = "C100";
        s.lines = {{'S', "INSTALL", 1, 60}, {'C', "FRT", 1, 5}};
        rows.push_back({"on account, a service and freight",
                        {s},
                        {{kReceivables, 68.25}, {kSales, -60}, {kFreight, -5}, {kTax, -3.25}},
                        68.25,
                        68.25,
                        {}});
    }
    {
        // 4 x 12.50 = 50.00, tax 2.50: 20.00 paid, 32.50 on account.
        host::RungSale s = sale("0000003003");
        s.customer = "C100";
        s.lines = {{'P', "WIDGET", 4, 12.5}};
        s.tenders = {{"CASH", 20}};
        rows.push_back({"on account, partly paid",
                        {s},
                        {{kCash, 20},
                         {kReceivables, 32.5},
                         {kSales, -50},
                         {kTax, -2.5},
                         {kCost, 16},
                         {kInventory, -16}},
                        32.5,
                        32.5,
                        {{"WIDGET", {-4, -16}}}});
    }
    {
        // 95.00 by check and 5.00 discount settle 100.00; the total is -5.00.
        host::RungSale s;
        s.invoice = "0000003004";
        s.date = day;
        s.type = SALE_TYPE_RECEIPT;
        s.customer = "C100";
        s.tenders = {{"CHECK", 95}};
        s.discount = 5;
        rows.push_back({"receipt on account with a discount",
                        {s},
                        {{kCheck, 95}, {kDiscount, 5}, {kReceivables, -100}},
                        -100,
                        -100,
                        {}});
    }
    {
        // 1 x 30.00 back, tax 1.50: 31.50 in the customer's favour.
        host::RungSale s = sale("0000003005");
        s.customer = "C100";
        s.lines = {{'P', "GADGET", -1, 30}};
        rows.push_back(
            {"credit memo: a return on account",
             {s},
             {{kReceivables, -31.5}, {kReturns, 30}, {kTax, 1.5}, {kCost, -18}, {kInventory, 18}},
             -31.5,
             -31.5,
             {{"GADGET", {1, 18}}}});
    }
    {
        host::RungSale s = sale("0000003006");
        s.type = SALE_TYPE_VOID;
        s.lines = {{'P', "WIDGET", 1, 12.5}};
        s.tenders = {{"CASH", 13.13}};
        rows.push_back({"void", {s}, {}, 0, 0, {}});
    }
    {
        // 2 x 30.00 = 60.00, tax 3.00: 40.00 cash and 23.00 by check.
        host::RungSale s = sale("0000003007");
        s.lines = {{'P', "GADGET", 2, 30}};
        s.tenders = {{"CASH", 40}, {"CHECK", 23}};
        rows.push_back({"two tenders",
                        {s},
                        {{kCash, 40 + 23},  // the check tender's account is the cash account
                         {kSales, -60},
                         {kTax, -3},
                         {kCost, 36},
                         {kInventory, -36}},
                        0,
                        0,
                        {{"GADGET", {-2, -36}}}});
    }
    {
        // 0.5 x 12.50 = 6.25, tax 0.31; cost 0.5 x 4.00.
        host::RungSale s = sale("0000003009");
        s.lines = {{'P', "WIDGET", 0.5, 12.5}};
        s.tenders = {{"CASH", 6.56}};
        rows.push_back(
            {"a fractional quantity",
             {s},
             {{kCash, 6.56}, {kSales, -6.25}, {kTax, -0.31}, {kCost, 2}, {kInventory, -2}},
             0,
             0,
             {{"WIDGET", {-0.5, -2}}}});
    }
    {
        // 18 eggs at 0.75 = 13.50, tax 0.68; cost 18 / 12 x 6.00 a dozen.
        host::RungSale s = sale("0000003010");
        s.lines = {{'P', "EGGS", 18, 0.75}};
        s.tenders = {{"CASH", 14.18}};
        rows.push_back(
            {"units of a product costed by the dozen",
             {s},
             {{kCash, 14.18}, {kSales, -13.5}, {kTax, -0.68}, {kCost, 9}, {kInventory, -9}},
             0,
             0,
             {{"EGGS", {-18, -9}}}});
    }
    {
        // The assembly at 45.00, tax 2.25, costed as itself (20.00); its
        // component line carries no amount and no stock.
        host::RungSale s = sale("0000003011");
        s.lines = {{'P', "KIT", 1, 45}, {'K', "WIDGET", 2, 0}};
        s.tenders = {{"CASH", 47.25}};
        rows.push_back(
            {"an assembly with its component line",
             {s},
             {{kCash, 47.25}, {kSales, -45}, {kTax, -2.25}, {kCost, 20}, {kInventory, -20}},
             0,
             0,
             {{"KIT", {-1, -20}}}});
    }
    {
        // A 31.50 layaway (30.00 and tax 1.50): the deposit rings the goods
        // into the layaway and takes 10.00 down, 6.00 is paid on it later
        // and 15.50 at the pick-up, which rings the layaway's goods (sold on
        // the layaway sales account) with their tax. The payments are held
        // on the layaway account until the pick-up takes them off.
        host::RungSale deposit = sale("0000003012");
        deposit.type = SALE_TYPE_LAYAWAY;
        deposit.customer = "L0000009";
        deposit.layawayCustomer = "C100";
        deposit.lines = {{'P', "GADGET", 1, 30}};
        deposit.tenders = {{"CASH", 10}};
        host::RungSale payment = sale("0000003013");
        payment.type = SALE_TYPE_LAYAWAY;
        payment.customer = "L0000009";
        payment.layawayCustomer = "C100";
        payment.tenders = {{"CASH", 6}};
        host::RungSale pickUp = sale("0000003014");
        pickUp.type = SALE_TYPE_LAYAWAY;
        pickUp.customer = "L0000009";
        pickUp.layawayCompleted = true;
        pickUp.tenders = {{"CASH", 15.5}};
        rows.push_back(
            {"a layaway: deposit, a payment and the pick-up paying the rest",
             {deposit, payment, pickUp},
             {{kCash, 31.5}, {kLayawaySales, -30}, {kTax, -1.5}, {kCost, 18}, {kInventory, -18}},
             0,
             0,
             {{"GADGET", {-1, -18}}}});
    }
    {
        // 12.50, tax 0.63 under a code the tax table does not hold: the
        // check before the run refuses it; without the check its tax goes
        // to the summary tax account.
        host::RungSale s = sale("0000003015");
        s.taxCode = "ZZ";
        s.lines = {{'P', "WIDGET", 1, 12.5}};
        s.tenders = {{"CASH", 13.13}};
        rows.push_back({"a tax code not on file, checked", {s}, {}, 0, 0, {}, true, true});
        rows.push_back(
            {"a tax code not on file, unchecked",
             {},
             {{kCash, 13.13}, {kSales, -12.5}, {kSummaryTax, -0.63}, {kCost, 4}, {kInventory, -4}},
             0,
             0,
             {{"WIDGET", {-1, -4}}},
             false});
    }
    return rows;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) < 0.005;
}

// What moved between two readings, of the figures that moved.
Amounts Moved(const Amounts& before, const Amounts& after)
{
    Amounts moved;
    for (const auto& [key, value] : after) {
        const auto it = before.find(key);
        const double d = value - (it != before.end() ? it->second : 0.0);
        if (!Near(d, 0.0))
            moved[key] = std::round(d * 100) / 100;
    }
    return moved;
}

TEST_P(EverySaleTest, EachKindOfSaleMovesTheBooksAsWorkedOutByHand)
{
    const int32_t today = Today();
    std::string error;
    ASSERT_TRUE(host::AddSampleStore(Paths(), company_, today, error)) << error;
    AddProduct("EGGS", 6.0, 0.75, 12, 'N', 120, 60);
    AddProduct("KIT", 20.0, 45.0, 1, 'Y', 5, 100);
    SetOptions(GetParam(), true);
    ASSERT_EQ(Post().status, 0);  // the sample store's own day
    const Books start = Read();

    for (const Row& row : Rows(today)) {
        SCOPED_TRACE(row.name);
        Books before = Read();
        ASSERT_TRUE(host::RingSales(Paths(), company_, row.sales, error)) << error;
        SetOptions(GetParam(), row.checked);
        const bwpstest::ProgramRun run = Post();
        if (row.refused) {
            // the check's faults are in the message log once the run ends
            EXPECT_NE(run.status, 0) << run.out;
            std::ifstream in(company_ + "/MSGLOG.TXT");
            const std::string log(std::istreambuf_iterator<char>(in), {});
            for (const host::RungSale& sale : row.sales)
                EXPECT_NE(log.find(sale.invoice), std::string::npos) << log;
        } else {
            ASSERT_EQ(run.status, 0) << run.out;
        }
        Books after = Read();

        Amounts expected;
        for (const auto& [account, amount] : row.ledger)
            expected[account] = amount;
        EXPECT_EQ(Moved(before.accounts, after.accounts), expected);
        EXPECT_NEAR(after.balances.at("C100") - before.balances.at("C100"), row.customer, 0.005);
        EXPECT_NEAR(after.openItems["C100"] - before.openItems["C100"], row.openItems, 0.005);
        Stock stock;
        for (const auto& [code, onHand] : after.stock) {
            const auto& was = before.stock.at(code);
            const double quantity = onHand.first - was.first, value = onHand.second - was.second;
            if (!Near(quantity, 0.0) || !Near(value, 0.0))
                stock[code] = {std::round(quantity * 1000) / 1000, std::round(value * 100) / 100};
        }
        EXPECT_EQ(stock, row.stock);
    }

    Books end = Read();
    double balances = 0.0;
    for (const auto& [code, balance] : end.balances) {
        EXPECT_NEAR(balance, end.openItems[code], 0.005) << code;
        balances += balance - start.balances.at(code);
    }
    EXPECT_NEAR(end.accounts.at(kReceivables) - start.accounts.at(kReceivables), balances, 0.005);
}

INSTANTIATE_TEST_SUITE_P(OnlineLedger, EverySaleTest, ::testing::Values('N', 'Y'),
                         [](const auto& info) {
                             return std::string(info.param == 'Y' ? "On" : "Off");
                         });

}  // namespace
