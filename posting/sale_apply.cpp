// A sale's checked posting applied: everything it changes besides the
// ledger, then the sale's posted mark, through the posting's files.

#include <algorithm>
#include <array>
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
constexpr int kAddSales = 1;  // a salesperson's period totals take the sale on

class Applier {
public:
    Applier(SaleFiles& files, const CheckedSalePosting& checked, SalePostingError& error)
        : files_(files),
          sale_(checked.Sale()),
          posting_(checked.Posting()),
          settings_(checked.Settings()),
          error_(error)
    {
    }

    bool Records();
    bool History();
    bool OpenInvoices();
    bool CustomerHistory();
    bool Salesperson();
    bool Mark(bool ledgerWritten);

private:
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
    const TagSalesHdr& sale_;
    const SalePosting& posting_;
    const SalePostingSettings& settings_;
    SalePostingError& error_;
};

// The products, activity, sales-detail history, services, customer and
// tax code as the sale leaves them.
bool Applier::Records()
{
    const std::string itemText = "Error in reading or updating product/service code : ";
    // written together: a sale's products are read through handles of
    // their own
    const auto writeAll = [&](HeldRecords& held, const auto& records) {
        std::vector<std::string> keys;
        std::vector<const void*> data;
        for (const auto& r : records) {
            keys.push_back(ProductKey(r.Code));
            data.push_back(&r);
        }
        std::size_t failed = 0;
        const Status s = held.WriteAll(keys, data, static_cast<int>(sizeof records[0]), failed);
        if (!s.Ok())
            return Fail(itemText + Code(records[failed].Code, sizeof records[failed].Code), s);
        return true;
    };
    if (!writeAll(files_.products, posting_.products))
        return false;
    if (!posting_.activity.empty()) {
        std::vector<TagProductActivity> activity = posting_.activity;
        std::vector<const TagProduct*> of;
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
    if (!writeAll(files_.services, posting_.services))
        return false;
    if (!History())
        return false;
    if (posting_.customerChanged) {
        const CustomerRecord& customer = posting_.customer;
        const Status s =
            files_.customers.Write(CustomerKey(customer.Code), &customer, sizeof customer);
        if (!s.Ok())
            return Fail("Error in reading or updating customer code : " +
                            Code(customer.Code, sizeof customer.Code),
                        s);
    }
    if (posting_.taxChanged) {
        const TaxRecord& tax = posting_.tax;
        const std::string code = Code(tax.Code, sizeof tax.Code);
        const Status s = files_.taxes.Write(PaddedKey(code, 6), &tax, sizeof tax);
        if (!s.Ok())
            return Fail("Error in reading billing code : " + code, s);
    }
    return OpenInvoices() && CustomerHistory() && Salesperson();
}

// The period's amounts of the products, services and customer, one record
// per code and bucket.
bool Applier::History()
{
    std::vector<HistoryBucket> sums;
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
    // Each record is read through a handle of its own, and the updates go
    // together (one round trip to a server). A record not on file is
    // inserted after the updates before it; one met again is read after
    // them.
    std::vector<Table*> pool{&files_.productHistory};
    for (Table& t : files_.moreProductHistory)
        pool.push_back(&t);
    std::vector<Table*> group;
    std::vector<std::string> records;
    std::vector<const HistoryBucket*> of;
    const auto failed = [&](const HistoryBucket& b, const Status& s) {
        const auto held = codeOf(b);
        if (b.file == FileNo::CustomerStatistics) {
            char number[12] = {};
            std::memcpy(number, held.data(), 11);
            return Fail(std::string("Error in reading or updating customer code : ") + number, s);
        }
        return Fail(
            std::string("Error in reading or updating product/service code : ") + held.data(), s);
    };
    const auto flush = [&] {
        std::vector<void*> data;
        std::vector<int> lengths;
        for (std::string& r : records) {
            data.push_back(r.data());
            lengths.push_back(static_cast<int>(r.size()));
        }
        std::size_t done = 0;
        const Status s = Table::UpdateEach(group, data.data(), lengths.data(), done);
        if (!s.Ok())
            return failed(*of[done], s);
        group.clear();
        records.clear();
        of.clear();
        return true;
    };
    const auto inGroup = [&](const Table* t) {
        return std::find(group.begin(), group.end(), t) != group.end();
    };
    for (const HistoryBucket& b : sums) {
        for (const HistoryBucket* o : of)
            if (o->file == b.file && o->code == b.code && !flush())
                return false;
        Table* table = b.file == FileNo::ProductHistory   ? nullptr
                       : b.file == FileNo::ServiceHistory ? &files_.serviceHistory
                                                          : &files_.customerStatistics;
        if (table == nullptr) {
            for (Table* t : pool)
                if (table == nullptr && !inGroup(t))
                    table = t;
            if (table == nullptr && !flush())
                return false;
            if (table == nullptr)
                table = pool.front();
        } else if (inGroup(table) && !flush()) {
            return false;
        }
        const auto held = codeOf(b);
        const char* code = held.data();
        std::string record;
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
            TagCustomerStatistics r{};
            s = AddedCustomerStatistics(*table, stats, number, year, period, kPeriodsInYear, r,
                                        found);
            record.assign(reinterpret_cast<const char*>(&r), CUSTOMER_STATISTICS_SIZE);
        }
        if (!s.Ok())
            return failed(b, s);
        if (!found) {
            if (!flush())
                return false;
            s = table->Write(B_INSERT, record.data(), static_cast<int>(record.size()));
            if (!s.Ok())
                return failed(b, s);
            continue;
        }
        group.push_back(table);
        records.push_back(std::move(record));
        of.push_back(&b);
    }
    return flush();
}

// The sale's open receivable items become posted, their headers kept in
// step.
bool Applier::OpenInvoices()
{
    if (posting_.openInvoices.empty())
        return true;
    Table& items = files_.openItems;
    BwOIHeader header(No(FileNo::ReceivablesOpenHeaders), -1, static_cast<short>(items.Handle()));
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
        if (customers::MarkHistoryPosted(tables, number, sale_.TotalCost, &result) != 0)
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
    if (!settings_.statistics || !settings_.salespersonSales || sale_.Type == SALE_TYPE_VOID)
        return true;
    const Status s =
        customers::AddSalespersonSales(files_.salespersons, kAddSales, settings_.periods, sale_);
    if (s.Ok() || s.Is(customers::kSalespersonNoPeriod))
        return true;
    return Fail("Error on updating the period sales of salesperson " +
                    Code(sale_.CashDescription, sizeof sale_.CashDescription) + ".",
                s);
}

// The sale posted: flag 2, its register field -1.
bool Applier::Mark(bool ledgerWritten)
{
    TagSalesHdr sale = sale_;
    sale.Flags |= SALE_POSTED;
    sale.FirstLineOffset = -1;
    Status s;
    if (ledgerWritten) {
        // Back on the sale's record, with the ledger key written meanwhile.
        KeyBuffer key;
        std::memcpy(key.bytes, sale.InvoiceNo, sizeof sale.InvoiceNo);
        TagSalesHdr stored;
        s = files_.sales.Get(B_GET_EQUAL, key, stored);
        if (s.Ok())
            sale.LedgerKey = stored.LedgerKey;
    }
    if (s.Ok())
        s = files_.sales.Update(sale);
    if (!s.Ok())
        return Fail("Error on marking the sale posted.", s);
    return true;
}

}  // namespace

bool ApplySalePosting(SaleFiles& files, const CheckedSalePosting& posting, SalePostingError& error,
                      bool ledgerWritten)
{
    error = SalePostingError{};
    Applier applier(files, posting, error);
    const bool ok = applier.Records() && applier.Mark(ledgerWritten);
    files.ahead.Drop();
    return ok;
}

}  // namespace bwps
