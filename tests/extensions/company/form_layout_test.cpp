// Every screen of the command table in its window: the framework names
// each layout problem of a form when its screen starts (a field outside
// its window or on its border, two fields over one another, an input field
// without a label, a window off the 80 x 24 screen); none may be named, the
// first field entered has its prompt, and no screen may stop on a file error
// before it is checked.
#include "tests/extensions/company/layout_fixture.h"

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bwps/promotions.h"
#include "bwps/records/masters.h"
#include "bwps/screens.h"
#include "bwps/stations.h"
#include "fx.h"

namespace companytest {
namespace {

using FormLayoutTest = LayoutTest;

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
        // the field the screen starts on says on the status line what it takes
        const std::regex entered(R"re(field (\d+) enter [^\n]*\n(field \d+ prompt)?)re");
        if (std::smatch m; std::regex_search(text, m, entered) && !m[2].matched)
            found.insert("command " + std::to_string(number) + ": field " + m[1].str() +
                         " has no prompt");
    }
    std::string all;
    for (const std::string& p : found)
        all += p + "\n";
    EXPECT_EQ(all, "") << "layout problems";
    EXPECT_EQ(unstarted, "") << "commands that stopped on a file error";
}

// F1 on every command's screen opens a help topic of that screen, never the
// note that the screen has none nor only its keys, each row inside the help
// window.
TEST_F(FormLayoutTest, EveryCommandsScreenHasAHelpTopic)
{
    std::string missing;
    int number = 0;
    for (int i = 0; BWPS1CommandInfo(i, &number, nullptr, nullptr); ++i) {
        if (number == CmdLogin || number == CmdOpenCompany || number == CmdConfirmExit)
            continue;
        FxTranscriptClear();
        Script("key F1\n");
        Run(number);
        const std::string text = Transcript();
        const std::regex row(R"re(list row \d+ >? ?"([^"]*)")re");
        for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it)
            EXPECT_LE((*it)[1].length(), 70u) << "command " << number << ": " << (*it)[1];
        size_t none = text.find("There is no help for this screen.");
        if (none == std::string::npos)
            none = text.find("The keys of this screen:");
        if (none != std::string::npos) {
            const size_t begin = text.rfind("run begin ", none);
            missing += std::to_string(number) + " " +
                       (begin == std::string::npos
                            ? std::string("?")
                            : text.substr(begin + 10, text.find('\n', begin) - begin - 10)) +
                       "\n";
        }
    }
    EXPECT_EQ(missing, "") << "commands whose screen has no help topic";
}

// The help as a clerk reaches it: F1 on a screen shows its topic, or every
// key of its key bar, each row whole inside the help window; command 105 opens the
// help on help, F2 the index, typing finds a topic and Enter opens it.
TEST_F(FormLayoutTest, HelpRowsFitTheWindowAndTheIndexFindsATopic)
{
    const std::regex row(R"re(list row \d+ >? ?"([^"]*)")re");
    struct Case {
        int command;
        const char* script;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        // the keys the customer editor acts on: Shift+F6 replaces the code,
        // F8 opens the editor of a code field's code
        {CmdEditCustomers,
         "key F1\nkey Esc\nkey Esc\n",
         {"Shift+F6 gives it another", "F8 on its tax, terms, message or salesperson"}},
        // screens without a topic of their own: their keys (the item
        // descriptions name a key list the resources lack)
        {CmdEditProducts,
         "type P1\nkey Enter\nkey Alt+P\nkey F1\nkey Esc\nkey Esc\nkey Esc\n",
         {"The keys of this screen:", "F8 Add"}},
        {CmdEditProducts,
         "type P1\nkey Enter\nkey Alt+S\nkey F1\nkey Esc\nkey Esc\nkey Esc\n",
         {"help 513 \"RSEditItemDescr\"", "The keys of this screen:"}},
        {CmdHelpIndex,
         "key F2\ntype Default P\nkey Enter\nkey Esc\nkey Esc\n",
         {"list open \"Using Help\"", "list open \"Help Index\"", "list open \"Default Printer\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command));
        FxTranscriptClear();
        Script(c.script);
        Run(c.command);
        const std::string text = Transcript();
        for (const std::string& s : c.shown)
            EXPECT_TRUE(Saw(s)) << s << "\n" << text;
        for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it)
            EXPECT_LE((*it)[1].length(), 68u) << (*it)[1];
        EXPECT_FALSE(Saw("script exhausted")) << text;
    }
}

// A save says so on the status line, also where the screen closes with it
// (the note stays until the next key); a stored record shown as it is, or
// just saved, is left with Esc without the leave question.
TEST_F(FormLayoutTest, ASaveSaysSavedAndLeavesNothingToAskAbout)
{
    struct Case {
        int command;
        const char* script;
    };
    const Case cases[] = {
        {CmdEditTermsCodes,
         "type NET\nkey Enter\ntype Net terms\nkey F10\ntype NET\nkey Enter\nkey Esc\n"},
        {CmdEditWarehouses,
         "type W1\nkey Enter\ntype Main\nkey F10\ntype W1\nkey Enter\nkey Esc\n"},
        {CmdEditCompanyId, "type Store\nkey F10\n"},
        {CmdEditSystemLookups, "key F10\n"},
        {CmdEditDefaultProduct, "key F10\n"},
        {CmdEditDefaultCustomer, "key F10\n"},
        {CmdEditCashRegisters, "key F10\nkey Esc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command));
        FxTranscriptClear();
        Script(c.script);
        Run(c.command);
        EXPECT_TRUE(Saw("status \"Saved.\"")) << Transcript();
        EXPECT_FALSE(Saw("Leave this screen without saving")) << Transcript();
        EXPECT_FALSE(Saw("script exhausted")) << Transcript();
    }
}

// The screens the editors open with their keys, each from a new record of
// its editor: each starts, and none has a layout problem.
TEST_F(FormLayoutTest, ScreensOpenedFromTheEditorsFitTheirWindowsWithALabelOnEachInputField)
{
    struct Case {
        int command;
        const char* code;
        const char* key;
        const char* screen;
    };
    const Case cases[] = {
        {CmdEditProducts, "P1", "F8", "RSEditPriceBreaks"},
        {CmdEditProducts, "P1", "Shift+F3", "RSEditProdHist"},
        {CmdEditProducts, "P1", "Shift+F4", "RSEditNoteName"},
        {CmdEditProducts, "P1", "Shift+F5", "RSEditProdAssm"},
        {CmdEditProducts, "P1", "Shift+F9", "RSEditDefaultProduct"},
        {CmdEditProducts, "P1", "Alt+P", "RSEditAltProduct"},
        {CmdEditProducts, "P1", "Alt+S", "RSEditItemDescr"},
        {CmdEditServices, "S1", "Shift+F3", "RSEditServHist"},
        {CmdEditServices, "S1", "Alt+S", "RSEditItemDescr"},
        {CmdEditCustomers, "C1", "Shift+F9", "RSEditDefaultCustomer"},
        {CmdEditProducts, "P1", "F7", "RSEditProdBal"},
        {CmdEditProducts, "P1", "Shift+F6", "RSSearchReplaceCode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " of command " + std::to_string(c.command));
        FxTranscriptClear();
        Script(std::string("type ") + c.code + "\nkey Enter\nkey " + c.key + "\n");
        Run(c.command);
        EXPECT_TRUE(Saw(std::string("run begin ") + c.screen)) << Transcript();
        EXPECT_FALSE(Saw("layout problem")) << Transcript();
    }
}

// The screens no command opens, opened by their entries as their callers
// open them: each starts, and none has a layout problem.
TEST_F(FormLayoutTest, ScreensOpenedByTheirEntriesFitTheirWindowsWithALabelOnEachInputField)
{
    struct Case {
        const char* screen;
        int (*open)();
    };
    const Case cases[] = {
        {"RSPromotionalPrice", [] { return RSPromotionalPrice(); }},
        {"RSPromoRepScreen", [] { return RSPromoRepScreen(nullptr); }},
        {"RSEditDialer",
         [] {
             CustomerRecord customer{};
             std::strcpy(customer.Phone[0], "(555) 123-4567");
             return RSEditDialer(&customer);
         }},
    };
    for (const Case& c : cases)
        ExpectFits(c.screen, [&] { c.open(); });
}

}  // namespace
}  // namespace companytest
