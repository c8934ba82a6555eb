// Key sequences over the record editors that must leave the screen
// running: a lookup opened and left, then the keys it had bound pressed on
// the editor; the keys a list of its own shows and its help.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/screens/demo_company.h"

namespace fs = std::filesystem;

namespace {

class ScreenKeysTest : public DemoCompanyTest {
protected:
    ScreenKeysTest() : DemoCompanyTest("screenkeys") {}
};

// The lookup's switch key (Shift+F9) and its other keys belong to the
// lookup only: pressed on the editor after the lookup closed, they do
// nothing harmful, and the editor goes on to save what was typed.
TEST_F(ScreenKeysTest, KeysOfAClosedLookupDoNotReachTheEditor)
{
    const char* const commands[] = {"124", "130", "132", "133", "134", "135", "120", "122"};
    const char* const scripts[] = {
        "key F5\nkey Esc\nkey Shift+F9\n",
        "key F5\nkey Enter\nkey Shift+F9\nkey F8\nkey F9\n",
        "key F5\nkey Shift+F9\nkey Esc\nkey Shift+F9\nkey Shift+F9\n",
    };
    for (const char* command : commands)
        for (const char* script : scripts) {
            SCOPED_TRACE(std::string(command) + ": " + script);
            const bwpstest::ProgramRun run = Run(command, script);
            EXPECT_LT(run.status, 128) << run.out;
            EXPECT_EQ(run.out.find("Sanitizer"), std::string::npos) << run.out;
            EXPECT_EQ(run.out.find("runtime error"), std::string::npos) << run.out;
        }
}

// The editor goes on after the lookup: what is typed then is saved.
TEST_F(ScreenKeysTest, ATermsCodeTypedAfterALookupIsSaved)
{
    const bwpstest::ProgramRun run = Run(
        "133",
        "key F5\nkey Esc\nkey Shift+F9\ntype N45\nkey Enter\ntype Net 45 days\nkey F10\nkey Esc\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("key Shift+F9 -> no action"), std::string::npos) << run.out;
    const std::string csv = scratch_ + "/terms.csv";
    const bwpstest::ProgramRun out = bwpstest::RunBwpos(
        program_, {"export", "--company", company_, "27", csv, "--columns", "1,2"});
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_NE(bwpstest::ReadFileText(csv).find("\"N45\",\"Net 45 days\""), std::string::npos)
        << bwpstest::ReadFileText(csv);
}

// The sample store writes what its own editors accept: each sample product
// opened in the product editor is saved as it stands.
TEST_F(ScreenKeysTest, TheSampleProductsSaveInTheProductEditor)
{
    for (const char* code : {"WIDGET", "GADGET"}) {
        SCOPED_TRACE(code);
        const bwpstest::ProgramRun run =
            Run("122", std::string("type ") + code + "\nkey Enter\nkey F10\nkey Esc\n");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("cannot be 0"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("record done"), std::string::npos) << run.out;
    }
}

// Every input field a clerk enters shows its prompt on the status line: the
// transcript's "field N enter" line is followed by that field's prompt.
// The secured functions of a user (F3 on the user access) name their keys
// on the list's key bar, and F1 opens the list's own help.
TEST_F(ScreenKeysTest, TheSecuredFunctionsListNamesItsKeysAndHasHelp)
{
    const bwpstest::ProgramRun run = Run(
        "149", "type CLERK\nkey Enter\nkey F3\nkey F1\nkey Esc\nkey Esc\nkey Esc\nanswer Yes\n");
    const size_t open = run.out.find("list open \"Secured Functions\"");
    ASSERT_NE(open, std::string::npos) << run.out;
    const size_t keys = run.out.find("list keys \"", open);
    ASSERT_NE(keys, std::string::npos) << run.out;
    const std::string bar = run.out.substr(keys, run.out.find('\n', keys) - keys);
    for (const char* key : {"F3 Mark", "F7 Mark All", "Shift+F7 Defaults", "F10 OK"})
        EXPECT_NE(bar.find(key), std::string::npos) << key << "\n" << bar;
    EXPECT_NE(run.out.find("help 513 \"EditUserPermits\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("F3 marks or unmarks the function under the cursor"), std::string::npos)
        << run.out;
}

TEST_F(ScreenKeysTest, EachFieldEnteredShowsItsPrompt)
{
    const auto enters = [](const char* first, int count) {
        std::string script = first;
        for (int i = 0; i < count; ++i)
            script += "key Enter\n";
        return script;
    };
    struct Row {
        const char* command;
        std::string script;
        size_t fields;  // the fields entered at the least
        // how the script leaves: the answer only where the screen asks
        const char* end = "key Esc\nanswer Yes\n";
    } rows[] = {
        {"120", enters("type C100\n", 46) + "key PgDn\n" + enters("", 12), 40},
        {"131", enters("type M1\n", 6), 4},
        {"132", enters("type PB1\n", 6), 5},
        {"125", enters("type B1\n", 10), 3},
        {"138", enters("type W1\n", 16), 14},
        {"140", enters("type LB\n", 2) + enters("type 2.5\n", 3), 4},
        {"141", enters("", 14), 12},
        {"144", enters("", 17), 16},
        {"102", enters("", 1), 1},
        {"145", enters("", 16), 15},
        {"146", enters("", 16), 14},
        {"122", enters("type WIDGET\n", 60), 30},
        {"124", enters("type S1\n", 30), 15},
        {"130", enters("type CASH\n", 12), 6},
        {"134", enters("type TX\n", 8), 3},
        {"133", enters("type NET30\n", 12), 6},
        {"206", enters("", 4), 2},
        {"135", enters("type SP1\n", 10), 7},
        {"139", enters("type UPS\n", 6), 4},
        {"137", enters("type 1\n", 50), 40},
        {"152", enters("key Enter\ntype Laser\n", 36), 30},
        {"151", enters("", 6) + "type 2\n" + enters("", 4), 8},
        {"148", enters("", 6), 5},
        {"150", enters("type ABC\n", 1), 2},
        {"136", enters("", 1), 1},
        {"401", enters("type C100\n", 3), 2},
        // the correction amounts F9 opens
        {"401", enters("type C100\n", 2) + "key F9\n" + enters("", 4), 5, "key Esc\n"},
        // the customer's period-history grid Shift+F3 opens
        {"120", "type C100\nkey Enter\nkey Shift+F3\n" + enters("", 6), 6,
         "key Esc\nkey Esc\nanswer Yes\n"},
        // the report layout of a list, through its three destinations' fields
        {"lookup-customer",
         "key Alt+P\n" + enters("type File\n", 4) + enters("type Export\n", 3) +
             enters("type Preview\n", 1),
         7, "key Esc\nkey Esc\n"},
        {"126", enters("", 2), 2},
        {"121", enters("type M1\n", 34), 25},
        {"112", enters("", 3), 4},
        {"111", enters("key F10\n", 2), 3, "key Esc\n"},
        {"113", enters("type 1\n", 2), 2, "key Esc\n"},
        // a salesperson saved first, whose time entry the time clock then takes
        {"135", enters("type SP2\n", 10) + "key F10\n", 7, "key Esc\n"},
        {"136",
         enters("type SP2\n", 2) + enters("type 010226\n", 2) + enters("type 09:00\n", 1) +
             enters("type 17:00\n", 5),
         8, "key Esc\n"},
        // every field of the system options: posting through a date opens
        // its flag, a credit override the password and its confirmation
        {"903",
         enters("", 8) + enters("type Through Date\n", 1) + enters("", 33) +
             enters("type Yes\n", 1) + enters("type ABC\n", 1) + enters("type ABC\n", 1),
         45},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        const bwpstest::ProgramRun run = Run(row.command, row.script + row.end);
        std::istringstream lines(run.out);
        std::string line, waiting;
        std::set<std::string> entered;
        while (std::getline(lines, line)) {
            // the error stream shares the output: its note of unused script
            // events may stand anywhere
            if (line.rfind("bwpos: note: ", 0) == 0)
                continue;
            if (!waiting.empty()) {
                EXPECT_EQ(line.rfind(waiting + " prompt \"", 0), 0u) << waiting << "\n" << run.out;
                EXPECT_NE(line, waiting + " prompt \"\"") << run.out;
                waiting.clear();
            }
            if (line.rfind("field ", 0) == 0 && line.find(" enter ") != std::string::npos) {
                waiting = line.substr(0, line.find(" enter "));
                entered.insert(waiting);
            }
        }
        EXPECT_GE(entered.size(), row.fields) << run.out;
    }
}

}  // namespace
