// A sale's checked posting applied: everything it changes besides the
// ledger, then the sale's posted mark, through the posting's files.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/money.h"
#include "bwps/open_invoices.h"
#include "bwps/post_sale.h"
#include "posting/posting_internal.h"
#include "session/data/customer_history_internal.h"
#include "session/data/product_writers.h"
#include "session/data/salesperson_totals.h"
#include "session/data/statistics_writer.h"

namespace bwps {
namespace {

constexpr int kPeriodsInYear = 13;
constexpr int kAddSales = 1;                // a salesperson's period totals take the sale on
constexpr std::size_t kRecordsRoom = 8192;  // the records of a sale's usual updates
constexpr std::size_t kUpdatesRoom = 32;    // and their number
constexpr const char* kItemText = "Error in reading or updating product/service code : ";
constexpr const char* kCustomerText = "Error in reading or updating customer code : ";

class Applier {
public:
    Applier(SaleFiles& files, const CheckedSalePosting& checked, SalePostingError& error)
        : files_(files),
          checked_(checked),
          sale_(checked.Sale()),
          posting_(checked.Posting()),
          settings_(checked.Settings()),
          error_(error)
    {
        records_.reserve(kRecordsRoom);
        pending_.reserve(kUpdatesRoom);
        tables_.reserve(kUpdatesRoom);
        pointers_.reserve(kUpdatesRoom);
        lengths_.reserve(kUpdatesRoom);
        sums_.reserve(kUpdatesRoom);
    }

    bool Records();
    bool History();
    bool OpenInvoices();
    bool CustomerHistory();
    bool Salesperson();
    bool Lines();
    bool Mark(bool ledgerWritten);

private:
    // Updates of the sale made together (one round trip to a server), each
    // through a handle of its own: written at Flush, which comes before any
    // other write of the sale and at its end. The records wait in one
    // buffer; the fault named when one cannot be written is `failure`
    // followed by `code`, made only then.
    struct Pending {
        Table* table;
        std::size_t at;  // in records_
        int size;
        const char* failure;
        std::string code;
        int history;  // the history sum it writes (in sums_); -1: none
    };
    bool Queue(Table& table, const void* record, int size, const char* failure, std::string code,
               int history = -1);
    // A record read through `held` under `key`, queued to be written back.
    bool QueueHeld(HeldRecords& held, const std::string& key, const void* record, int size,
                   const char* failure, std::string code);
    bool Queued(const Table* table) const
    {
        for (const Pending& p : pending_)
            if (p.table == table)
                return true;
        return false;
    }
    bool Flush();

    bool Fail(const std::string& text, const Status& s = {})
    {
        error_ = SaleFault(sale_, text, text, s.status, s.operation, s.file);
        return false;
    }
    static std::string Code(const char* field, std::size_t width)
    {
        return text::FieldTrimRight(field, width);
    }

    SaleFiles& files_;
    const CheckedSalePosting& checked_;
    const TagSalesHdr& sale_;
    const SalePosting& posting_;
    const SalePostingSettings& settings_;
    SalePostingError& error_;
    std::vector<Pending> pending_;
    std::string records_;
    std::vector<Table*> tables_;
    std::vector<void*> pointers_;
    std::vector<int> lengths_;
    std::vector<HistoryBucket> sums_;
    std::string historyRecord_;
};

bool Applier::Queue(Table& table, const void* record, int size, const char* failure,
                    std::string code, int history)
{
    if (Queued(&table) && !Flush())
        return false;
    const std::size_t at = records_.size();
    records_.append(static_cast<const char*>(record), std::size_t(size));
    pending_.push_back({&table, at, size, failure, std::move(code), history});
    return true;
}

bool Applier::QueueHeld(HeldRecords& held, const std::string& key, const void* record, int size,
                        const char* failure, std::string code)
{
    bool moved = false;
    Table* table = held.Holder(key, moved);
    if (table == nullptr)
        return Fail(failure + code, {B_FILE_NOT_OPEN, B_UPDATE, FileNo::None});
    // read again only once the writes before it are made
    if ((moved || Queued(table)) && !Flush())
        return false;
    if (moved) {
        const Status s = held.Reposition(key, size);
        if (!s.Ok())
            return Fail(failure + code, s);
    }
    return Queue(*table, record, size, failure, std::move(code));
}

bool Applier::Flush()
{
    if (pending_.empty())
        return true;
    tables_.clear();
    pointers_.clear();
    lengths_.clear();
    for (const Pending& p : pending_) {
        tables_.push_back(p.table);
        pointers_.push_back(records_.data() + p.at);
        lengths_.push_back(p.size);
    }
    std::size_t done = 0;
    const Status s = Table::UpdateEach(tables_, pointers_.data(), lengths_.data(), done);
    const std::string failure =
        done < pending_.size() ? pending_[done].failure + pending_[done].code : std::string();
    pending_.clear();
    records_.clear();
    return s.Ok() || Fail(failure, s);
}

// The products, activity, sales-detail history, services, customer and
// tax code as the sale leaves them.
bool Applier::Records()
{
    for (const ProductRecord& product : posting_.products)
        if (!QueueHeld(files_.products, ProductKey(product.Code), &product, sizeof product,
                       kItemText, Code(product.Code, sizeof product.Code)))
            return false;
    if ((!posting_.activity.empty() || !posting_.detailHistory.empty()) && !Flush())
        return false;
    if (!posting_.activity.empty()) {
        std::vector<TagProductActivity> activity = posting_.activity;
        std::vector<const TagProduct*> of;
        of.reserve(activity.size());
        for (const TagProductActivity& a : activity) {
            const ProductRecord* product = nullptr;
            for (const ProductRecord& p : posting_.products)
                if (std::memcmp(p.Code, a.Code, sizeof a.Code) == 0)
                    product = &p;
            of.push_back(product);
        }
        const Status s = items::WriteActivities(files_.activity, files_.general, of.data(),
                                                activity.data(), static_cast<int>(activity.size()));
        if (!s.Ok())
            return Fail("Error on writing the product activity.", s);
    }
    for (SalesDetailHistoryRecord h : posting_.detailHistory) {
        const Status s = files_.detailHistory.Insert(h);
        if (!s.Ok())
            return Fail("Error on writing the sales-detail history of line " +
                            std::to_string(h.LineNo) + ".",
                        s);
    }
    for (const ServiceRecord& service : posting_.services)
        if (!QueueHeld(files_.services, ProductKey(service.Code), &service, sizeof service,
                       kItemText, Code(service.Code, sizeof service.Code)))
            return false;
    if (!History())
        return false;
    const CustomerRecord& customer = posting_.customer;
    if (posting_.customerChanged &&
        !QueueHeld(files_.customers, CustomerKey(customer.Code), &customer, sizeof customer,
                   kCustomerText, Code(customer.Code, sizeof customer.Code)))
        return false;
    const TaxRecord& tax = posting_.tax;
    if (posting_.taxChanged &&
        !QueueHeld(files_.taxes, CodeKeyOf(FileNo::TaxTable, Code(tax.Code, sizeof tax.Code), 6),
                   &tax, sizeof tax,
                   "Error in reading billing code : ", Code(tax.Code, sizeof tax.Code)))
        return false;
    return OpenInvoices() && CustomerHistory() && Salesperson();
}

// The period's amounts of the products, services and customer, one record
// per code and bucket.
bool Applier::History()
{
    std::vector<HistoryBucket>& sums = sums_;
    sums.clear();
    for (const HistoryBucket& b : posting_.history) {
        HistoryBucket* same = nullptr;
        for (HistoryBucket& s : sums)
            if (s.file == b.file && s.code == b.code && s.bucket == b.bucket)
                same = &s;
        if (same == nullptr) {
            sums.push_back(b);
        } else {
            same->amount = money::Cents(same->amount + b.amount);
            same->cost = money::Cents(same->cost + b.cost);
        }
    }
    const int32_t year = settings_.historyYear;
    const int period = settings_.periodIndex;
    const auto codeOf = [](const HistoryBucket& b) {
        std::array<char, 16> code{};
        std::memcpy(code.data(), b.code.data(), std::min<std::size_t>(b.code.size(), 15));
        return code;
    };
    // Each record is read and then written: the reads not asked with the
    // sale's others are asked at once.
    ReadsAhead& ahead = files_.ahead;
    if (files_.AsksAhead()) {
        for (const HistoryBucket& b : sums) {
            const auto code = codeOf(b);
            if (b.file == FileNo::ProductHistory)
                ahead.Add(files_.productHistory, items::HistoryKey(code.data(), year));
            else if (b.file == FileNo::ServiceHistory)
                ahead.Add(files_.serviceHistory, items::HistoryKey(code.data(), year));
            else
                ahead.Add(files_.customerStatistics, CustomerStatisticsKey(code.data(), year));
        }
        ahead.Send();
    }
    // Each record is read through a handle of its own and written back with
    // the sale's other updates. A record not on file is inserted after the
    // updates before it; one met again is read after them.
    std::vector<Table*> pool;
    pool.reserve(1 + files_.moreProductHistory.size());
    pool.push_back(&files_.productHistory);
    for (Table& t : files_.moreProductHistory)
        pool.push_back(&t);
    for (std::size_t n = 0; n < sums.size(); ++n) {
        const HistoryBucket& b = sums[n];
        const auto held = codeOf(b);
        const char* code = held.data();
        // the same record, met again under another bucket
        for (const Pending& p : pending_)
            if (p.history >= 0 && sums[std::size_t(p.history)].file == b.file &&
                sums[std::size_t(p.history)].code == b.code && !Flush())
                return false;
        Table* table = b.file == FileNo::ProductHistory   ? nullptr
                       : b.file == FileNo::ServiceHistory ? &files_.serviceHistory
                                                          : &files_.customerStatistics;
        if (table == nullptr) {
            for (Table* t : pool)
                if (table == nullptr && !Queued(t))
                    table = t;
            if (table == nullptr && !Flush())
                return false;
            if (table == nullptr)
                table = pool.front();
        } else if (Queued(table) && !Flush()) {
            return false;
        }
        const char* failure = kItemText;
        std::string failed = code;
        std::string& record = historyRecord_;
        bool found = false;
        Status s;
        if (b.file == FileNo::ProductHistory) {
            TagProductHistory h{};
            h.First[b.bucket] = b.amount;
            h.Second[b.bucket] = b.cost;
            TagProductHistory r{};
            s = items::AddedProductHistory(*table, h, code, year, period, kPeriodsInYear, r, found);
            record.assign(reinterpret_cast<const char*>(&r), sizeof r);
        } else if (b.file == FileNo::ServiceHistory) {
            TagServiceHistory h{};
            h.Amounts[b.bucket] = b.amount;
            TagServiceHistory r{};
            s = items::AddedServiceHistory(*table, h, code, year, period, kPeriodsInYear, r, found);
            record.assign(reinterpret_cast<const char*>(&r), sizeof r);
        } else {
            TagCustomerStatistics stats{};
            stats.First[b.bucket] = b.amount;
            stats.Second[b.bucket] = b.cost;
            char number[12] = {};
            std::memcpy(number, code, 11);
            failure = kCustomerText;
            failed = number;
            TagCustomerStatistics r{};
            s = AddedCustomerStatistics(*table, stats, number, year, period, kPeriodsInYear, r,
                                        found);
            record.assign(reinterpret_cast<const char*>(&r), CUSTOMER_STATISTICS_SIZE);
        }
        if (!s.Ok())
            return Flush() && Fail(failure + failed, s);
        if (found) {
            if (!Queue(*table, record.data(), static_cast<int>(record.size()), failure,
                       std::move(failed), static_cast<int>(n)))
                return false;
            continue;
        }
        if (!Flush())
            return false;
        s = table->Write(B_INSERT, record.data(), static_cast<int>(record.size()));
        if (!s.Ok())
            return Fail(failure + failed, s);
    }
    return true;
}

// The sale's open receivable items become posted, their headers kept in
// step.
bool Applier::OpenInvoices()
{
    if (posting_.openInvoices.empty())
        return true;
    if (!Flush())
        return false;
    Table& items = files_.openItems;
    // The headers' file stays open for the run; the header locks this sale
    // took go as they went when the file was opened for it alone.
    Table& headers = files_.openHeaders;
    struct Unlock {
        Table& headers;
        ~Unlock()
        {
            if (headers.IsOpen())
                headers.UnlockAll();
        }
    } unlock{headers};
    BwOIHeader header(No(FileNo::ReceivablesOpenHeaders),
                      headers.IsOpen() ? static_cast<short>(headers.Handle()) : short{-1},
                      static_cast<short>(items.Handle()));
    if (!header.Init())
        return Fail("Error on opening the open invoices.");
    items.SetKey(2);
    const auto failed = [&](const char* text, const Status& s = {}) {
        items.SetKey(0);
        return Fail(text, s);
    };
    for (const TagOpenInvoice& posted : posting_.openInvoices) {
        // Each item is read where the snapshot found it (still open).
        OpenInvoiceStatusKey start{'O', {}, {}};
        std::memcpy(start.Customer, posted.Customer, sizeof start.Customer);
        std::memcpy(start.Invoice, posted.Invoice, sizeof start.Invoice);
        KeyBuffer key;
        key.Set(start);
        TagOpenInvoice item;
        Status s = items.Get(B_GET_GE, key, item);
        if (s.Ok() && std::memcmp(&item, &posted, offsetof(TagOpenInvoice, Status)) != 0)
            s = {B_KEY_NOT_FOUND, B_GET_GE, FileNo::ReceivablesOpenItems};
        if (!s.Ok())
            return failed("Error on reading the open invoices.", s);
        if (!header.SaveDtlBeforeModification(item, false))
            return failed("Error on updating an open invoice.");
        TagOpenInvoice changed = posted;
        s = items.Update(changed);
        if (!s.Ok())
            return failed("Error on updating an open invoice.", s);
        if (!header.UpdateDtlModification(changed))
            return failed("Error on updating an open invoice header.");
    }
    items.SetKey(0);
    return true;
}

// With customer history kept, each posted item gets its numbered history
// record and the sale's own history records are marked posted.
bool Applier::CustomerHistory()
{
    if (posting_.customerHistory.empty() && posting_.historyMarks.empty())
        return true;
    if (!Flush())
        return false;
    customers::HistoryTables tables{files_.historyDetail, files_.historySummary};
    const auto status = [](const HistPostResult& r) {
        return Status{r.Status, r.Operation, static_cast<FileNo>(r.File)};
    };
    for (TagOpenInvoice item : posting_.customerHistory) {
        HistPostResult result{};
        if (customers::AddNumberedHistory(tables, files_.general, item, &sale_, &result) != 0)
            return Fail("Error on writing the customer history of invoice " +
                            Code(item.Invoice, sizeof item.Invoice) + ".",
                        status(result));
    }
    for (int32_t number : posting_.historyMarks) {
        HistPostResult result{};
        if (customers::MarkHistoryPosted(tables, number, posting_.totalCost, &result) != 0)
            return Fail("Error on marking the customer history record " + std::to_string(number) +
                            " posted.",
                        status(result));
    }
    return true;
}

// The sale in its salesperson's period totals, by the sale's own date. A
// void posts nothing; a date in none of the store's periods counts in no
// period and does not hold the sale back.
bool Applier::Salesperson()
{
    if (!settings_.statistics || !settings_.salespersonSales || sale_.Type == SALE_TYPE_VOID ||
        !customers::AddsSalespersonSales(sale_))
        return true;
    if (!Flush())
        return false;
    const Status s =
        customers::AddSalespersonSales(files_.salespersons, kAddSales, settings_.periods, sale_);
    if (s.Ok() || s.Is(customers::kSalespersonNoPeriod))
        return true;
    return Fail("Error on updating the period sales of salesperson " +
                    Code(sale_.CashDescription, sizeof sale_.CashDescription) + ".",
                s);
}

// Each costed line with the cost its stock moved by, written where the
// posting read it, over the bytes it read there: no read of its own (a
// line changed since is refused, 80), and on a server sent with the
// sale's next write. Lines alike (the same number and bytes) are each
// written at their own place.
bool Applier::Lines()
{
    Table& lines = files_.lines;
    for (const SalePosting::CostedLine& costed : posting_.costedLines) {
        TagSalesDetail line = costed.line;
        Status s = lines.CurrentAsRead(checked_.LinePosition(costed.index));
        if (s.Ok())
            s = lines.Update(line);
        if (!s.Ok())
            return Fail("Error on updating the cost of line " + std::to_string(line.LineNo) + ".",
                        s);
    }
    return true;
}

// The sale posted: flag 2, its register field -1, its total cost as the
// posting leaves it.
bool Applier::Mark(bool ledgerWritten)
{
    TagSalesHdr sale = sale_;
    sale.Flags |= SALE_POSTED;
    sale.FirstLineOffset = -1;
    sale.TotalCost = posting_.totalCost;
    const char* failure = "Error on marking the sale posted.";
    if (ledgerWritten) {
        // Back on the sale's record, with the ledger key written meanwhile.
        KeyBuffer key;
        std::memcpy(key.bytes, sale.InvoiceNo, sizeof sale.InvoiceNo);
        TagSalesHdr stored;
        const Status s = files_.sales.Get(B_GET_EQUAL, key, stored);
        if (!s.Ok())
            return Flush() && Fail(failure, s);
        sale.LedgerKey = stored.LedgerKey;
    }
    return Queue(files_.sales, &sale, sizeof sale, failure, {}) && Flush();
}

}  // namespace

bool ApplySalePosting(SaleFiles& files, const CheckedSalePosting& posting, SalePostingError& error,
                      bool ledgerWritten)
{
    error = SalePostingError{};
    Applier applier(files, posting, error);
    const bool ok = applier.Records() && applier.Lines() && applier.Mark(ledgerWritten);
    files.ahead.Drop();
    return ok;
}

}  // namespace bwps
