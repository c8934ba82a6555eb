// Type-ahead in the record editors and F5 on the ranges of the promotional
// prices, run headless over the demo company: on every field that
// completes from a file, typing the first characters of a stored value
// offers it in the field's drop list, and the pick puts its code into the
// field; F5 on a range bound opens the list of its kind and the pick goes
// into the bound. The values are those the program itself wrote: the
// demo's sample store and chart, and records saved headless in their own
// editors.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/host/screens/demo_company.h"

namespace {

class EditorLookupsTest : public DemoCompanyTest {
protected:
    EditorLookupsTest() : DemoCompanyTest("editorlookups") {}

    void SetUp() override
    {
        DemoCompanyTest::SetUp();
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
            // customers with a city, a state and a group (billing group)
            {"120",
             "type D200\nkey Enter\ntype Dana\nfield 8 Springfield\nfield 9 IL\n"
             "field 27 GA\nkey F10\nkey Esc\n"},
            {"120",
             "type E300\nkey Enter\ntype Eve\nfield 8 Austin\nfield 9 TX\n"
             "field 27 GB\nkey F10\nkey Esc\n"},
            {"120",
             "type F400\nkey Enter\ntype Fay\nfield 8 Boston\nfield 9 MA\n"
             "field 27 GA\nkey F10\nkey Esc\n"},
        };
        for (const auto& s : saved) {
            const bwpstest::ProgramRun run = Run(s.command, s.script);
            ASSERT_EQ(run.status, 0) << s.command << "\n" << run.out;
            ASSERT_NE(run.out.find("Saved."), std::string::npos) << s.command << "\n" << run.out;
        }
    }
};

TEST_F(EditorLookupsTest, TypingTheStartOfAStoredCodeOffersItAndThePickFillsTheField)
{
    struct Case {
        const char* command;
        const char* before;  // the script up to the field
        int field;
        const char* typed;
        const char* offered;  // the first line of the drop list
        const char* filled;   // the field after the pick
    };
    const char* const product = "type WIDGET\nkey Enter\n";
    const char* const customer = "type C100\nkey Enter\n";
    const Case cases[] = {
        // products: the code from every product, related products from the
        // active ones, the price breaks and (once a weight is typed) the
        // weight unit, whatever the letter case typed
        {"122", "", 1, "gad", "GADGET  Gadget", "GADGET"},
        {"122", product, 36, "wid", "WIDGET  Widget, blue", "WIDGET"},
        {"122", product, 37, "g", "GADGET  Gadget", "GADGET"},
        {"122", product, 30, "pb", "PB1  Quantity break", "PB1"},
        {"122", product, 35, "p", "PB1  Quantity break", "PB1"},
        {"122", "type WIDGET\nkey Enter\nfield 28 2\nkey Enter\n", 29, "g", "gm  Grams", "GM"},
        // services: the code
        {"124", "", 1, "ins", "INSTALL  Installation", "INSTALL"},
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
TEST_F(EditorLookupsTest, ATextNoCodeBeginsWithOffersNothing)
{
    const bwpstest::ProgramRun run =
        Run("120", "type C100\nkey Enter\nfield 22 X\nkey Esc\nanswer Yes\n");
    EXPECT_EQ(run.status, 0) << run.out;
    const size_t typed = run.out.find("field 22 type \"X\"");
    ASSERT_NE(typed, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("autofill", typed), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("field 22 filled"), std::string::npos) << run.out;
}

// The demo's tax code is kept blank-padded, as a new company's records are:
// picked from the list (or typed), the customer's tax field takes it and
// the customer is saved with it.
TEST_F(EditorLookupsTest, ATaxCodeKeptBlankPaddedIsTakenByTheCustomer)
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

// F5 on a range bound of the promotional prices opens the list of the
// range's kind, and the value picked goes into the bound: products and
// customers from their lists, billing groups, cities and states from the
// values the active customers hold (each once, in order, C100's blanks
// left out); vendor and
// department ranges need a store interfaced to accounting and say so.
TEST_F(EditorLookupsTest, F5OnEveryPromotionRangeOpensItsListAndThePickFillsTheBound)
{
    const std::string header =
        "key Enter\ntype 01/01/2026\nkey Enter\ntype 01/31/2026\nkey Enter\n";
    const std::string customers = header + "key Alt+2\ntype No\nkey Enter\n";
    struct Case {
        const char* what;
        std::string script;  // up to the bound, F5 and the pick
        const char* list;    // the list's title (null: none opens)
        const char* rows;    // its rows as first shown, each closed by '|'
        const char* bound;   // the bound left with the pick, or the message
    };
    const Case cases[] = {
        {"product", header + "type Product\nkey Enter\nkey F5\nkey Down\nkey Enter\nkey Enter\n",
         "Products", "GADGET|WIDGET|", "field 5 exit \"WIDGET\" -> 0"},
        {"vendor", header + "type Vendor\nkey Enter\nkey F5\n", nullptr, "",
         "The store is not interfaced to accounting."},
        {"product department", header + "type Dept\nkey Enter\nkey F5\n", nullptr, "",
         "The store is not interfaced to accounting."},
        {"customer",
         customers + "type Customer\nkey Enter\nkey F5\nkey Down\nkey Enter\nkey Enter\n",
         "Customers", "C100|D200|E300|F400|", "field 19 exit \"D200\" -> 0"},
        {"billing group",
         customers + "type Billing Group\nkey Enter\nkey Enter\nkey F5\nkey End\nkey Enter\n"
                     "key Enter\n",
         "Billing Groups", "GA|GB|", "field 25 exit \"GB\" -> 0"},
        {"customer department", customers + "type Dept\nkey Enter\nkey F5\n", nullptr, "",
         "The store is not interfaced to accounting."},
        {"city", customers + "type City\nkey Enter\nkey F5\nkey Down\nkey Enter\nkey Enter\n",
         "Cities", "Austin|Boston|Springfield|", "field 22 exit \"Boston\" -> 0"},
        {"state", customers + "type State\nkey Enter\nkey F5\nkey End\nkey Enter\nkey Enter\n",
         "States", "IL|MA|TX|", "field 23 exit \"TX\" -> 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // a refusal's box takes the first Esc; the leave question asks
        // before the typed transaction goes
        const bwpstest::ProgramRun run =
            Run("RSPromotionalPrice",
                c.script + (c.list != nullptr ? "" : "key Esc\n") + "key Esc\nanswer Yes\n");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find(c.bound), std::string::npos) << run.out;
        const size_t open = run.out.find(std::string("list open \"") + (c.list ? c.list : ""));
        if (c.list == nullptr) {
            EXPECT_EQ(run.out.find("list open"), std::string::npos) << run.out;
            continue;
        }
        ASSERT_NE(open, std::string::npos) << run.out;
        // the rows as first shown ("list row N [>] "text"" lines, shown
        // again after each move), by their first column
        std::string rows;
        std::istringstream lines(run.out.substr(run.out.find('\n', open) + 1));
        bool seen = false;
        for (std::string line; std::getline(lines, line);) {
            const bool row = line.rfind("list row ", 0) == 0;
            if (seen && (!row || line.rfind("list row 1 ", 0) == 0))
                break;
            if (!row)
                continue;
            seen = true;
            const size_t quote = line.find('"');
            const std::string text = line.substr(quote + 1, line.rfind('"') - quote - 1);
            rows += text.substr(0, text.find(' ')) + "|";
        }
        EXPECT_EQ(rows, c.rows) << run.out;
    }
}

}  // namespace
