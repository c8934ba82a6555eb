// The books of a company folder as the posting tests compare them: account
// totals, the net of the ledger lines by account, stock on hand by product
// and the count of posted sales, amounts rounded to cents.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "bwps/files.h"
#include "bwps/records.h"
#include "bwps/records/products.h"
#include "bwps/session.h"
#include "tests/posting/fixture.h"

namespace postingtest {

struct Books {
    std::map<std::string, std::pair<double, double>> accounts;
    std::map<std::string, double> lineNet;
    std::map<std::string, double> onHand;
    int posted = 0;
};

inline double Cents(double v)
{
    return std::round(v * 100.0) / 100.0;
}

inline Books ReadBooks(const std::string& folder)
{
    Books b;
    ForEachRecord<TagAccount>(
        folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::Accounts)), [&](const TagAccount& a) {
            b.accounts[std::string(a.Number, 11)] = {Cents(a.DebitTotal), Cents(a.CreditTotal)};
        });
    ForEachRecord<TagLedgerDetail>(
        folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::LedgerDetail)),
        [&](const TagLedgerDetail& l) {
            b.lineNet[std::string(l.Account, 11)] += l.DebitCredit == 'D' ? l.Amount : -l.Amount;
        });
    for (auto& [account, net] : b.lineNet)
        net = Cents(net);
    ForEachRecord<TagProduct>(folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::Products)),
                              [&](const TagProduct& p) { b.onHand[p.Code] = p.Amounts[6]; });
    ForEachRecord<TagSalesHdr>(folder + "/" + GetDataFileName(bwps::No(bwps::FileNo::SalesHeader)),
                               [&](const TagSalesHdr& h) { b.posted += (h.Flags & 2) ? 1 : 0; });
    return b;
}

}  // namespace postingtest
