// The books of a company read as the program's own readers read them, for
// the checks that they agree after a day end whoever wrote the day: each
// customer's balance against its open items as the customer history
// viewer (401) ages them, the receivables of the ledger against the
// customers and the layaway balancing, and the amounts import stored
// against their columns' decimals.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bwpstest {

struct Books {
    std::map<std::string, double> balances;   // each customer's balance
    std::map<std::string, double> openItems;  // its open items, as 401 totals them
    // The ledger's lines on the customers' receivable accounts, debit
    // positive.
    double receivables = 0.0;
    // What the posting keeps on the balancing account for layaways: the
    // goods of posted layaway deposits and payments that rang lines of
    // their own, less the goods of posted pick-ups rung without lines; 0
    // when the balancing account is not a receivable account.
    double layawayBalancing = 0.0;
    // Open items still open ('O') though the sale that left them is
    // posted: the posting's open-item pass did not find them.
    std::vector<std::string> unpostedItems;
    // Products whose stock committed to unposted sales is below zero.
    std::vector<std::string> overCommitted;
};

// The books of the company in `company` (its program folder `program`).
// The library's state is reset before and after.
Books ReadBooks(const std::string& program, const std::string& company);

// What disagrees between the books before a day and after its day end,
// one line each (none: they agree): a customer whose balance is not the
// sum of its open items, receivables that did not move by what the
// customers' balances and the layaway balancing moved by, an open item of
// a posted sale left open, a product committed below zero.
std::vector<std::string> BooksDisagree(const Books& before, const Books& after);

// Every amount of the data files `files` stored with more decimals than
// its column of the data dictionary keeps (a price column of "%11.4f":
// four), one line each.
std::vector<std::string> AmountsBeyondTheirDecimals(const std::string& program,
                                                    const std::string& company,
                                                    const std::vector<int>& files);

}  // namespace bwpstest
