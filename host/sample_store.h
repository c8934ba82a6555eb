// The demo's sample store, on the chart of accounts a new company starts
// with: a tax code, products, a service, a billing code, a customer with an
// open invoice, one day of sales and a quote stored as the register program
// stores them; the sale writer that stores them; and the summary of the
// books that the demo prints after posting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bwps/files.h"

namespace host {

// The path of a data file of the open company.
using FilePath = std::function<std::string(bwps::FileNo)>;

// A line as the register rang it.
struct RungLine {
    char kind;  // 'P' product, 'S' service, 'C' billing code; 'D', 'M', 'K' no amount
    std::string item;
    double quantity;  // below zero: returned
    double price;     // unit price
};

struct RungTender {
    std::string code;  // a tender code of the tender file
    double amount;     // what the tender keeps (change given already taken off)
};

// A sale (or quote) as the register rang it.
struct RungSale {
    std::string invoice;   // its number (10 characters at most)
    char type = 1;         // 1 a sale or return; 3 a layaway's; 5 a receipt on account; 'V' voided
    int32_t date = 0;      // framework date
    std::string customer;  // blank: a walk-in sale; for a layaway's sale the layaway
    std::string layawayCustomer;    // the customer of a layaway in progress
    bool layawayCompleted = false;  // a layaway's pick-up
    std::string customerName;
    std::string salesperson;  // blank: none
    std::string taxCode;      // blank: no tax
    double taxRate = 0.0;     // percent of the subtotal
    std::vector<RungLine> lines;
    std::vector<RungTender>
        tenders;               // at most two (a header's slots); what they leave goes on account
    double changeGiven = 0.0;  // handed back over the tenders' amounts
    double discount = 0.0;     // a receipt's discount taken (type 5)
    int registerNumber = 0;    // not 0: the lines only in that register's detail file
};

// Stores the sales as the registers store them: each line's amount (at
// 128 and 136), the subtotal of the counted lines (415), the tax on it, a
// receipt's discount, the total (subtotal + tax - discount, for every
// kind), the tenders, the amount tendered and the change given. A named
// customer's account gets an open item: an invoice for what a sale (type
// 1) left owing, a credit memo for what a return left in the customer's
// favour, a payment for a receipt (the money and the discount). A layaway's
// sales keep its layaway record: the first (the deposit) makes it and
// rings its goods into it, as the layaway's lines (BPOSLAYD.DB) with their
// total and tax, the sale keeping no lines of its own; every one (deposit,
// further payment, pick-up) adds what was paid on it to its payments; the
// pick-up, rung without lines, carries the layaway's goods as its lines,
// with their total and tax, and becomes the layaway's final receipt. The
// lines of a sale with a register number go to that register's detail file
// `dataFolder`/REGn.db (the register entered in the register file). False
// with the reason when a record cannot be written, and, before anything is
// written, for a sale of more than two tenders (a header holds two); a
// layaway's sale is refused, with what was rung before it kept, when it
// is rung on a layaway already picked up, when a payment rings goods, and
// when a pick-up names no layaway, rings goods of its own or finds lines
// that do not add up to the layaway's total.
bool RingSales(const FilePath& path, const std::string& dataFolder,
               const std::vector<RungSale>& sales, std::string& error);

// Stores quotes (BPOSQTEH.DB, BPOSQTED.DB) as the registers keep them, with
// the amounts a sale would have (more than two tenders refused).
bool KeepQuotes(const FilePath& path, const std::vector<RungSale>& quotes, std::string& error);

// Adds the sample store's records, its day of sales dated `day` (the lines
// of one sale only in the detail file of register 1) and a quote, through
// RingSales and KeepQuotes. False with the reason when a record cannot be
// written.
bool AddSampleStore(const FilePath& path, const std::string& dataFolder, int32_t day,
                    std::string& error);

// Adds `count` sales dated `day` of five product lines each (invoice
// numbers from 2000000001), for measuring the posting: each a customer's,
// paid in cash, over a customer for every five sales and a product for
// every ten; every tenth keeps its lines in register 1's detail file (in
// `dataFolder`, after the sample store's). False with the reason when a
// record cannot be written.
bool AddManySales(const FilePath& path, const std::string& dataFolder, int32_t day, int count,
                  std::string& error);

// How the sales of a store's day find their customers, products and dates.
enum class DayDraw {
    // Sale j over customer j % customers and products (5j + k) % products,
    // every sale dated the day: consecutive sales share their records.
    Ordered,
    // As a store's days go: each sale's customer drawn at random, its
    // products by a skewed draw (a few products sell most: the product of
    // rank r comes up about as often as 1 / (r + 1), the ranks spread over
    // the catalogue), the sales dated over kStoreDays days in the order
    // they were rung. Seeded: the same sizes and seed draw the same day.
    Store,
    // The store's day with its products drawn evenly over the catalogue
    // (every product as likely as any other), as drawn and dated otherwise.
    StoreEven,
};

// The days a store's day of DayDraw::Store is rung over.
constexpr int kStoreDays = 5;

// The size of a store's day: its sales and the customers and products
// they are rung over, and how they are drawn.
struct StoreDay {
    int sales = 10000;
    int customers = 20000;
    int products = 10000;
    DayDraw draw = DayDraw::Ordered;
    uint64_t seed = 1;
};

// Sale j of a store's day of `size` rung up to `day`: its customer, the
// products of its first five lines (each below size.products) and its
// date. With DayDraw::Store the dates run over kStoreDays days of the
// month of `day` (the days before it, as many as the month holds, else
// after it).
struct DrawnSale {
    int customer = 0;
    int products[5] = {};
    int32_t date = 0;
};
DrawnSale DrawStoreSale(const StoreDay& size, int32_t day, int j);

// Adds a store's day of `size.sales` sales (invoice numbers from
// 2000000001) over `size.customers` open-item customers and
// `size.products` products, drawn and dated as DrawStoreSale tells, of
// every kind a register rings, in turn: cash
// sales with and without tax, a sale on account, a return, a sale paid by
// two tenders, one with a service and a billing code among its products,
// a layaway's deposit (which makes its layaway) and a cash sale whose
// lines only register 1's detail file holds (in `dataFolder`). The
// sample store's tax code, service and billing code must be in (see
// AddSampleStore). False with the reason when a record cannot be written.
bool AddStoreDay(const FilePath& path, const std::string& dataFolder, int32_t day,
                 const StoreDay& size, std::string& error);

// Adds a layaway of customer C100 as the register stores it: the deposit's
// sale dated `deposit` and the pick-up's sale dated `pickUp` that pays the
// rest, with the layaway (BPOSLAYH.DB, its goods in BPOSLAYD.DB) they
// keep. The customer and the product are the sample store's. False with
// the reason when a record cannot be written.
bool AddLayawaySales(const FilePath& path, int32_t deposit, int32_t pickUp, std::string& error);

// The authorizer folder of a company: `dataFolder`/authorizer.
std::string AuthorizerFolder(const std::string& dataFolder);
// What the voice-approval screen shows of an authorizer that nobody set up.
constexpr const char* kAuthorizerNotConfigured = "NOT CONFIGURED";
// Makes the company's authorizer folder with a parameter file whose two
// texts say "NOT CONFIGURED", unless it holds one (bwpos-authorizer init
// writes the real ones). False with the reason.
bool PrepareAuthorizerFolder(const std::string& dataFolder, std::string& error);

// Turns the company's card interface on ("0sysinterface  " byte 81 'Y')
// and makes its authorizer folder `dataFolder`/authorizer with the
// parameter file the authorizer program's "init" writes. The folder, or
// empty with the reason.
std::string AddCardInterface(const FilePath& path, const std::string& dataFolder,
                             std::string& error);

// True when the company already holds sales.
bool HasSales(const FilePath& path);

// Prints the sales (posted or not), the run ledger transactions with their
// lines, the trial balance of the chart and the open invoices by customer.
void PrintBooks(const FilePath& path);
// The trial balance and the customers' open invoices as printed lines.
std::vector<std::string> TrialBalanceLines(const FilePath& path);
std::vector<std::string> OpenInvoiceLines(const FilePath& path);

}  // namespace host
