// bwps/post_sale.h: a sale's posting prepared and applied.
//
//   SaleFiles files(settings);           // ReadPostingSettings
//   files.Open();                        // each file once
//   auto posting = PrepareSalePosting(files, sale, error);
//   if (!posting) ... error says why; nothing was written ...
//   ApplySalePosting(files, *posting, error);
//
// PrepareSalePosting reads the sale's snapshot (its lines, its open
// receivable items and every record its posting needs, each once) through
// the files, builds the posting value (bwps/sale_posting.h) and checks it
// whole. Only a posting that passed the check is a CheckedSalePosting, and
// only that can be applied. ApplySalePosting writes what the posting
// changes besides the ledger (products, activity, sales-detail history,
// services, period history, customer, tax code, open invoices, customer
// history and the salesperson's period totals) and marks the sale posted;
// the caller holds the record-manager transaction that makes it all or
// nothing and writes the ledger lines (its own run transaction, or
// CBaseGL::UpdateFromSalesTran with the posting).
#ifndef BWPS_POST_SALE_H
#define BWPS_POST_SALE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bwps/export.h"
#include "bwps/files.h"
#include "bwps/records/periods.h"
#include "bwps/records/sales.h"
#include "bwps/sale_posting.h"
#include "bwps/table.h"

namespace bwps {

// The store's posting settings, read once: the default accounts of
// "0Interface     " and "0sysinterface  ", the bank payment mode, the
// costing method and whether the store is interfaced. With a run's period
// the settings are a posting run's (statistics, history, the period's
// slot and year; a stand-alone store's line to an account not on file
// goes as a detail account's); without, a sale posted to the ledger alone.
BWPS_EXPORT SalePostingSettings ReadPostingSettings(const TagPeriodInfo* runPeriod);

// Records a sale reads and then writes back (products, services,
// customers, tax codes): each read goes through a handle of its own, so
// that the record is still that handle's current one when it is written
// (read again only when a sale holds more records of the file than there
// are handles).
class BWPS_EXPORT HeldRecords {
public:
    HeldRecords() = default;
    HeldRecords(const HeldRecords&) = delete;
    HeldRecords& operator=(const HeldRecords&) = delete;

    Status Open(FileNo file, int handles);
    // One table the caller lends (a lent handle is never closed here).
    void Lend(Table file);
    // The next sale: its records are read afresh.
    void NextSale() { of_.clear(); }
    // Status 0 found, 4 not found; another status is reported here.
    int Read(const std::string& key, void* record, int size);
    Status Write(const std::string& key, const void* record, int size);
    // The table through which the record read under `key` is written back
    // (null when none is open); `moved` when that table has read another
    // record since, so that Reposition must read this one again first.
    Table* Holder(const std::string& key, bool& moved);
    Status Reposition(const std::string& key, int size);
    // Its tables, added to `out` (to be closed with others).
    void Tables(std::vector<Table*>& out)
    {
        for (Table& table : tables_)
            out.push_back(&table);
    }
    // Announces a Read of `key` (see ReadsAhead).
    void ReadAhead(ReadsAhead& ahead, const std::string& key) const
    {
        if (!tables_.empty())
            ahead.Add(tables_.front(), key);
    }

private:
    struct Held {
        std::string key;  // the key it was read by
        std::size_t at;   // the handle it was read through
    };
    Held* Find(const std::string& key);
    std::vector<Table> tables_;
    std::vector<std::string> current_;
    // the sale's records, a few: looked up in turn, the room kept from one
    // sale to the next
    std::vector<Held> of_;
    std::size_t next_ = 0;
};

// The files of a sale's posting, each opened once as a named table.
class BWPS_EXPORT SaleFiles {
public:
    explicit SaleFiles(const SalePostingSettings& settings) : settings_(settings) {}
    SaleFiles(const SaleFiles&) = delete;
    SaleFiles& operator=(const SaleFiles&) = delete;

    // Opens every file the settings post to; the first that fails.
    Status Open();
    const SalePostingSettings& Settings() const { return settings_; }

    // Every table Open opened (to be closed together with others: see
    // Table::CloseTogether).
    std::vector<Table*> Tables();

    // Accounts and tenders read once and kept until ForgetReads, found or
    // not on file (a run keeps them while nothing but its own ledger lines
    // writes them).
    void KeepReads(bool on) { keepReads_ = on; }
    // Forgets the accounts and tenders kept. Those read since the last
    // time are asked again with the next sales' first reads (ReadSaleAhead)
    // until they are read once more: a run's batches name the same few.
    void ForgetReads();

    // A record of a sale's snapshot: 0 found, 4 not found, another status
    // a read error (reported here).
    int Read(FileNo file, const std::string& key, void* record, int size);
    // The sale's lines in line order (read at once: one statement for a
    // sale of no more lines than the sale read before it, up to
    // kLinesAtOnce), each line's position in `positions`, and its open
    // receivable items.
    Status ReadLines(const TagSalesHdr& sale, std::vector<TagSalesDetail>& lines,
                     std::vector<uint32_t>& positions);
    Status ReadOpenItems(const TagSalesHdr& sale, std::vector<TagOpenInvoice>& items);
    // Announces (in `ahead`, sent) the first reads of ReadLines and, with
    // openItems, of ReadOpenItems.
    void ReadSaleAhead(const TagSalesHdr& sale, bool openItems);
    // Whether reads announced in `ahead` save anything: the files are on a
    // server (a local store reads when asked, and RecmanReadAhead does
    // nothing there).
    bool AsksAhead() const { return asksAhead_; }

    Table sales;           // the sales (36), locked as they are posted
    Table lines;           // sales lines (37)
    Table accounts;        // the chart (1)
    Table layaways;        // layaway headers (34)
    Table billingCodes;    // (7)
    Table tenders;         // (33)
    Table openItems;       // receivables (3)
    Table openHeaders;     // their headers, kept open for the run
    Table activity;        // product activity (63)
    Table productHistory;  // (38)
    // More handles of it: a sale's records of it are each read through a
    // handle of their own and written back together.
    std::vector<Table> moreProductHistory;
    Table serviceHistory;      // (44)
    Table customerStatistics;  // (39)
    Table detailHistory;       // the accounting company's sales lines, when kept
    Table general;             // the store's general file: activity and history numbers
    Table historyDetail;       // customer history (40, 41), when kept
    Table historySummary;
    Table salespersons;  // (25), their period totals
    HeldRecords products, services, customers, taxes;
    // The reads a sale's posting will make, announced when it is prepared
    // and dropped once it is applied.
    ReadsAhead ahead;

private:
    SalePostingSettings settings_;
    bool keepReads_ = false;
    bool asksAhead_ = true;
    // status (0 or 4) and the record found
    std::map<std::tuple<FileNo, std::string, int>, std::pair<int, std::string>> kept_;
    std::vector<std::pair<FileNo, std::string>> askAgain_;
    static constexpr int kLinesAtOnce = 16;
    std::array<TagSalesDetail, kLinesAtOnce> lineBuffer_{};
    std::array<uint32_t, kLinesAtOnce> linePositions_{};
    int lastLines_ = kLinesAtOnce - 1;  // how many lines the last sale read had
};

// A posting that passed its check: the sale as it was read, its snapshot
// and its posting value. Made by PrepareSalePosting only.
class BWPS_EXPORT CheckedSalePosting {
public:
    const TagSalesHdr& Sale() const { return sale_; }
    const SalePosting& Posting() const { return posting_; }
    const SalePostingSettings& Settings() const { return settings_; }
    // The account a ledger line names, as the posting read it: 0 found
    // (copied into out), else not on file.
    int Account(const char* number, TagAccount& out) const;
    // Where the sale's line of that place in the snapshot's lines was read
    // (to be written back there, as ReadLines read it).
    uint32_t LinePosition(std::size_t line) const { return linePositions_.at(line); }

private:
    friend BWPS_EXPORT std::optional<CheckedSalePosting> PrepareSalePosting(
        SaleFiles& files, const TagSalesHdr& sale, SalePostingError& error);
    CheckedSalePosting() = default;

    TagSalesHdr sale_{};
    SalePostingSettings settings_;
    mutable SaleSnapshot snapshot_;
    std::vector<uint32_t> linePositions_;
    SalePosting posting_;
};

// The sale's checked posting, or none with `error` saying why (a read
// error has been reported where it happened). Nothing is written.
BWPS_EXPORT std::optional<CheckedSalePosting> PrepareSalePosting(SaleFiles& files,
                                                                 const TagSalesHdr& sale,
                                                                 SalePostingError& error);

// Writes the posting (all but its ledger lines) and marks the sale posted
// (flag 2, register field -1) through files.sales, on which the sale is
// the current record. ledgerWritten: the sale's own ledger transaction was
// written meanwhile (CBaseGL::UpdateFromSalesTran), so the sale is read
// again and keeps the ledger key written there. False with `error` (its
// status not yet reported) at the first write that fails; the caller's
// transaction puts back what was written.
BWPS_EXPORT bool ApplySalePosting(SaleFiles& files, const CheckedSalePosting& posting,
                                  SalePostingError& error, bool ledgerWritten = false);

}  // namespace bwps

#endif
