// Every screen of the command table in its window: the framework names
// each layout problem of a form when its screen starts (a field outside
// its window or on its border, two fields over one another, an input field
// without a label, a window off the 80 x 24 screen); none may be named, and
// no screen may stop on a file error before it is checked.
#include "tests/extensions/company/fixture.h"

#include <regex>
#include <set>
#include <string>

#include "bwps/stations.h"
#include "fx.h"

namespace companytest {
namespace {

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
    std::string unstarted;
    int number = 0;
    for (int i = 0; BWPS1CommandInfo(i, &number, nullptr, nullptr); ++i) {
        if (number == CmdLogin || number == CmdOpenCompany || number == CmdConfirmExit)
            continue;
        FxTranscriptClear();
        Run(number);
        const std::string text = Transcript();
        // a screen that reports a file error has not started: its layout
        // would go unchecked
        if (text.find("Error #") != std::string::npos)
            unstarted += std::to_string(number) + " ";
        for (std::sregex_iterator it(text.begin(), text.end(), problem), end; it != end; ++it)
            found.insert("command " + std::to_string(number) + ": " + it->str());
    }
    std::string all;
    for (const std::string& p : found)
        all += p + "\n";
    EXPECT_EQ(all, "") << "layout problems";
    EXPECT_EQ(unstarted, "") << "commands that stopped on a file error";
}

}  // namespace
}  // namespace companytest
