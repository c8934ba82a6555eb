// A sale's posting prepared: the store's posting settings, the posting's
// files opened once, the snapshot read through them, and the checked
// posting built from it.

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bwps/accounts.h"
#include "bwps/catalogue.h"
#include "bwps/options.h"
#include "bwps/post_sale.h"
#include "bwps/settings.h"
#include "fx.h"
#include "posting/chart_internal.h"
#include "posting/posting_internal.h"
#include "recman.h"
#include "session/data/customer_history_internal.h"
#include "session/data/product_writers.h"
#include "session/data/statistics_writer.h"
#include "session/testing.h"

namespace bwps {
namespace {

constexpr int kBankModeOffset = 29;  // "0System        ": 'D' or 'S'
// Handles of the records a sale reads and writes back: a sale's products
// and services are its lines', its customers at most two (the sale's and,
// picked up, the layaway's), its tax code one.
constexpr int kProductHandles = 8;
constexpr int kServiceHandles = 4;
constexpr int kCustomerHandles = 2;
constexpr int kTaxHandles = 1;

// Sales snapshots read (tests ask how many).
int g_snapshots = 0;

void CopyKey(KeyBuffer& k, const std::string& key)
{
    std::memcpy(k.bytes, key.data(), std::min(key.size(), sizeof k.bytes));
}

}  // namespace

// ---- The settings

SalePostingSettings ReadPostingSettings(const TagPeriodInfo* runPeriod)
{
    SalePostingSettings s;
    ReadInterfaceRecord(&s.interface);
    if (const TagSysInterface* sys = GetSysInterfaceRecord())
        s.sysInterface = *sys;
    // A store on its own posts layaways and the summary tax to the built-in
    // accounts (it keeps none of its own).
    InterfaceRecordDefaults(nullptr, &s.sysInterface);
    unsigned char system[GENERAL_SYSTEM_SIZE] = {};
    if (ReadSystemRecordRaw(system) == 0)
        s.bankMode = static_cast<char>(system[kBankModeOffset]);
    const int costing = GetSystemOption(OPTION_COSTING);
    s.costMethod = costing == 'S' || costing == 'L' ? static_cast<char>(costing) : 'A';
    s.interfaced = IsInterfacedToAccounting() != 0;
    if (runPeriod == nullptr)
        return s;
    // The run's own transaction takes a stand-alone store's line to an
    // account not on file; the on-line ledger takes only accounts of the
    // chart.
    s.unlistedAccounts = s.sysInterface.OnlineLedger != 'Y';
    s.statistics = true;
    s.periodIndex = runPeriod->Index;
    s.slot = runPeriod->NextYear > 0 ? 4 : 2;
    s.historyYear = FxDateYear(runPeriod->FirstDate);
    s.detailHistory = GetSystemOption(OPTION_SALES_DETAIL_HISTORY) == 'Y';
    s.customerHistory = s.sysInterface.CustomerHistoryKept == 'Y';
    s.salespersonSales = LoadPeriodsRecord(&s.periods) == 0;
    return s;
}

// ---- Records read and written back

Status HeldRecords::Open(FileNo file, int handles)
{
    tables_.clear();
    tables_.resize(static_cast<std::size_t>(std::max(handles, 1)));
    current_.assign(tables_.size(), std::string());
    of_.clear();
    next_ = 0;
    for (Table& table : tables_) {
        const Status s = table.Open(file);
        if (!s.Ok())
            return s;
    }
    return {};
}

void HeldRecords::Lend(Table file)
{
    tables_.clear();
    tables_.push_back(std::move(file));
    current_.assign(1, std::string());
    of_.clear();
    next_ = 0;
}

HeldRecords::Held* HeldRecords::Find(const std::string& key)
{
    for (Held& held : of_)
        if (held.key == key)
            return &held;
    return nullptr;
}

int HeldRecords::Read(const std::string& key, void* record, int size)
{
    if (tables_.empty())
        return B_FILE_NOT_OPEN;
    const std::size_t at = next_++ % tables_.size();
    KeyBuffer k;
    CopyKey(k, key);
    const Status s = tables_[at].Get(B_GET_EQUAL, k.bytes, record, size);
    if (s.Ok())
        current_[at] = key;
    else
        current_[at].clear();
    Held* held = Find(key);
    if (held == nullptr) {
        of_.emplace_back();
        held = &of_.back();
        held->key = key;
    }
    held->at = at;
    if (!s.Ok() && !s.Is(B_KEY_NOT_FOUND))
        s.Report();
    return s.status;
}

Table* HeldRecords::Holder(const std::string& key, bool& moved)
{
    moved = false;
    if (tables_.empty())
        return nullptr;
    const Held* held = Find(key);
    const std::size_t at = held != nullptr ? held->at : 0;
    moved = current_[at] != key;
    return &tables_[at];
}

Status HeldRecords::Reposition(const std::string& key, int size)
{
    const Held* held = Find(key);
    const std::size_t at = held != nullptr ? held->at : 0;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    KeyBuffer k;
    CopyKey(k, key);
    const Status s = tables_[at].Get(B_GET_EQUAL, k.bytes, buffer.data(), size);
    if (s.Ok())
        current_[at] = key;
    return s;
}

Status HeldRecords::Write(const std::string& key, const void* record, int size)
{
    bool moved = false;
    Table* table = Holder(key, moved);
    if (table == nullptr)
        return {B_FILE_NOT_OPEN, B_UPDATE, FileNo::None};
    if (moved) {
        const Status s = Reposition(key, size);
        if (!s.Ok())
            return s;
    }
    return table->Write(B_UPDATE, const_cast<void*>(record), size);
}

// ---- The files

Status SaleFiles::Open()
{
    asksAhead_ = RecmanOnServer(GetDataFilePath(No(FileNo::SalesHeader))) != 0;
    struct {
        Table* table;
        FileNo file;
        bool wanted;
    } const files[] = {
        {&sales, FileNo::SalesHeader, true},
        {&lines, FileNo::SalesDetail, true},
        {&accounts, FileNo::Accounts, true},
        {&layaways, FileNo::LayawayHeader, true},
        {&billingCodes, FileNo::BillingCodes, true},
        {&tenders, FileNo::Tenders, true},
        {&openItems, FileNo::ReceivablesOpenItems, settings_.statistics},
        {&openHeaders, FileNo::ReceivablesOpenHeaders, settings_.statistics},
        {&activity, FileNo::ProductActivity, settings_.statistics},
        {&productHistory, FileNo::ProductHistory, settings_.statistics},
        {&serviceHistory, FileNo::ServiceHistory, settings_.statistics},
        {&customerStatistics, FileNo::CustomerStatistics, settings_.statistics},
        {&detailHistory, FileNo::AccountingSalesLines,
         settings_.statistics && settings_.detailHistory},
        // Activity and history records draw their numbers from the store's
        // general file.
        {&general, settings_.interfaced ? FileNo::AccountingGeneral : FileNo::General,
         settings_.statistics},
        {&salespersons, FileNo::Salespersons, settings_.statistics && settings_.salespersonSales},
    };
    for (const auto& f : files) {
        if (!f.wanted)
            continue;
        const Status s = f.table->Open(f.file);
        if (!s.Ok())
            return s;
    }
    moreProductHistory.clear();
    moreProductHistory.resize(settings_.statistics ? kProductHandles - 1 : 0);
    for (Table& table : moreProductHistory) {
        const Status s = table.Open(FileNo::ProductHistory);
        if (!s.Ok())
            return s;
    }
    const std::pair<HeldRecords*, std::pair<FileNo, int>> held[] = {
        {&products, {FileNo::Products, kProductHandles}},
        {&services, {FileNo::Services, kServiceHandles}},
        {&customers, {FileNo::Customers, kCustomerHandles}},
        {&taxes, {FileNo::TaxTable, kTaxHandles}},
    };
    for (const auto& [records, file] : held) {
        const Status s = records->Open(file.first, file.second);
        if (!s.Ok())
            return s;
    }
    if (settings_.statistics && settings_.customerHistory) {
        const Status s = customers::OpenHistoryTables(historyDetail, historySummary);
        if (!s.Ok())
            return s;
    }
    // A write of these that fails fails the sale whole: on a server they
    // go with the next statement sent there.
    for (Table* table : {&lines, &accounts, &activity, &general, &productHistory, &serviceHistory,
                         &customerStatistics, &detailHistory})
        table->DeferWrites();
    for (Table& table : moreProductHistory)
        table.DeferWrites();
    return {};
}

std::vector<Table*> SaleFiles::Tables()
{
    std::vector<Table*> out = {&sales,          &lines,          &accounts,
                               &layaways,       &billingCodes,   &tenders,
                               &openItems,      &openHeaders,    &activity,
                               &productHistory, &serviceHistory, &customerStatistics,
                               &detailHistory,  &general,        &historyDetail,
                               &historySummary, &salespersons};
    for (Table& table : moreProductHistory)
        out.push_back(&table);
    for (HeldRecords* held : {&products, &services, &customers, &taxes})
        held->Tables(out);
    return out;
}

void SaleFiles::ForgetReads()
{
    if (kept_.empty())
        return;
    askAgain_.clear();
    for (const auto& [at, found] : kept_)
        if (askAgain_.empty() || askAgain_.back() != std::pair{std::get<0>(at), std::get<1>(at)})
            askAgain_.emplace_back(std::get<0>(at), std::get<1>(at));
    kept_.clear();
}

int SaleFiles::Read(FileNo file, const std::string& key, void* record, int size)
{
    switch (file) {
        case FileNo::Products:
            return products.Read(key, record, size);
        case FileNo::Services:
            return services.Read(key, record, size);
        case FileNo::Customers:
            return customers.Read(key, record, size);
        case FileNo::TaxTable:
            return taxes.Read(key, record, size);
        default:
            break;
    }
    const auto kept = keepReads_ ? kept_.find({file, key, size}) : kept_.end();
    if (kept != kept_.end()) {
        std::memcpy(record, kept->second.second.data(), kept->second.second.size());
        return kept->second.first;
    }
    int status = 0;
    if (file == FileNo::Accounts) {
        TagAccount account;
        status = key.empty() || key[0] == '\0'
                     ? int(B_KEY_NOT_FOUND)
                     : posting::ReadAccount(accounts, key.c_str(), account);
        if (status == 0)
            std::memcpy(record, &account, std::min<std::size_t>(size, sizeof account));
        else if (status != B_KEY_NOT_FOUND)
            return B_KEY_NOT_FOUND;  // a read error, reported where it happened
    } else {
        Table* table = file == FileNo::LayawayHeader  ? &layaways
                       : file == FileNo::BillingCodes ? &billingCodes
                       : file == FileNo::Tenders      ? &tenders
                                                      : nullptr;
        if (table == nullptr)
            return B_KEY_NOT_FOUND;
        const auto get = [&](const std::string& by) {
            KeyBuffer k;
            CopyKey(k, by);
            return table->Get(B_GET_EQUAL, k.bytes, record, size);
        };
        const Status s = get(key);
        if (!s.Ok() && !s.Is(B_KEY_NOT_FOUND))
            s.Report();
        status = s.status;
    }
    if ((status == 0 || status == B_KEY_NOT_FOUND) && keepReads_ && size > 0 &&
        (file == FileNo::Accounts || file == FileNo::Tenders)) {
        // one not on file is kept as such (a stand-alone store's lines name
        // accounts it does not keep: each would be asked for every sale)
        const char* bytes = static_cast<const char*>(record);
        kept_[{file, key, size}] = {status,
                                    status == 0 ? std::string(bytes, bytes + size) : std::string()};
    }
    return status;
}

Status SaleFiles::ReadLines(const TagSalesHdr& sale, std::vector<TagSalesDetail>& out,
                            std::vector<uint32_t>& positions)
{
    KeyBuffer key;
    std::memcpy(key.bytes, sale.InvoiceNo, sizeof sale.InvoiceNo);
    // The first read asks for one line more than the last sale had (each
    // line read past the sale's own is read for nothing); a longer sale
    // reads on.
    const std::size_t had = out.size();
    out.reserve(had + static_cast<std::size_t>(lastLines_) + 1);
    const auto done = [&] {
        lastLines_ = static_cast<int>(out.size() - had);
        return Status{};
    };
    for (int op = B_GET_GE, ask = std::clamp(lastLines_ + 1, 2, kLinesAtOnce);;
         op = B_GET_NEXT, ask = kLinesAtOnce) {
        int count = ask;
        const Status s = lines.GetMany(op, key, lineBuffer_.data(), count, linePositions_.data());
        if (!s.Ok())
            return s.NotFound() ? done() : s;
        for (int i = 0; i < count; ++i) {
            const TagSalesDetail& line = lineBuffer_[size_t(i)];
            if (std::memcmp(line.InvoiceNo, sale.InvoiceNo, sizeof line.InvoiceNo) != 0)
                return done();
            out.push_back(line);
            positions.push_back(linePositions_[size_t(i)]);
        }
        if (count < ask)
            return done();
    }
}

namespace {

// Where ReadOpenItems starts: the open items of the customer's sale by
// status (key 2).
KeyBuffer OpenItemsStart(const char* customer, const TagSalesHdr& sale)
{
    OpenInvoiceStatusKey start{'O', {}, {}};
    std::memcpy(start.Customer, customer, sizeof start.Customer);
    std::memcpy(start.Invoice, sale.InvoiceNo, sizeof start.Invoice);
    KeyBuffer key;
    key.Set(start);
    return key;
}

bool HasCustomer(const TagSalesHdr& sale)
{
    return sale.CustomerNo[0] != '\0' && sale.CustomerNo[0] != ' ';
}

}  // namespace

void SaleFiles::ReadSaleAhead(const TagSalesHdr& sale, bool withOpenItems)
{
    KeyBuffer key;
    std::memcpy(key.bytes, sale.InvoiceNo, sizeof sale.InvoiceNo);
    ahead.AddFrom(lines, key, kLinesAtOnce);
    // the accounts and tenders the last batch read, not read again yet
    for (const auto& [file, code] : askAgain_) {
        const auto kept = kept_.lower_bound({file, code, 0});
        if (kept != kept_.end() && std::get<0>(kept->first) == file &&
            std::get<1>(kept->first) == code)
            continue;
        if (file == FileNo::Accounts && accounts.Key() == 0 && !code.empty()) {
            ahead.Add(accounts, posting::AccountKeyBuffer(code.c_str()));
        } else if (file == FileNo::Tenders) {
            KeyBuffer k;
            CopyKey(k, code);
            ahead.Add(tenders, k);
        }
    }
    if (withOpenItems && HasCustomer(sale) && openItems.SetKey(2).Ok()) {
        ahead.AddFrom(openItems, OpenItemsStart(sale.CustomerNo, sale), 1);
        ahead.Send();
        openItems.SetKey(0);
        return;
    }
    ahead.Send();
}

Status SaleFiles::ReadOpenItems(const TagSalesHdr& sale, std::vector<TagOpenInvoice>& items)
{
    if (!HasCustomer(sale))
        return {};
    // A completed layaway's sale names the layaway: what it left owing is
    // its customer's (the layaway's); a layaway that cannot be read leaves
    // the posting to report it.
    char customer[sizeof sale.CustomerNo];
    std::memcpy(customer, sale.CustomerNo, sizeof customer);
    if (SaleTypeIs(sale.Type, SALE_TYPE_LAYAWAY) && !SaleLayawayInProgress(&sale)) {
        LayawayRecord layaway{};
        if (Read(FileNo::LayawayHeader, CustomerKey(sale.CustomerNo), &layaway, sizeof layaway) !=
            0)
            return {};
        std::memcpy(customer, layaway.Customer, sizeof customer);
    }
    openItems.SetKey(2);
    KeyBuffer key = OpenItemsStart(customer, sale);
    TagOpenInvoice item;
    Status s = openItems.Get(B_GET_GE, key, item);
    while (s.Ok() && item.Status == 'O' &&
           std::memcmp(item.Customer, customer, sizeof item.Customer) == 0 &&
           std::memcmp(item.Invoice, sale.InvoiceNo, sizeof item.Invoice) == 0) {
        items.push_back(item);
        s = openItems.Get(B_GET_NEXT, key, item);
    }
    openItems.SetKey(0);
    return s.NotFound() ? Status{} : s;
}

// ---- The checked posting

int CheckedSalePosting::Account(const char* number, TagAccount& out) const
{
    return snapshot_.GetAccount(number, out);
}

namespace {

// Announces the reads of a sale's posting (see PrepareSalePosting).
void AnnounceSnapshot(SaleFiles& files, const TagSalesHdr& sale,
                      const std::vector<TagSalesDetail>& lines)
{
    ReadsAhead& ahead = files.ahead;
    const bool history = files.Settings().statistics;
    const int32_t year = files.Settings().historyYear;
    for (const TagSalesDetail& line : lines) {
        const char k = line.Kind;
        char code[sizeof line.ItemCode + 1] = {};
        std::memcpy(code, line.ItemCode, sizeof line.ItemCode);
        if (k == 'S') {
            files.services.ReadAhead(ahead, ProductKey(line.ItemCode));
            if (history)
                ahead.Add(files.serviceHistory, items::HistoryKey(code, year));
        } else if (k != 'D' && k != 'M' && k != 'K' && k != 'C') {
            files.products.ReadAhead(ahead, ProductKey(line.ItemCode));
            if (history && k == 'P')
                ahead.Add(files.productHistory, items::HistoryKey(code, year));
        }
    }
    if (sale.CustomerNo[0] != '\0' && sale.CustomerNo[0] != ' ') {
        files.customers.ReadAhead(ahead, CustomerKey(sale.CustomerNo));
        char number[sizeof sale.CustomerNo + 1] = {};
        std::memcpy(number, sale.CustomerNo, sizeof sale.CustomerNo);
        if (history && !SaleTypeIs(sale.Type, SALE_TYPE_LAYAWAY))
            ahead.Add(files.customerStatistics, CustomerStatisticsKey(number, year));
    }
    ahead.Send();
}

}  // namespace

std::optional<CheckedSalePosting> PrepareSalePosting(SaleFiles& files, const TagSalesHdr& sale,
                                                     SalePostingError& error)
{
    error = SalePostingError{};
    const SalePostingSettings& settings = files.Settings();
    CheckedSalePosting p;
    p.sale_ = sale;
    p.settings_ = settings;
    SaleSnapshot& snapshot = p.snapshot_;
    snapshot.sale = sale;
    // A read error is reported here, where it happened.
    const auto readFailed = [&](const Status& s, const char* runText) {
        s.Report();
        error = SaleFault(sale, runText, runText, 0, 0, s.file);
        return std::nullopt;
    };
    ReadsAhead& ahead = files.ahead;
    ahead.Drop();
    // A posting run posts nothing of a void sale but its posted mark.
    if (!(settings.statistics && sale.Type == SALE_TYPE_VOID)) {
        ++g_snapshots;
        if (files.AsksAhead())
            files.ReadSaleAhead(sale, settings.statistics);
        Status s = files.ReadLines(sale, snapshot.lines, p.linePositions_);
        if (!s.Ok())
            return readFailed(s, "Error on reading the lines of the sale.");
        if (settings.statistics) {
            s = files.ReadOpenItems(sale, snapshot.openItems);
            if (!s.Ok())
                return readFailed(s, "Error on reading the open invoices.");
        }
        files.products.NextSale();
        files.services.NextSale();
        files.customers.NextSale();
        files.taxes.NextSale();
        snapshot.reader = [&files](FileNo file, const std::string& key, void* record, int size) {
            return files.Read(file, key, record, size);
        };
        // What the posting reads one by one, asked for at once: the lines'
        // products and services and the sale's customer, and with
        // statistics the history records the posting adds to.
        if (files.AsksAhead())
            AnnounceSnapshot(files, sale, snapshot.lines);
    }
    const bool ok = BuildSalePosting(settings, snapshot, p.posting_, error) &&
                    CheckSalePosting(settings, snapshot, p.posting_, error);
    // What the posting read stays with it; nothing is read again.
    snapshot.reader = nullptr;
    if (!ok)
        return std::nullopt;
    return p;
}

namespace posting {

void ResetSaleSnapshots()
{
    g_snapshots = 0;
}

}  // namespace posting
}  // namespace bwps

BWPS_EXPORT int SaleSnapshotsRead(void)
{
    return bwps::g_snapshots;
}
