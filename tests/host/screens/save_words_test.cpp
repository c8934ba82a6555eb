// Every record editor says what became of the record: "Saved." after F10
// keeps a new record and "Deleted." after F6 takes it away, run headless
// over the demo company.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/screens/demo_company.h"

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

}  // namespace
