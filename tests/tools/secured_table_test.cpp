// The secured functions: rows become the records the permits list and the
// command entry's group check read, and a row that would make a right or a
// command ambiguous is rejected with file and line.
#include "secured_table.h"
#include "table_error.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace basefiles;

namespace {

const char kHeader[] = "| right | command | name | source | code |\n|---|---|---|---|---|\n";

SecuredTable Parse(const std::string& rows)
{
    std::istringstream in(std::string(kHeader) + rows);
    return ParseSecuredTable(in, "secured.txt");
}

}  // namespace

TEST(BaseFilesSecured, RowsBecomeFunctionsWithTheirFlagIndexAndCommand)
{
    // The functions keep the row order, not the right order: functions[0] is right 200.
    const SecuredTable t = Parse(
        "| 200 | 0 | Last right | C | LastRight |\n"
        "| 1 | 102 | System date | S | SystemDate |\n");
    ASSERT_EQ(t.functions.size(), 2u);
    const SecuredFunctionRecord& date = t.functions[1];
    EXPECT_EQ(+date.Right, 1);
    // The unary + turns the one-byte fields into ints so gtest compares and prints numbers.
    // FlagIndex is the right less one: 1 gives 0 and 200 gives 199.
    EXPECT_EQ(+date.FlagIndex, 0);
    EXPECT_EQ(+date.Command, 102);
    // Name is fixed width: "System date" is 11 characters padded with 19 spaces to 30, then a zero
    // byte.
    EXPECT_EQ(std::string(date.Name, sizeof date.Name),
              "System date" + std::string(19, ' ') + '\0');
    // The last user and the mark start cleared in every built record.
    EXPECT_EQ(date.LastUserId[0], '\0');
    EXPECT_EQ(+date.Mark, 0);
    EXPECT_EQ(+t.functions[0].FlagIndex, 199);
    EXPECT_EQ(+t.functions[0].Command, 0);

    // the code names the right in the code, in right order
    const std::string header = RightNamesHeader(t);
    // The header lists code names in right order: right 1 comes before 200 although its row came
    // second.
    const size_t first = header.find("inline constexpr int kSystemDate = 1;  // System date\n");
    const size_t last = header.find("inline constexpr int kLastRight = 200;  // Last right\n");
    ASSERT_NE(first, std::string::npos) << header;
    ASSERT_NE(last, std::string::npos) << header;
    EXPECT_LT(first, last);
}

TEST(BaseFilesSecured, ARowThatMakesARightOrACommandAmbiguousIsRejectedWithFileAndLine)
{
    const std::string first = "| 14 | 120 | Customers | S | Customers |\n";
    struct Case {
        std::string rows;
        int line;
        const char* says;
    };
    // The cases cover a repeated right, a command already tied to right 14, rights outside 1 to
    // 200, a non-numeric command, names of 31 or 0 characters, an unknown source, a missing
    // column, bad code names and a code name already used.
    const Case cases[] = {
        {first + "| 14 | 0 | Again | S | Again |\n", 4, "twice"},
        {first + "| 15 | 120 | Same command | C | Same |\n", 4, "named by right 14"},
        {first + "| 0 | 0 | None | C | None |\n", 4, "1 to 200"},
        {first + "| 201 | 0 | Past | C | Past |\n", 4, "1 to 200"},
        {first + "| 16 | x | Bad | C | Bad |\n", 4, "command number"},
        {first + "| 16 | 0 | " + std::string(31, 'n') + " |  C | Long |\n", 4, "1 to 30"},
        {first + "| 16 | 0 |  | C | Empty |\n", 4, "1 to 30"},
        {first + "| 16 | 0 | Name | X | Name |\n", 4, "S or C"},
        {first + "| 16 | 0 | Name | C |\n", 4, "columns"},
        {first + "| 16 | 0 | Name | C |  |\n", 4, "not a name"},
        {first + "| 16 | 0 | Name | C | name |\n", 4, "not a name"},
        {first + "| 16 | 0 | Name | C | Na me |\n", 4, "not a name"},
        {first + "| 16 | 0 | Name | C | Customers |\n", 4, "given to two rights"},
    };
    for (const Case& c : cases) {
        try {
            Parse(c.rows);
            ADD_FAILURE() << "accepted: " << c.rows;
        } catch (const TableError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find("secured.txt:" + std::to_string(c.line)),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}
