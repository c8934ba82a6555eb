// The starting chart of accounts: read from tools/tables/chart.txt into the
// 569-byte account records of the base folder's BPOSACCT.DB.
#pragma once

#include <bwps/records/accounts.h>

#include <istream>
#include <string>
#include <vector>

namespace basefiles {

struct ChartTable {
    std::vector<TagAccount> accounts;  // in table order
};

// A row's parent must be a general account listed above it, its level the
// parent's plus one ('1' without a parent); numbers are unique.
ChartTable ParseChartTable(std::istream& in, const std::string& source);
ChartTable LoadChartTable(const std::string& path);

}  // namespace basefiles
