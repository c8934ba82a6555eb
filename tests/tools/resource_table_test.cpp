// The screen-resource table: records in the framework's 264-byte layout,
// window texts under their names, and malformed rows rejected with file and
// line.
#include "resource_table.h"
#include "table_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

using namespace basefiles;

namespace {

const char kHeader[] = "| file | kind | number | line | text |\n|---|---|---|---|---|\n";

// The stream is named "resources.txt", and the error messages are checked for that name followed
// by the line.
ResourceTable Parse(const std::string& rows)
{
    std::istringstream in(std::string(kHeader) + rows);
    return ParseResourceTable(in, "resources.txt");
}

}  // namespace

TEST(BaseFilesResources, RecordsCarryKindNumberLineAndText)
{
    auto files =
        BuildResourceRecords(Parse("| 93 | screen | RSMsgB | 1 | second line |\n"
                                   "| 90 | textlist | 323 | 0 | \\x18F8,Set Default,1,0,0,0, |\n"
                                   "| 93 | screen | RSMsgA | 0 | first window |\n"
                                   "| 93 | screen | RSMsgB | 0 | first line |\n"
                                   "| 91 | string | 7 | 0 | back\\\\slash |\n"));
    // Entries 92 and 95 are present though no row names them; 94 is not a screen resource file
    // (see the rejected rows).
    ASSERT_EQ(files.size(), 5u);  // every resource file, empty ones too
    EXPECT_TRUE(files[92].empty());
    EXPECT_TRUE(files[95].empty());

    ASSERT_EQ(files[90].size(), 1u);
    const FxResourceRecord& list = files[90][0];
    EXPECT_EQ(list.kind, FX_RES_TEXTLIST);
    EXPECT_EQ(list.number, 323);
    EXPECT_EQ(list.line, 0);
    EXPECT_STREQ(list.data,
                 "\x18"
                 "F8,Set Default,1,0,0,0,");
    // The length counts the terminating zero: the 24-character text gives 25.
    EXPECT_EQ(list.length, std::strlen(list.data) + 1);

    EXPECT_STREQ(files[91][0].data, "back\\slash");
    EXPECT_EQ(files[91][0].kind, FX_RES_STRING);

    // Window texts: the name in the first 32 bytes, the text after it; one
    // running number per window, records in key order.
    ASSERT_EQ(files[93].size(), 3u);
    // Window numbers follow the order in which each name first appears: RSMsgB, in the first row,
    // gets 1 and RSMsgA gets 2. Within a number the records are sorted by line, whatever the row
    // order.
    EXPECT_STREQ(files[93][0].data, "RSMsgB");
    EXPECT_EQ(files[93][0].number, 1);
    EXPECT_EQ(files[93][0].line, 0);
    EXPECT_STREQ(files[93][0].data + 32, "first line");
    EXPECT_EQ(files[93][1].number, 1);
    EXPECT_EQ(files[93][1].line, 1);
    EXPECT_STREQ(files[93][2].data, "RSMsgA");
    EXPECT_EQ(files[93][2].number, 2);
    // A window record's length is the 32 name bytes, the text and its zero: 32 + 12 + 1 = 45.
    EXPECT_EQ(files[93][2].length, 32 + std::strlen("first window") + 1);
}

TEST(BaseFilesResources, ShippedTableHoldsTheCompanyListKeys)
{
    // The shipped table is read through the same loader the program uses, from the folder the
    // build names in BWPS_BASEFILES_TABLES.
    ResourceTable table = LoadResourceTable(std::string(BWPS_BASEFILES_TABLES) + "/resources.txt");
    auto files = BuildResourceRecords(table);
    bool found = false;
    for (const FxResourceRecord& r : files[90])
        if (r.kind == FX_RES_TEXTLIST && r.number == 323) {
            found = true;
            EXPECT_EQ(r.data[0], '\x18');  // Shift+F8
        }
    EXPECT_TRUE(found);
}

// A name row gives the code a name for a string and adds no record; the
// header lists the names in number order with the text they name.
TEST(BaseFilesResources, NamedStringsGoIntoTheNamesHeaderOnly)
{
    // Each name row follows the string it names; the two name rows add no record, so file 90 keeps
    // only its three strings.
    const ResourceTable table = Parse(
        "| 90 | string | 3399 | 0 | The posting date. |\n"
        "| 90 | name | 3399 | 0 | PostingDate |\n"
        "| 90 | string | 13 | 0 | A back\\\\slash at the end \\\\ |\n"
        "| 90 | name | 13 | 0 | CustomerCode |\n"
        "| 90 | string | 14 | 0 | Not named. |\n");
    auto files = BuildResourceRecords(table);
    ASSERT_EQ(files[90].size(), 3u);
    for (const FxResourceRecord& r : files[90])
        EXPECT_EQ(r.kind, FX_RES_STRING);

    const std::string header = StringNamesHeader(table);
    // The backslashes of string 13 show as '?' in the header's comment. A backslash ending a //
    // comment would splice the next header line into it, which the check on the last line guards.
    const size_t code = header.find("inline constexpr int kCustomerCode = 13;  // A back?slash");
    const size_t date =
        header.find("inline constexpr int kPostingDate = 3399;  // The posting date.\n");
    ASSERT_NE(code, std::string::npos) << header;
    ASSERT_NE(date, std::string::npos) << header;
    // The header is sorted by number, so 13 comes before 3399 although its rows were given later.
    EXPECT_LT(code, date);
    EXPECT_EQ(header.find("= 14;"), std::string::npos);  // unnamed strings stay out
    EXPECT_EQ(header.find('\\'), std::string::npos);     // no comment runs into the next line
}

TEST(BaseFilesResources, MalformedRowsAreRejectedWithFileAndLine)
{
    struct Case {
        std::string rows;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"| 94 | string | 1 | 0 | x |\n", 3, "not a screen resource file"},
        {"| 90 | picture | 1 | 0 | x |\n", 3, "unknown kind"},
        {"| 90 | string | 1 | 1 | x |\n", 3, "line 0 only"},
        {"| 90 | textlist | 0 | 0 | x |\n", 3, "1..65535"},
        {"| 90 | textlist | 1 | 0 | \\q |\n", 3, "unknown escape"},
        {"| 90 | textlist | 1 | 0 | \\x00 |\n", 3, "end the text"},
        {"| 90 | textlist | 1 | 0 | a |\n| 90 | textlist | 1 | 0 | b |\n", 4, "twice"},
        {"| 93 | screen | " + std::string(32, 'N') + " | 0 | x |\n", 3, "window name"},
        {"| 90 | textlist | 1 | 0 |\n", 3, "columns"},
        {"| 90 | name | 5 | 0 | Lost |\n", 3, "names no string 5 of file 90"},
        {"| 90 | string | 5 | 0 | x |\n| 91 | name | 5 | 0 | Other |\n", 4, "names no string"},
        {"| 90 | textlist | 5 | 0 | x |\n| 90 | name | 5 | 0 | List |\n", 4, "names no string"},
        {"| 90 | string | 5 | 0 | x |\n| 90 | name | 5 | 0 | five |\n", 4, "not a string name"},
        {"| 90 | string | 5 | 0 | x |\n| 90 | name | 5 | 0 | Fi-ve |\n", 4, "not a string name"},
        {"| 90 | string | 5 | 0 | x |\n| 90 | name | 5 | 1 | Five |\n", 4, "line 0 only"},
        {"| 90 | string | 5 | 0 | x |\n| 90 | string | 6 | 0 | y |\n"
         "| 90 | name | 5 | 0 | Same |\n| 90 | name | 6 | 0 | Same |\n",
         6, "given to two strings"},
        {"| 90 | string | 5 | 0 | x |\n| 90 | name | 5 | 0 | One |\n| 90 | name | 5 | 0 | Two |\n",
         5, "has two names"},
        // a help topic's line wider than the help window (68 characters,
        // accented letters counted once); other text lists may be wider
        {"| 90 | textlist | 3903 | 0 | 7;RSShop;Shop;3999 |\n"
         "| 90 | textlist | 3998 | 0 | " +
             std::string(70, 'w') +
             " |\n"
             "| 90 | textlist | 3999 | 0 | " +
             std::string(66, 'h') +
             "éé |\n"
             "| 90 | textlist | 3999 | 1 | " +
             std::string(69, 'h') + " |\n",
         6, "help line of 69 characters"},
    };
    // Every case must throw TableError. The error's line(), the "resources.txt:N" prefix of its
    // message and the phrase in `says` are all checked.
    for (const Case& c : cases) {
        try {
            Parse(c.rows);
            ADD_FAILURE() << "accepted: " << c.rows;
        } catch (const TableError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find("resources.txt:" + std::to_string(c.line)),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}
