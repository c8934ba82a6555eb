// A sale's posting as one value: built from one snapshot of the sale and
// the records it needs, checked whole, then written by its caller.

#include "bwps/sale_posting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/accounts.h"
#include "bwps/money.h"
#include "bwps/open_invoices.h"
#include "bwps/stock_cost.h"
#include "bwps/stored_text.h"
#include "posting/posting_internal.h"

namespace bwps {
namespace {

using posting::FieldText;
using posting::IsEmptyText;
using posting::Trim;
using posting::TrimRight;
using Kind = LineKind;
using money::Cents;
using money::IsZero;

// Offsets of the default accounts in "0Interface     " and
// "0sysinterface  ".
constexpr int kTenderAccount = 0;        // 17
constexpr int kBalancingAccount = 1;     // 28
constexpr int kInventoryAccount = 3;     // 50
constexpr int kCostAccount = 4;          // 61
constexpr int kSalesAccount = 5;         // 72
constexpr int kReturnsAccount = 6;       // 83
constexpr int kDiscountAccount = 8;      // 105
constexpr int kLayawayAccount = 1;       // 263 of "0sysinterface  "
constexpr int kLayawaySalesAccount = 2;  // 274
constexpr int kSummaryTaxAccount = 3;    // 285
// Usable rejects any amount whose magnitude reaches this value, as well as NaN and infinities.
constexpr double kLargestAmount = 1e12;
constexpr const char* kBuiltInTaxAccount = "21042";
// History folds a period index of 13 or more back onto 0 to 12. TaxStatistics keeps its own range
// of 0 to 25.
constexpr int kPeriodsInYear = 13;

// Slots for the running amounts of one group of lines. DetailLines and Inventory fill them, and
// GroupEntry posts them.
enum {
    kSales = 0,
    kReturns = 1,
    kCost = 2,
    kBilling = 3
};

bool Usable(double value)
{
    return std::isfinite(value) && std::fabs(value) < kLargestAmount;
}
std::string Cut(std::string text, std::size_t width)
{
    return text.size() > width ? text.substr(0, width) : text;
}

// One tax account's share, summed over every entry of the tax code that names that account.
struct TaxShare {
    std::string account;  // as the tax record holds it (11 bytes)
    double amount;
};
// One tender account's amount, summed over both tenders. bank marks an interfaced check-register
// account, and number holds that account's next number cut to 8 characters.
struct Payment {
    std::string account;
    double amount = 0.0;
    bool positive = false;
    bool bank = false;
    std::string number;
};

std::string NoAccountText(const TagLedgerDetail& line)
{
    char text[160];
    std::snprintf(text, sizeof text, "The ledger line \"%s\" (%s %.2f) has no account.",
                  Trim(FieldText(line.Description, sizeof line.Description)).c_str(),
                  line.DebitCredit == 'D' ? "debit" : "credit", line.Amount);
    return text;
}

// Builds one sale's posting into out_ from the snapshot. DetailLines posts the sale's lines by
// group, and HeaderLines posts the customer, payments, taxes and layaway. Final then adds the
// lines that balance them, and Statistics records the changes to other records. net_ runs as
// credits minus debits but leaves out cost lines; costTotal_ gathers those for the inventory
// credit.
class Builder {
public:
    Builder(const SalePostingSettings& settings, SaleSnapshot& snapshot, SalePosting& out,
            SalePostingError& error)
        : s_(settings), snap_(snapshot), sale_(snapshot.sale), out_(out), error_(error)
    {
    }

    bool Build();

private:
    // ---- Errors
    bool SaleError(const char* cause, const std::string& runText, int status = 0,
                   FileNo file = FileNo::SalesHeader)
    {
        // The record manager operation is recorded only when a status came back with the error.
        error_ = SaleFault(sale_, cause, runText, status, status != 0 ? B_GET_EQUAL : 0, file);
        return false;
    }
    // A line the store's settings leave without an account would be
    // written to no account and drop out of the trial balance.
    bool NoAccountError(const TagLedgerDetail& line)
    {
        error_.code = GL_ERROR_ACCOUNT;
        error_.cause.clear();
        error_.runText = NoAccountText(line);
        return false;
    }
    bool AccountError(const std::string& account)
    {
        error_.code = GL_ERROR_ACCOUNT;
        error_.cause = account;
        const std::string number = Trim(account);
        // A missing account and an account of the wrong kind get different texts, using the same
        // lookup that AddLine makes.
        error_.runText = Found(account) ? "Account " + number + " is not a detail account."
                                        : "Error in reading or updating account : " + number;
        return false;
    }
    bool Found(const std::string& account)
    {
        TagAccount record;
        return snap_.Get(FileNo::Accounts, posting::AccountKey(account.c_str()), record) == 0;
    }
    std::string ItemText(const TagSalesDetail& line) const
    {
        return "Error in reading or updating product/service code : " +
               bwps::text::FieldTrimRight(line.ItemCode, sizeof line.ItemCode);
    }

    // ---- Ledger lines
    std::string Description() const
    {
        // A blank name becomes "Walk-in ", so the description reads "Walk-in -" followed by the
        // invoice number. A real name is cut to 13 characters, and the whole text to 24.
        std::string name = bwps::text::FieldTrim(sale_.CustomerName, sizeof sale_.CustomerName);
        if (name.empty())
            name = "Walk-in ";
        return Cut(Cut(name, 13) + "-" + FieldText(sale_.InvoiceNo, sizeof sale_.InvoiceNo), 24);
    }
    bool AddLine(char side, const std::string& description, const std::string& account,
                 double amount, Kind kind);
    bool CheckAmounts();
    bool DetailLines();
    bool GroupEntry(char kind, const char* item, const char* category, double* amounts,
                    int saleType);
    bool Inventory(double* amounts, const TagSalesDetail& line);
    void LineCost(const TagSalesDetail& line, double cost);
    bool HeaderLines();
    bool Customer(double& layawayFinal, std::string& account, double& amount);
    bool Payments(std::vector<Payment>& list, double& total);
    bool ProcessPayments(double total, const std::vector<Payment>& list);
    bool Taxes(std::vector<TaxShare>& list, double& total);
    bool ProcessTaxes(double total, const std::vector<TaxShare>& list);
    bool LayawayEntry(double amount, char side);
    bool Final();
    bool ZeroEntry();

    // ---- What the run keeps besides the ledger
    ProductRecord* Product(const TagSalesDetail& line, int& status);
    bool Statistics();
    bool ProductLine(const TagSalesDetail& line);
    bool ServiceLine(const TagSalesDetail& line);
    void DetailHistory(const TagSalesDetail& line, const ProductRecord* product, double cost);
    void History(const TagSalesDetail& line, double cost);
    bool SaleCustomer();
    void CustomerStatistics(CustomerRecord& customer, double owing);
    bool TaxStatistics();
    bool OpenInvoices();

    const SalePostingSettings& s_;
    SaleSnapshot& snap_;
    const TagSalesHdr& sale_;
    SalePosting& out_;
    SalePostingError& error_;
    double net_ = 0.0;
    double costTotal_ = 0.0;
    bool detailLines_ = false;
    // Each product as the sale's lines leave it (index into out_.products),
    // and the move of each costed line: a sale's few, looked up in turn.
    std::vector<std::pair<std::string, std::size_t>> products_;
    std::vector<std::pair<const TagSalesDetail*, std::size_t>> moveOf_;
};

// Each ledger line of the sale passes through here, except those made by ZeroEntry. The line is
// made from the amount and side, its account is checked against the snapshot, and it is appended
// to out_.ledger together with its kind.
bool Builder::AddLine(char side, const std::string& description, const std::string& account,
                      double amount, Kind kind)
{
    // A zero amount makes no line and is not an error, so a group or tender that comes to zero
    // posts nothing.
    if (IsZero(amount))
        return true;
    SalePostingLine l;
    TagLedgerDetail& d = l.line;
    bwps::text::Put(d.Description, sizeof d.Description, Cut(description, 24).c_str(), ' ');
    bwps::text::PutStoredAt(FileNo::LedgerDetail, &d, offsetof(TagLedgerDetail, Account),
                            sizeof d.Account, account);
    // A negative amount moves to the other side. For example, AddLine('D', ..., -25.00) writes a
    // credit of 25.00.
    if (amount < -0.001)
        side = side == 'D' ? 'C' : 'D';
    d.DebitCredit = side;
    d.Amount = std::fabs(amount);
    d.TranDate = sale_.TranDate;
    if (Trim(FieldText(d.Account, sizeof d.Account)).empty())
        return NoAccountError(d);
    TagAccount record;
    const int status = snap_.Get(FileNo::Accounts, posting::AccountKey(d.Account), record);
    // An account that is not on file passes only when the store is not interfaced and allows
    // unlisted accounts. An account that is on file must be of kind 'D'.
    if (status != 0) {
        if (s_.interfaced || !s_.unlistedAccounts)
            return AccountError(FieldText(d.Account, 11));
    } else if (record.Kind != 'D') {
        return AccountError(FieldText(d.Account, 11));
    }
    l.kind = kind;
    out_.ledger.push_back(l);
    detailLines_ = true;
    return true;
}

// The whole sale is rejected before any line is made if a header amount is not finite or is too
// large. The same holds for a line's extended value, cost or quantity, and for a line whose kind
// is not P, S, C, D, M or K.
bool Builder::CheckAmounts()
{
    for (double amount :
         {sale_.Subtotal, sale_.TaxAmount, sale_.InvoiceTotal, sale_.Tendered, sale_.ChangeGiven,
          sale_.TenderAmount1, sale_.TenderAmount2, sale_.DiscountTaken})
        if (!Usable(amount))
            return SaleError("an amount of the sale is not a number or too large",
                             "An amount of the sale is not a number or too large.");
    for (const TagSalesDetail& line : snap_.lines) {
        const char k = line.Kind;
        if (k != 'P' && k != 'S' && k != 'C' && k != 'D' && k != 'M' && k != 'K')
            return SaleError("a line of an unknown kind",
                             "A line of the sale is of an unknown kind.");
        if (!Usable(line.Extended) || !Usable(line.Cost) || !Usable(line.Quantity))
            return SaleError("a line amount is not a number or too large",
                             "A line amount of the sale is not a number or too large.");
    }
    return true;
}

bool Builder::Build()
{
    // Starts from the sale's own total cost, and LineCost swaps in each costed line's new cost.
    out_.totalCost = sale_.TotalCost;
    // The posting run posts nothing of a void sale but its posted mark.
    if (s_.statistics && sale_.Type == SALE_TYPE_VOID)
        return true;
    if (!CheckAmounts())
        return false;
    // Room for what a sale's lines make, taken once.
    const std::size_t lines = snap_.lines.size();
    // Product and Inventory hand out pointers into out_.products. Each line adds at most one
    // product, so one reserved slot per line keeps earlier entries from moving.
    products_.reserve(lines);
    moveOf_.reserve(lines);
    out_.products.reserve(lines);
    out_.moves.reserve(lines);
    out_.history.reserve(2 * lines);
    // The extra room is for the header lines that come after the line groups.
    out_.ledger.reserve(lines + 8);
    if (!DetailLines() || !HeaderLines() || !Final())
        return false;
    // A sale that made no ledger line still posts two zero lines on the balancing account.
    if (!detailLines_ && !ZeroEntry())
        return false;
    // The inventory credit that Final posted is kept here for CheckSalePosting and TakePosting.
    out_.inventoryCredit = costTotal_;
    if (s_.statistics && !Statistics())
        return false;
    return true;
}

// Goes around AddLine, because AddLine would make no line for a zero amount. As a result, no
// account check runs on these two lines.
bool Builder::ZeroEntry()
{
    for (char side : {'D', 'C'}) {
        SalePostingLine l;
        bwps::text::PutStoredAt(
            FileNo::LedgerDetail, &l.line, offsetof(TagLedgerDetail, Account),
            sizeof l.line.Account,
            FieldText(s_.interface.Accounts[kBalancingAccount], sizeof l.line.Account));
        bwps::text::Put(l.line.Description, sizeof l.line.Description, Description().c_str(), ' ');
        l.line.DebitCredit = side;
        l.line.TranDate = sale_.TranDate;
        out_.ledger.push_back(l);
    }
    return true;
}

// The first lookup of a product code copies its record into out_.products, and later lines of the
// same product get that copy. A second line of the product therefore sees the stock that the first
// line left. A hit on the copy sets status to 0.
ProductRecord* Builder::Product(const TagSalesDetail& line, int& status)
{
    const std::string key = ProductKey(line.ItemCode);
    for (const auto& [code, at] : products_)
        if (code == key) {
            status = 0;
            return &out_.products[at];
        }
    ProductRecord product;
    status = snap_.Get(FileNo::Products, key, product);
    if (status != 0)
        return nullptr;
    products_.emplace_back(key, out_.products.size());
    out_.products.push_back(product);
    return &out_.products.back();
}

// ---- The lines of the sale: sales, returns, cost and billing codes by group

bool Builder::DetailLines()
{
    // With Flag 'N', the accounts are fixed instead of built from each group's category, and a
    // change of category does not start a new group.
    const bool oneSet = s_.interface.Flag == 'N';
    // Receipt and cash in/out lines post no line amounts here; their amounts come from the header.
    const bool skipAll =
        SaleTypeIs(sale_.Type, SALE_TYPE_RECEIPT) || SaleTypeIs(sale_.Type, SALE_TYPE_CASH_IN_OUT);
    // A completed layaway under one set of accounts pools all of its lines into one group. That
    // group is posted at the end with the layaway sale type.
    const bool keepCompleted = SaleTypeIs(sale_.Type, SALE_TYPE_LAYAWAY) &&
                               (sale_.Flags & SALE_LAYAWAY_COMPLETED) != 0 && oneSet;
    const int saleType = static_cast<unsigned char>(sale_.Type);
    double amounts[4] = {};
    std::vector<const TagSalesDetail*> kept;
    bool first = true;
    char kind = 0;
    char item[15] = {}, category[6] = {};
    // A product line with an extended value of -20.00 adds 20.00 to returns. A billing line adds
    // its signed value to billing, and D, M and K lines add nothing.
    const auto sort = [&](const TagSalesDetail& line) {
        if (line.Kind == 'D' || line.Kind == 'M' || line.Kind == 'K')
            return;
        if (line.Kind == 'C')
            amounts[kBilling] = Cents(amounts[kBilling] + line.Extended);
        else if (line.Extended <= 0.001)
            amounts[kReturns] = Cents(amounts[kReturns] - line.Extended);
        else
            amounts[kSales] = Cents(amounts[kSales] + line.Extended);
    };
    // The lines by kind, category and item (the sale's order within each).
    std::vector<const TagSalesDetail*> order;
    for (const TagSalesDetail& line : snap_.lines)
        order.push_back(&line);
    // The sort is stable, so lines that are equal in kind, category and item keep the sale's
    // order.
    std::stable_sort(
        order.begin(), order.end(), [](const TagSalesDetail* a, const TagSalesDetail* b) {
            if (a->Kind != b->Kind)
                return static_cast<unsigned char>(a->Kind) < static_cast<unsigned char>(b->Kind);
            if (const int c = std::memcmp(a->Category, b->Category, sizeof a->Category))
                return c < 0;
            return std::memcmp(a->ItemCode, b->ItemCode, sizeof a->ItemCode) < 0;
        });
    for (const TagSalesDetail* at : order) {
        const TagSalesDetail& line = *at;
        const char k = line.Kind;
        if (skipAll)
            continue;
        if (keepCompleted) {
            kept.push_back(&line);
            continue;
        }
        // Billing codes group by item code and kind. Any other line ends a group only on a change
        // of category, and only when accounts go by category. For example, P lines of category A
        // and then B make two groups, but make one group under Flag 'N'.
        if (!first) {
            bool ends;
            if (k == 'C' || kind == 'C')
                ends = FieldText(line.ItemCode, 15) != FieldText(item, 15) || k != kind;
            else
                ends = !oneSet && FieldText(line.Category, 6) != FieldText(category, 6);
            if (ends) {
                if (!GroupEntry(kind, item, category, amounts, saleType))
                    return false;
                std::memset(amounts, 0, sizeof amounts);
            }
        }
        first = false;
        kind = k;
        std::memcpy(item, line.ItemCode, sizeof item);
        std::memcpy(category, line.Category, sizeof category);
        // Inventory runs before sort, so the line's cost joins the same group as its amounts.
        if (!Inventory(amounts, line))
            return false;
        sort(line);
    }
    // The last open group is posted after the loop.
    if (!first && !GroupEntry(kind, item, category, amounts, saleType))
        return false;
    if (!kept.empty()) {
        // The pooled lines go through the same costing and sorting as the others. They are then
        // posted as one product group with a blank item and category.
        std::memset(amounts, 0, sizeof amounts);
        for (const TagSalesDetail* line : kept) {
            if (!Inventory(amounts, *line))
                return false;
            sort(*line);
        }
        const char blankItem[15] = {}, blankCategory[6] = {};
        if (!GroupEntry('P', blankItem, blankCategory, amounts, SALE_TYPE_LAYAWAY))
            return false;
    }
    return true;
}

bool Builder::GroupEntry(char kind, const char* item, const char* category, double* amounts,
                         int saleType)
{
    const std::string description = Description();
    // A billing code posts only its credit line, to the code's own account. When the store is not
    // interfaced, a blank account on the code falls back to the sales account.
    if (kind == 'C') {
        BillingCodeRecord code;
        const std::string code6 = Trim(FieldText(item, 15));
        const int status =
            snap_.Get(FileNo::BillingCodes, CodeKeyOf(FileNo::BillingCodes, code6, 6), code);
        if (status != 0)
            return SaleError("a billing code that does not exist",
                             "Error in reading billing code : " + code6, status,
                             FileNo::BillingCodes);
        std::string account = FieldText(code.Account, sizeof code.Account);
        if (!s_.interfaced && Trim(account).empty())
            account = FieldText(s_.interface.Accounts[kSalesAccount], 11);
        if (!AddLine('C', description, account, amounts[kBilling], Kind::Detail))
            return false;
        net_ = Cents(net_ + amounts[kBilling]);
        return true;
    }
    char salesAccount[11], returnsAccount[11], costAccount[11];
    if (s_.interface.Flag == 'N') {
        const TagSysInterface& sys = s_.sysInterface;
        // A layaway sale uses the layaway sales account when one is set. Returns and cost use the
        // interface accounts as they are.
        if (SaleTypeIs(static_cast<char>(saleType), SALE_TYPE_LAYAWAY) &&
            !IsEmptyText(sys.Accounts[kLayawaySalesAccount], 11))
            bwps::text::Put(salesAccount, sizeof salesAccount, sys.Accounts[kLayawaySalesAccount]);
        else
            bwps::text::Put(salesAccount, sizeof salesAccount,
                            s_.interface.Accounts[kSalesAccount]);
        bwps::text::Put(returnsAccount, sizeof returnsAccount,
                        s_.interface.Accounts[kReturnsAccount]);
        bwps::text::Put(costAccount, sizeof costAccount, s_.interface.Accounts[kCostAccount]);
    } else {
        // Otherwise each account is built from the interface account and the group's category by
        // BuildAccountNo.
        BuildAccountNo(salesAccount, s_.interface.Accounts[kSalesAccount], category);
        BuildAccountNo(returnsAccount, s_.interface.Accounts[kReturnsAccount], category);
        BuildAccountNo(costAccount, s_.interface.Accounts[kCostAccount], category);
    }
    if (!AddLine('C', description, FieldText(salesAccount, 11), amounts[kSales], Kind::Detail) ||
        !AddLine('D', description, FieldText(returnsAccount, 11), amounts[kReturns],
                 Kind::Detail) ||
        !AddLine('D', description, FieldText(costAccount, 11), amounts[kCost], Kind::Detail))
        return false;
    net_ = Cents(net_ + amounts[kSales]);
    net_ = Cents(net_ - amounts[kReturns]);
    // The cost is added to net_ and then taken back out into costTotal_, so Final credits
    // inventory for it once. For example, sales of 100.00 with a cost of 60.00 leave net_ at
    // 100.00 and costTotal_ at 60.00.
    net_ = Cents(net_ + amounts[kCost]);
    if (!IsZero(amounts[kCost])) {
        costTotal_ = Cents(costTotal_ + amounts[kCost]);
        net_ = Cents(net_ - amounts[kCost]);
    }
    return true;
}

// A product line leaves stock (returned, comes back to it) at its cost by
// the one stock rule; the product's record keeps what the line did, so a
// product on two lines is costed from what the first left.
bool Builder::Inventory(double* amounts, const TagSalesDetail& line)
{
    // Only product lines move stock. A line of any other kind records no move.
    const char k = line.Kind;
    if (k == 'D' || k == 'M' || k == 'K' || k == 'C' || k == 'S')
        return true;
    int status = 0;
    ProductRecord* product = Product(line, status);
    if (product == nullptr)
        return SaleError("a product that does not exist", ItemText(line), status, FileNo::Products);
    ProductMove move;
    move.code = bwps::text::FieldTrimRight(line.ItemCode, sizeof line.ItemCode);
    move.lineNo = line.LineNo;
    move.quantity = line.Quantity;
    move.amount = line.Extended;
    move.valueBefore = move.valueAfter = product->Amounts[PRODUCT_VALUE];
    // Only product kinds 1 and 3 are costed. The unit cost follows the settings' cost method: 'S'
    // takes the standard cost, 'L' the last cost, and anything else the average cost.
    if (k == 'P' && (product->Kind == 1 || product->Kind == 3)) {
        const double unit = s_.costMethod == 'S'   ? product->Amounts[PRODUCT_STANDARD_COST]
                            : s_.costMethod == 'L' ? product->Amounts[PRODUCT_LAST_COST]
                                                   : product->Amounts[PRODUCT_AVERAGE_COST];
        if (!Usable(unit))
            return SaleError("a product cost is not a number or too large", ItemText(line));
        const StockMove m =
            MoveStock(product->Amounts[PRODUCT_QUANTITY], product->Amounts[PRODUCT_VALUE], unit,
                      product->UnitFactor, line.Quantity);
        // Stock moving out gives a positive cost and stock coming back in gives a negative one, so
        // a return lowers the group's cost.
        const double sign = m.out ? 1.0 : -1.0;
        product->Amounts[PRODUCT_QUANTITY] = m.quantity;
        // the stock committed to unposted sales gives up what the line
        // took, as far as it holds it (a sale brought in by import
        // committed nothing); a return commits nothing
        if (line.Quantity > 0.0) {
            const double committed = product->Amounts[PRODUCT_SECOND_QUANTITY];
            product->Amounts[PRODUCT_SECOND_QUANTITY] = std::max(0.0, committed - line.Quantity);
        }
        product->Amounts[PRODUCT_VALUE] = m.value;
        move.stock = true;
        move.cost = sign * m.cost;
        move.valueAfter = m.value;
        amounts[kCost] = Cents(amounts[kCost] + move.cost);
        LineCost(line, move.cost);
    }
    // Every product line gets a move, whether costed or not, so that Statistics can find it by the
    // line's address.
    moveOf_.emplace_back(&line, out_.moves.size());
    out_.moves.push_back(move);
    return true;
}

// A costed line keeps what its stock moved by, signed as the move (stock
// that came back in below zero, whatever the line's amount: a product
// returned at no price too), and the sale's total cost gives up the line's
// old cost for it. A line that moved nothing keeps its cost.
void Builder::LineCost(const TagSalesDetail& line, double cost)
{
    // The line's index in snap_.lines is worked out from its address, so the line must be one that
    // the snapshot holds.
    if (IsZero(cost))
        return;
    SalePosting::CostedLine costed{line, static_cast<std::size_t>(&line - snap_.lines.data())};
    costed.line.Cost = cost;
    // For example, a TotalCost of 50.00 with a line costed at 20.00 that now moved 25.00 gives a
    // total of 55.00.
    out_.totalCost = Cents(out_.totalCost - line.Cost + costed.line.Cost);
    out_.costedLines.push_back(costed);
}

// ---- The header's amounts: customer, payments, taxes, layaway, discount

bool Builder::HeaderLines()
{
    // The header amounts are gathered first, and the lines are then added in a fixed order:
    // layaway, payments, receivable, discount, taxes, completed layaway. A void sale gathers
    // nothing, so only its zero amounts reach the adders.
    std::vector<Payment> payments;
    std::vector<TaxShare> taxes;
    std::vector<std::pair<std::string, double>> ar;
    double layDebit = 0.0, layCredit = 0.0, layFinal = 0.0, paymentTotal = 0.0, taxTotal = 0.0,
           discount = 0.0;
    if (sale_.Type != SALE_TYPE_VOID) {
        if (SaleLayawayInProgress(&sale_)) {
            // For example, 50.00 tendered with no change credits the layaway account with 50.00. A
            // refund, where paid is below 0.01, debits it instead.
            const double paid = Cents(sale_.Tendered - sale_.ChangeGiven);
            if (paid >= 0.01)
                layCredit = paid;
            else
                layDebit = std::fabs(paid);
        }
        // A cash in/out debits the second tender's account by the subtotal. A negative subtotal
        // turns that into a credit and reads "CASH IN".
        if (SaleTypeIs(sale_.Type, SALE_TYPE_CASH_IN_OUT)) {
            // a cash in/out keeps its amount as its subtotal
            net_ = Cents(net_ - sale_.Subtotal);
            std::string description =
                bwps::text::FieldTrim(sale_.CashDescription, sizeof sale_.CashDescription) + " - " +
                (money::IsNegative(sale_.Subtotal) ? "CASH IN" : "CASH OUT");
            if (!AddLine('D', Cut(description, 24), FieldText(sale_.Tender2, sizeof sale_.Tender2),
                         sale_.Subtotal, Kind::CashInOut))
                return false;
        } else {
            std::string account;
            double amount = 0.0;
            if (!Customer(layFinal, account, amount))
                return false;
            if (!IsZero(amount)) {
                // Amounts on the same account are merged, so each receivable account gets one
                // line.
                bool merged = false;
                for (auto& [a, v] : ar)
                    if (a == account) {
                        v += amount;
                        merged = true;
                    }
                if (!merged)
                    ar.emplace_back(account, amount);
                net_ = Cents(net_ - amount);
            }
        }
        if (!Payments(payments, paymentTotal))
            return false;
        if (!SaleTypeIs(sale_.Type, SALE_TYPE_CASH_IN_OUT) && !Taxes(taxes, taxTotal))
            return false;
        // Only a receipt's discount is posted, as a debit to the discount account.
        if (SaleTypeIs(sale_.Type, SALE_TYPE_RECEIPT))
            discount = sale_.DiscountTaken;
    }
    if (!LayawayEntry(layDebit, 'D') || !LayawayEntry(layCredit, 'C') ||
        !ProcessPayments(paymentTotal, payments))
        return false;
    for (const auto& [account, amount] : ar) {
        if (IsZero(amount))
            continue;
        // A customer with no account posts its receivable to the balancing account.
        const std::string to = Trim(account).empty()
                                   ? FieldText(s_.interface.Accounts[kBalancingAccount], 11)
                                   : account;
        if (!AddLine('D', Description(), to, Cents(amount), Kind::Summary))
            return false;
    }
    if (!IsZero(discount)) {
        if (!AddLine('D', Description(), FieldText(s_.interface.Accounts[kDiscountAccount], 11),
                     discount, Kind::Other))
            return false;
        net_ = Cents(net_ - discount);
    }
    if (!ProcessTaxes(taxTotal, taxes))
        return false;
    if (!IsZero(layFinal)) {
        net_ = Cents(net_ - layFinal);
        AddLine('D', "POS Completed Layaway",
                FieldText(s_.sysInterface.Accounts[kLayawayAccount], 11), layFinal, Kind::Layaway);
    }
    return true;
}

// Sets what the sale leaves on the customer's receivable, and the customer's account. Without a
// customer number there is no receivable. For example, a total of 120.00 with 100.00 tendered and
// no change leaves 20.00.
bool Builder::Customer(double& layawayFinal, std::string& account, double& amount)
{
    amount = 0.0;
    account.clear();
    if (IsEmptyText(sale_.CustomerNo, sizeof sale_.CustomerNo))
        return true;
    const double paid = Cents(sale_.Tendered - sale_.ChangeGiven);
    std::string customer;
    if (SaleLayawayInProgress(&sale_)) {
        // A layaway in progress names its customer but leaves amount at zero; its payment goes to
        // the layaway account instead.
        customer = FieldText(sale_.LayawayCustomer, sizeof sale_.LayawayCustomer);
    } else if (SaleTypeIs(sale_.Type, SALE_TYPE_LAYAWAY)) {
        LayawayRecord layaway;
        const int status = snap_.Get(FileNo::LayawayHeader, CustomerKey(sale_.CustomerNo), layaway);
        if (status != 0)
            return SaleError(
                "the layaway does not exist",
                "Error in reading layaway number : " +
                    bwps::text::FieldTrimRight(sale_.CustomerNo, sizeof sale_.CustomerNo) + " ",
                status, FileNo::LayawayHeader);
        customer = FieldText(layaway.Customer, sizeof layaway.Customer);
        // The payments made before the pick-up come off the layaway
        // account: the customer is left what the layaway's payments (the
        // pick-up's among them) do not cover, nothing when paid in full.
        amount = Cents(sale_.InvoiceTotal - layaway.Prepayments);
        layawayFinal = Cents(layawayFinal + layaway.Prepayments - paid);
    } else {
        customer = FieldText(sale_.CustomerNo, sizeof sale_.CustomerNo);
        amount = Cents(sale_.InvoiceTotal - paid);
    }
    if (Trim(customer).empty())
        return true;
    CustomerRecord record;
    const int status = snap_.Get(FileNo::Customers, CustomerKey(customer.c_str()), record);
    // A customer that is named but not on file fails the sale.
    if (status != 0)
        return SaleError("the customer does not exist",
                         "Error in reading or updating customer code : " + Trim(customer), status,
                         FileNo::Customers);
    account = FieldText(record.Account, sizeof record.Account);
    return true;
}

bool Builder::Payments(std::vector<Payment>& list, double& total)
{
    // A cash in/out uses only the first tender as a payment; its second tender names the account
    // that HeaderLines debits.
    const int tenders = SaleTypeIs(sale_.Type, SALE_TYPE_CASH_IN_OUT) ? 1 : 2;
    const char* codes[2] = {sale_.Tender1, sale_.Tender2};
    const double amounts[2] = {sale_.TenderAmount1, sale_.TenderAmount2};
    for (int i = 0; i < tenders; ++i) {
        if (IsZero(amounts[i]))
            continue;
        std::string account;
        TenderRecord tender;
        const int status =
            snap_.Get(FileNo::Tenders,
                      CodeKeyOf(FileNo::Tenders, TrimRight(FieldText(codes[i], 11)), 11), tender);
        if (status == 0)
            account = FieldText(tender.Account, sizeof tender.Account);
        // A tender that is not found, or one with a blank account, falls back to the default
        // tender account.
        if (Trim(account).empty())
            account = FieldText(s_.interface.Accounts[kTenderAccount], 11);
        TagAccount record;
        const bool found =
            snap_.Get(FileNo::Accounts, posting::AccountKey(account.c_str()), record) == 0;
        // A tender counts as a bank tender only when its account is on file, is a check-register
        // account, and the store is interfaced.
        const bool bank = found && record.CheckRegister == 'Y' && s_.interfaced;
        if (!found) {
            // Noted; the account's own line settles whether the sale can go.
            error_.code = GL_ERROR_ACCOUNT;
            error_.cause = account;
        }
        std::string number;
        if (bank) {
            number = std::to_string(record.NextNumber);
            if (number.size() > 8)
                number.resize(8);
            // In bank mode 'D', each bank tender is posted here on its own line. Its description
            // ends with the invoice number when the total is negative and with the next number
            // otherwise, and the name is cut to leave room within 24 characters.
            if (s_.bankMode == 'D') {
                net_ = Cents(net_ - amounts[i]);
                std::string name =
                    bwps::text::FieldTrim(sale_.CustomerName, sizeof sale_.CustomerName);
                if (name.empty())
                    name = "Walk-in ";
                const std::string tail =
                    " - " + (sale_.InvoiceTotal < 0 ? FieldText(sale_.InvoiceNo, 11) : number);
                const std::size_t room = tail.size() < 24 ? 24 - tail.size() : 0;
                if (!AddLine('D', Cut(name, room) + tail, account, amounts[i], Kind::Summary)) {
                    total = Cents(total + sale_.TenderAmount1 + sale_.TenderAmount2);
                    return false;
                }
            }
        }
        Payment* entry = nullptr;
        // Tenders on the same account merge into one entry, and a bank tender sets the entry's
        // number.
        for (Payment& p : list)
            if (p.account == account)
                entry = &p;
        if (entry == nullptr) {
            list.push_back({account, 0.0, false, false, ""});
            entry = &list.back();
        }
        entry->amount = Cents(entry->amount + amounts[i]);
        if (amounts[i] >= 0.001)
            entry->positive = true;
        if (bank) {
            entry->bank = true;
            entry->number = number;
        }
    }
    return true;
}

bool Builder::ProcessPayments(double total, const std::vector<Payment>& list)
{
    // Makes one debit per merged tender account, described as "account: customer/number". Bank
    // entries are posted here only in mode 'S'; mode 'D' has already posted them in Payments.
    std::string customer =
        SaleLayawayInProgress(&sale_)
            ? bwps::text::FieldTrim(sale_.LayawayCustomer, sizeof sale_.LayawayCustomer)
            : bwps::text::FieldTrim(sale_.CustomerNo, sizeof sale_.CustomerNo);
    if (customer.empty())
        customer = "Walk-in";
    for (const Payment& entry : list) {
        // In any other bank mode, a bank entry gets no line and stays in net_, so Final's
        // balancing line carries its amount.
        if (IsZero(entry.amount) || (entry.bank && s_.bankMode != 'S'))
            continue;
        std::string description = Trim(FieldText(entry.account.c_str(), 11)) + ": " + customer;
        const std::string number = Trim(entry.number);
        if (!number.empty())
            description += "/" + number;
        if (!AddLine('D', Cut(description, 24), entry.account, entry.amount, Kind::Summary))
            return false;
        net_ = Cents(net_ - entry.amount);
    }
    if (!IsZero(total)) {
        if (!AddLine('D', Description(), FieldText(s_.interface.Accounts[kTenderAccount], 11),
                     total, Kind::Summary))
            return false;
        net_ = Cents(net_ - total);
    }
    return true;
}

// The tax code of the sale (the store's default when blank); a code that is
// named but not on file posts its tax as a blank one does.
std::string SaleTaxCode(const TagSalesHdr& sale, const TagSysInterface& sys)
{
    // For example, a sale with a blank tax code and a store default of "GST" gets "GST"; trailing
    // spaces are dropped in both cases.
    std::string code = TrimRight(FieldText(sale.TaxCode, sizeof sale.TaxCode));
    if (Trim(code).empty())
        code = TrimRight(FieldText(sys.DefaultTaxCode, 6));
    return code;
}

bool Builder::Taxes(std::vector<TaxShare>& list, double& total)
{
    // A receipt or a layaway in progress makes no tax lines.
    if (SaleTypeIs(sale_.Type, SALE_TYPE_RECEIPT) || SaleLayawayInProgress(&sale_))
        return true;
    const std::string code = SaleTaxCode(sale_, s_.sysInterface);
    // A blank code, or one that is not on file, sends the whole tax amount to the summary tax
    // line.
    if (Trim(code).empty()) {
        total = Cents(total + sale_.TaxAmount);
        return true;
    }
    TaxRecord tax;
    const int status = snap_.Get(FileNo::TaxTable, CodeKeyOf(FileNo::TaxTable, code, 6), tax);
    if (status == B_KEY_NOT_FOUND) {
        total = Cents(total + sale_.TaxAmount);
        return true;
    }
    if (status != 0)
        return SaleError(("the tax code " + Trim(code) + " cannot be read").c_str(),
                         "Error in reading billing code : " + Trim(code), status, FileNo::TaxTable);
    // A code whose total rate is 0.001 or less makes no tax line.
    if (!(tax.TotalRate > 0.001f))
        return true;
    // The last entry that names an account takes whatever is left, so the shares add up exactly to
    // TaxAmount.
    int last = -1;
    for (int i = 0; i < 8; ++i)
        if (!IsEmptyText(tax.Entries[i].Account, 11))
            last = i;
    double given = 0.0;
    for (int i = 0; i <= last; ++i) {
        if (IsEmptyText(tax.Entries[i].Account, 11))
            continue;
        double share;
        if (i == last) {
            share = Cents(sale_.TaxAmount - given);
        } else {
            // Worked in float. For example, tax of 10.00 with rates of 5 and 2 out of 7 gives a
            // first share of 7.14 and a last share of 10.00 - 7.14 = 2.86.
            const float part =
                tax.Entries[i].Rate / tax.TotalRate * static_cast<float>(sale_.TaxAmount);
            share = Cents(part);
        }
        given = Cents(given + share);
        const std::string account = FieldText(tax.Entries[i].Account, 11);
        TaxShare* entry = nullptr;
        for (TaxShare& t : list)
            if (t.account == account)
                entry = &t;
        if (entry == nullptr) {
            list.push_back({account, 0.0});
            entry = &list.back();
        }
        entry->amount = Cents(entry->amount + share);
    }
    return true;
}

bool Builder::ProcessTaxes(double total, const std::vector<TaxShare>& list)
{
    // Makes one credit per tax account. The summary total then goes to the system summary tax
    // account when the store is interfaced, and to kBuiltInTaxAccount when it is not.
    for (const TaxShare& entry : list) {
        if (IsZero(entry.amount))
            continue;
        if (!AddLine('C', Description(), entry.account, entry.amount, Kind::Tax))
            return false;
        net_ = Cents(net_ + entry.amount);
    }
    if (!IsZero(total)) {
        net_ = Cents(net_ + total);
        const std::string account =
            s_.interfaced ? FieldText(s_.sysInterface.Accounts[kSummaryTaxAccount], 11)
                          : std::string(kBuiltInTaxAccount);
        if (!AddLine('C', "POS System Summary-Tax", account, total, Kind::Tax))
            return false;
    }
    return true;
}

bool Builder::LayawayEntry(double amount, char side)
{
    if (IsZero(amount))
        return true;
    // A negative amount is posted on the other side. Either way, net_ follows the side that is
    // written.
    if (amount <= -0.001) {
        amount = -amount;
        side = side == 'D' ? 'C' : 'D';
    }
    if (!AddLine(side, Description(), FieldText(s_.sysInterface.Accounts[kLayawayAccount], 11),
                 amount, Kind::Layaway))
        return false;
    net_ = Cents(side == 'D' ? net_ - amount : net_ + amount);
    return true;
}

bool Builder::Final()
{
    // Example: a sale of 100.00 costing 60.00 and paid 100.00 in cash has debits of 60.00 cost and
    // 100.00 payment against a credit of 100.00 sales. The inventory credit of 60.00 balances it,
    // net_ is 0, and no balancing line is made.
    if (!IsZero(costTotal_) &&
        !AddLine('C', Description(), FieldText(s_.interface.Accounts[kInventoryAccount], 11),
                 costTotal_, Kind::Summary))
        return false;
    if (!IsZero(net_) &&
        !AddLine('D', Description(), FieldText(s_.interface.Accounts[kBalancingAccount], 11), net_,
                 Kind::Summary))
        return false;
    return true;
}

// ---- Statistics, history and the open items (the posting run's)

bool Builder::Statistics()
{
    // The products' records already carry their stock; each line adds its
    // period amounts, cost and history.
    for (const TagSalesDetail& line : snap_.lines) {
        // Billing codes and D, M and K lines get history only. Service lines also update their
        // service record through ServiceLine.
        if (line.Kind == 'D' || line.Kind == 'M' || line.Kind == 'K' || line.Kind == 'C') {
            DetailHistory(line, nullptr, 0.0);
            History(line, 0.0);
            continue;
        }
        if (line.Kind == 'S') {
            if (!ServiceLine(line))
                return false;
            DetailHistory(line, nullptr, 0.0);
            History(line, 0.0);
            continue;
        }
        // The ledger's move of the line (receipts and cash in or out have
        // none: their lines are not costed).
        const auto found = std::find_if(moveOf_.begin(), moveOf_.end(),
                                        [&](const auto& move) { return move.first == &line; });
        // Null when the line made no move, as for receipt and cash in/out lines, which DetailLines
        // does not cost.
        const ProductMove* m = found != moveOf_.end() ? &out_.moves[found->second] : nullptr;
        int status = 0;
        ProductRecord* product = Product(line, status);
        if (product == nullptr)
            return SaleError("a product that does not exist", ItemText(line), status,
                             FileNo::Products);
        const bool out = line.Quantity >= 0.001;
        const double sign = out ? 1.0 : -1.0;
        const double quantity = sign * line.Quantity;
        const double amount = sign * line.Extended;
        const int slot = s_.slot;
        double cost = 0.0;
        // The signs cancel, so the runs take the line's quantity and extended value as they are,
        // with the cost signed by direction. For example, a return of -2 at -40.00 with a cost of
        // 24.00 lowers the runs by 2, 40.00 and 24.00.
        product->Runs[0][slot] += sign * quantity;
        product->Runs[2][slot] = Cents(product->Runs[2][slot] + sign * amount);
        if (product->Kind == 1 || product->Kind == 3) {
            // A line the ledger does not cost (a receipt's, a cash in or
            // out's) carries no goods: the stock stays as it is.
            cost = m != nullptr ? std::fabs(m->cost) : 0.0;
            product->Runs[3][slot] = Cents(product->Runs[3][slot] + sign * cost);
            product->Runs[5][slot] = Cents(product->Runs[5][slot] + Cents(sign * cost));
        }
        // Recomputed from the period totals, not added to.
        product->Runs[4][slot] = Cents(product->Runs[2][slot] - product->Runs[3][slot]);
        if (out && sale_.TranDate > product->LastDate)
            product->LastDate = sale_.TranDate;
        TagProductActivity a{};
        std::memcpy(a.Code, product->Code, sizeof a.Code);
        a.Source = 'P';
        a.Date = sale_.TranDate;
        a.Period = sale_.Period;
        a.Direction = out ? '5' : '1';
        a.DocumentKind[0] = 'P';
        a.DocumentKind[1] = 'P';
        std::memcpy(a.Document, sale_.InvoiceNo, sizeof sale_.InvoiceNo);
        a.Quantity = -line.Quantity;
        // The unit cost is the line's cost over its absolute quantity; a zero quantity gives zero.
        a.UnitCost = quantity != 0.0 ? cost / quantity : 0.0;
        a.Value = -sign * cost + 0.0;  // a zero cost is stored +0.0, never -0.0
        a.SecondUnitFactor = product->SecondUnitFactor;
        a.UnitFactor = product->UnitFactor;
        out_.activity.push_back(a);
        DetailHistory(line, product, cost);
        History(line, sign * cost);
    }
    return SaleCustomer() && TaxStatistics() && OpenInvoices();
}

bool Builder::ServiceLine(const TagSalesDetail& line)
{
    // Services are kept in out_.services and matched by code bytes, so a second line of the same
    // service adds to the first line's copy. LastDate moves only forward, and only for a line that
    // goes out.
    ServiceRecord* service = nullptr;
    const std::string key = ProductKey(line.ItemCode);
    for (ServiceRecord& s : out_.services)
        if (std::memcmp(s.Code, line.ItemCode, sizeof s.Code) == 0)
            service = &s;
    if (service == nullptr) {
        ServiceRecord record;
        const int status = snap_.Get(FileNo::Services, key, record);
        if (status != 0)
            return SaleError("a service that does not exist", ItemText(line), status,
                             FileNo::Services);
        out_.services.push_back(record);
        service = &out_.services.back();
    }
    const bool out = line.Quantity >= 0.001;
    const int slot = s_.slot;
    if (out && sale_.TranDate > service->LastDate)
        service->LastDate = sale_.TranDate;
    service->Amounts[slot] = Cents(service->Amounts[slot] + Cents(line.Extended));
    service->Quantities[slot] += line.Quantity;
    return true;
}

void Builder::DetailHistory(const TagSalesDetail& line, const ProductRecord* product, double cost)
{
    // No record is made when detail history is off, or for a layaway in progress. A line with a
    // positive extended value is issued ('I') and any other is returned ('R'). The sign turns a
    // return's quantity and amount positive when they share its sign.
    if (!s_.detailHistory || SaleLayawayInProgress(&sale_))
        return;
    SalesDetailHistoryRecord h{};
    const bool issued = line.Extended > 0.0;
    const double sign = issued ? 1.0 : -1.0;
    h.Kind = issued ? 'I' : 'R';
    std::memcpy(h.InvoiceNo, line.InvoiceNo, sizeof h.InvoiceNo);
    h.LineNo = line.LineNo;
    switch (line.Kind) {
        case 'C':
            h.ItemType = 4;
            break;
        case 'S':
            h.ItemType = 6;
            break;
        case 'D':
        case 'K':
            h.ItemType = 5;
            break;
        case 'M':
            h.ItemType = 7;
            break;
        default:
            h.ItemType = product == nullptr ? 1 : product->Kind == 2 ? 2 : 3;
            break;
    }
    std::memcpy(h.ItemCode, line.ItemCode, sizeof h.ItemCode);
    std::memcpy(h.Description, line.Description, sizeof h.Description);
    std::memcpy(h.Category, line.Category, sizeof h.Category);
    h.Date = sale_.TranDate;
    h.SaleType = sale_.Type;
    h.RegisterNumber = sale_.RegisterNumber;
    std::memcpy(
        h.CustomerNo,
        SaleTypeIs(sale_.Type, SALE_TYPE_LAYAWAY) ? sale_.LayawayCustomer : sale_.CustomerNo,
        sizeof h.CustomerNo);
    std::memcpy(h.TaxCode, sale_.TaxCode, sizeof h.TaxCode);
    h.Quantity = sign * line.Quantity;
    h.UnitPrice = line.UnitValue;
    h.Amount = sign * line.Extended;
    h.Taxable = line.TaxableValue != 0.0 ? 'Y' : 'N';
    // Cost and unit cost are filled only for a product line that has a quantity.
    if (product != nullptr && line.Quantity != 0.0) {
        h.UnitCost = cost / std::fabs(line.Quantity);
        h.Cost = cost;
    }
    out_.detailHistory.push_back(h);
}

// The period's amounts of the product (sales and cost), the service
// (sales) and the sale's customer (sales and cost).
void Builder::History(const TagSalesDetail& line, double cost)
{
    const int period = s_.periodIndex;
    // For example, period 15 goes into bucket 2. A period below 0 or of 26 and above records
    // nothing.
    const int bucket = period >= kPeriodsInYear ? period - kPeriodsInYear : period;
    if (bucket < 0 || bucket >= kPeriodsInYear)
        return;
    const double amount = Cents(line.Extended);
    const std::string code = FieldText(line.ItemCode, sizeof line.ItemCode);
    if (line.Kind == 'P')
        out_.history.push_back({FileNo::ProductHistory, code, bucket, amount, Cents(cost)});
    else if (line.Kind == 'S')
        out_.history.push_back({FileNo::ServiceHistory, code, bucket, amount, 0.0});
    const char* customer =
        SaleTypeIs(sale_.Type, SALE_TYPE_LAYAWAY) ? sale_.LayawayCustomer : sale_.CustomerNo;
    // Customer statistics are skipped when the sale has no customer and for D, M and K lines.
    if (customer[0] == '\0' || customer[0] == ' ' || line.Kind == 'D' || line.Kind == 'M' ||
        line.Kind == 'K')
        return;
    out_.history.push_back(
        {FileNo::CustomerStatistics, FieldText(customer, 11), bucket, amount, Cents(cost)});
}

// The sale's customer: its balance takes what the sale left owing (a
// payment on account lowers it) and its statistics the sale or payment. A
// layaway in progress only adds what was paid on it to the customer's
// layaway slot; a completed layaway is its customer's, found through the
// layaway.
bool Builder::SaleCustomer()
{
    const bool inProgress = SaleLayawayInProgress(&sale_);
    const bool completed = SaleTypeIs(sale_.Type, SALE_TYPE_LAYAWAY) && !inProgress;
    std::string code =
        bwps::text::FieldTrimRight(inProgress ? sale_.LayawayCustomer : sale_.CustomerNo, 11);
    if (code.empty())
        return true;
    const double paid = Cents(sale_.Tendered - sale_.ChangeGiven);
    // The total already carries a receipt's discount (subtotal + tax -
    // discount): a payment of 245.00 with 5.00 discount is a total of -5.00,
    // and the customer owes 250.00 less, as receivables do in the ledger.
    double owing = Cents(sale_.InvoiceTotal - paid);
    std::string key;
    if (completed) {
        LayawayRecord layaway;
        const int status = snap_.Get(FileNo::LayawayHeader, CustomerKey(sale_.CustomerNo), layaway);
        if (status != 0)
            return SaleError("the layaway does not exist",
                             "Error in reading layaway number : " + code + " ", status,
                             FileNo::LayawayHeader);
        code = bwps::text::FieldTrimRight(layaway.Customer, sizeof layaway.Customer);
        if (code.empty())
            return true;
        key = CustomerKey(layaway.Customer);
        // What was paid on the layaway before its pick-up went to the
        // layaway account, not to the customer: the customer owes only what
        // the layaway's payments leave of its total (nothing when paid in
        // full).
        owing = Cents(sale_.InvoiceTotal - layaway.Prepayments);
    } else {
        key = CustomerKey(inProgress ? sale_.LayawayCustomer : sale_.CustomerNo);
    }
    CustomerRecord customer;
    const int status = snap_.Get(FileNo::Customers, key, customer);
    if (status != 0)
        return SaleError("the customer does not exist",
                         "Error in reading or updating customer code : " + code, status,
                         FileNo::Customers);
    const int slot = s_.slot;
    // A layaway in progress adds Tendered as it stands, without taking off change given.
    if (inProgress)
        customer.Layaways[slot] = Cents(customer.Layaways[slot] + sale_.Tendered);
    else
        CustomerStatistics(customer, owing);
    // The changed customer is handed back whole in out_.customer.
    out_.customerChanged = true;
    out_.customer = customer;
    return true;
}

// A receipt counts as a payment; any other sale as a sale (or, of no
// amount, in the second count), with what was paid on it.
void Builder::CustomerStatistics(CustomerRecord& customer, double owing)
{
    const int slot = s_.slot;
    const double paid = Cents(sale_.Tendered - sale_.ChangeGiven);
    if (SaleTypeIs(sale_.Type, SALE_TYPE_RECEIPT)) {
        // A receipt counts as a payment of the amount paid plus the discount. The last payment is
        // replaced only by a strictly later date.
        if (sale_.Tendered != 0.0 || sale_.DiscountTaken != 0.0) {
            const double payment = Cents(paid + sale_.DiscountTaken);
            customer.Payments[slot] = Cents(customer.Payments[slot] + payment);
            customer.PaymentsTotal = Cents(customer.PaymentsTotal + payment);
            if (sale_.TranDate > customer.LastPaymentDate) {
                customer.LastPaymentDate = sale_.TranDate;
                customer.LastPaymentAmount = paid;
            }
        }
    } else if (std::fabs(sale_.InvoiceTotal) >= 0.001) {
        const double net = Cents(sale_.InvoiceTotal - sale_.TaxAmount);
        // A sale on the same date as the last sale replaces the last sale amount.
        if (sale_.TranDate >= customer.LastSaleDate) {
            customer.LastSaleDate = sale_.TranDate;
            customer.LastSaleAmount = net;
        }
        ++customer.Invoices[slot];
        customer.Sales[slot] = Cents(customer.Sales[slot] + net);
        customer.Payments[slot] = Cents(customer.Payments[slot] + paid);
    } else {
        ++customer.ZeroInvoices[slot];
    }
    // For example, an owing of -30.00 adds 30.00 to CreditsTotal and lowers Balance by 30.00.
    if (owing < 0.0)
        customer.CreditsTotal = Cents(customer.CreditsTotal - owing);
    customer.Balance = Cents(customer.Balance + owing);
}

// The tax code's statistics of the period: the taxable amount and the
// tax. A layaway in progress and a receipt carry no tax; a code not on
// file keeps none (its tax went to the summary account).
bool Builder::TaxStatistics()
{
    // Only periods 0 to 25 are kept. History[0] takes the taxable amount and History[1] the tax.
    if (SaleLayawayInProgress(&sale_) || SaleTypeIs(sale_.Type, SALE_TYPE_RECEIPT))
        return true;
    const std::string code = Trim(SaleTaxCode(sale_, s_.sysInterface));
    if (code.empty())
        return true;
    const int period = s_.periodIndex;
    if (period < 0 || period >= 26)
        return true;
    TaxRecord tax;
    int status = snap_.Get(FileNo::TaxTable, CodeKeyOf(FileNo::TaxTable, code, 6), tax);
    if (status == B_KEY_NOT_FOUND)
        return true;
    if (status != 0)
        return SaleError(("the tax code " + code + " cannot be read").c_str(),
                         "Error in reading billing code : " + code, status, FileNo::TaxTable);
    tax.History[0][period] = Cents(tax.History[0][period] + sale_.TaxableAmount);
    tax.History[1][period] = Cents(tax.History[1][period] + sale_.TaxAmount);
    out_.taxChanged = true;
    out_.tax = tax;
    return true;
}

// The sale's open receivable items become posted, each with its precedence
// letter and, an invoice, the sale's cost; with customer history kept for
// an open-item customer, each gets its numbered history record and the
// sale's own history records are marked posted.
bool Builder::OpenInvoices()
{
    // A sale with no customer number marks no open items. Every other sale's open items are
    // copied, marked 'P', and given their precedence, and invoices also get the sale's total cost
    // as changed by LineCost.
    if (sale_.CustomerNo[0] == '\0' || sale_.CustomerNo[0] == ' ')
        return true;
    for (TagOpenInvoice item : snap_.openItems) {
        item.Precedence = BwOIHeader::GetPrecedence(No(FileNo::ReceivablesOpenItems), item.Type2);
        if (item.Type == 'I')
            item.SaleCost = out_.totalCost;
        item.Status = 'P';
        out_.openInvoices.push_back(item);
    }
    if (!s_.customerHistory)
        return true;
    // the items' customer: the sale's, or a completed layaway's customer
    CustomerRecord customer;
    // Customer history is copied only when the first item's customer is on file with account type
    // 'O'.
    if (!out_.openInvoices.empty() &&
        snap_.Get(FileNo::Customers, CustomerKey(out_.openInvoices.front().Customer), customer) ==
            0 &&
        customer.AccountType == 'O')
        out_.customerHistory = out_.openInvoices;
    // Only nonzero history numbers are marked.
    for (int32_t number : {sale_.HistoryNumber, sale_.SecondHistoryNumber})
        if (number != 0)
            out_.historyMarks.push_back(number);
    return true;
}

}  // namespace

// ---- The snapshot

SaleSnapshot::Held* SaleSnapshot::Find(int file, const std::string& key)
{
    // A linear search by file and by the key's bytes and length, which suits the few records that
    // one sale needs.
    for (Held& h : held_)
        if (h.file == file && h.keyLength == key.size() &&
            std::memcmp(bytes_.data() + h.key, key.data(), key.size()) == 0)
            return &h;
    return nullptr;
}

SaleSnapshot::Held& SaleSnapshot::Add(int file, const std::string& key, int status, int size)
{
    // Each key is stored in bytes_ with its record right after it. Entries hold offsets, not
    // pointers, so they stay correct when bytes_ grows.
    if (held_.empty()) {
        held_.reserve(16);
        bytes_.reserve(8192);
    }
    const std::size_t at = bytes_.size();
    bytes_.append(key);
    bytes_.append(static_cast<std::size_t>(std::max(size, 0)), '\0');
    held_.push_back(Held{file, status, at, key.size(), at + key.size(),
                         static_cast<std::size_t>(std::max(size, 0))});
    return held_.back();
}

void SaleSnapshot::Put(FileNo file, const std::string& key, const void* record, int size)
{
    const std::size_t n = static_cast<std::size_t>(std::max(size, 0));
    Held* h = Find(No(file), key);
    if (h == nullptr) {
        // A new key is stored with status 0 and the record copied in after it.
        h = &Add(No(file), key, 0, size);
    } else {
        // the record put again replaces the one held (whose bytes stay unused)
        h->status = 0;
        h->record = bytes_.size();
        h->recordLength = n;
        bytes_.append(n, '\0');
    }
    if (n > 0)
        std::memcpy(bytes_.data() + h->record, record, n);
}

void SaleSnapshot::PutStatus(FileNo file, const std::string& key, int status)
{
    // A later Get for this key returns the status with no record and makes no read.
    if (Held* h = Find(No(file), key)) {
        h->status = status;
        h->recordLength = 0;
        return;
    }
    Add(No(file), key, status, 0);
}

int SaleSnapshot::Get(FileNo file, const std::string& key, void* out, int size)
{
    // On a miss, an entry is made for the key, and the reader, if one is set, reads straight into
    // its bytes. Without a reader, the key reads as B_KEY_NOT_FOUND.
    Held* h = Find(No(file), key);
    if (h == nullptr) {
        // read straight into the bytes held
        Held& added = Add(No(file), key, B_KEY_NOT_FOUND, size);
        if (reader) {
            ++reads;
            added.status = reader(file, key, bytes_.data() + added.record, size);
        }
        // A failed read drops the record's bytes but keeps the key and its status, so the same
        // miss is answered again without another read.
        if (added.status != 0) {
            bytes_.resize(added.record);
            added.recordLength = 0;
        }
        h = &added;
    }
    // The output is zeroed first, and at most size bytes are copied into it, so a shorter record
    // leaves the rest zero.
    std::memset(out, 0, size);
    if (h->status == 0)
        std::memcpy(out, bytes_.data() + h->record,
                    std::min<std::size_t>(static_cast<std::size_t>(size), h->recordLength));
    return h->status;
}

void SaleSnapshot::PutAccount(const TagAccount& account)
{
    Put(FileNo::Accounts, posting::AccountKey(account.Number), &account, sizeof account);
}

int SaleSnapshot::GetAccount(const char* number, TagAccount& out)
{
    return Get(FileNo::Accounts, posting::AccountKey(number), out);
}

std::string ProductKey(const char* code)
{
    // The code is copied up to its first NUL or 15 bytes, whichever comes first, and the rest of
    // the key is padded with zero bytes. CustomerKey does the same at 11 bytes.
    std::string key(15, '\0');
    if (code != nullptr)
        std::memcpy(key.data(), code, strnlen(code, 15));
    return key;
}

std::string CustomerKey(const char* code)
{
    std::string key(11, '\0');
    if (code != nullptr)
        std::memcpy(key.data(), code, strnlen(code, 11));
    return key;
}

std::string CodeKeyOf(FileNo file, const std::string& code, int width)
{
    std::string key(static_cast<std::size_t>(width), '\0');
    bwps::text::StoredKey(file, key.data(), key.size(), code);
    return key;
}

SalePostingError SaleFault(const TagSalesHdr& sale, const std::string& cause,
                           const std::string& runText, int status, int operation, FileNo file)
{
    SalePostingError error;
    error.code = GL_ERROR_SALE;
    // For example, invoice "  1001 " with cause "a line of an unknown kind" gives "Sale 1001: a
    // line of an unknown kind".
    error.cause =
        "Sale " + bwps::text::FieldTrim(sale.InvoiceNo, sizeof sale.InvoiceNo) + ": " + cause;
    error.runText = runText;
    error.status = status;
    error.operation = operation;
    error.file = file;
    return error;
}

bool BuildSalePosting(const SalePostingSettings& settings, SaleSnapshot& snapshot, SalePosting& out,
                      SalePostingError& error)
{
    // The output and the error are reset first, so nothing from an earlier build survives.
    out = SalePosting{};
    error = SalePostingError{};
    Builder builder(settings, snapshot, out, error);
    if (!builder.Build())
        return false;
    // Cleared on success, so an account error that Payments only noted does not reach the caller
    // when every line passed AddLine.
    error = SalePostingError{};
    return true;
}

bool CheckSalePosting(const SalePostingSettings& settings, SaleSnapshot& snapshot,
                      const SalePosting& posting, SalePostingError& error)
{
    // Checks the posting as a whole. Every line must have a usable account under the same rules as
    // AddLine, the debits must equal the credits, and the inventory credit must equal what the
    // stock moves cost.
    error = SalePostingError{};
    const auto fail = [&](int code, const std::string& cause, const std::string& runText) {
        error = SaleFault(snapshot.sale, cause, runText);
        error.code = code;
        // For an account error, the cause is the bare account rather than the text that starts
        // with the sale's number.
        if (code == GL_ERROR_ACCOUNT)
            error.cause = cause;
        return false;
    };
    double debit = 0.0, credit = 0.0;
    for (const SalePostingLine& l : posting.ledger) {
        (l.line.DebitCredit == 'D' ? debit : credit) += l.line.Amount;
        TagAccount record;
        const std::string account = FieldText(l.line.Account, sizeof l.line.Account);
        if (Trim(account).empty())
            return fail(GL_ERROR_ACCOUNT, "", NoAccountText(l.line));
        const int status =
            snapshot.Get(FileNo::Accounts, posting::AccountKey(account.c_str()), record);
        if (status != 0 && (settings.interfaced || !settings.unlistedAccounts))
            return fail(GL_ERROR_ACCOUNT, account,
                        "Error in reading or updating account : " + Trim(account));
        if (status == 0 && record.Kind != 'D')
            return fail(GL_ERROR_ACCOUNT, account,
                        "Account " + Trim(account) + " is not a detail account.");
    }
    // Each side is rounded to cents first. For example, debits of 160.00 against credits of 159.99
    // differ by 0.01 and fail.
    if (std::fabs(Cents(debit) - Cents(credit)) >= 0.005) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "The sale's ledger lines do not balance (debits %.2f, credits %.2f).", debit,
                      credit);
        return fail(GL_ERROR_SALE, "its ledger lines do not balance", text);
    }
    double drops = 0.0;
    for (const ProductMove& m : posting.moves)
        if (m.stock)
            drops += m.cost;
    // Only moves that touched stock count, with returns negative. For example, costs of 60.00 and
    // -10.00 need an inventory credit of 50.00.
    if (std::fabs(Cents(drops) - Cents(posting.inventoryCredit)) >= 0.005) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "The sale's inventory credit %.2f is not what its stock loses (%.2f).",
                      posting.inventoryCredit, drops);
        return fail(GL_ERROR_SALE, "its inventory credit is not what its stock loses", text);
    }
    return true;
}

}  // namespace bwps
