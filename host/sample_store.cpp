#include "host/sample_store.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "bwps/fixed_text.h"
#include "bwps/money.h"
#include "bwps/records/accounts.h"
#include "bwps/records/counters.h"
#include "bwps/records/general.h"
#include "bwps/records/layaways.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/products.h"
#include "bwps/records/sales.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "fx.h"

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;
namespace money = bwps::money;

namespace host {
namespace {

using bwps::text::Put;

// Writes records into one data file; the first failure is kept.
class Writer {
public:
    Writer(const FilePath& path, FileNo file, std::string& error) : file_(file), error_(error)
    {
        const Status s = table_.OpenPath(file, path(file).c_str());
        if (!s.Ok())
            Fail(s, "open");
    }
    template <class R>
    void Insert(R& record)
    {
        if (!error_.empty())
            return;
        const Status s = table_.Insert(record);
        if (!s.Ok())
            Fail(s, "insert into");
    }

    // The highest identifier of the open-invoice details (key 3), 0 when
    // there is none.
    int32_t LastId()
    {
        if (!error_.empty())
            return 0;
        TagOpenInvoice last{};
        KeyBuffer key;
        table_.SetKey(3);
        const Status s = table_.Get(B_GET_LAST, key, last);
        table_.SetKey(0);
        return s.Ok() ? last.Id : 0;
    }

private:
    void Fail(const Status& s, const char* what)
    {
        if (error_.empty())
            error_ = "cannot " + std::string(what) + " data file " +
                     std::to_string(bwps::No(file_)) + " (record-manager status " +
                     std::to_string(s.status) + ")";
    }
    Table table_;
    FileNo file_;
    std::string& error_;
};

// The tenders a sale's header holds.
constexpr size_t kTenderSlots = 2;

// Lines of kinds 'D', 'M' and 'K' carry no amount of the sale.
bool Counted(char kind)
{
    return kind != 'D' && kind != 'M' && kind != 'K';
}

// A product kept in stock at the cost and sold at the price, as a new
// product of the product editor starts: one unit in each unit, so the
// editor saves it as it stands.
ProductRecord NewProduct(const char* code, const char* description, double cost, double price)
{
    ProductRecord p{};
    Put(p.Code, code);
    Put(p.Description, description);
    std::memcpy(p.YesNo, "NYNNN", sizeof p.YesNo);
    p.AssemblyOnly = 'N';
    p.CodePrinted = 'Y';
    Put(p.Unit1, "EA");
    Put(p.Unit2, "EA");
    p.Kind = 1;
    p.UnitFactor = 1;
    p.SecondUnitFactor = 1;
    p.Status = 'A';
    p.Amounts[PRODUCT_PRICE] = price;
    p.Amounts[PRODUCT_AVERAGE_COST] = p.Amounts[PRODUCT_LAST_COST] =
        p.Amounts[PRODUCT_STANDARD_COST] = cost;
    return p;
}

// A service sold at the price, as a new service of the service editor
// starts.
ServiceRecord NewService(const char* code, const char* description, double price)
{
    ServiceRecord s{};
    Put(s.Code, code);
    Put(s.Description, description);
    std::memcpy(s.Flags, "YNNN", sizeof s.Flags);
    s.UnitFactor = 1;
    s.Status = 'A';
    s.Price = price;
    return s;
}

// The goods a layaway holds: its lines in the layaway lines file, their
// total (the counted lines) and the tax on them.
struct LayawayGoods {
    std::vector<LayawayLineRecord> lines;
    double total = 0.0;
    double tax = 0.0;
};

// A layaway's sale that is neither its deposit nor its pick-up pays on it
// alone; the deposit rings the goods into the layaway, the pick-up takes
// them from it.
bool LayawayInProgress(const RungSale& sale)
{
    return SaleTypeIs(sale.type, SALE_TYPE_LAYAWAY) && !sale.layawayCompleted;
}

// The goods a layaway's deposit rings, as the layaway keeps them: each line
// with its amount, their total and the tax on it at the sale's rate.
LayawayGoods DepositGoods(const RungSale& sale)
{
    LayawayGoods goods;
    double total = 0.0;
    for (const RungLine& l : sale.lines) {
        // the codes as the sale keeps them (given in the stored form)
        LayawayLineRecord line{};
        Put(line.Number, sale.customer);
        line.LineType = l.kind;
        Put(line.ProductCode, l.item);
        line.Quantity = l.quantity;
        line.UnitPrice = l.price;
        line.Amount = Counted(l.kind) ? money::Cents(l.quantity * l.price) : 0.0;
        total += line.Amount;
        goods.lines.push_back(line);
    }
    goods.total = money::Cents(total);
    goods.tax = sale.taxCode.empty() ? 0.0 : money::Cents(goods.total * sale.taxRate / 100.0);
    return goods;
}

// The header and lines of a rung sale, with every amount the register
// stores: each line's amount rung (at 128 and 136), the subtotal of the
// counted lines, the tax on it, a receipt's discount, the total (subtotal
// + tax - discount), the tenders, the amount tendered (the tenders and the
// change) and the change given. A void keeps its lines and no amounts. A
// layaway's deposit and payments keep no lines and no goods (the layaway
// keeps the goods); its pick-up rings the goods the layaway holds,
// `pickUp`, with their tax.
std::pair<TagSalesHdr, std::vector<TagSalesDetail>> Build(const RungSale& sale,
                                                          const LayawayGoods* pickUp = nullptr)
{
    TagSalesHdr h{};
    Put(h.InvoiceNo, sale.invoice);
    h.Type = sale.type;
    h.TranDate = sale.date;
    Put(h.CustomerNo, sale.customer);
    Put(h.CustomerName, sale.customerName);
    Put(h.CashDescription, sale.salesperson);
    Put(h.LayawayCustomer, sale.layawayCustomer);
    if (sale.layawayCompleted)
        h.Flags |= SALE_LAYAWAY_COMPLETED;
    const bool taxed = !sale.taxCode.empty();
    if (taxed)
        Put(h.TaxCode, sale.taxCode);
    h.FirstLineOffset = -1;  // the lines are in the sales-lines file
    h.Flags |= 8;            // the day's sales journal was printed
    std::vector<TagSalesDetail> lines;
    double subtotal = 0.0;
    int16_t n = 1;
    const auto add = [&](char kind, const char* item, size_t width, double quantity, double price,
                         double amount) {
        TagSalesDetail d{};
        std::memcpy(d.InvoiceNo, h.InvoiceNo, sizeof d.InvoiceNo);
        d.LineNo = n++;
        d.Kind = kind;
        Put(d.ItemCode, std::string_view(item, strnlen(item, width)));
        d.Quantity = quantity;
        d.UnitPrice = d.UnitValue = price;
        d.LineAmount = d.Extended = amount;
        if (taxed)
            d.TaxableValue = amount;
        subtotal += amount;
        lines.push_back(d);
    };
    if (pickUp != nullptr) {
        for (const LayawayLineRecord& l : pickUp->lines)
            add(l.LineType, l.ProductCode, sizeof l.ProductCode, l.Quantity, l.UnitPrice,
                Counted(l.LineType) ? l.Amount : 0.0);
    } else if (!LayawayInProgress(sale)) {
        for (const RungLine& l : sale.lines)
            add(l.kind, l.item.c_str(), l.item.size(), l.quantity, l.price,
                Counted(l.kind) ? money::Cents(l.quantity * l.price) : 0.0);
    }
    if (pickUp != nullptr) {
        h.Subtotal = pickUp->total;
        h.TaxAmount = pickUp->tax;
        if (taxed)
            h.TaxableAmount = h.Subtotal;
    } else if (sale.type != SALE_TYPE_VOID) {
        h.Subtotal = money::Cents(subtotal);
        h.TaxAmount = taxed ? money::Cents(h.Subtotal * sale.taxRate / 100.0) : 0.0;
        if (taxed)
            h.TaxableAmount = h.Subtotal;
    }
    // the header's two tender slots (a third tender is refused before a
    // sale is built); a slot no tender takes, a void sale's both, is an
    // empty code in its declared form
    char* codes[kTenderSlots] = {h.Tender1, h.Tender2};
    for (const size_t slot : {offsetof(TagSalesHdr, Tender1), offsetof(TagSalesHdr, Tender2)})
        Put(reinterpret_cast<char*>(&h) + slot, sizeof h.Tender1, "",
            bwps::text::PadOf(FileNo::SalesHeader, static_cast<int>(slot)));
    if (sale.type != SALE_TYPE_VOID) {
        if (SaleTypeIs(sale.type, SALE_TYPE_RECEIPT))
            h.DiscountTaken = money::Cents(sale.discount);
        h.InvoiceTotal = money::Cents(h.Subtotal + h.TaxAmount - h.DiscountTaken);
        if (!SaleTypeIs(sale.type, SALE_TYPE_RECEIPT) &&
            !SaleTypeIs(sale.type, SALE_TYPE_CASH_IN_OUT))
            h.NetTotal = h.InvoiceTotal;
        for (size_t i = 0; i < sale.tenders.size() && i < kTenderSlots; ++i) {
            const RungTender& t = sale.tenders[i];
            // tender codes as the tender file keeps them: blank padded to 10
            char padded[12];
            std::snprintf(padded, sizeof padded, "%-10s", t.code.c_str());
            Put(codes[i], sizeof h.Tender1, padded);
            if (i == 0)
                h.TenderAmount1 = t.amount;
            else
                h.TenderAmount2 = t.amount;
            h.Tendered = money::Cents(h.Tendered + t.amount);
        }
        h.ChangeGiven = money::Cents(sale.changeGiven);
        h.Tendered = h.TenderedCopy = money::Cents(h.Tendered + h.ChangeGiven);
    }
    return {h, lines};
}

// The counter the open items are numbered from (of the counters record of
// the general file) at least at `number`, as the program keeps it when it
// numbers an item: the next item it numbers itself comes after those
// written here. A company whose counters are not written yet takes them
// from the files.
void KeepOpenItemCounterPast(const FilePath& path, int32_t number, std::string& error)
{
    if (!error.empty())
        return;
    Table general;
    Status s = general.OpenPath(FileNo::General, path(FileNo::General).c_str());
    TagIndexValues counters{};
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_INDEXVALUES, sizeof counters.Key);
    if (s.Ok())
        s = general.Get(B_GET_EQUAL, key.bytes, &counters, INDEX_VALUES_SIZE);
    if (s.Is(B_KEY_NOT_FOUND))
        return;
    if (s.Ok() && counters.OpenInvoices < number) {
        counters.OpenInvoices = number;
        s = general.Write(B_UPDATE, &counters, INDEX_VALUES_SIZE, &key);
    }
    if (!s.Ok())
        error = "cannot keep the open items' counter (record-manager status " +
                std::to_string(s.status) + ")";
}

// What a sale leaves on its customer's account, as the sale entry leaves
// it: an open item and its header. A sale (type 1) that left an amount
// owing is an invoice, one that left an amount in the customer's favour (a
// return on account) a credit memo; a receipt (type 5) a payment: the
// money paid as its amount and the discount taken as its discount, which
// the open-item readers add (a 196.00 payment with a 4.00 discount settles
// 200.00). A layaway's pick-up (`pickedUp`: its layaway before the
// pick-up) that the layaway's payments leave short of its total leaves the
// layaway's customer an invoice for the rest, one paid over it a credit
// memo.
void AddOpenItem(const FilePath& path, const TagSalesHdr& h, const LayawayRecord* pickedUp,
                 std::string& error)
{
    const char* customer = pickedUp != nullptr ? pickedUp->Customer : h.CustomerNo;
    if (customer[0] == '\0' || customer[0] == ' ')
        return;
    const double paid = money::Cents(h.Tendered - h.ChangeGiven);
    char type = 0;
    double amount = 0.0, discount = 0.0;
    if (SaleTypeIs(h.Type, SALE_TYPE_RECEIPT)) {
        type = 'P';
        amount = paid;
        discount = money::Cents(h.DiscountTaken);
    } else if (h.Type == 1 || pickedUp != nullptr) {
        const double payments = pickedUp != nullptr ? pickedUp->Prepayments + paid : paid;
        const double owed = money::Cents(h.InvoiceTotal - payments);
        type = owed < 0.0 ? 'C' : 'I';
        amount = std::fabs(owed);
    }
    if (type == 0 || std::fabs(amount) + std::fabs(discount) < 0.005)
        return;
    Writer items(path, FileNo::ReceivablesOpenItems, error);
    TagOpenInvoice d{};
    std::memcpy(d.Customer, customer, sizeof d.Customer);
    std::memcpy(d.Invoice, h.InvoiceNo, sizeof d.Invoice);
    std::memcpy(d.Reference, h.InvoiceNo, sizeof d.Reference);
    d.Type = type;
    d.Type2 = '1';
    d.Status = 'O';
    d.Id = items.LastId() + 1;
    d.Date = h.TranDate;
    d.Amount = amount;
    d.Discount = discount;
    d.Precedence = '1';
    items.Insert(d);
    KeepOpenItemCounterPast(path, d.Id, error);
    // the header as the open-item header keeper totals its one item
    Writer heads(path, FileNo::ReceivablesOpenHeaders, error);
    TagOpenInvoiceHdr o{};
    std::memcpy(o.Customer, customer, sizeof o.Customer);
    std::memcpy(o.Invoice, h.InvoiceNo, sizeof o.Invoice);
    std::memcpy(o.Reference, h.InvoiceNo, sizeof o.Reference);
    o.Type = type;
    o.Precedence = '1';
    o.MainId = d.Id;
    o.Date = h.TranDate;
    if (type == 'I') {
        o.Balance = o.ChargesTotal = amount;
    } else if (type == 'C') {
        o.MemoTotal = amount;
        o.Balance = -amount;
    } else {
        o.PaymentsTotal = amount;
        o.DiscountTotal = discount;
        o.Balance = -amount;
    }
    o.BalanceLessDiscount = o.Balance - o.DiscountTotal;
    heads.Insert(o);
}

// The layaway a layaway's sale names (at 20); false when it has none yet.
bool FindLayaway(const FilePath& path, const std::string& number, LayawayRecord& l)
{
    Table layaways;
    KeyBuffer key;
    Put(reinterpret_cast<char*>(key.bytes), sizeof l.Number, number);
    return layaways.OpenPath(FileNo::LayawayHeader, path(FileNo::LayawayHeader).c_str()).Ok() &&
           layaways.Get(B_GET_EQUAL, key, l).Ok();
}

// The goods layaway `l` holds: its lines, their total and its tax. False
// with the reason when they cannot be read.
bool HeldGoods(const FilePath& path, const LayawayRecord& l, LayawayGoods& goods,
               std::string& error)
{
    Table lines;
    Status s = lines.OpenPath(FileNo::LayawayDetail, path(FileNo::LayawayDetail).c_str());
    KeyBuffer key;
    std::memcpy(key.bytes, l.Number, sizeof l.Number);
    LayawayLineRecord line{};
    double total = 0.0;
    if (s.Ok())
        s = lines.Get(B_GET_GE, key, line);
    for (; s.Ok() && std::memcmp(line.Number, l.Number, sizeof l.Number) == 0;
         s = lines.Get(B_GET_NEXT, key, line)) {
        goods.lines.push_back(line);
        if (Counted(line.LineType))
            total += line.Amount;
    }
    if (!s.Ok() && !s.Is(B_END_OF_FILE) && !s.Is(B_KEY_NOT_FOUND)) {
        error = "cannot read the lines of layaway " + bwps::text::FieldTrimRight(l.Number, 11) +
                " (record-manager status " + std::to_string(s.status) + ")";
        return false;
    }
    goods.total = money::Cents(total);
    goods.tax = l.Amount136;
    return true;
}

// Whether a layaway's sale is refused on the layaway as it stands
// (`found`: the layaway `l` exists), and for a pick-up the goods it
// takes. True with the reason: a sale on a layaway already picked up, a
// pick-up of a layaway no deposit made, or rung with goods of its own, or
// of a layaway whose lines do not add up to its total; a payment that
// rings goods.
bool LayawayRefuses(const FilePath& path, const RungSale& sale, bool found, const LayawayRecord& l,
                    LayawayGoods& pickUp, std::string& error)
{
    const std::string number = bwps::text::TrimRight(sale.customer);
    const std::string invoice = "invoice " + sale.invoice + ": ";
    if (found && l.HeldByInvoice != 0) {
        error = invoice + "layaway " + number + " was picked up (final receipt " +
                bwps::text::FieldTrimRight(l.FinalReceipt, sizeof l.FinalReceipt) +
                "); nothing more is rung on it";
        return true;
    }
    if (!sale.layawayCompleted) {
        if (found && !sale.lines.empty()) {
            error = invoice + "a payment on layaway " + number +
                    " rings no goods: its deposit rang them";
            return true;
        }
        return false;
    }
    if (!found) {
        error = invoice + "the pick-up names layaway " + number + ", which no deposit made";
        return true;
    }
    if (!sale.lines.empty()) {
        error = invoice + "a pick-up takes the goods layaway " + number +
                " holds; it rings none of its own";
        return true;
    }
    if (!HeldGoods(path, l, pickUp, error))
        return true;
    if (!money::IsZero(pickUp.total - l.Total)) {
        error = invoice + "the lines of layaway " + number + " do not add up to its total";
        return true;
    }
    return false;
}

// A layaway's sale keeps its layaway (named at 20): the deposit makes it,
// for the layaway's customer, with the goods it rang (its lines, their
// total and their tax); each sale adds what was paid on it to the
// layaway's payments, and the pick-up makes its invoice the layaway's
// final receipt.
void KeepLayaway(const FilePath& path, const TagSalesHdr& h, const LayawayGoods& deposit,
                 std::string& error)
{
    if (!SaleTypeIs(h.Type, SALE_TYPE_LAYAWAY) || !error.empty())
        return;
    Table layaways;
    Status s = layaways.OpenPath(FileNo::LayawayHeader, path(FileNo::LayawayHeader).c_str());
    LayawayRecord l{};
    KeyBuffer key;
    std::memcpy(key.bytes, h.CustomerNo, sizeof l.Number);
    if (s.Ok())
        s = layaways.Get(B_GET_EQUAL, key, l);
    const double paid = money::Cents(h.Tendered - h.ChangeGiven);
    if (s.Is(B_KEY_NOT_FOUND)) {
        l = LayawayRecord{};
        std::memcpy(l.Number, h.CustomerNo, sizeof l.Number);
        std::memcpy(l.Customer, h.LayawayCustomer, sizeof l.Customer);
        l.Date = h.TranDate;
        l.DueDays = 30;
        l.Total = deposit.total;
        l.Amount136 = deposit.tax;
        l.Prepayments = paid;
        s = layaways.Insert(l);
        if (s.Ok()) {
            Writer lines(path, FileNo::LayawayDetail, error);
            for (LayawayLineRecord line : deposit.lines)
                lines.Insert(line);
        }
    } else if (s.Ok()) {
        l.Prepayments = money::Cents(l.Prepayments + paid);
        if ((h.Flags & SALE_LAYAWAY_COMPLETED) != 0) {
            l.HeldByInvoice = 1;
            Put(l.FinalReceipt, std::string_view(h.InvoiceNo, strnlen(h.InvoiceNo, 11)));
        }
        s = layaways.Update(l);
    }
    if (!s.Ok() && error.empty())
        error = "cannot keep layaway " + bwps::text::FieldTrimRight(h.CustomerNo, 11) +
                " (record-manager status " + std::to_string(s.status) + ")";
}

// Keeps the lines in the register's detail file, the way a register does
// that has not yet handed them to the sales-lines file, and enters the
// register in the register file when it is new.
bool AddToRegister(const FilePath& path, const std::string& dataFolder, int number, TagSalesHdr& h,
                   const std::vector<TagSalesDetail>& lines, std::string& error)
{
    char name[sizeof(RegisterRecord::Name) + 1];
    std::snprintf(name, sizeof name, "%-11s", ("REG" + std::to_string(number)).c_str());
    {
        Table registers;
        Status s = registers.OpenPath(FileNo::Registers, path(FileNo::Registers).c_str());
        RegisterRecord reg{};
        KeyBuffer key;
        std::memcpy(key.bytes, name, sizeof reg.Name);
        if (s.Ok())
            s = registers.Get(B_GET_EQUAL, key, reg);
        if (s.Is(B_KEY_NOT_FOUND)) {
            reg = RegisterRecord{};
            std::memcpy(reg.Name, name, sizeof reg.Name);
            s = registers.Insert(reg);
        }
        if (!s.Ok()) {
            error = "cannot enter register " + std::to_string(number) + " (record-manager status " +
                    std::to_string(s.status) + ")";
            return false;
        }
    }
    const std::string file = dataFolder + "/REG" + std::to_string(number) + ".db";
    std::error_code ec;
    const auto size = std::filesystem::exists(file, ec) ? std::filesystem::file_size(file, ec) : 0;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    for (const TagSalesDetail& d : lines)
        out.write(reinterpret_cast<const char*>(&d), sizeof d);
    out.close();
    if (!out || ec) {
        error = "cannot write " + file;
        return false;
    }
    h.RegisterNumber = static_cast<int16_t>(number);
    h.FirstLineOffset = static_cast<int32_t>(size);
    return true;
}

// The sample store's day.
std::vector<RungSale> SampleDay(int32_t day)
{
    auto sale = [day](const char* invoice) {
        RungSale s;
        s.invoice = invoice;
        s.date = day;
        s.taxCode = "ST";
        s.taxRate = 5.0;
        return s;
    };
    std::vector<RungSale> sales;
    RungSale s = sale("0000001001");  // cash
    s.lines = {{'P', "WIDGET", 2, 12.5}};
    s.tenders = {{"CASH", 26.25}};
    sales.push_back(s);
    s = sale("0000001002");  // on account
    s.customer = "C100";
    s.lines = {{'S', "INSTALL", 1, 60.0}, {'C', "FRT", 1, 5.0}};
    sales.push_back(s);
    s = sale("0000001003");  // a return
    s.lines = {{'P', "GADGET", -1, 30.0}};
    s.tenders = {{"CASH", -31.50}};
    sales.push_back(s);
    s = sale("0000001004");  // voided at the register
    s.type = SALE_TYPE_VOID;
    s.lines = {{'P', "WIDGET", 1, 12.5}};
    sales.push_back(s);
    s = sale("0000001005");  // its lines only in register 1's detail file
    s.lines = {{'P', "WIDGET", 1, 12.5}};
    s.tenders = {{"CASH", 13.13}};
    s.registerNumber = 1;
    sales.push_back(s);
    s = sale("0000001006");  // two tenders
    s.lines = {{'P', "GADGET", 2, 30.0}};
    s.tenders = {{"CASH", 40.0}, {"CHECK", 23.0}};
    sales.push_back(s);
    return sales;
}

// Quotes the register keeps for the sample customer.
std::vector<RungSale> SampleQuotes(int32_t day)
{
    RungSale q;
    q.invoice = "Q000000001";
    q.date = day;
    q.customer = "C100";
    q.taxCode = "ST";
    q.taxRate = 5.0;
    q.lines = {{'P', "GADGET", 3, 30.0}, {'S', "INSTALL", 1, 60.0}};
    return {q};
}

// Records written in one transaction by the store writers.
constexpr int kBatch = 500;

// Calls `each` for 0 .. total-1, kBatch calls a transaction, until `error`
// holds a reason.
void WriteInBatches(int total, std::string& error, const std::function<void(int)>& each)
{
    for (int i = 0; i < total && error.empty(); i += kBatch) {
        bwps::WriteBatch batch;
        if (!batch.Begun().Ok()) {
            error = "cannot begin a transaction";
            return;
        }
        for (int j = i; j < total && j < i + kBatch && error.empty(); ++j)
            each(j);
        if (!batch.Commit().Ok() && error.empty())
            error = "cannot end a transaction";
    }
}

// The stock a register commits as it rings a sale, by product code: each
// product line's quantity, the goods a layaway's deposit rings into the
// layaway; a pick-up's goods were committed by the deposit, a return and a
// void commit nothing. The posting takes what it posts off the stock on
// hand and off what is committed.
using Committed = std::map<std::string, double>;
void Commit(const RungSale& sale, const LayawayGoods& deposit, Committed& committed)
{
    if (sale.type == SALE_TYPE_VOID)
        return;
    if (SaleTypeIs(sale.type, SALE_TYPE_LAYAWAY)) {
        for (const LayawayLineRecord& l : deposit.lines)
            if (l.LineType == SALE_LINE_PRODUCT && l.Quantity > 0.0)
                committed[std::string(l.ProductCode,
                                      strnlen(l.ProductCode, sizeof l.ProductCode))] += l.Quantity;
        return;
    }
    for (const RungLine& l : sale.lines)
        if (l.kind == SALE_LINE_PRODUCT && l.quantity > 0.0)
            committed[l.item] += l.quantity;
}

// Adds what the sales committed to each stocked product (kinds 1 and 3)
// of the products file; a code not on file (or a company without the
// file) is left to the posting to report.
void CommitStock(const FilePath& path, const Committed& committed, std::string& error)
{
    if (committed.empty())
        return;
    Table products;
    Status s = products.OpenPath(FileNo::Products, path(FileNo::Products).c_str());
    if (s.Is(B_FILE_NOT_FOUND))
        return;  // no product is kept in stock
    for (auto at = committed.begin(); s.Ok() && at != committed.end(); ++at) {
        KeyBuffer key;
        Put(reinterpret_cast<char*>(key.bytes), sizeof ProductRecord::Code, at->first);
        ProductRecord p{};
        s = products.Get(B_GET_EQUAL, key, p);
        if (s.Is(B_KEY_NOT_FOUND)) {
            s = Status{};
            continue;
        }
        if (s.Ok() && (p.Kind == 1 || p.Kind == 3)) {
            p.Amounts[PRODUCT_SECOND_QUANTITY] =
                money::Round(p.Amounts[PRODUCT_SECOND_QUANTITY] + at->second, 4);
            s = products.Update(p);
        }
    }
    if (!s.Ok())
        error = "cannot commit the stock the sales took (record-manager status " +
                std::to_string(s.status) + ")";
}

// A walk-in sale (no customer; not a layaway's, a receipt, a cash in or
// out or a void) is paid its total, the change given back: what it was
// paid otherwise would go on no customer's account. True with the reason.
bool WalkInRefused(const RungSale& sale, const TagSalesHdr& h, std::string& error)
{
    if (!sale.customer.empty() || sale.type == SALE_TYPE_VOID ||
        SaleTypeIs(sale.type, SALE_TYPE_LAYAWAY) || SaleTypeIs(sale.type, SALE_TYPE_RECEIPT) ||
        SaleTypeIs(sale.type, SALE_TYPE_CASH_IN_OUT))
        return false;
    const double paid = money::Cents(h.Tendered - h.ChangeGiven);
    if (money::IsZero(paid - h.InvoiceTotal))
        return false;
    char text[160];
    std::snprintf(text, sizeof text,
                  ": a walk-in sale is paid its total, %.2f, the change given back; paid %.2f "
                  "it would leave %.2f on no account",
                  +h.InvoiceTotal, paid, money::Cents(paid - h.InvoiceTotal));
    error = "invoice " + sale.invoice + text;
    return true;
}

// A sale the header cannot hold: more tenders than its two slots. True
// with the reason.
bool TendersRefused(const std::vector<RungSale>& sales, std::string& error)
{
    for (const RungSale& sale : sales)
        if (sale.tenders.size() > kTenderSlots) {
            error = "invoice " + sale.invoice + ": a sale keeps two tenders, not " +
                    std::to_string(sale.tenders.size());
            return true;
        }
    return false;
}

}  // namespace

bool RingSales(const FilePath& path, const std::string& dataFolder,
               const std::vector<RungSale>& sales, std::string& error)
{
    error.clear();
    if (TendersRefused(sales, error))
        return false;
    Writer headers(path, FileNo::SalesHeader, error);
    Writer lines(path, FileNo::SalesDetail, error);
    Committed committed;
    for (const RungSale& sale : sales) {
        if (!error.empty())
            break;
        const bool layaway = SaleTypeIs(sale.type, SALE_TYPE_LAYAWAY);
        LayawayRecord held{};
        LayawayGoods pickUp, deposit;
        if (layaway) {
            const bool found = FindLayaway(path, sale.customer, held);
            if (LayawayRefuses(path, sale, found, held, pickUp, error))
                break;
            if (!found)
                deposit = DepositGoods(sale);
        }
        auto [h, l] = Build(sale, layaway && sale.layawayCompleted ? &pickUp : nullptr);
        if (WalkInRefused(sale, h, error))
            break;
        if (sale.registerNumber == 0 || l.empty()) {
            headers.Insert(h);
            for (TagSalesDetail& d : l)
                lines.Insert(d);
        } else {
            if (!AddToRegister(path, dataFolder, sale.registerNumber, h, l, error))
                break;
            headers.Insert(h);
        }
        AddOpenItem(path, h, layaway && sale.layawayCompleted ? &held : nullptr, error);
        KeepLayaway(path, h, deposit, error);
        Commit(sale, deposit, committed);
    }
    // what the sales written commit, a refused sale's reason kept first
    std::string committing;
    CommitStock(path, committed, committing);
    if (error.empty())
        error = committing;
    return error.empty();
}

bool KeepQuotes(const FilePath& path, const std::vector<RungSale>& quotes, std::string& error)
{
    error.clear();
    if (TendersRefused(quotes, error))
        return false;
    Writer headers(path, FileNo::QuoteHeader, error);
    Writer lines(path, FileNo::QuoteDetail, error);
    for (const RungSale& quote : quotes) {
        auto [h, l] = Build(quote);
        headers.Insert(h);
        for (TagSalesDetail& d : l)
            lines.Insert(d);
    }
    return error.empty();
}

bool HasSales(const FilePath& path)
{
    Table sales;
    if (!sales.OpenPath(FileNo::SalesHeader, path(FileNo::SalesHeader).c_str()).Ok())
        return false;
    KeyBuffer key;
    TagSalesHdr h;
    return sales.Get(B_GET_FIRST, key, h).Ok();
}

bool AddSampleStore(const FilePath& path, const std::string& dataFolder, int32_t day,
                    std::string& error)
{
    error.clear();
    {
        Writer taxes(path, FileNo::TaxTable, error);
        TaxRecord t{};
        Put(t.Code, "ST", ' ');
        t.TotalRate = 5.0f;
        Put(t.Entries[0].Account, "21042", ' ');
        t.Entries[0].Rate = 5.0f;
        taxes.Insert(t);
    }
    {
        Writer products(path, FileNo::Products, error);
        struct Item {
            const char* code;
            const char* description;
            double cost, price;  // the price the day's sales ring
        };
        for (const Item& item :
             {Item{"WIDGET", "Widget, blue", 4.0, 12.5}, Item{"GADGET", "Gadget", 18.0, 30.0}}) {
            ProductRecord p = NewProduct(item.code, item.description, item.cost, item.price);
            products.Insert(p);
        }
        Writer services(path, FileNo::Services, error);
        ServiceRecord s = NewService("INSTALL", "Installation", 60.0);
        services.Insert(s);
        Writer codes(path, FileNo::BillingCodes, error);
        BillingCodeRecord b{};
        Put(b.Code, "FRT", ' ');
        Put(b.Account, "4501", ' ');
        codes.Insert(b);
        Writer customers(path, FileNo::Customers, error);
        CustomerRecord c{};
        Put(c.Code, "C100");
        Put(c.Name, "Corner Cafe");
        c.Status = 'A';
        Put(c.Account, "11051", ' ');
        customers.Insert(c);
    }

    if (!error.empty())
        return false;
    // The day: what the registers stored.
    return RingSales(path, dataFolder, SampleDay(day), error) &&
           KeepQuotes(path, SampleQuotes(day), error);
}

bool AddManySales(const FilePath& path, const std::string& dataFolder, int32_t day, int count,
                  std::string& error)
{
    error.clear();
    // A store of this many sales a day: a customer for every five sales
    // and a product for every ten, each sale a customer's, paid in cash.
    const int customers = std::max(1, count / 5), products = std::max(2, count / 10);
    auto productCode = [](int n) {
        char code[16];
        std::snprintf(code, sizeof code, "P%06d", n % 1000000);
        return std::string(code);
    };
    auto customerCode = [](int n) {
        char code[16];
        std::snprintf(code, sizeof code, "C%06d", n % 1000000);
        return std::string(code);
    };
    const auto inBatches = [&](int total, const std::function<void(int)>& each) {
        WriteInBatches(total, error, each);
    };
    {
        Writer file(path, FileNo::Products, error);
        inBatches(products, [&](int n) {
            ProductRecord p = NewProduct(productCode(n).c_str(), ("Item " + productCode(n)).c_str(),
                                         4.0 + n % 5, 10.0 + n % 7);
            file.Insert(p);
        });
    }
    {
        Writer file(path, FileNo::Customers, error);
        inBatches(customers, [&](int n) {
            CustomerRecord c{};
            Put(c.Code, customerCode(n).c_str());
            Put(c.Name, ("Customer " + customerCode(n)).c_str());
            c.Status = 'A';
            Put(c.Account, "11051", ' ');
            file.Insert(c);
        });
    }
    // Every tenth sale keeps its lines in register 1's detail file, as a
    // register does until the posting copies them.
    for (int i = 0; i < count && error.empty(); i += kBatch) {
        std::vector<RungSale> sales;
        for (int j = i; j < count && j < i + kBatch; ++j) {
            char invoice[11];
            std::snprintf(invoice, sizeof invoice, "%010d", 2000000001 + j);
            RungSale sale;
            sale.invoice = invoice;
            sale.date = day;
            sale.customer = customerCode(j % customers);
            double total = 0.0;
            for (int k = 0; k < 5; ++k) {
                const double price = 10.0 + (j + k) % 7;
                sale.lines.push_back({'P', productCode((j * 5 + k) % products), 1, price});
                total += price;
            }
            sale.tenders = {{"CASH", total}};
            sale.registerNumber = j % 10 == 9 ? 1 : 0;
            sales.push_back(std::move(sale));
        }
        bwps::WriteBatch batch;
        if (!batch.Begun().Ok()) {
            error = "cannot begin a transaction";
            break;
        }
        if (RingSales(path, dataFolder, sales, error) && !batch.Commit().Ok())
            error = "cannot end a transaction";
    }
    return error.empty();
}

namespace {

// A number drawn from the seed and the place it is drawn for (splitmix64):
// the same sizes and seed draw the same day, whatever is drawn first.
uint64_t Drawn(uint64_t seed, uint64_t place)
{
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + place + 0x632BE59BD9B4E5Bull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A share in [0, 1).
double Share(uint64_t n)
{
    return static_cast<double>(n >> 11) / 9007199254740992.0;
}

// A step through 0 .. n-1 that meets every number once: the products of the
// ranks drawn lie all over the catalogue, not side by side.
int Stride(int n)
{
    for (int stride = static_cast<int>(n * 0.6180339887) | 1;; stride += 2)
        if (std::gcd(stride, n) == 1)
            return stride % n;
}

}  // namespace

DrawnSale DrawStoreSale(const StoreDay& size, int32_t day, int j)
{
    const int customers = std::max(1, size.customers), products = std::max(2, size.products);
    DrawnSale sale;
    if (size.draw == DayDraw::Ordered) {
        sale.customer = j % customers;
        for (int k = 0; k < 5; ++k)
            sale.products[k] = (j * 5 + k) % products;
        sale.date = day;
        return sale;
    }
    const uint64_t place = static_cast<uint64_t>(j) * 8;
    sale.customer = static_cast<int>(Drawn(size.seed, place) % static_cast<uint64_t>(customers));
    // the rank: a share of the catalogue's logarithm, so that the product
    // of rank r comes up about as often as 1 / (r + 1)
    const int64_t stride = Stride(products);
    for (int k = 0; k < 5; ++k) {
        if (size.draw == DayDraw::StoreEven) {
            sale.products[k] =
                static_cast<int>(Drawn(size.seed, place + 1 + static_cast<uint64_t>(k)) %
                                 static_cast<uint64_t>(products));
            continue;
        }
        const double u = Share(Drawn(size.seed, place + 1 + static_cast<uint64_t>(k)));
        const int rank =
            std::min(products - 1, static_cast<int>(std::floor(std::pow(products + 1.0, u))) - 1);
        sale.products[k] = static_cast<int>(rank * stride % products);
    }
    // the days of the month of `day`: those before it, as many as the month
    // holds, then those after it
    const int32_t first = FxDayNumber(FxDateOfPeriod(FxDateYear(day), FxDateMonth(day)));
    const int32_t last = FxDayNumber(FxMonthEnd(day));
    const int32_t start =
        std::max(first, std::min(FxDayNumber(day) - (kStoreDays - 1), last - (kStoreDays - 1)));
    const int64_t sales = std::max(1, size.sales);
    const int32_t at = static_cast<int32_t>(static_cast<int64_t>(j) * kStoreDays / sales);
    sale.date = FxDateOfDayNumber(std::min(last, start + at));
    return sale;
}

bool AddStoreDay(const FilePath& path, const std::string& dataFolder, int32_t day,
                 const StoreDay& size, std::string& error)
{
    error.clear();
    const int customers = std::max(1, size.customers), products = std::max(2, size.products);
    const auto code = [](char letter, int n) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%06d", letter, n % 1000000);
        return std::string(text);
    };
    const auto inBatches = [&](int total, const std::function<void(int)>& each) {
        WriteInBatches(total, error, each);
    };
    {
        Writer file(path, FileNo::Products, error);
        inBatches(products, [&](int n) {
            ProductRecord p = NewProduct(code('P', n).c_str(), ("Item " + code('P', n)).c_str(),
                                         4.0 + n % 5, 10.0 + n % 7);
            file.Insert(p);
        });
    }
    {
        Writer file(path, FileNo::Customers, error);
        inBatches(customers, [&](int n) {
            CustomerRecord c{};
            Put(c.Code, code('C', n).c_str());
            Put(c.Name, ("Customer " + code('C', n)).c_str());
            c.Status = 'A';
            c.AccountType = 'O';
            Put(c.Account, "11051", ' ');
            file.Insert(c);
        });
    }
    for (int i = 0; i < size.sales && error.empty(); i += kBatch) {
        std::vector<RungSale> sales;
        for (int j = i; j < size.sales && j < i + kBatch; ++j) {
            char invoice[11];
            std::snprintf(invoice, sizeof invoice, "%010d", 2000000001 + j);
            const DrawnSale drawn = DrawStoreSale(size, day, j);
            RungSale sale;
            sale.invoice = invoice;
            sale.date = drawn.date;
            sale.customer = code('C', drawn.customer);
            const int kind = j % 10;
            if (kind == 1 || kind == 3) {
                sale.taxCode = "ST";
                sale.taxRate = 5.0;
            }
            const int count = kind == 5 ? 1 : 5;
            for (int k = 0; k < count; ++k)
                sale.lines.push_back({'P', code('P', drawn.products[k]), kind == 5 ? -1.0 : 1.0,
                                      10.0 + (j + k) % 7});
            if (kind == 7) {
                sale.lines.push_back({'S', "INSTALL", 1, 60.0});
                sale.lines.push_back({'C', "FRT", 1, 5.0});
            }
            // the total as the register takes it: the lines, then the tax
            double subtotal = 0.0;
            for (const RungLine& line : sale.lines)
                subtotal += money::Cents(line.quantity * line.price);
            subtotal = money::Cents(subtotal);
            const double total =
                money::Cents(subtotal + money::Cents(subtotal * sale.taxRate / 100.0));
            switch (kind) {
                case 4:  // on account: no tender, the whole total owed
                    break;
                case 6:  // two tenders
                    sale.tenders = {{"CASH", 20.0}, {"VISA", total - 20.0}};
                    break;
                case 8: {  // a layaway's deposit: the layaway is made with it
                    char number[11];
                    std::snprintf(number, sizeof number, "L%07d", j % 10000000);
                    sale.type = SALE_TYPE_LAYAWAY;
                    sale.layawayCustomer = sale.customer;
                    sale.customer = number;
                    sale.tenders = {{"CASH", 20.0}};
                    break;
                }
                default:
                    sale.tenders = {{"CASH", total}};
            }
            sale.registerNumber = kind == 9 ? 1 : 0;
            sales.push_back(std::move(sale));
        }
        bwps::WriteBatch batch;
        if (!batch.Begun().Ok()) {
            error = "cannot begin a transaction";
            break;
        }
        if (RingSales(path, dataFolder, sales, error) && !batch.Commit().Ok())
            error = "cannot end a transaction";
    }
    return error.empty();
}

bool AddLayawaySales(const FilePath& path, int32_t deposit, int32_t pickUp, std::string& error)
{
    error.clear();
    constexpr double kTotal = 31.50, kDeposit = 16.00;
    RungSale sale;
    sale.type = SALE_TYPE_LAYAWAY;
    sale.customer = "L0000001";  // a layaway's sales name the layaway
    sale.taxCode = "ST";
    sale.taxRate = 5.0;
    sale.lines = {{'P', "GADGET", 1, 30.0}};
    // The deposit: the layaway's goods and the money taken on them.
    RungSale depositSale = sale;
    depositSale.invoice = "0000002001";
    depositSale.date = deposit;
    depositSale.layawayCustomer = "C100";
    depositSale.tenders = {{"CASH", kDeposit}};
    // The pick-up: the rest paid and the goods taken home (rung with the
    // deposit).
    RungSale pickUpSale = sale;
    pickUpSale.lines.clear();
    pickUpSale.invoice = "0000002002";
    pickUpSale.date = pickUp;
    pickUpSale.layawayCompleted = true;
    pickUpSale.tenders = {{"CASH", kTotal - kDeposit}};
    return RingSales(path, "", {depositSale, pickUpSale}, error);
}

void PrintBooks(const FilePath& path)
{
    {
        Table sales;
        sales.OpenPath(FileNo::SalesHeader, path(FileNo::SalesHeader).c_str());
        KeyBuffer key;
        TagSalesHdr h;
        int posted = 0, open = 0;
        for (Status s = sales.Get(B_GET_FIRST, key, h); s.Ok(); s = sales.Get(B_GET_NEXT, key, h))
            ((h.Flags & 2) ? posted : open)++;
        std::printf("Sales: %d posted, %d waiting to be posted.\n", posted, open);
    }
    {
        Table headers, lines;
        headers.OpenPath(FileNo::LedgerHeader, path(FileNo::LedgerHeader).c_str());
        lines.OpenPath(FileNo::LedgerDetail, path(FileNo::LedgerDetail).c_str());
        KeyBuffer key;
        TagGLHeader h;
        for (Status s = headers.Get(B_GET_FIRST, key, h); s.Ok();
             s = headers.Get(B_GET_NEXT, key, h)) {
            std::printf("\nLedger transaction %s %s, reference \"%s\", debits %.2f:\n",
                        bwps::text::FieldTrimRight(h.JournalCode, 7).c_str(),
                        bwps::text::FieldTrimRight(h.TranNo, 11).c_str(),
                        bwps::text::FieldTrimRight(h.Reference, 11).c_str(), h.DebitTotal);
            KeyBuffer lk;
            std::memcpy(lk.bytes, h.JournalCode, 18);
            TagLedgerDetail d;
            double debit = 0.0, credit = 0.0;
            for (Status t = lines.Get(B_GET_GE, lk, d);
                 t.Ok() && std::memcmp(d.JournalCode, h.JournalCode, 18) == 0;
                 t = lines.Get(B_GET_NEXT, lk, d)) {
                std::printf("  %-10s %-24s %s %10.2f\n",
                            bwps::text::FieldTrimRight(d.Account, 11).c_str(),
                            bwps::text::FieldTrimRight(d.Description, 25).c_str(),
                            d.DebitCredit == 'D' ? "Dr" : "Cr", d.Amount);
                (d.DebitCredit == 'D' ? debit : credit) += d.Amount;
            }
            std::printf("  %-10s %-24s    %10.2f debits, %.2f credits\n", "", "Total", debit,
                        credit);
        }
    }
    for (const std::string& line : TrialBalanceLines(path))
        std::printf("%s\n", line.c_str());
    for (const std::string& line : OpenInvoiceLines(path))
        std::printf("%s\n", line.c_str());
}

std::vector<std::string> TrialBalanceLines(const FilePath& path)
{
    std::vector<std::string> out;
    char line[160];
    Table accounts;
    accounts.OpenPath(FileNo::Accounts, path(FileNo::Accounts).c_str());
    KeyBuffer key;
    TagAccount a;
    double debit = 0.0, credit = 0.0;
    out.push_back("");
    out.push_back("Trial balance:");
    std::snprintf(line, sizeof line, "  %-10s %-26s %12s %12s", "Account", "Description", "Debit",
                  "Credit");
    out.push_back(line);
    for (Status s = accounts.Get(B_GET_FIRST, key, a); s.Ok();
         s = accounts.Get(B_GET_NEXT, key, a)) {
        if (a.Kind != 'D')
            continue;
        const double net = money::Cents(a.DebitTotal - a.CreditTotal);
        if (net == 0.0)
            continue;
        char dr[16] = "", cr[16] = "";
        std::snprintf(net > 0 ? dr : cr, sizeof dr, "%.2f", std::fabs(net));
        std::snprintf(line, sizeof line, "  %-10s %-26s %12s %12s",
                      bwps::text::FieldTrimRight(a.Number, 11).c_str(),
                      bwps::text::FieldTrimRight(a.Description, 26).c_str(), dr, cr);
        out.push_back(line);
        (net > 0 ? debit : credit) += std::fabs(net);
    }
    std::snprintf(line, sizeof line, "  %-10s %-26s %12.2f %12.2f%s", "", "Total", debit, credit,
                  std::fabs(debit - credit) < 0.005 ? "  (balanced)" : "  (NOT BALANCED)");
    out.push_back(line);
    return out;
}

std::vector<std::string> OpenInvoiceLines(const FilePath& path)
{
    std::vector<std::string> out;
    char line[160];
    Table items;
    items.OpenPath(FileNo::ReceivablesOpenItems, path(FileNo::ReceivablesOpenItems).c_str());
    KeyBuffer key;
    TagOpenInvoice d;
    std::map<std::string, std::vector<std::string>> byCustomer;
    for (Status s = items.Get(B_GET_FIRST, key, d); s.Ok(); s = items.Get(B_GET_NEXT, key, d)) {
        std::snprintf(line, sizeof line, "invoice %s %10.2f %s",
                      bwps::text::FieldTrimRight(d.Invoice, 11).c_str(), d.Amount,
                      d.Status == 'P' ? "posted" : "open");
        byCustomer[bwps::text::FieldTrimRight(d.Customer, 11)].push_back(line);
    }
    out.push_back("");
    out.push_back("Customer balances:");
    Table customers;
    customers.OpenPath(FileNo::Customers, path(FileNo::Customers).c_str());
    KeyBuffer ck;
    CustomerRecord c;
    for (Status s = customers.Get(B_GET_FIRST, ck, c); s.Ok();
         s = customers.Get(B_GET_NEXT, ck, c)) {
        std::snprintf(line, sizeof line, "  %-10s %10.2f",
                      bwps::text::FieldTrimRight(c.Code, sizeof c.Code).c_str(), +c.Balance);
        out.push_back(line);
    }
    out.push_back("");
    out.push_back("Open invoices by customer:");
    if (byCustomer.empty())
        out.push_back("  none");
    for (const auto& [customer, lines] : byCustomer)
        for (const std::string& l : lines) {
            std::snprintf(line, sizeof line, "  %-10s %s", customer.c_str(), l.c_str());
            out.push_back(line);
        }
    return out;
}

// ---- card interface

namespace {

// The authorizer's parameter file: the two texts the voice-approval screen
// shows, 19 characters from byte 1270 and 17 from byte 1649.
bool WriteParameterFile(const std::string& folder, const std::string& phone,
                        const std::string& merchant, std::string& error)
{
    std::vector<char> bytes(2048, '\0');
    std::memcpy(bytes.data() + 1270, phone.data(), std::min<size_t>(phone.size(), 19));
    std::memcpy(bytes.data() + 1649, merchant.data(), std::min<size_t>(merchant.size(), 17));
    const std::string path = folder + "/ATOM.PRM";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool MakeAuthorizerFolder(const std::string& folder, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

std::string AddCardInterface(const FilePath& path, const std::string& dataFolder,
                             std::string& error)
{
    Table general;
    Status s = general.OpenPath(FileNo::General, path(FileNo::General).c_str());
    TagSysInterface record{};
    KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE - 1);
    if (s.Ok())
        s = general.Get(B_GET_EQUAL, key.data(), &record, sizeof record);
    const bool found = s.Ok();
    if (s.Ok() || s.Is(B_KEY_NOT_FOUND)) {
        if (!found)
            std::memcpy(record.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE - 1);
        record.CardAuthorizer = 'Y';
        s = general.Write(found ? B_UPDATE : B_INSERT, &record, sizeof record, &key);
    }
    if (!s.Ok()) {
        error = "cannot turn the card interface on (record-manager status " +
                std::to_string(s.status) + ")";
        return std::string();
    }
    const std::string folder = AuthorizerFolder(dataFolder);
    if (!MakeAuthorizerFolder(folder, error))
        return std::string();
    return WriteParameterFile(folder, "CALL 800-555-0100", "MERCHANT 000042", error)
               ? folder
               : std::string();
}

std::string AuthorizerFolder(const std::string& dataFolder)
{
    return dataFolder + "/authorizer";
}

bool PrepareAuthorizerFolder(const std::string& dataFolder, std::string& error)
{
    const std::string folder = AuthorizerFolder(dataFolder);
    std::error_code ec;
    if (std::filesystem::exists(folder + "/ATOM.PRM", ec))
        return true;
    return MakeAuthorizerFolder(folder, error) &&
           WriteParameterFile(folder, kAuthorizerNotConfigured, kAuthorizerNotConfigured, error);
}

}  // namespace host
