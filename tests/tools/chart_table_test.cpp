// The starting chart of accounts: rows become account records as the chart
// services read them, and a row that would break the chart's tree is
// rejected with file and line.
#include "chart_table.h"
#include "table_error.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace basefiles;

namespace {

const char kHeader[] =
    "| number | parent | level | type | kind | description |\n|---|---|---|---|---|---|\n";

ChartTable Parse(const std::string& rows)
{
    std::istringstream in(std::string(kHeader) + rows);
    // The source name "chart.txt" is the one errors cite, as "chart.txt:<line>".
    return ParseChartTable(in, "chart.txt");
}

}  // namespace

TEST(BaseFilesChart, RowsBecomeActiveAccountsUnderTheirParents)
{
    const ChartTable t = Parse(
        "| 1 | | 1 | 1 | G | Assets |\n"
        "| 11021 | 1 | 2 | 1 | D | Cash |\n");
    ASSERT_EQ(t.accounts.size(), 2u);
    const TagAccount& cash = t.accounts[1];
    // Account numbers take 11 bytes: the number blank-padded to 10, then a NUL. For example,
    // "11021" is followed by 5 blanks and '\0'.
    EXPECT_EQ(std::string(cash.Number, 11), std::string("11021     \0", 11));
    EXPECT_EQ(std::string(cash.Parent, 11), std::string("1         \0", 11));
    EXPECT_STREQ(cash.Description, "Cash");
    EXPECT_STREQ(cash.TypeText, "Asset");
    // The level is stored as the character '2', not the number 2.
    EXPECT_EQ(cash.Level, '2');
    EXPECT_EQ(cash.Type, ACCOUNT_ASSET);
    EXPECT_EQ(cash.Kind, 'D');
    EXPECT_EQ(cash.RecordStatus, 'A');
    EXPECT_EQ(double{cash.Balance}, 0.0);
    // A top account with no parent gets 10 blanks and a NUL as its parent.
    EXPECT_EQ(std::string(t.accounts[0].Parent, 11), std::string(10, ' ') + '\0');
}

TEST(BaseFilesChart, ARowThatBreaksTheChartIsRejectedWithFileAndLine)
{
    const std::string top = "| 1 | | 1 | 1 | G | Assets |\n";
    struct Case {
        std::string rows;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"| 11 | 1 | 2 | 1 | D | Cash |\n" + top, 3, "not listed above"},
        {top + "| 11 | 1 | 2 | 1 | D | Cash |\n| 111 | 11 | 3 | 1 | D | Till |\n", 5,
         "detail account"},
        {top + "| 11 | 1 | 1 | 1 | D | Cash |\n", 4, "level 2"},
        {top + "| 1 | | 1 | 1 | G | Again |\n", 4, "twice"},
        {top + "| 12345678901 | 1 | 2 | 1 | D | Long |\n", 4, "10 characters"},
        {top + "| 11 | 1 | 2 | 8 | D | Cash |\n", 4, "1 to 7"},
        {top + "| 11 | 1 | 2 | 1 | X | Cash |\n", 4, "G or D"},
        {top + "| 11 | 1 | 2 | 1 | D | " + std::string(26, 'd') + " |\n", 4, "1 to 25"},
        {top + "| 11 | 1 | 2 | 1 | D |\n", 4, "columns"},
    };
    for (const Case& c : cases) {
        try {
            Parse(c.rows);
            ADD_FAILURE() << "accepted: " << c.rows;
        } catch (const TableError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find("chart.txt:" + std::to_string(c.line)),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}
