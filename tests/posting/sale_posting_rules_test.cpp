// The posting rules of a sale, without files: a table of sales, each with
// the records it names held in memory, and the posting expected of it
// (ledger lines and their kinds, stock moves, customer, tax-code and
// history amounts, open invoices and customer history). Then what the
// check refuses, and a sale's records read once each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bwps/files.h"
#include "bwps/records/layaways.h"
#include "bwps/sale_posting.h"
#include "posting/posting_internal.h"

namespace {

using bwps::FileNo;
using bwps::posting::FieldText;
using bwps::posting::TrimRight;
using Kind = bwps::LineKind;

// ---- The store: its accounts, tax code, tenders, products and customer

TagAccount Account(const char* number, char kind = 'D', char bank = 'N')
{
    // Every account is active and, by default, a detail account ('D') outside the check register.
    // The check test adds a 'G' account, which the check refuses.
    TagAccount a{};
    bwps::text::Put(a.Number, number);
    a.Kind = kind;
    a.CheckRegister = bank;
    a.RecordStatus = 'A';
    return a;
}

// Kind 1 with unit factor 1. Quantity, value and average cost go in their amount slots; for
// example, WIDGET has 10 units worth 40 at 4 each.
ProductRecord Product(const char* code, double onHand, double value, double averageCost)
{
    ProductRecord p{};
    bwps::text::Put(p.Code, code);
    p.Kind = 1;
    p.UnitFactor = 1;
    p.Amounts[PRODUCT_QUANTITY] = onHand;
    p.Amounts[PRODUCT_VALUE] = value;
    p.Amounts[PRODUCT_AVERAGE_COST] = averageCost;
    return p;
}

// The settings of a stand-alone store, used by every case.
bwps::SalePostingSettings Settings()
{
    bwps::SalePostingSettings s;
    s.interface.Flag = 'N';
    // Interface accounts by slot. In the cases, 11071 takes the inventory credit, 5101 the cost of
    // sales, 4101 the sales, 4201 a refund's revenue debit, 11051 a layaway's goods and 4107 a
    // discount taken.
    const std::pair<int, const char*> accounts[] = {{0, "11021"}, {1, "11051"}, {3, "11071"},
                                                    {4, "5101"},  {5, "4101"},  {6, "4201"},
                                                    {8, "4107"}};
    for (auto [at, number] : accounts)
        bwps::text::Put(s.interface.Accounts[at], number);
    bwps::text::Put(s.sysInterface.Accounts[1], "2105");  // layaway prepayments
    bwps::text::Put(s.sysInterface.Accounts[2], "4105");  // layaway sales
    // Costs are taken at average cost, so two WIDGETs at 4 cost 8.
    s.costMethod = 'A';
    s.unlistedAccounts = true;
    s.statistics = true;
    s.periodIndex = 14;  // the second period of the next year: bucket 1
    s.slot = 4;
    // Customer history is kept; one test turns it off row by row.
    s.customerHistory = true;
    return s;
}

void Store(bwps::SaleSnapshot& snap)
{
    // Every account that the cases post to is on file as a detail account, including 21042, the
    // summary tax account for a tax code not on file.
    for (const char* number : {"11021", "11031", "11041", "11051", "11071", "2105", "2110", "2120",
                               "21042", "4101", "4105", "4107", "4201", "5101"})
        snap.PutAccount(Account(number));
    // ST splits its 8% total into 5 (2110) and 3 (2120), so a tax of 1.60 gives 1.00 and 0.60.
    TaxRecord tax{};
    bwps::text::Put(tax.Code, "ST");
    tax.TotalRate = 8.0f;
    bwps::text::Put(tax.Entries[0].Account, "2110");
    tax.Entries[0].Rate = 5.0f;
    bwps::text::Put(tax.Entries[1].Account, "2120");
    tax.Entries[1].Rate = 3.0f;
    snap.Put(FileNo::TaxTable, bwps::CodeKeyOf(FileNo::TaxTable, "ST", 6), &tax, sizeof tax);
    // The two tenders and the accounts their payments debit.
    for (auto [code, account] : {std::pair{"CASH", "11021"}, std::pair{"CHECK", "11031"}}) {
        TenderRecord t{};
        bwps::text::Put(t.Code, code);
        bwps::text::Put(t.Account, account);
        snap.Put(FileNo::Tenders, bwps::CodeKeyOf(FileNo::Tenders, code, 11), &t, sizeof t);
    }
    // LAST has one unit worth 3 although its average cost is 4. Selling it shows that the last
    // unit costs the value left, not the average.
    for (const ProductRecord& p :
         {Product("WIDGET", 10, 40, 4), Product("GADGET", 5, 50, 10), Product("LAST", 1, 3, 4)})
        snap.Put(FileNo::Products, bwps::ProductKey(p.Code), &p, sizeof p);
    // A service: its lines move no stock and carry no cost.
    ServiceRecord install{};
    bwps::text::Put(install.Code, "INSTALL");
    snap.Put(FileNo::Services, bwps::ProductKey("INSTALL"), &install, sizeof install);
    // An open-item customer ('O') with receivable 11041 and balance 50. A case that leaves the
    // customer unchanged expects NaN.
    CustomerRecord c{};
    bwps::text::Put(c.Code, "C100");
    bwps::text::Put(c.Account, "11041");
    c.AccountType = 'O';
    c.Balance = 50;
    snap.Put(FileNo::Customers, bwps::CustomerKey("C100"), &c, sizeof c);
    // Layaway L1 for C100, stored under CustomerKey("L1") with 40 in prepayments; LAY2 relies on
    // that total.
    LayawayRecord lay{};
    bwps::text::Put(lay.Number, "L1");
    bwps::text::Put(lay.Customer, "C100");
    lay.Prepayments = 40;
    snap.Put(FileNo::LayawayHeader, bwps::CustomerKey("L1"), &lay, sizeof lay);
}

// ---- Sales

struct SaleLine {
    // 'P' for a product line, 'S' for a service line.
    char kind;
    const char* item;
    double quantity;
    double amount;
};

TagSalesHdr Sale(const char* invoice, char type, double total, double tax, const char* tender1,
                 double amount1, const char* tender2 = "", double amount2 = 0)
{
    TagSalesHdr h{};
    bwps::text::Put(h.InvoiceNo, invoice);
    h.Type = type;
    h.TranDate = 20260105;
    h.InvoiceTotal = total;
    h.TaxAmount = tax;
    // The taxable amount is the total less the tax; CASH1's 21.60 with 1.60 tax gives 20.00.
    h.TaxableAmount = total - tax;
    // Only a taxed sale names ST; TAXZ then puts its own code over it.
    if (tax != 0)
        bwps::text::Put(h.TaxCode, "ST");
    bwps::text::Put(h.Tender1, tender1);
    h.TenderAmount1 = amount1;
    bwps::text::Put(h.Tender2, tender2);
    h.TenderAmount2 = amount2;
    // Tendered is the sum of both tender amounts.
    h.Tendered = amount1 + amount2;
    return h;
}

std::vector<TagSalesDetail> Lines(const TagSalesHdr& sale, const std::vector<SaleLine>& lines)
{
    std::vector<TagSalesDetail> out;
    int16_t n = 1;
    for (const SaleLine& l : lines) {
        TagSalesDetail d{};
        std::memcpy(d.InvoiceNo, sale.InvoiceNo, sizeof d.InvoiceNo);
        // Lines are numbered from 1 in the order given, and each carries the sale's invoice
        // number.
        d.LineNo = n++;
        d.Kind = l.kind;
        bwps::text::Put(d.ItemCode, l.item);
        d.Quantity = l.quantity;
        d.Extended = l.amount;
        out.push_back(d);
    }
    return out;
}

// ---- What a posting is expected to hold

using LedgerLine = std::tuple<std::string, char, double, Kind>;
using Move = std::tuple<std::string, double, double>;  // product, cost, value after
using Bucket = std::tuple<int, std::string, int, double, double>;

// One sale with its lines, and everything its posting is expected to hold. Ledger lines and
// history are compared sorted; stock moves are compared in order.
struct Case {
    const char* name;
    TagSalesHdr sale;
    std::vector<SaleLine> lines;
    std::vector<LedgerLine> ledger;
    std::vector<Move> moves;
    double customerBalance;              // NaN: the customer is not changed
    std::pair<double, double> taxStats;  // taxable and tax of the period; NaN: not changed
    std::vector<Bucket> history;
    int openInvoices = 0;    // posted open items
    int historyRecords = 0;  // numbered customer-history records
};

// NaN marks a value the posting must leave unchanged; Same counts two NaNs as equal.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// File numbers as int, to match the cast that the test applies to each HistoryBucket's file.
constexpr int kProductHistory = static_cast<int>(FileNo::ProductHistory);
constexpr int kServiceHistory = static_cast<int>(FileNo::ServiceHistory);
constexpr int kCustomerHistory = static_cast<int>(FileNo::CustomerStatistics);

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    // Two widgets at 4 cost 8, leaving 32 of the value 40. The debits, 21.60 and 8, equal the
    // credits: 8, 1.00, 0.60 and 20.
    cases.push_back({"cash sale, two tax rates",
                     Sale("CASH1", 1, 21.6, 1.6, "CASH", 21.6),
                     {{'P', "WIDGET", 2, 20}},
                     {{"11021", 'D', 21.6, Kind::Summary},
                      {"11071", 'C', 8, Kind::Summary},
                      {"2110", 'C', 1.0, Kind::Tax},
                      {"2120", 'C', 0.6, Kind::Tax},
                      {"4101", 'C', 20, Kind::Detail},
                      {"5101", 'D', 8, Kind::Detail}},
                     {{"WIDGET", 8, 32}},
                     kNone,
                     {20, 1.6},
                     {{kProductHistory, "WIDGET", 1, 20, 8}}});
    // A refund flips every side. One widget comes back at cost 4, raising the value from 40 to 44.
    // Revenue comes off 4201, and the 0.80 tax splits 0.50 and 0.30.
    cases.push_back({"refund",
                     Sale("REF1", 1, -10.8, -0.8, "CASH", -10.8),
                     {{'P', "WIDGET", -1, -10}},
                     {{"11021", 'C', 10.8, Kind::Summary},
                      {"11071", 'D', 4, Kind::Summary},
                      {"2110", 'D', 0.5, Kind::Tax},
                      {"2120", 'D', 0.3, Kind::Tax},
                      {"4201", 'D', 10, Kind::Detail},
                      {"5101", 'C', 4, Kind::Detail}},
                     {{"WIDGET", -4, 44}},
                     kNone,
                     {-10, -0.8},
                     {{kProductHistory, "WIDGET", 1, -10, -4}}});
    {
        TagSalesHdr h = Sale("CHG1", 1, 108, 8, "", 0);
        bwps::text::Put(h.CustomerNo, "C100");
        // TotalCost 7.50 is expected as the posted open invoice's sale cost.
        h.TotalCost = 7.5;
        // A nonzero history number is expected back in historyMarks; here it is -3.
        h.HistoryNumber = -3;
        // A charge with no tender: the receivable takes 108, and the balance goes from 50 to 158.
        // The service line carries no cost.
        cases.push_back(
            {"charge to an open-item customer",
             h,
             {{'S', "INSTALL", 1, 100}},
             {{"11041", 'D', 108, Kind::Summary},
              {"2110", 'C', 5, Kind::Tax},
              {"2120", 'C', 3, Kind::Tax},
              {"4101", 'C', 100, Kind::Detail}},
             {},
             50 + 108,
             {100, 8},
             {{kServiceHistory, "INSTALL", 1, 100, 0}, {kCustomerHistory, "C100", 1, 100, 0}},
             1,
             1});
    }
    {
        // A type 3 (layaway) sale of 54, including 4 tax, with 20 paid in cash.
        TagSalesHdr h = Sale("LAY1", 3, 54, 4, "CASH", 20);
        bwps::text::Put(h.CustomerNo, "L1");
        bwps::text::Put(h.LayawayCustomer, "C100");
        // The 20 cash goes to prepayments 2105, and the 50 of goods to 4105 against 11051.
        // GADGET's cost of 10 leaves 40 of value. The tax is not posted and the tax figures stay
        // unchanged.
        cases.push_back(
            {"layaway in progress with a prepayment",
             h,
             {{'P', "GADGET", 1, 50}},
             {{"11021", 'D', 20, Kind::Summary},
              {"11051", 'D', 50, Kind::Summary},
              {"11071", 'C', 10, Kind::Summary},
              {"2105", 'C', 20, Kind::Layaway},
              {"4105", 'C', 50, Kind::Detail},
              {"5101", 'D', 10, Kind::Detail}},
             {{"GADGET", 10, 40}},
             50,  // the payment goes to the layaway slot, not the balance
             {kNone, kNone},
             {{kProductHistory, "GADGET", 1, 50, 10}, {kCustomerHistory, "C100", 1, 50, 10}}});
    }
    // A void sale gives no ledger lines, moves or history.
    cases.push_back({"void: the run posts nothing",
                     Sale("VOID1", 'V', 10, 0, "CASH", 10),
                     {{'P', "WIDGET", 1, 10}},
                     {},
                     {},
                     kNone,
                     {kNone, kNone},
                     {}});
    {
        // total = subtotal + tax - discount: -1.00
        TagSalesHdr h = Sale("PAY1", 5, -1, 0, "CASH", 50);
        bwps::text::Put(h.CustomerNo, "C100");
        // A payment of 50 with a discount of 1 taken.
        h.DiscountTaken = 1;
        // The receivable is credited 51 (50 paid plus the 1 discount), and 4107 is debited 1. The
        // balance goes from 50 to -1.
        cases.push_back(
            {"a payment on account with a discount taken: the balance drops by both, "
             "as receivables do in the ledger",
             h,
             {},
             {{"11021", 'D', 50, Kind::Summary},
              {"11041", 'C', 51, Kind::Summary},
              {"4107", 'D', 1, Kind::Other}},
             {},
             50 - 51,
             {kNone, kNone},
             {}});
    }
    {
        // The layaway's payments (40.00) hold its whole total: 26.00 paid
        // before, 14.00 at the pick-up.
        TagSalesHdr h = Sale("LAY2", 3, 40, 0, "CASH", 14);
        bwps::text::Put(h.CustomerNo, "L1");
        // The completed-layaway flag marks this payment as the pick-up.
        h.Flags = SALE_LAYAWAY_COMPLETED;
        // The 26 paid before comes out of prepayments 2105 as a debit, and 4105 takes the whole
        // 40. The customer's balance stays at 50.
        cases.push_back({"a layaway paid in full picked up: the customer owes nothing more",
                         h,
                         {{'S', "INSTALL", 1, 40}},
                         {{"11021", 'D', 14, Kind::Summary},
                          {"2105", 'D', 26, Kind::Layaway},
                          {"4105", 'C', 40, Kind::Detail}},
                         {},
                         50,
                         {kNone, kNone},
                         {{kServiceHistory, "INSTALL", 1, 40, 0}}});
    }
    // Each tender debits its own account: 15 to 11021 and 10 to 11031.
    cases.push_back({"two tenders",
                     Sale("TWO1", 1, 25, 0, "CASH", 15, "CHECK", 10),
                     {{'S', "INSTALL", 1, 25}},
                     {{"11021", 'D', 15, Kind::Summary},
                      {"11031", 'D', 10, Kind::Summary},
                      {"4101", 'C', 25, Kind::Detail}},
                     {},
                     kNone,
                     {kNone, kNone},
                     {{kServiceHistory, "INSTALL", 1, 25, 0}}});
    // The first rate takes 10.00 × 5/8 = 6.25, and the second takes what is left, 10.00 − 6.25 =
    // 3.75.
    cases.push_back({"a 10.00 tax at rates 5 and 3: the second takes the remainder",
                     Sale("TAX1", 1, 110, 10, "CASH", 110),
                     {{'S', "INSTALL", 1, 100}},
                     {{"11021", 'D', 110, Kind::Summary},
                      {"2110", 'C', 6.25, Kind::Tax},
                      {"2120", 'C', 3.75, Kind::Tax},
                      {"4101", 'C', 100, Kind::Detail}},
                     {},
                     kNone,
                     {100, 10},
                     {{kServiceHistory, "INSTALL", 1, 100, 0}}});
    {
        TagSalesHdr h = Sale("TAXZ", 1, 12, 2, "CASH", 12);
        // ZZ is not in the tax table, so its 2.00 goes to 21042 and no tax figures change.
        bwps::text::Put(h.TaxCode, "ZZ");
        cases.push_back({"a tax code not on file: its tax to the summary tax account",
                         h,
                         {{'S', "INSTALL", 1, 10}},
                         {{"11021", 'D', 12, Kind::Summary},
                          {"21042", 'C', 2, Kind::Tax},
                          {"4101", 'C', 10, Kind::Detail}},
                         {},
                         kNone,
                         {kNone, kNone},
                         {{kServiceHistory, "INSTALL", 1, 10, 0}}});
    }
    // The only unit costs the 3 of value left, not its average of 4, leaving value 0.
    cases.push_back({"the last unit out costs what value is left",
                     Sale("LAST1", 1, 9, 0, "CASH", 9),
                     {{'P', "LAST", 1, 9}},
                     {{"11021", 'D', 9, Kind::Summary},
                      {"11071", 'C', 3, Kind::Summary},
                      {"4101", 'C', 9, Kind::Detail},
                      {"5101", 'D', 3, Kind::Detail}},
                     {{"LAST", 3, 0}},
                     kNone,
                     {kNone, kNone},
                     {{kProductHistory, "LAST", 1, 9, 3}}});
    // The second line finds 0 units and 0 value and is costed at the average 4, taking the value
    // to -4. The cost totals 7, and history sums both lines to 18 and 7.
    cases.push_back({"one product on two lines: the second costed from what the first left",
                     Sale("TWICE", 1, 18, 0, "CASH", 18),
                     {{'P', "LAST", 1, 9}, {'P', "LAST", 1, 9}},
                     {{"11021", 'D', 18, Kind::Summary},
                      {"11071", 'C', 7, Kind::Summary},
                      {"4101", 'C', 18, Kind::Detail},
                      {"5101", 'D', 7, Kind::Detail}},
                     {{"LAST", 3, 0}, {"LAST", 4, -4}},
                     kNone,
                     {kNone, kNone},
                     {{kProductHistory, "LAST", 1, 18, 7}}});
    return cases;
}

bool Same(double a, double b)
{
    // Two NaNs match; any other two values match within half a cent.
    return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 0.005;
}

TEST(SalePostingRules, EachSaleGivesItsPosting)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A fresh snapshot for each case, so no case sees another's records.
        bwps::SaleSnapshot snap;
        Store(snap);
        snap.sale = c.sale;
        snap.lines = Lines(c.sale, c.lines);
        // A case that expects an open invoice is given one at status 'O'. The posting must return
        // it at 'P' with precedence '1' and the sale's TotalCost.
        if (c.openInvoices > 0) {
            TagOpenInvoice item{};
            bwps::text::Put(item.Customer, "C100");
            std::memcpy(item.Invoice, c.sale.InvoiceNo, sizeof item.Invoice);
            item.Type = 'I';
            item.Type2 = '1';
            item.Status = 'O';
            snap.openItems.push_back(item);
        }
        const bwps::SalePostingSettings settings = Settings();
        bwps::SalePosting posting;
        bwps::SalePostingError error;
        // Build first, then Check on the same posting. A failure prints the build's cause or the
        // check's run text.
        ASSERT_TRUE(bwps::BuildSalePosting(settings, snap, posting, error)) << error.cause;
        EXPECT_TRUE(bwps::CheckSalePosting(settings, snap, posting, error)) << error.runText;

        std::vector<LedgerLine> ledger;
        for (const bwps::SalePostingLine& l : posting.ledger)
            ledger.emplace_back(TrimRight(FieldText(l.line.Account, 11)), l.line.DebitCredit,
                                std::round(l.line.Amount * 100) / 100, l.kind);
        std::sort(ledger.begin(), ledger.end());
        std::vector<LedgerLine> expected = c.ledger;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ledger, expected);

        std::vector<Move> moves;
        for (const bwps::ProductMove& m : posting.moves)
            if (m.stock)
                moves.emplace_back(m.code, std::round(m.cost * 100) / 100, m.valueAfter);
        EXPECT_EQ(moves, c.moves);

        const double balance = posting.customer.Balance;
        // An unchanged customer reads as NaN so that it matches kNone.
        EXPECT_TRUE(Same(posting.customerChanged ? balance : kNone, c.customerBalance)) << balance;
        // Column 14 is Settings' period index; row 0 holds the taxable amount and row 1 the tax.
        const double taxable = posting.tax.History[0][14], tax = posting.tax.History[1][14];
        EXPECT_TRUE(Same(posting.taxChanged ? taxable : kNone, c.taxStats.first));
        EXPECT_TRUE(Same(posting.taxChanged ? tax : kNone, c.taxStats.second));

        std::vector<Bucket> history;
        // Buckets with the same file, code and bucket are summed, so several lines of one item
        // compare as one. The map's order matches the sorted expectation.
        std::map<std::tuple<int, std::string, int>, std::pair<double, double>> sums;
        for (const bwps::HistoryBucket& b : posting.history) {
            auto& sum = sums[{static_cast<int>(b.file), TrimRight(b.code), b.bucket}];
            sum.first += b.amount;
            sum.second += b.cost;
        }
        for (const auto& [key, sum] : sums)
            history.emplace_back(std::get<0>(key), std::get<1>(key), std::get<2>(key), sum.first,
                                 sum.second);
        std::vector<Bucket> expectedHistory = c.history;
        std::sort(expectedHistory.begin(), expectedHistory.end());
        EXPECT_EQ(history, expectedHistory);

        ASSERT_EQ(static_cast<int>(posting.openInvoices.size()), c.openInvoices);
        for (const TagOpenInvoice& item : posting.openInvoices) {
            EXPECT_EQ(item.Status, 'P');
            EXPECT_EQ(item.Precedence, '1');
            const double amount = item.SaleCost, cost = c.sale.TotalCost;
            EXPECT_DOUBLE_EQ(amount, cost);
        }
        EXPECT_EQ(static_cast<int>(posting.customerHistory.size()), c.historyRecords);
        // historyMarks holds the sale's history number only when that number is nonzero.
        EXPECT_EQ(posting.historyMarks, c.sale.HistoryNumber != 0
                                            ? std::vector<int32_t>{c.sale.HistoryNumber}
                                            : std::vector<int32_t>{});
    }
}

TEST(SalePostingRules, CustomerHistoryOnlyForOpenItemCustomersWithHistoryKept)
{
    struct Row {
        const char* name;
        bool kept;
        char accountType;
        std::size_t records;
    } rows[] = {
        {"kept, open-item customer", true, 'O', 1},
        {"kept, balance-forward customer", true, 'B', 0},
        {"not kept", false, 'O', 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        bwps::SaleSnapshot snap;
        Store(snap);
        CustomerRecord c{};
        bwps::text::Put(c.Code, "C100");
        bwps::text::Put(c.Account, "11041");
        c.AccountType = r.accountType;
        snap.Put(FileNo::Customers, bwps::CustomerKey("C100"), &c, sizeof c);
        TagSalesHdr h = Sale("CHG2", 1, 10, 0, "", 0);
        bwps::text::Put(h.CustomerNo, "C100");
        // SecondHistoryNumber 9 is expected in historyMarks whenever history is kept, even for the
        // balance-forward customer that gets no record.
        h.SecondHistoryNumber = 9;
        snap.sale = h;
        snap.lines = Lines(h, {{'S', "INSTALL", 1, 10}});
        TagOpenInvoice item{};
        bwps::text::Put(item.Customer, "C100");
        std::memcpy(item.Invoice, h.InvoiceNo, sizeof item.Invoice);
        item.Status = 'O';
        snap.openItems.push_back(item);
        bwps::SalePostingSettings settings = Settings();
        settings.customerHistory = r.kept;
        bwps::SalePosting posting;
        bwps::SalePostingError error;
        ASSERT_TRUE(bwps::BuildSalePosting(settings, snap, posting, error)) << error.cause;
        EXPECT_EQ(posting.customerHistory.size(), r.records);
        EXPECT_EQ(posting.historyMarks, r.kept ? std::vector<int32_t>{9} : std::vector<int32_t>{});
    }
}

TEST(SalePostingRules, TheCheckRefusesAPostingThatIsNotWhole)
{
    struct Row {
        const char* name;
        // Each row spoils a posting that has just passed the check, so the refusal comes from the
        // spoiling alone.
        void (*spoil)(bwps::SalePosting&, bwps::SalePostingSettings&);
        int code;
        const char* text;
    } rows[] = {
        {"debits are not credits",
         [](bwps::SalePosting& p, bwps::SalePostingSettings&) { p.ledger[0].line.Amount += 1; },
         GL_ERROR_SALE, "do not balance"},
        {"inventory credit is not what the stock loses",
         [](bwps::SalePosting& p, bwps::SalePostingSettings&) { p.inventoryCredit += 1; },
         GL_ERROR_SALE, "inventory credit"},
        {"a line to a general account",
         [](bwps::SalePosting& p, bwps::SalePostingSettings&) {
             // The first two lines are both moved to the general account.
             bwps::text::Put(p.ledger[0].line.Account, "GEN");
             bwps::text::Put(p.ledger[1].line.Account, "GEN");
         },
         GL_ERROR_ACCOUNT, "not a detail account"},
        {"a line without an account, stand-alone",
         [](bwps::SalePosting& p, bwps::SalePostingSettings&) {
             bwps::text::Put(p.ledger[0].line.Account, "");
             bwps::text::Put(p.ledger[1].line.Account, "");
         },
         GL_ERROR_ACCOUNT, "has no account"},
        {"an account not on file, interfaced",
         [](bwps::SalePosting& p, bwps::SalePostingSettings& s) {
             bwps::text::Put(p.ledger[0].line.Account, "9999");
             bwps::text::Put(p.ledger[1].line.Account, "9999");
             // Only an interfaced run refuses an account that is not on file.
             s.interfaced = true;
         },
         GL_ERROR_ACCOUNT, "Error in reading or updating account : 9999"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        bwps::SaleSnapshot snap;
        Store(snap);
        // GEN is a general account ('G'), not a detail account.
        snap.PutAccount(Account("GEN", 'G'));
        snap.sale = Sale("CHK1", 1, 21.6, 1.6, "CASH", 21.6);
        snap.lines = Lines(snap.sale, {{'P', "WIDGET", 2, 20}});
        bwps::SalePostingSettings settings = Settings();
        bwps::SalePosting posting;
        bwps::SalePostingError error;
        ASSERT_TRUE(bwps::BuildSalePosting(settings, snap, posting, error));
        ASSERT_TRUE(bwps::CheckSalePosting(settings, snap, posting, error));
        r.spoil(posting, settings);
        EXPECT_FALSE(bwps::CheckSalePosting(settings, snap, posting, error));
        EXPECT_EQ(error.code, r.code);
        EXPECT_NE(error.runText.find(r.text), std::string::npos) << error.runText;
    }
    // A stand-alone store's run takes an account that is not on file.
    bwps::SaleSnapshot snap;
    Store(snap);
    snap.sale = Sale("CHK2", 1, 21.6, 1.6, "CASH", 21.6);
    snap.lines = Lines(snap.sale, {{'P', "WIDGET", 2, 20}});
    bwps::SalePostingSettings settings = Settings();
    bwps::SalePosting posting;
    bwps::SalePostingError error;
    ASSERT_TRUE(bwps::BuildSalePosting(settings, snap, posting, error));
    // Only the first line moves to 9999, and the check still passes with the settings that
    // Settings() gives.
    bwps::text::Put(posting.ledger[0].line.Account, "9999");
    EXPECT_TRUE(bwps::CheckSalePosting(settings, snap, posting, error)) << error.runText;
}

// A line that the store's settings leave without an account (here the
// discount account) stops the sale before anything is written, naming the
// line, also where an account not on file would be taken.
TEST(SalePostingRules, ALineWithoutAnAccountStopsTheSale)
{
    bwps::SaleSnapshot snap;
    Store(snap);
    // A type 5 payment of 100 by check with a discount of 5 and a total of 0.
    snap.sale = Sale("RCPT9", 5, 0, 0, "CHECK", 100);
    bwps::text::Put(snap.sale.CustomerNo, "C100");
    snap.sale.DiscountTaken = 5;
    bwps::SalePostingSettings settings = Settings();
    // The discount slot is cleared to NULs, so that line has no account.
    std::memset(settings.interface.Accounts[8], 0, sizeof settings.interface.Accounts[8]);
    bwps::SalePosting posting;
    bwps::SalePostingError error;
    EXPECT_FALSE(bwps::BuildSalePosting(settings, snap, posting, error));
    EXPECT_EQ(error.code, GL_ERROR_ACCOUNT);
    EXPECT_NE(error.runText.find("(debit 5.00) has no account"), std::string::npos)
        << error.runText;
}

// A record the sale names that is not on file is a rule's business (a tax
// code not on file posts its tax to the summary account); one that cannot
// be read stops the sale, with the file and the status said.
TEST(SalePostingRules, ARecordThatCannotBeReadStopsTheSale)
{
    // The status the rows use for a read that fails; 4 is used for a record not on file.
    constexpr int kReadError = 2;
    struct Row {
        const char* name;
        FileNo file;
        int status;
        bool builds;
        const char* text;
    } rows[] = {
        {"tax code not on file", FileNo::TaxTable, 4, true, ""},
        {"tax code unreadable", FileNo::TaxTable, kReadError, false, "billing code : ST"},
        {"product unreadable", FileNo::Products, kReadError, false, "WIDGET"},
        {"customer unreadable", FileNo::Customers, kReadError, false, "customer code : C100"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        bwps::SaleSnapshot store;
        Store(store);
        bwps::SaleSnapshot snap;
        // This snapshot holds no records. Every read goes through the reader, which answers the
        // row's file with the row's status and passes other files to `store`.
        snap.reader = [&](FileNo file, const std::string& key, void* record, int size) {
            return file == r.file ? r.status : store.Get(file, key, record, size);
        };
        TagSalesHdr h = Sale("READ1", 1, 21.6, 1.6, "", 0);
        bwps::text::Put(h.CustomerNo, "C100");
        snap.sale = h;
        snap.lines = Lines(h, {{'P', "WIDGET", 2, 20}});
        bwps::SalePosting posting;
        bwps::SalePostingError error;
        const bool built = bwps::BuildSalePosting(Settings(), snap, posting, error);
        ASSERT_EQ(built, r.builds) << error.runText;
        if (built) {
            EXPECT_TRUE(bwps::CheckSalePosting(Settings(), snap, posting, error)) << error.runText;
            const bool summary =
                std::any_of(posting.ledger.begin(), posting.ledger.end(), [](const auto& l) {
                    return TrimRight(FieldText(l.line.Account, 11)) == "21042" &&
                           std::fabs(l.line.Amount - 1.6) < 0.005;
                });
            // Status 4 on the tax table is taken as a code not on file, so the 1.60 goes to 21042
            // and tax figures stay as they were.
            EXPECT_TRUE(summary) << "the tax goes to the summary tax account";
            EXPECT_FALSE(posting.taxChanged);
            continue;
        }
        // A failed read stops the build with the file and the status it met.
        EXPECT_EQ(error.code, GL_ERROR_SALE);
        EXPECT_EQ(error.status, r.status);
        EXPECT_EQ(error.file, r.file);
        EXPECT_NE(error.runText.find(r.text), std::string::npos) << error.runText;
    }
}

TEST(SalePostingRules, EachRecordOfASaleIsReadOnce)
{
    bwps::SaleSnapshot store;
    Store(store);
    std::map<std::pair<int, std::string>, int> asked;
    bwps::SaleSnapshot snap;
    // Counts every request for each file and key.
    snap.reader = [&](FileNo file, const std::string& key, void* record, int size) {
        ++asked[{static_cast<int>(file), key}];
        return store.Get(file, key, record, size);
    };
    // Both tenders are CASH, and WIDGET and INSTALL appear twice each, yet each record must still
    // be read only once.
    TagSalesHdr h = Sale("ONCE1", 1, 108, 8, "CASH", 50, "CASH", 58);
    bwps::text::Put(h.CustomerNo, "C100");
    snap.sale = h;
    snap.lines = Lines(h, {{'P', "WIDGET", 1, 10},
                           {'P', "GADGET", 1, 40},
                           {'P', "WIDGET", 1, 10},
                           {'S', "INSTALL", 1, 20},
                           {'S', "INSTALL", 1, 20}});
    bwps::SalePosting posting;
    bwps::SalePostingError error;
    ASSERT_TRUE(bwps::BuildSalePosting(Settings(), snap, posting, error)) << error.cause;
    ASSERT_TRUE(bwps::CheckSalePosting(Settings(), snap, posting, error)) << error.runText;
    for (const auto& [key, times] : asked)
        EXPECT_EQ(times, 1) << "file " << key.first << " key " << key.second;
    // With every count at 1, the snapshot's read counter must equal the number of distinct records
    // asked for.
    EXPECT_EQ(snap.reads, static_cast<int>(asked.size()));
}

}  // namespace
