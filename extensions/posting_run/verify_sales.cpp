// The verification sweep of the posting run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory_resource>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/fixed_text.h"
#include "bwps/options.h"
#include "bwps/progress.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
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
    void CheckTender(const TagSalesHdr& sale, const char* field, int accountList);
    void CheckLine(const TagSalesHdr& sale, const TagSalesDetail& line);
    void CheckDepartmentAccounts(const TagSalesHdr& sale, const TagSalesDetail& line,
                                 bool withCost);
    // A file of codes and what was found of each code looked up in it
    // (kept in the run's pool).
    struct Codes {
        explicit Codes(std::pmr::memory_resource* pool) : known(pool) {}
        Table file;
        std::pmr::unordered_map<std::string, std::optional<std::string>> known;
    };
    // The record of the key in the file, looked up once a run: what `keep`
    // takes of it, or nothing when it is not there.
    template <class R, class Keep>
    const std::optional<std::string>& Look(Codes& codes, const std::string& key, Keep keep);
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
    void Check(const Read& read, CountProgress& progress);

    // The interface accounts of an item's sales, returns and cost.
    static constexpr int kCostAccount = 4, kSalesAccount = 5, kReturnsAccount = 6;
    Table sales_, lines_;
    // What the run found of its codes, given back at its end all at once.
    std::pmr::monotonic_buffer_resource pool_;
    Codes products_{&pool_}, services_{&pool_}, codes_{&pool_}, customers_{&pool_}, taxes_{&pool_},
        terms_{&pool_}, tenders_{&pool_}, accounts_{&pool_};
    RegisterFiles registers_;
    TagInterfaceRecord interface_{};
    int faults_ = 0;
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

template <class R, class Keep>
const std::optional<std::string>& Sweep::Look(Codes& codes, const std::string& key, Keep keep)
{
    if (const auto at = codes.known.find(key); at != codes.known.end())
        return at->second;
    KeyBuffer k;
    std::memcpy(k.bytes, key.data(), std::min(key.size(), sizeof k.bytes));
    R record{};
    std::optional<std::string> kept;
    if (codes.file.Get(B_GET_EQUAL, k, record).Ok())
        kept = keep(record);
    return codes.known.emplace(key, std::move(kept)).first->second;
}

bool Sweep::Customer(const std::string& code)
{
    // An inactive customer counts as missing.
    return Look<CustomerRecord>(customers_, CustomerKey(code.c_str()),
                                [](const CustomerRecord& c) {
                                    return c.Status == 'A' || c.Status == '\0' || c.Status == ' '
                                               ? std::optional<std::string>("")
                                               : std::nullopt;
                                })
        .has_value();
}

bool Sweep::TaxCode(const std::string& code)
{
    const auto found = [](const TaxRecord&) { return std::optional<std::string>(""); };
    return Look<TaxRecord>(taxes_, CodeKeyOf(FileNo::TaxTable, code, 6), found).has_value();
}

bool Sweep::Terms(const std::string& code)
{
    return Look<TagTermsRecord>(
               terms_, code.substr(0, 6),
               [](const TagTermsRecord&) { return std::optional<std::string>(""); })
        .has_value();
}

std::optional<std::string> Sweep::TenderAccount(const std::string& code)
{
    auto account = [](const TagTender& t) {
        return std::optional<std::string>(bwps::text::FieldTrimRight(t.Account, sizeof t.Account));
    };
    return Look<TagTender>(tenders_, CodeKeyOf(FileNo::Tenders, code, 11), account);
}

bool Sweep::Account(const std::string& number)
{
    char key[ACCOUNT_NUMBER_WIDTH];
    bwps::text::StoredKey(FileNo::Accounts, key, sizeof key, number);
    return Look<TagAccount>(accounts_, std::string(key, sizeof key),
                            [](const TagAccount&) { return std::optional<std::string>(""); })
        .has_value();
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

void Sweep::CheckHeader(const TagSalesHdr& sale)
{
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
}

void Sweep::CheckLine(const TagSalesHdr& sale, const TagSalesDetail& line)
{
    const std::string code = bwps::text::FieldTrimRight(line.ItemCode, sizeof line.ItemCode);
    if (line.Kind == 'C') {
        const auto& account = Look<BillingCodeRecord>(
            codes_, CodeKeyOf(FileNo::BillingCodes, code, 6), [](const BillingCodeRecord& b) {
                return std::optional<std::string>(
                    bwps::text::FieldTrimRight(b.Account, sizeof b.Account));
            });
        if (!account) {
            Fault(bwps::msg::kSaleBillingCodeMissing, 133, sale, "billing code", code);
            return;
        }
        if (!Blank(*account) && !Account(*account))
            Fault(bwps::msg::kSaleBillingAccountMissing, 136, sale,
                  "account of billing code " + code, *account);
    } else if (line.Kind == 'P') {
        const auto& kind =
            Look<ProductRecord>(products_, ProductKey(line.ItemCode), [](const ProductRecord& p) {
                return std::optional<std::string>(std::string(1, char(p.Kind)));
            });
        if (!kind)
            Fault(bwps::msg::kSaleItemMissing, 133, sale, "product", code);
        else
            CheckDepartmentAccounts(sale, line, (*kind)[0] != 2);
    } else if (line.Kind == 'S') {
        const auto& found = Look<ServiceRecord>(
            services_, ProductKey(line.ItemCode),
            [](const ServiceRecord&) { return std::optional<std::string>(""); });
        if (!found)
            Fault(bwps::msg::kSaleServiceMissing, 133, sale, "service", code);
        else
            CheckDepartmentAccounts(sale, line, true);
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

void Sweep::Announce(const std::vector<Read>& sales, std::size_t count)
{
    if (!asksAhead_)
        return;
    const auto add = [this](Codes& codes, const std::string& key) {
        if (codes.known.find(key) == codes.known.end())
            ahead_.Add(codes.file, key);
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
            add(customers_, CustomerKey(customer.c_str()));
        if (const std::string tax = field(sale.TaxCode, sizeof sale.TaxCode); !Blank(tax))
            add(taxes_, CodeKeyOf(FileNo::TaxTable, tax, 6));
        if (const std::string terms = field(sale.TermsCode, sizeof sale.TermsCode); !Blank(terms))
            add(terms_, terms.substr(0, 6));
        for (const char* tender : {sale.Tender1, sale.Tender2})
            if (const std::string code = field(tender, 11); !Blank(code))
                add(tenders_, CodeKeyOf(FileNo::Tenders, code, 11));
        for (const TagSalesDetail& line : r.lines) {
            if (line.Kind == 'C')
                add(codes_,
                    CodeKeyOf(FileNo::BillingCodes, field(line.ItemCode, sizeof line.ItemCode), 6));
            else if (line.Kind == 'P')
                add(products_, ProductKey(line.ItemCode));
            else if (line.Kind == 'S')
                add(services_, ProductKey(line.ItemCode));
        }
    }
    ahead_.Send();
}

void Sweep::Check(const Read& read, CountProgress& progress)
{
    const TagSalesHdr& sale = read.sale;
    char label[32];
    std::snprintf(label, sizeof label, "Sale %s",
                  bwps::text::FieldTrimRight(sale.InvoiceNo, sizeof sale.InvoiceNo).c_str());
    progress.Step(label);
    CheckHeader(sale);
    if (read.unreadable) {
        ++faults_;
        reads_->End();
        const std::string text =
            std::string(label) + ": the detail file of its register cannot be read.";
        FxShowText(text.c_str());
        OpenMessageLog();
        LogTextLine(text.c_str(), 0);
        return;
    }
    for (const TagSalesDetail& line : read.lines)
        CheckLine(sale, line);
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
