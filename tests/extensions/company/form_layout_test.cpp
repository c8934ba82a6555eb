// Every screen of the command table in its window: the framework names
// each layout problem of a form when its screen starts (a field outside
// its window or on its border, two fields over one another, an input field
// without a label, a window off the 80 x 24 screen); none may be named.
#include "tests/extensions/company/fixture.h"

#include <iostream>
#include <regex>
#include <set>
#include <string>

#include "bwps/stations.h"
#include "fx.h"

namespace companytest {
namespace {

// Problems of screens whose layout is still to be mended: each line goes
// when its screen is mended; a new problem is never added here.
const std::set<std::string> kKnownProblems = {
    "command 121: layout problem RSEditMasterItems: window rows 0-23, columns 0-79 is not inside "
    "rows 1-21, columns 0-79",
    "command 122: layout problem RSEditProduct: field 40 at 18,68 (width 10) is on the window's "
    "border",
    "command 122: layout problem RSEditProduct: input field 1 at 1,7 has no label",
    "command 122: layout problem RSEditProduct: input field 10 at 5,62 has no label",
    "command 122: layout problem RSEditProduct: input field 11 at 6,62 has no label",
    "command 122: layout problem RSEditProduct: input field 12 at 11,24 has no label",
    "command 122: layout problem RSEditProduct: input field 13 at 12,24 has no label",
    "command 122: layout problem RSEditProduct: input field 14 at 13,24 has no label",
    "command 122: layout problem RSEditProduct: input field 15 at 7,10 has no label",
    "command 122: layout problem RSEditProduct: input field 16 at 7,30 has no label",
    "command 122: layout problem RSEditProduct: input field 17 at 8,10 has no label",
    "command 122: layout problem RSEditProduct: input field 18 at 8,24 has no label",
    "command 122: layout problem RSEditProduct: input field 2 at 1,46 has no label",
    "command 122: layout problem RSEditProduct: input field 20 at 15,10 has no label",
    "command 122: layout problem RSEditProduct: input field 21 at 15,24 has no label",
    "command 122: layout problem RSEditProduct: input field 22 at 16,10 has no label",
    "command 122: layout problem RSEditProduct: input field 23 at 16,24 has no label",
    "command 122: layout problem RSEditProduct: input field 24 at 7,49 has no label",
    "command 122: layout problem RSEditProduct: input field 25 at 7,69 has no label",
    "command 122: layout problem RSEditProduct: input field 26 at 8,57 has no label",
    "command 122: layout problem RSEditProduct: input field 3 at 2,28 has no label",
    "command 122: layout problem RSEditProduct: input field 30 at 11,50 has no label",
    "command 122: layout problem RSEditProduct: input field 31 at 11,67 has no label",
    "command 122: layout problem RSEditProduct: input field 32 at 12,50 has no label",
    "command 122: layout problem RSEditProduct: input field 33 at 12,67 has no label",
    "command 122: layout problem RSEditProduct: input field 34 at 13,50 has no label",
    "command 122: layout problem RSEditProduct: input field 35 at 13,67 has no label",
    "command 122: layout problem RSEditProduct: input field 36 at 15,49 has no label",
    "command 122: layout problem RSEditProduct: input field 37 at 16,49 has no label",
    "command 122: layout problem RSEditProduct: input field 38 at 18,17 has no label",
    "command 122: layout problem RSEditProduct: input field 39 at 18,41 has no label",
    "command 122: layout problem RSEditProduct: input field 4 at 3,14 has no label",
    "command 122: layout problem RSEditProduct: input field 41 at 19,17 has no label",
    "command 122: layout problem RSEditProduct: input field 5 at 3,45 has no label",
    "command 122: layout problem RSEditProduct: input field 6 at 4,14 has no label",
    "command 122: layout problem RSEditProduct: input field 7 at 4,45 has no label",
    "command 122: layout problem RSEditProduct: input field 8 at 5,14 has no label",
    "command 122: layout problem RSEditProduct: input field 9 at 5,45 has no label",
    "command 122: layout problem RSEditProduct: window rows 1-24, columns 1-78 is not inside rows "
    "1-21, columns 0-79",
    "command 124: layout problem RSEditService: input field 1 at 1,15 has no label",
    "command 124: layout problem RSEditService: input field 10 at 9,15 has no label",
    "command 124: layout problem RSEditService: input field 2 at 2,15 has no label",
    "command 124: layout problem RSEditService: input field 3 at 1,50 has no label",
    "command 124: layout problem RSEditService: input field 4 at 3,15 has no label",
    "command 124: layout problem RSEditService: input field 5 at 5,15 has no label",
    "command 124: layout problem RSEditService: input field 6 at 6,15 has no label",
    "command 124: layout problem RSEditService: input field 7 at 7,15 has no label",
    "command 124: layout problem RSEditService: input field 8 at 4,15 has no label",
    "command 124: layout problem RSEditService: input field 9 at 8,15 has no label",
    "command 138: layout problem RSEditWarehouses: input field 10 at 7,40 has no label",
    "command 138: layout problem RSEditWarehouses: input field 11 at 8,16 has no label",
    "command 138: layout problem RSEditWarehouses: input field 12 at 9,16 has no label",
    "command 138: layout problem RSEditWarehouses: input field 13 at 10,16 has no label",
    "command 138: layout problem RSEditWarehouses: input field 14 at 11,16 has no label",
    "command 138: layout problem RSEditWarehouses: input field 4 at 4,16 has no label",
    "command 138: layout problem RSEditWarehouses: input field 5 at 5,16 has no label",
    "command 138: layout problem RSEditWarehouses: input field 6 at 6,16 has no label",
    "command 138: layout problem RSEditWarehouses: input field 7 at 6,40 has no label",
    "command 138: layout problem RSEditWarehouses: input field 8 at 6,52 has no label",
    "command 138: layout problem RSEditWarehouses: input field 9 at 7,16 has no label",
    "command 138: layout problem RSEditWarehouses: window rows 5-22, columns 4-79 is not inside "
    "rows 1-21, columns 0-79",
    "command 145: layout problem RSEditDefaultProduct: input field 11 at 10,21 has no label",
    "command 145: layout problem RSEditDefaultProduct: input field 12 at 11,21 has no label",
    "command 145: layout problem RSEditDefaultProduct: input field 13 at 9,65 has no label",
    "command 145: layout problem RSEditDefaultProduct: input field 14 at 10,65 has no label",
    "command 145: layout problem RSEditDefaultProduct: input field 15 at 11,65 has no label",
    "command 145: layout problem RSEditDefaultProduct: input field 7 at 7,30 has no label",
    "command 145: layout problem RSEditDefaultProduct: input field 8 at 7,53 has no label",
    "command 145: layout problem RSEditDefaultProduct: input field 9 at 7,71 has no label",
    "command 146: layout problem RSEditDefaultCustomer: field 14 at 12,22 (width 6) is on the "
    "window's border",
    "command 146: layout problem RSEditDefaultCustomer: field 15 at 12,50 (width 12) is on the "
    "window's border",
    "command 146: layout problem RSEditDefaultCustomer: field 16 at 13,22 (width 12) is outside "
    "its window",
    "command 146: layout problem RSEditDefaultCustomer: input field 1 at 1,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 10 at 10,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 12 at 11,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 14 at 12,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 15 at 12,50 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 16 at 13,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 2 at 2,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 3 at 3,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 4 at 4,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 5 at 5,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 6 at 6,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 7 at 7,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 8 at 8,22 has no label",
    "command 146: layout problem RSEditDefaultCustomer: input field 9 at 9,22 has no label",
    "command 153: layout problem RSUDFSettings: field 41 at 19,2 (width 30) is on the window's "
    "border",
    "command 153: layout problem RSUDFSettings: field 42 at 20,2 (width 30) is outside its window",
    "command 153: layout problem RSUDFSettings: field 47 at 19,36 (width 30) is on the window's "
    "border",
    "command 153: layout problem RSUDFSettings: field 48 at 20,36 (width 30) is outside its window",
};

class FormLayoutTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        company_ = Folder("store");
        Start("");
        ASSERT_TRUE(Create("Store", company_));
        // the station's files, as signing in makes them: without them the
        // cash register and receipt printer screens do not start
        ASSERT_EQ(CreateStationFiles(), 1);
        ASSERT_EQ(RSASKSTATIONID(), 0);
    }
    std::string company_;
};

TEST_F(FormLayoutTest, EveryCommandsScreenFitsItsWindowWithALabelOnEachInputField)
{
    const std::regex problem(R"(layout problem [^\n]*)");
    std::set<std::string> found;
    int number = 0;
    for (int i = 0; BWPS1CommandInfo(i, &number, nullptr, nullptr); ++i) {
        if (number == CmdLogin || number == CmdOpenCompany || number == CmdConfirmExit)
            continue;
        FxTranscriptClear();
        Run(number);
        const std::string text = Transcript();
        for (std::sregex_iterator it(text.begin(), text.end(), problem), end; it != end; ++it)
            found.insert("command " + std::to_string(number) + ": " + it->str());
    }
    std::string added, mended;
    for (const std::string& p : found)
        if (!kKnownProblems.count(p))
            added += p + "\n";
    for (const std::string& p : kKnownProblems)
        if (!found.count(p))
            mended += p + "\n";
    EXPECT_EQ(added, "") << "new layout problems";
    // a screen mended since: its lines may go from the list
    if (!mended.empty())
        std::cout << "mended (take these lines out of kKnownProblems):\n" << mended;
}

}  // namespace
}  // namespace companytest
