// Every record editor says what became of the record: "Saved." after F10
// keeps a new record and "Deleted." after F6 takes it away, run headless
// over the demo company; the serial numbers of a new store's product say
// "Saved." too and start the next unit with an empty movement list.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/screens/demo_company.h"
#include "tests/support/folders.h"
#include "tests/support/program.h"

namespace {

class SaveWordsTest : public DemoCompanyTest {
protected:
    SaveWordsTest() : DemoCompanyTest("savewords") {}
};

TEST_F(SaveWordsTest, EachEditorSaysSavedAndDeleted)
{
    const struct {
        const char* command;
        const char* code;
        const char* fields;  // typed after the new code, before F10
    } editors[] = {
        {"120", "Z900", "field 2 Zed Customer\n"},
        {"121", "ZM1", "field 2 Zed master\n"},
        {"122", "ZP1", "field 2 Zed product\n"},
        {"124", "ZS1", "field 2 Zed service\n"},
        {"125", "ZB1", "field 2 Zed billing\nfield 3 4101\n"},
        {"130", "ZT", "field 2 Zed tender\nfield 3 11021\n"},
        {"131", "ZMSG", "type Zed message\n"},
        {"133", "ZTRM", "field 2 Zed terms\n"},
        {"134", "ZX", "field 2 Zed tax\n"},
        {"135", "ZSP", "field 2 Zed Person\n"},
        {"138", "ZW", "field 2 Zed warehouse\n"},
        {"139", "ZSV", "field 2 Zed via\n"},
        {"140", "ZU", "field 2 Zed unit\nfield 3 2\n"},
    };
    for (const auto& e : editors) {
        SCOPED_TRACE(e.command);
        const std::string code = e.code;
        const bwpstest::ProgramRun saved =
            Run(e.command, "type " + code + "\nkey Enter\n" + e.fields + "key F10\nkey Esc\n");
        EXPECT_EQ(saved.status, 0) << saved.out;
        EXPECT_NE(saved.out.find("status \"Saved.\""), std::string::npos) << saved.out;
        const bwpstest::ProgramRun deleted =
            Run(e.command, "type " + code + "\nkey Enter\nkey F6\nanswer Yes\nkey Esc\n");
        EXPECT_EQ(deleted.status, 0) << deleted.out;
        EXPECT_NE(deleted.out.find("status \"Deleted.\""), std::string::npos) << deleted.out;
    }
}

// A company made by create-company with one product that carries serial
// numbers, made in the product editor.
class SerialNumbersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = folder_.path() + "/program";
        company_ = folder_.path() + "/shop";
        ASSERT_EQ(bwpstest::InstallWithNewCompany(program_, company_).status, 0);
        const bwpstest::ProgramRun made =
            Run("122", "type TV1\nkey Enter\nfield 2 Television\nfield 39 Yes\nkey F10\nkey Esc\n");
        ASSERT_EQ(made.status, 0) << made.out;
    }

    bwpstest::ProgramRun Run(const std::string& command, const std::string& script)
    {
        const std::string path = folder_.path() + "/run.script";
        std::ofstream(path) << script;
        return bwpstest::RunBwpos(program_, {"--company", company_, "--user", "", "--password", "",
                                             "--script", path, command});
    }

    bwpstest::ScratchFolder folder_{"serialwords"};
    std::string program_, company_;
};

TEST_F(SerialNumbersTest, ASavedUnitSaysSoAndTheNextStartsWithoutItsMovements)
{
    // a unit with one receipt on its list, saved from the list or from the
    // unit's own fields; then another unit typed
    const std::string receipt =
        "key Enter\ntype 1\nkey Enter\ntype PO7\nkey Enter\nkey Enter\ntype 09/11/26\n"
        "key Enter\nkey Enter\n";
    const struct {
        const char* where;
        std::string keys;  // after the code and the serial number
        bool listShown;
    } saves[] = {
        {"from the list", receipt + "key F10\n", true},
        {"from the unit", "key F10\n", false},
    };
    int n = 0;
    for (const auto& save : saves) {
        SCOPED_TRACE(save.where);
        const std::string serial = "SN" + std::to_string(++n);
        const bwpstest::ProgramRun run =
            Run("126", "type TV1\nkey Enter\ntype " + serial + "\nkey Enter\n" + save.keys +
                           "type TV1\nkey Enter\ntype SN900\nkey Enter\nkey Esc\nanswer Yes\n");
        EXPECT_NE(run.out.find("status \"Saved.\"\nkey F10"), std::string::npos) << run.out;
        if (!save.listShown)
            continue;
        // the list drawn again, without the saved unit's receipt, before
        // the next unit is typed
        const size_t done = run.out.find("record done", run.out.find("key F10"));
        const size_t next = run.out.find("field 4 type \"SN900\"");
        ASSERT_LT(done, next) << run.out;
        const std::string between = run.out.substr(done, next - done);
        EXPECT_NE(between.find("\ngrid row 1 "), std::string::npos) << run.out;
        EXPECT_EQ(between.find("PO7"), std::string::npos) << run.out;
    }
}

}  // namespace
