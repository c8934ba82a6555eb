/*
 * Reads a company's data files through the library's tables and gathers the figures in Books: each
 * customer's balance and open items, ledger lines on receivable accounts, open items left open
 * after posting, over-committed products and the layaway balancing. BooksDisagree compares two
 * such snapshots taken before and after a day end and turns each mismatch into one line of text.
 * AmountsBeyondTheirDecimals reads the data dictionary's numeric columns and their printf
 * pictures, then reports stored values that rounding to the picture's decimals would change. Both
 * readers reset the library state, point the session at the company, and reset again before
 * returning. The shared EachRecord helper walks a file in key 0's order.
 */
#include "tests/support/books.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/dictionary.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/money.h"
#include "bwps/open_items.h"
#include "bwps/records/general.h"
#include "bwps/records/layaways.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/products.h"
#include "bwps/records/sales.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "tests/support/library.h"

namespace bwpstest {

namespace {

using bwps::FileNo;

// The company folder joined to the file name the library gives for that file number.
std::string PathOf(const std::string& company, FileNo file)
{
    return company + "/" + GetDataFileName(bwps::No(file));
}

// Reads every record of a data file of the company in key 0's order.
template <class R, class F>
void EachRecord(const std::string& company, FileNo file, F each)
{
    bwps::Table table;
    // A file that fails to open reads as having no records, so the totals that depend on it stay
    // 0.
    if (!table.OpenPath(file, PathOf(company, file).c_str()).Ok())
        return;
    bwps::KeyBuffer key;
    R record{};
    // The walk ends at the first status that is not Ok, which includes the end of the file.
    for (bwps::Status s = table.Get(B_GET_FIRST, key, record); s.Ok();
         s = table.Get(B_GET_NEXT, key, record))
        each(record);
}

// Every map key and set member here goes through this helper, so codes taken from different record
// types compare alike.
std::string Text(const char* field, std::size_t width)
{
    return bwps::text::FieldTrim(field, width);
}

// Two decimals for messages; 3.1 gives "3.10".
std::string Amount(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Half a cent either way: 10.004 is near 10.0, but 10.006 is not.
bool Near(double a, double b)
{
    return std::fabs(a - b) < 0.005;
}

// The counted lines of a sale: every line but 'D', 'M' and 'K'.
double CountedLines(const std::vector<TagSalesDetail>& lines)
{
    // Used for layaways in progress; lines of kind 'D', 'M' and 'K' add nothing.
    double sum = 0.0;
    for (const TagSalesDetail& line : lines)
        if (line.Kind != 'D' && line.Kind != 'M' && line.Kind != 'K')
            sum += line.Extended;
    return sum;
}

}  // namespace

Books ReadBooks(const std::string& program, const std::string& company)
{
    ResetLibraryState();
    PointSessionAt(program, company, program + "/RAZAVUR");
    Books books;
    std::set<std::string> receivableAccounts;
    {
        // One open-items table stays open for the whole customer walk. If it fails to open, every
        // customer's open items read as 0.
        bwps::Table items;
        const bool itemsOpen = items
                                   .OpenPath(FileNo::ReceivablesOpenItems,
                                             PathOf(company, FileNo::ReceivablesOpenItems).c_str())
                                   .Ok();
        EachRecord<CustomerRecord>(company, FileNo::Customers, [&](const CustomerRecord& c) {
            const std::string code = Text(c.Code, sizeof c.Code);
            books.balances[code] = c.Balance;
            // Every customer's account is collected so that the ledger walk counts only lines on
            // receivable accounts.
            receivableAccounts.insert(Text(c.Account, sizeof c.Account));
            double current = 0.0, pastDue = 0.0, lastAmount = 0.0;
            int32_t lastDate = 0;
            // The customer's items are aged to FxToday(). Only the current and past-due totals are
            // used; the last amount and last date are dropped.
            if (itemsOpen)
                ListOpenItemsToWindow(items.Handle(), &c, &current, &pastDue, &lastAmount,
                                      &lastDate, FxToday());
            books.openItems[code] = current + pastDue;
        });
    }
    EachRecord<TagLedgerDetail>(company, FileNo::LedgerDetail, [&](const TagLedgerDetail& l) {
        if (receivableAccounts.count(Text(l.Account, sizeof l.Account)) == 0)
            return;
        const double amount = l.Amount;
        // Debits add and credits subtract: a debit of 50 and a credit of 20 give 30.
        books.receivables += l.DebitCredit == 'D' ? amount : -amount;
    });

    std::set<std::string> posted;
    EachRecord<TagSalesHdr>(company, FileNo::SalesHeader, [&](const TagSalesHdr& h) {
        if ((h.Flags & SALE_POSTED) != 0)
            posted.insert(Text(h.InvoiceNo, sizeof h.InvoiceNo));
    });
    EachRecord<TagOpenInvoice>(company, FileNo::ReceivablesOpenItems, [&](const TagOpenInvoice& d) {
        // Only items still marked 'O' whose invoice belongs to a posted sale are reported.
        if (d.Status == 'O' && posted.count(Text(d.Invoice, sizeof d.Invoice)) != 0)
            books.unpostedItems.push_back("customer " + Text(d.Customer, sizeof d.Customer) +
                                          ", item " + Text(d.Invoice, sizeof d.Invoice));
    });
    EachRecord<ProductRecord>(company, FileNo::Products, [&](const ProductRecord& p) {
        const double committed = p.Amounts[PRODUCT_SECOND_QUANTITY];
        // The small margin ignores float noise: -0.00001 is not reported, but -0.0001 is.
        if (committed < -0.00005)
            books.overCommitted.push_back(Text(p.Code, sizeof p.Code) + " committed " +
                                          std::to_string(committed));
    });

    // The balancing account: the second account of "0Interface".
    std::string balancing;
    EachRecord<TagInterfaceRecord>(company, FileNo::General, [&](const TagInterfaceRecord& r) {
        // Only the general record with the interface key supplies the balancing account; without
        // it, `balancing` stays empty.
        if (std::memcmp(r.Key, GENERAL_KEY_INTERFACE, sizeof r.Key) == 0)
            balancing = Text(r.Accounts[1], sizeof r.Accounts[1]);
    });
    // The layaway balancing is kept only when the balancing account is one of the customers'
    // receivable accounts; otherwise it stays 0.
    if (receivableAccounts.count(balancing) != 0) {
        // Sale lines are grouped by invoice number before the headers are walked.
        std::map<std::string, std::vector<TagSalesDetail>> lines;
        EachRecord<TagSalesDetail>(company, FileNo::SalesDetail, [&](const TagSalesDetail& d) {
            lines[Text(d.InvoiceNo, sizeof d.InvoiceNo)].push_back(d);
        });
        std::map<std::string, double> layawayGoods;
        EachRecord<LayawayRecord>(company, FileNo::LayawayHeader, [&](const LayawayRecord& l) {
            layawayGoods[Text(l.Number, sizeof l.Number)] = l.Total;
        });
        EachRecord<TagSalesHdr>(company, FileNo::SalesHeader, [&](const TagSalesHdr& h) {
            if ((h.Flags & SALE_POSTED) == 0 || !SaleTypeIs(h.Type, SALE_TYPE_LAYAWAY))
                return;
            // operator[] gives an empty vector for an invoice without lines, and that is how a
            // pick-up rung without lines is recognised.
            const std::vector<TagSalesDetail>& own = lines[Text(h.InvoiceNo, sizeof h.InvoiceNo)];
            if (SaleLayawayInProgress(&h))
                books.layawayBalancing += CountedLines(own);
            else if (own.empty())
                books.layawayBalancing -= layawayGoods[Text(h.CustomerNo, sizeof h.CustomerNo)];
        });
    }
    ResetLibraryState();
    return books;
}

// Customers are taken from `after`. One that is absent from `before` counts its whole balance as
// moved, while customers found only in `before` are ignored. For example, a balance going from 100
// to 150 moves 50, and receivables moving by 60 with the layaway balancing moving by 10 then
// agree.
std::vector<std::string> BooksDisagree(const Books& before, const Books& after)
{
    std::vector<std::string> out;
    double moved = 0.0;
    for (const auto& [code, balance] : after.balances) {
        const auto items = after.openItems.find(code);
        const double open = items != after.openItems.end() ? items->second : 0.0;
        if (!Near(balance, open))
            out.push_back("customer " + code + ": balance " + Amount(balance) + ", open items " +
                          Amount(open));
        const auto was = before.balances.find(code);
        moved += balance - (was != before.balances.end() ? was->second : 0.0);
    }
    const double layaways = after.layawayBalancing - before.layawayBalancing;
    const double receivables = after.receivables - before.receivables;
    if (!Near(receivables, moved + layaways))
        out.push_back("receivables moved by " + Amount(receivables) + ", the customers by " +
                      Amount(moved) + " and the layaway balancing by " + Amount(layaways));
    // Only the `after` lists are reported; the ones in `before` play no part.
    for (const std::string& item : after.unpostedItems)
        out.push_back("open item of a posted sale still open: " + item);
    for (const std::string& product : after.overCommitted)
        out.push_back("product " + product);
    return out;
}

std::vector<std::string> AmountsBeyondTheirDecimals(const std::string& program,
                                                    const std::string& company,
                                                    const std::vector<int>& files)
{
    ResetLibraryState();
    PointSessionAt(program, company, program + "/RAZAVUR");
    std::vector<std::string> out;
    bwps::Table dictionary;
    // Without the dictionary, no column's decimals are known, so a single line says so and nothing
    // else is checked.
    if (!dictionary.Open(FileNo::DictionaryColumns).Ok()) {
        out.push_back("the data dictionary cannot be opened");
        ResetLibraryState();
        return out;
    }
    for (const int file : files) {
        char table[13];
        DataFileTableName(file, table);
        const int length = GetDataFileRecordLength(file);
        struct Number {
            TagColumnInfo column;
            int decimals;
        };
        std::vector<Number> numbers;
        TagColumnInfo column;
        // Columns are numbered from 1 and read until the dictionary finds no more for this table.
        for (int n = 1; bwps::GetColumnDefinition(dictionary, n, table, &column) == 0; ++n) {
            if (column.Kind != COLUMN_FLOAT && column.Kind != COLUMN_DOUBLE &&
                column.Kind != COLUMN_AMOUNT)
                continue;
            int width = 0, decimals = -1;
            // Both "%11.4f" and "%-11.4f" give 4 decimals; "%%" in the format matches the
            // picture's literal percent sign. Columns with other pictures are skipped.
            if (std::sscanf(column.Picture, "%%%d.%df", &width, &decimals) != 2 &&
                std::sscanf(column.Picture, "%%-%d.%df", &width, &decimals) != 2)
                continue;
            numbers.push_back({column, decimals});
        }
        bwps::Table data;
        const FileNo number = static_cast<FileNo>(file);
        if (!data.OpenPath(number, PathOf(company, number).c_str()).Ok())
            continue;
        std::vector<uint8_t> record(static_cast<std::size_t>(length) + 256);
        bwps::KeyBuffer key;
        // `at` counts records from 0; the report shows them counted from 1.
        int at = 0;
        for (bwps::Status s = data.Get(B_GET_FIRST, key.bytes, record.data(), length); s.Ok();
             s = data.Get(B_GET_NEXT, key.bytes, record.data(), length), ++at) {
            for (const Number& n : numbers) {
                double value = 0.0;
                if (n.column.Kind == COLUMN_FLOAT) {
                    float f = 0.0f;
                    std::memcpy(&f, record.data() + n.column.Offset, sizeof f);
                    // a float holds its decimals as nearly as a float can
                    if (std::fabs(f - bwps::money::Round(f, n.decimals)) <=
                        std::fabs(f) * 1e-6 + 1e-9)
                        continue;
                    value = f;
                } else {
                    std::memcpy(&value, record.data() + n.column.Offset, sizeof value);
                    // A double must equal its rounded value exactly; infinities and NaNs are
                    // skipped.
                    if (!std::isfinite(value) || value == bwps::money::Round(value, n.decimals))
                        continue;
                }
                char line[200];
                // %.17g prints enough digits to show the extra decimals.
                std::snprintf(line, sizeof line,
                              "file %d, record %d, %s: %.17g, more than %d decimals", file, at + 1,
                              Text(n.column.Name, sizeof n.column.Name).c_str(), value, n.decimals);
                out.push_back(line);
            }
        }
    }
    ResetLibraryState();
    return out;
}

}  // namespace bwpstest
