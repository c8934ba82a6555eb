// The verification sweep of the posting run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/fixed_text.h"
#include "bwps/money.h"
#include "bwps/options.h"
#include "bwps/progress.h"
#include "bwps/records/general.h"
#include "bwps/records/layaways.h"
#include "bwps/records/masters.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/options.h"
#include "bwps/records/tenders.h"
#include "bwps/sale_posting.h"
#include "bwps/settings.h"
#include "bwps/status_windows.h"
#include "bwps/stored_text.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "extensions/posting_run/posting_run.h"
#include "extensions/posting_run/sale_lines.h"
#include "fx.h"

using namespace bwps;

namespace bwps1::posting {
namespace {

bool Blank(const std::string& s)
{
    return s.find_first_not_of(' ') == std::string::npos;
}

bool SameInvoice(const TagSalesDetail& line, const TagSalesHdr& sale)
{
    return std::memcmp(line.InvoiceNo, sale.InvoiceNo, sizeof line.InvoiceNo) == 0;
}

// The lines of sale after sale from the sales-lines file, read in batches
// in the file's order: a day's sales, read in their order, find their
// lines one after another, so that one read serves many sales. A sale
// whose lines are not close after the last sale's is read from its key.
// Nothing else reads through the file while this reads it.
class LinesInOrder {
public:
    explicit LinesInOrder(Table& file) : file_(file) {}

    // The sale's lines into `out`, in line order.
    void Read(const TagSalesHdr& sale, std::vector<TagSalesDetail>& out)
    {
        out.clear();
        // Lines of sales the check passes by (posted, voided, kept at the
        // register) are read past, a few; further on, the sale's key is
        // quicker.
        constexpr int kReadPast = 8;
        const TagSalesDetail* line = Current();
        for (int n = 0; line != nullptr && !SameInvoice(*line, sale); ++n) {
            if (n == kReadPast ||
                std::memcmp(line->InvoiceNo, sale.InvoiceNo, sizeof line->InvoiceNo) > 0) {
                line = nullptr;
                break;
            }
            line = Advance();
        }
        if (line == nullptr)
            line = Seek(sale);
        for (; line != nullptr && SameInvoice(*line, sale); line = Advance())
            out.push_back(*line);
    }

private:
#pragma pack(push, 1)
    struct LineKey {
        char invoice[11];
        int16_t line;
    };
#pragma pack(pop)

    const TagSalesDetail* Current()
    {
        if (at_ < batch_.size())
            return &batch_[at_];
        if (!more_)
            return nullptr;
        return Fill(B_GET_NEXT);
    }
    const TagSalesDetail* Advance()
    {
        ++at_;
        return Current();
    }
    // The sale's first line read from its key.
    const TagSalesDetail* Seek(const TagSalesHdr& sale)
    {
        LineKey start{};
        std::memcpy(start.invoice, sale.InvoiceNo, sizeof start.invoice);
        start.line = INT16_MIN;
        key_.Set(start);
        ask_ = kFirstBatch;
        return Fill(B_GET_GE);
    }
    // The next batch, larger the longer the reading runs on.
    const TagSalesDetail* Fill(int op)
    {
        batch_.resize(static_cast<std::size_t>(ask_));
        int count = ask_;
        const Status s = file_.GetMany(op, key_, batch_.data(), count);
        batch_.resize(s.Ok() ? static_cast<std::size_t>(std::max(count, 0)) : 0);
        at_ = 0;
        more_ = !batch_.empty();
        ask_ = std::min(ask_ * 4, kLastBatch);
        return more_ ? &batch_[0] : nullptr;
    }

    static constexpr int kFirstBatch = 16, kLastBatch = 256;
    Table& file_;
    KeyBuffer key_;
    std::vector<TagSalesDetail> batch_;
    std::size_t at_ = 0;
    int ask_ = kFirstBatch;
    bool more_ = false;  // the file may hold lines after the batch
};

// The sweep keeps every file it reads open for its run and looks each code
// up once: a day of many sales names the same tenders, accounts and items
// over and over.
class Sweep {
public:
    bool Run(const RunRequest& request);

private:
    bool Open();
    int CountToDo(const RunRequest& request);
    void Fault(int message, int list, const TagSalesHdr& sale, const std::string& what,
               const std::string& code);
    void CheckHeader(const TagSalesHdr& sale);
    void CheckLayaway(const TagSalesHdr& sale);
    void CheckOpenItem(const TagSalesHdr& sale);
    // Opens a file the check reads only for some sales, once; false (its
    // status reported) when it cannot be opened.
    bool OpenOnce(Table& table, FileNo file, bool& tried);
    void CheckTender(const TagSalesHdr& sale, const char* field, int accountList);
    void CheckLine(const TagSalesHdr& sale, const TagSalesDetail& line);
    void CheckDepartmentAccounts(const TagSalesHdr& sale, const TagSalesDetail& line,
                                 bool withCost);
    static constexpr std::size_t kKeyBytes = 15, kKeptBytes = 15;
    // What was found of each code looked up in a file, kept in one open
    // table of fixed slots (the keys are short: at most 15 bytes), so that a
    // code seen before costs a probe or two and no allocation: a day names
    // the same codes over and over, each line a product.
    class Known {
    public:
        struct Slot {
            uint32_t hash;
            uint8_t keyBytes;  // 0: the slot is free
            uint8_t keptBytes;
            bool found;  // the record is there (what was kept of it: kept)
            char key[kKeyBytes];
            char kept[kKeptBytes];
        };
        // The slot of the key: its own, or the free one it goes into
        // (keyBytes 0); null for a key too long to keep here (a key or a
        // kept text too long for a slot is read each time).
        Slot* Find(const std::string& key);
        // Keeps what was found in the free slot Find gave.
        void Keep(Slot* slot, const std::string& key, const std::optional<std::string>& kept);

    private:
        static uint32_t Hash(const std::string& key);
        void Grow();
        std::vector<Slot> slots_;
        std::size_t used_ = 0;
    };
    struct Codes {
        Table file;
        Known known;
    };
    // The record of the code in the file (its key made by `key`), looked up
    // once a run: whether it is there and what `keep` takes of it (nothing
    // when `keep` refuses it, as when it is not there). A code seen before
    // makes no key.
    struct Found {
        bool found = false;
        std::string kept;
    };
    template <class R, class Key, class Keep>
    Found Look(Codes& codes, const std::string& code, Key key, Keep keep);
    bool Customer(const std::string& code);
    bool TaxCode(const std::string& code);
    bool Terms(const std::string& code);
    std::optional<std::string> TenderAccount(const std::string& code);
    bool Account(const std::string& number);
    // A sale read and waiting for its check, with its lines.
    struct Read {
        TagSalesHdr sale;
        std::vector<TagSalesDetail> lines;
        bool unreadable = false;  // its register's detail file cannot be read
    };
    // Asks at once for the codes of the first `count` of `sales` that the
    // run has not looked up yet (on a server one round trip: each Look then
    // takes its answer).
    void Announce(const std::vector<Read>& sales, std::size_t count);
    // Whether the run looked the code up in the file already.
    static bool Knows(Codes& codes, const std::string& code);
    void Check(const Read& read, CountProgress& progress);

    // The interface accounts of an item's sales, returns and cost.
    static constexpr int kCostAccount = 4, kSalesAccount = 5, kReturnsAccount = 6;
    Table sales_, lines_, layaways_, openItems_;
    bool layawaysTried_ = false, openItemsTried_ = false;
    Codes products_, services_, codes_, customers_, taxes_, terms_, tenders_, accounts_;
    RegisterFiles registers_;
    TagInterfaceRecord interface_{};
    int faults_ = 0;
    bool unreadable_ = false;  // a file of codes could not be read (reported once)
    // The reads of a few sales at a time are taken together; a fault is
    // reported outside them.
    static constexpr int kSalesARead = 50;
    std::optional<ReadBatch> reads_;
    ReadsAhead ahead_;
    bool asksAhead_ = false;
};

void Sweep::Fault(int message, int list, const TagSalesHdr& sale, const std::string& what,
                  const std::string& code)
{
    ++faults_;
    if (reads_)
        reads_->End();
    const std::string invoice = bwps::text::FieldTrimRight(sale.InvoiceNo, sizeof sale.InvoiceNo);
    if (HasErrorMessageScreen(message)) {
        ShowErrorMessageWindow(message, list, 3, 1, code.c_str(), invoice.c_str(), nullptr);
        return;
    }
    const std::string text = "Sale " + invoice + ": " + what + " \"" + code + "\" does not exist.";
    FxShowText(text.c_str());
    OpenMessageLog();  // the run closes it
    LogTextLine(text.c_str(), 0);
}

uint32_t Sweep::Known::Hash(const std::string& key)
{
    // FNV-1a over the key's few bytes
    uint32_t h = 2166136261u;
    for (const char c : key)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

Sweep::Known::Slot* Sweep::Known::Find(const std::string& key)
{
    if (key.size() > kKeyBytes || key.empty())
        return nullptr;
    if ((used_ + 1) * 4 > slots_.size() * 3)
        Grow();
    const uint32_t hash = Hash(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.keyBytes == 0 || (slot.hash == hash && slot.keyBytes == key.size() &&
                                   std::memcmp(slot.key, key.data(), key.size()) == 0))
            return &slot;
    }
}

void Sweep::Known::Keep(Slot* slot, const std::string& key, const std::optional<std::string>& kept)
{
    if (slot == nullptr || (kept && kept->size() > kKeptBytes))
        return;
    slot->hash = Hash(key);
    slot->keyBytes = static_cast<uint8_t>(key.size());
    std::memcpy(slot->key, key.data(), key.size());
    slot->found = kept.has_value();
    slot->keptBytes = static_cast<uint8_t>(kept ? kept->size() : 0);
    if (kept)
        std::memcpy(slot->kept, kept->data(), kept->size());
    ++used_;
}

void Sweep::Known::Grow()
{
    std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.keyBytes == 0)
            continue;
        std::size_t at = slot.hash & mask;
        while (slots_[at].keyBytes != 0)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

template <class R, class Key, class Keep>
Sweep::Found Sweep::Look(Codes& codes, const std::string& code, Key key, Keep keep)
{
    Known::Slot* slot = codes.known.Find(code);
    if (slot != nullptr && slot->keyBytes != 0)
        return {slot->found, std::string(slot->kept, slot->keptBytes)};
    const std::string bytes = key();
    KeyBuffer k;
    std::memcpy(k.bytes, bytes.data(), std::min(bytes.size(), sizeof k.bytes));
    R record{};
    std::optional<std::string> kept;
    const Status got = codes.file.Get(B_GET_EQUAL, k, record);
    if (got.Ok()) {
        kept = keep(record);
    } else if (!got.NotFound()) {
        // A file that cannot be read (a damaged page) is not a code the
        // sale names wrongly: its status is reported, naming that file,
        // and the run stops. (Taken as found: no sale is blamed for it.)
        ++faults_;
        if (!unreadable_) {
            if (reads_)
                reads_->End();
            got.Report();
            unreadable_ = true;
        }
        kept = std::string();
    }
    codes.known.Keep(slot, code, kept);
    return {kept.has_value(), kept ? std::move(*kept) : std::string()};
}

bool Sweep::Customer(const std::string& code)
{
    // An inactive customer counts as missing.
    return Look<CustomerRecord>(
               customers_, code, [&] { return CustomerKey(code.c_str()); },
               [](const CustomerRecord& c) {
                   return c.Status == 'A' || c.Status == '\0' || c.Status == ' '
                              ? std::optional<std::string>("")
                              : std::nullopt;
               })
        .found;
}

bool Sweep::TaxCode(const std::string& code)
{
    const auto found = [](const TaxRecord&) { return std::optional<std::string>(""); };
    return Look<TaxRecord>(
               taxes_, code, [&] { return CodeKeyOf(FileNo::TaxTable, code, 6); }, found)
        .found;
}

bool Sweep::Terms(const std::string& code)
{
    return Look<TagTermsRecord>(
               terms_, code, [&] { return code.substr(0, 6); },
               [](const TagTermsRecord&) { return std::optional<std::string>(""); })
        .found;
}

std::optional<std::string> Sweep::TenderAccount(const std::string& code)
{
    auto account = [](const TagTender& t) {
        return std::optional<std::string>(bwps::text::FieldTrimRight(t.Account, sizeof t.Account));
    };
    Found tender = Look<TagTender>(
        tenders_, code, [&] { return CodeKeyOf(FileNo::Tenders, code, 11); }, account);
    if (!tender.found)
        return std::nullopt;
    return std::move(tender.kept);
}

bool Sweep::Account(const std::string& number)
{
    const auto key = [&] {
        char stored[ACCOUNT_NUMBER_WIDTH];
        bwps::text::StoredKey(FileNo::Accounts, stored, sizeof stored, number);
        return std::string(stored, sizeof stored);
    };
    return Look<TagAccount>(accounts_, number, key,
                            [](const TagAccount&) { return std::optional<std::string>(""); })
        .found;
}

void Sweep::CheckTender(const TagSalesHdr& sale, const char* field, int accountList)
{
    const std::string code = bwps::text::FieldTrimRight(field, 11);
    if (Blank(code))
        return;
    const std::optional<std::string> account = TenderAccount(code);
    if (!account) {
        Fault(bwps::msg::kSaleTenderMissing, 129, sale, "tender", code);
        return;
    }
    if (!Blank(*account) && !Account(*account))
        Fault(bwps::msg::kTenderAccountMissing, accountList, sale, "account of tender " + code,
              *account);
}

// A walk-in sale (no customer, neither a layaway's, a receipt, a cash in
// or out nor a void) leaves nothing on an account: what was paid on it, the
// change given back, is its total. One paid more or less than its total
// would put the difference on the balancing account with no customer.
bool WalkInPaidOtherThanItsTotal(const TagSalesHdr& sale, double& paid)
{
    if (sale.Type == SALE_TYPE_VOID || SaleTypeIs(sale.Type, SALE_TYPE_LAYAWAY) ||
        SaleTypeIs(sale.Type, SALE_TYPE_RECEIPT) || SaleTypeIs(sale.Type, SALE_TYPE_CASH_IN_OUT) ||
        !Blank(bwps::text::FieldTrimRight(sale.CustomerNo, sizeof sale.CustomerNo)))
        return false;
    paid = bwps::money::Cents(sale.Tendered - sale.ChangeGiven);
    return !bwps::money::IsZero(paid - sale.InvoiceTotal);
}

// A sale's counted lines (every kind but 'D', 'M' and 'K') add up to its
// subtotal; one without counted lines has no subtotal above 0.001. A void,
// a layaway not yet picked up, a receipt and a cash in or out are not
// checked. Lines that do not add up came from another document of the same
// number (an import) or lost one of their own.
bool LinesOtherThanItsSubtotal(const TagSalesHdr& sale, const std::vector<TagSalesDetail>& lines,
                               double& sum)
{
    if (sale.Type == SALE_TYPE_VOID || SaleTypeIs(sale.Type, SALE_TYPE_RECEIPT) ||
        SaleTypeIs(sale.Type, SALE_TYPE_CASH_IN_OUT) ||
        (SaleTypeIs(sale.Type, SALE_TYPE_LAYAWAY) && (sale.Flags & SALE_LAYAWAY_COMPLETED) == 0))
        return false;
    sum = 0.0;
    int counted = 0;
    for (const TagSalesDetail& line : lines)
        if (line.Kind != 'D' && line.Kind != 'M' && line.Kind != 'K') {
            sum += line.LineAmount;
            ++counted;
        }
    sum = bwps::money::Cents(sum);
    if (counted == 0)
        return sale.Subtotal > 0.001;
    return !bwps::money::IsZero(sum - sale.Subtotal);
}

void Sweep::CheckHeader(const TagSalesHdr& sale)
{
    if (double paid = 0.0; WalkInPaidOtherThanItsTotal(sale, paid)) {
        ++faults_;
        if (reads_)
            reads_->End();
        char text[200];
        std::snprintf(text, sizeof text,
                      "Sale %s: a walk-in sale paid %.2f for its total of %.2f: the %.2f "
                      "left would go to the balancing account with no customer.",
                      bwps::text::FieldTrimRight(sale.InvoiceNo, sizeof sale.InvoiceNo).c_str(),
                      paid, +sale.InvoiceTotal, bwps::money::Cents(paid - sale.InvoiceTotal));
        FxShowText(text);
        OpenMessageLog();  // the run closes it
        LogTextLine(text, 0);
    }
    // A layaway in progress is checked with its layaway customer.
    const std::string customer = bwps::text::FieldTrimRight(
        SaleTypeIs(sale.Type, SALE_TYPE_LAYAWAY) ? sale.LayawayCustomer : sale.CustomerNo, 11);
    if (!Blank(customer) && !Customer(customer))
        Fault(bwps::msg::kSaleCustomerMissing, 129, sale, "customer", customer);
    const std::string tax = bwps::text::FieldTrimRight(sale.TaxCode, sizeof sale.TaxCode);
    if (!Blank(tax) && !TaxCode(tax))
        Fault(bwps::msg::kSaleTaxCodeMissing, 129, sale, "tax code", tax);
    const std::string terms = bwps::text::FieldTrimRight(sale.TermsCode, sizeof sale.TermsCode);
    if (!Blank(terms) && !Terms(terms))
        Fault(bwps::msg::kSaleTermsCodeMissing, 129, sale, "terms code", terms);
    CheckTender(sale, sale.Tender1, 134);
    if (SaleTypeIs(sale.Type, SALE_TYPE_CASH_IN_OUT)) {
        const std::string account = bwps::text::FieldTrimRight(sale.Tender2, sizeof sale.Tender2);
        if (!Blank(account) && !Account(account))
            Fault(bwps::msg::kCashInOutAccountMissing, 137, sale, "cash in/out account", account);
    } else {
        CheckTender(sale, sale.Tender2, 129);
    }
    CheckLayaway(sale);
    CheckOpenItem(sale);
}

bool Sweep::OpenOnce(Table& table, FileNo file, bool& tried)
{
    if (!tried) {
        tried = true;
        const Status s = table.Open(file);
        if (!s.Ok()) {
            ++faults_;
            if (reads_)
                reads_->End();
            s.Report();
        }
    }
    return table.IsOpen();
}

// A layaway's sale names its layaway (at 20) and the customer it is rung
// for (at 309: always on a deposit or payment, on a pick-up when the
// register keeps it). The layaway is that customer's: a deposit on another
// customer's layaway would hold its money on the layaway account for a
// layaway whose pick-up never takes it off, and a pick-up would bill the
// layaway's customer for another's goods. A layaway not yet on file is made
// by its deposit.
void Sweep::CheckLayaway(const TagSalesHdr& sale)
{
    if (!SaleTypeIs(sale.Type, SALE_TYPE_LAYAWAY))
        return;
    const std::string number = bwps::text::FieldTrimRight(sale.CustomerNo, sizeof sale.CustomerNo);
    const std::string customer =
        bwps::text::FieldTrimRight(sale.LayawayCustomer, sizeof sale.LayawayCustomer);
    if (Blank(number) || Blank(customer) ||
        !OpenOnce(layaways_, FileNo::LayawayHeader, layawaysTried_))
        return;
    KeyBuffer key;
    const std::string bytes = CustomerKey(sale.CustomerNo);
    std::memcpy(key.bytes, bytes.data(), std::min(bytes.size(), sizeof key.bytes));
    LayawayRecord layaway{};
    const Status got = layaways_.Get(B_GET_EQUAL, key, layaway);
    if (got.NotFound())
        return;
    if (!got.Ok()) {
        ++faults_;
        if (reads_)
            reads_->End();
        got.Report();
        return;
    }
    if (bwps::text::FieldTrimRight(layaway.Customer, sizeof layaway.Customer) != customer)
        Fault(bwps::msg::kSaleLayawayOfAnotherCustomer, 129, sale, "layaway", number);
}

// A sale of a customer that leaves an amount on the account (an invoice,
// or a credit memo for a return) comes with its open item, which the
// register writes with it: the posting marks that item posted. A sale
// brought in by import without its open item would move the customer's
// balance and the receivables account with no item for a payment to
// settle.
void Sweep::CheckOpenItem(const TagSalesHdr& sale)
{
    if (!SaleTypeIs(sale.Type, 1))
        return;
    const std::string customer =
        bwps::text::FieldTrimRight(sale.CustomerNo, sizeof sale.CustomerNo);
    const double owing = bwps::money::Cents(sale.InvoiceTotal - (sale.Tendered - sale.ChangeGiven));
    if (Blank(customer) || bwps::money::IsZero(owing) ||
        !OpenOnce(openItems_, FileNo::ReceivablesOpenItems, openItemsTried_) ||
        !openItems_.SetKey(2).Ok())
        return;
    OpenInvoiceStatusKey start{'O', {}, {}};
    std::memcpy(start.Customer, sale.CustomerNo, sizeof start.Customer);
    std::memcpy(start.Invoice, sale.InvoiceNo, sizeof start.Invoice);
    KeyBuffer key;
    key.Set(start);
    TagOpenInvoice item{};
    const Status got = openItems_.Get(B_GET_GE, key, item);
    if (!got.Ok() && !got.NotFound()) {
        ++faults_;
        if (reads_)
            reads_->End();
        got.Report();
        return;
    }
    if (got.Ok() && item.Status == 'O' &&
        std::memcmp(item.Customer, sale.CustomerNo, sizeof item.Customer) == 0 &&
        std::memcmp(item.Invoice, sale.InvoiceNo, sizeof item.Invoice) == 0)
        return;
    Fault(bwps::msg::kSaleOnAccountWithoutOpenItem, 129, sale, "open item of customer", customer);
}

void Sweep::CheckLine(const TagSalesHdr& sale, const TagSalesDetail& line)
{
    const auto code = [&] {
        return bwps::text::FieldTrimRight(line.ItemCode, sizeof line.ItemCode);
    };
    if (line.Kind == 'C') {
        const std::string billing = code();
        const Found account = Look<BillingCodeRecord>(
            codes_, billing, [&] { return CodeKeyOf(FileNo::BillingCodes, billing, 6); },
            [](const BillingCodeRecord& b) {
                return std::optional<std::string>(
                    bwps::text::FieldTrimRight(b.Account, sizeof b.Account));
            });
        if (!account.found) {
            Fault(bwps::msg::kSaleBillingCodeMissing, 133, sale, "billing code", billing);
            return;
        }
        if (!Blank(account.kept) && !Account(account.kept))
            Fault(bwps::msg::kSaleBillingAccountMissing, 136, sale,
                  "account of billing code " + billing, account.kept);
    } else if (line.Kind == 'P' || line.Kind == 'S') {
        // a product or a service, by the key the line's code makes
        const std::string key = ProductKey(line.ItemCode);
        const auto same = [&] { return key; };
        Found item;
        if (line.Kind == 'P')
            item = Look<ProductRecord>(products_, key, same, [](const ProductRecord& p) {
                return std::optional<std::string>(std::string(1, char(p.Kind)));
            });
        else
            item = Look<ServiceRecord>(services_, key, same, [](const ServiceRecord&) {
                return std::optional<std::string>("");
            });
        if (!item.found)
            Fault(line.Kind == 'P' ? bwps::msg::kSaleItemMissing : bwps::msg::kSaleServiceMissing,
                  133, sale, line.Kind == 'P' ? "product" : "service", code());
        else
            CheckDepartmentAccounts(sale, line, line.Kind == 'S' || item.kept[0] != 2);
    }
}

// A store that posts by department posts an item's sales, returns and cost
// to the interface accounts with the line's department: each must be in
// the chart (the cost account only for an item that carries a cost).
void Sweep::CheckDepartmentAccounts(const TagSalesHdr& sale, const TagSalesDetail& line,
                                    bool withCost)
{
    if (interface_.Flag == 'N')
        return;
    char department[sizeof line.Category + 1] = {};
    std::memcpy(department, line.Category, sizeof line.Category);
    const int message = interface_.Flag == 'C' ? bwps::msg::kSaleCustomerAccountMissing
                                               : bwps::msg::kSaleProductAccountMissing;
    for (int index : {kSalesAccount, kReturnsAccount, kCostAccount}) {
        if (index == kCostAccount && !withCost)
            continue;
        char account[12] = {};
        BuildAccountNo(account, interface_.Accounts[index], department);
        const std::string number = bwps::text::FieldTrimRight(account, sizeof account);
        if (!Account(number))
            Fault(message, 138, sale,
                  "account of department " +
                      bwps::text::FieldTrimRight(department, sizeof department),
                  number);
    }
}

bool Sweep::Knows(Codes& codes, const std::string& code)
{
    const Known::Slot* slot = codes.known.Find(code);
    return slot != nullptr && slot->keyBytes != 0;
}

void Sweep::Announce(const std::vector<Read>& sales, std::size_t count)
{
    if (!asksAhead_)
        return;
    // a code the run looked up already is not asked for again (its key is
    // made only for a code asked for)
    const auto add = [this](Codes& codes, const std::string& code, auto key) {
        if (!Knows(codes, code))
            ahead_.Add(codes.file, key());
    };
    const auto field = [](const char* bytes, std::size_t size) {
        return bwps::text::FieldTrimRight(bytes, size);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const Read& r = sales[i];
        const TagSalesHdr& sale = r.sale;
        const std::string customer = field(
            SaleTypeIs(sale.Type, SALE_TYPE_LAYAWAY) ? sale.LayawayCustomer : sale.CustomerNo, 11);
        if (!Blank(customer))
            add(customers_, customer, [&] { return CustomerKey(customer.c_str()); });
        if (const std::string tax = field(sale.TaxCode, sizeof sale.TaxCode); !Blank(tax))
            add(taxes_, tax, [&] { return CodeKeyOf(FileNo::TaxTable, tax, 6); });
        if (const std::string terms = field(sale.TermsCode, sizeof sale.TermsCode); !Blank(terms))
            add(terms_, terms, [&] { return terms.substr(0, 6); });
        for (const char* tender : {sale.Tender1, sale.Tender2})
            if (const std::string code = field(tender, 11); !Blank(code))
                add(tenders_, code, [&] { return CodeKeyOf(FileNo::Tenders, code, 11); });
        for (const TagSalesDetail& line : r.lines) {
            if (line.Kind == 'C') {
                const std::string billing = field(line.ItemCode, sizeof line.ItemCode);
                add(codes_, billing, [&] { return CodeKeyOf(FileNo::BillingCodes, billing, 6); });
            } else if (line.Kind == 'P' || line.Kind == 'S') {
                const std::string key = ProductKey(line.ItemCode);
                add(line.Kind == 'P' ? products_ : services_, key, [&] { return key; });
            }
        }
    }
    ahead_.Send();
}

void Sweep::Check(const Read& read, CountProgress& progress)
{
    const TagSalesHdr& sale = read.sale;
    const std::string label =
        "Sale " + bwps::text::FieldTrimRight(sale.InvoiceNo, sizeof sale.InvoiceNo);
    progress.Step(label.c_str());
    CheckHeader(sale);
    if (read.unreadable) {
        ++faults_;
        reads_->End();
        const std::string text = label + ": the detail file of its register cannot be read.";
        FxShowText(text.c_str());
        OpenMessageLog();
        LogTextLine(text.c_str(), 0);
        return;
    }
    for (const TagSalesDetail& line : read.lines)
        CheckLine(sale, line);
    if (double sum = 0.0; LinesOtherThanItsSubtotal(sale, read.lines, sum)) {
        ++faults_;
        reads_->End();
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s: its lines add up to %.2f, not to its subtotal of %.2f: lines of "
                      "another document of its number were brought in, or lines are missing.",
                      label.c_str(), sum, +sale.Subtotal);
        FxShowText(text);
        OpenMessageLog();
        LogTextLine(text, 0);
    }
}

bool Sweep::Open()
{
    for (auto [table, file] :
         {std::pair{&sales_, FileNo::SalesHeader}, std::pair{&lines_, FileNo::SalesDetail},
          std::pair{&products_.file, FileNo::Products},
          std::pair{&services_.file, FileNo::Services},
          std::pair{&codes_.file, FileNo::BillingCodes},
          std::pair{&customers_.file, FileNo::Customers}, std::pair{&taxes_.file, FileNo::TaxTable},
          std::pair{&terms_.file, FileNo::Terms}, std::pair{&tenders_.file, FileNo::Tenders},
          std::pair{&accounts_.file, FileNo::Accounts}}) {
        const Status s = table->Open(file);
        if (!s.Ok()) {
            s.Report();
            return false;
        }
    }
    asksAhead_ = RecmanOnServer(GetDataFilePath(No(FileNo::SalesHeader))) != 0;
    return sales_.SetKey(2).Ok();
}

int Sweep::CountToDo(const RunRequest& request)
{
    // The count shows how far it has read: at a store of many sales it
    // takes seconds of its own.
    char label[80] = {};
    FxLoadString(bwps::str::kCountingTheSales, sizeof label, label);
    CountProgress progress("RSVerifyingPosted", sales_.RecordCount());
    progress.Show(0, label);
    int count = 0;
    KeyBuffer key;
    key.Set(SalesDateKey{request.start, {}});
    TagSalesHdr sale;
    BatchedWalk<TagSalesHdr> walk(sales_);
    for (Status s = walk.Get(B_GET_GE, key, sale); s.Ok() && sale.TranDate <= request.through;
         s = walk.Next(sale)) {
        progress.Step(label);
        if ((sale.Flags & SALE_POSTED) == 0 && sale.Type != 'V')
            ++count;
    }
    return count;
}

bool Sweep::Run(const RunRequest& request)
{
    if (!Open())
        return false;
    if (ReadGeneralRecord(0, 0, GENERAL_INTERFACE_SIZE, GENERAL_KEY_INTERFACE, &interface_) != 0)
        interface_.Flag = 'N';
    CountProgress progress("RSVerifyingPosted", CountToDo(request));
    KeyBuffer key;
    key.Set(SalesDateKey{request.start, {}});
    TagSalesHdr sale;
    LinesInOrder walk(lines_);
    std::string path;
    reads_.emplace();
    // The sales are read a few at a time, their codes asked for together,
    // then checked one after another.
    std::vector<Read> group(kSalesARead);
    std::size_t held = 0;
    const auto checkGroup = [&] {
        Announce(group, held);
        for (std::size_t i = 0; i < held; ++i)
            Check(group[i], progress);
        held = 0;
        ahead_.Drop();
        reads_->Renew();
    };
    BatchedWalk<TagSalesHdr> headers(sales_);
    for (Status s = headers.Get(B_GET_GE, key, sale); s.Ok() && sale.TranDate <= request.through;
         s = headers.Next(sale)) {
        if ((sale.Flags & SALE_POSTED) != 0 || sale.Type == 'V')
            continue;
        Read& r = group[held++];
        r.sale = sale;
        r.unreadable = false;
        if (sale.FirstLineOffset < 0)
            walk.Read(sale, r.lines);
        else
            r.unreadable = !registers_.Read(sale, r.lines, path);
        if (held == group.size())
            checkGroup();
    }
    if (held > 0)
        checkGroup();
    reads_.reset();
    return faults_ == 0;
}

}  // namespace

bool VerifySales(const RunRequest& request)
{
    Sweep sweep;
    return sweep.Run(request);
}

}  // namespace bwps1::posting
