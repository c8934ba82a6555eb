// Type-ahead in the record editors, run headless over the demo company: on
// every field that completes from a file, typing the first characters of
// a stored value offers it in the field's drop list, and the pick puts its
// code into the field. The values are those the program itself wrote: the
// demo's sample store and chart, and codes saved headless in their own
// editors.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/folders.h"
#include "tests/support/program.h"

namespace {

class TypeAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = folder_.path();
        program_ = scratch_ + "/program";
        bwpstest::InstallProgramFolder(program_);
        company_ = scratch_ + "/demo-company";
        ASSERT_EQ(bwpstest::RunBwpos(program_, {"demo", company_}).status, 0);
        // codes the demo has none of, each saved in its editor
        const struct {
            const char* command;
            const char* script;
        } saved[] = {
            {"133", "type N30\nkey Enter\ntype Net 30 days\nkey F10\nkey Esc\n"},
            {"131", "type THX\nkey Enter\ntype Thank you\nkey F10\nkey Esc\n"},
            {"135", "type SP1\nkey Enter\ntype Sam Porter\nkey F10\nkey Esc\n"},
            {"139", "type UPS\nkey Enter\ntype Parcel service\nkey F10\nkey Esc\n"},
            {"132", "type PB1\nkey Enter\ntype Quantity break\nkey F10\nkey Esc\n"},
        };
        for (const auto& s : saved) {
            const bwpstest::ProgramRun run = Run(s.command, s.script);
            ASSERT_EQ(run.status, 0) << s.command << "\n" << run.out;
            ASSERT_NE(run.out.find("Saved."), std::string::npos) << s.command << "\n" << run.out;
        }
    }

    bwpstest::ProgramRun Run(const std::string& command, const std::string& script)
    {
        const std::string path = scratch_ + "/type-ahead.script";
        std::ofstream(path) << script;
        return bwpstest::RunBwpos(program_, {"--company", company_, "--user", "", "--password", "",
                                             "--script", path, command});
    }

    bwpstest::ScratchFolder folder_{"typeahead"};
    std::string scratch_, program_, company_;
};

TEST_F(TypeAheadTest, TypingTheStartOfAStoredCodeOffersItAndThePickFillsTheField)
{
    struct Case {
        const char* command;
        const char* before;  // the script up to the field
        int field;
        const char* typed;
        const char* offered;  // the first line of the drop list
        const char* filled;   // the field after the pick
    };
    const char* const customer = "type C100\nkey Enter\n";
    const Case cases[] = {
        // products: the code from every product, related products from the
        // active ones, the price breaks and (once a weight is typed) the
        // weight unit, whatever the letter case typed
        {"122", "", 1, "gad", "GADGET  Gadget", "GADGET"},
        {"122", "", 36, "wid", "WIDGET  Widget, blue", "WIDGET"},
        {"122", "", 37, "g", "GADGET  Gadget", "GADGET"},
        {"122", "", 30, "pb", "PB1  Quantity break", "PB1"},
        {"122", "", 35, "p", "PB1  Quantity break", "PB1"},
        {"122", "field 28 2\nkey Enter\n", 29, "g", "gm  Grams", "GM"},
        // services: the code
        {"124", "", 1, "ins", "INSTALL", "INSTALL"},
        // customers: the code, both accounts from the active accounts, the
        // tax, terms, message, salesperson and ship-via codes
        {"120", "", 1, "c1", "C100  Corner Cafe", "C100"},
        {"120", customer, 18, "1102", "11021  Cash", "11021"},
        {"120", customer, 19, "1105", "11051  Accounts Receivable", "11051"},
        {"120", customer, 20, "s", "ST", "ST"},
        {"120", customer, 22, "n", "N30  Net 30 days", "N30"},
        {"120", customer, 24, "th", "THX  Thank you", "THX"},
        {"120", customer, 26, "sp", "SP1  Sam Porter", "SP1"},
        {"120", customer, 32, "u", "UPS  Parcel service", "UPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " field " + std::to_string(c.field));
        const std::string field = std::to_string(c.field);
        const bwpstest::ProgramRun run =
            Run(c.command, std::string(c.before) + "field " + field + " " + c.typed +
                               "\npick 1\nkey Esc\nanswer Yes\n");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find(std::string("autofill 1 \"") + c.offered + "\""), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("field " + field + " filled \"" + c.filled + "\""),
                  std::string::npos)
            << run.out;
    }
}

// A text that no stored code begins with offers nothing, and what was typed
// stays in the field.
TEST_F(TypeAheadTest, ATextNoCodeBeginsWithOffersNothing)
{
    const bwpstest::ProgramRun run =
        Run("120", "type C100\nkey Enter\nfield 22 X\nkey Esc\nanswer Yes\n");
    EXPECT_EQ(run.status, 0) << run.out;
    const size_t typed = run.out.find("field 22 type \"X\"");
    ASSERT_NE(typed, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("autofill", typed), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("field 22 filled"), std::string::npos) << run.out;
}

}  // namespace

// The demo's tax code is kept blank-padded, as a new company's records are:
// picked from the list (or typed), the customer's tax field takes it and
// the customer is saved with it.
TEST_F(TypeAheadTest, ATaxCodeKeptBlankPaddedIsTakenByTheCustomer)
{
    const bwpstest::ProgramRun run =
        Run("120", "type C100\nkey Enter\nfield 20 s\npick 1\nkey Enter\nkey F10\nkey Esc\n");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("field 20 exit \"ST\" -> 0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Saved."), std::string::npos) << run.out;
    // opened again, the customer shows the code in its tax field
    std::string again = "type C100\nkey Enter\n";
    for (int i = 0; i < 25; ++i)
        again += "key Enter\n";
    const bwpstest::ProgramRun reopened = Run("120", again + "key Esc\nanswer Yes\n");
    EXPECT_NE(reopened.out.find("field 20 enter \"ST\""), std::string::npos) << reopened.out;
}
