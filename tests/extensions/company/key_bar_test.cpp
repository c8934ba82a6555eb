// The key bar of every command's screen tells the truth about F5 (lookup)
// and F8 (add, or edit the field's code) as the cursor walks its fields:
// where the bar shows the key on, pressing it does something (a list, a
// message, a screen, a field set); where it does nothing the bar shows it
// off, and the key is refused there.
#include "tests/extensions/company/layout_fixture.h"

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bwps/screens.h"
#include "fx.h"

namespace companytest {
namespace {

// The commands are walked in shares, each a test of its own, so that they
// run side by side: share N walks every kShares-th command from the N-th.
constexpr int kShares = 3;

class KeyBarTest : public LayoutTest, public ::testing::WithParamInterface<int> {};

// A key pressed once at the end of a script.
struct Press {
    std::string screen;  // the screen that had the input
    int field = 0;       // its field with the cursor; 0: the key was never pressed
    std::string answer;  // "off here", "off", "no action" or the handler's answer
    bool didSomething = false;

    // The bar shows the key on exactly when it is neither refused nor
    // unbound (a key bound to no action, or not bound, shows off).
    bool shownOn() const
    {
        return answer != "off here" && answer != "off" && answer != "no action";
    }
};

Press LastPress(const std::string& transcript, const std::string& name)
{
    const std::string pressed = "key " + name + " -> ";
    std::vector<std::string> lines;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    Press p;
    size_t key = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(pressed, 0) == 0) {
            key = i;
            break;
        }
    if (key == lines.size())
        return p;
    p.answer = lines[key].substr(pressed.size());
    // the screen that runs: begun and not yet ended
    std::vector<std::string> running;
    for (size_t i = 0; i < key; ++i) {
        if (lines[i].rfind("run begin ", 0) == 0)
            running.push_back(lines[i].substr(10, lines[i].find(' ', 10) - 10));
        else if (lines[i].rfind("run end ", 0) == 0 && !running.empty())
            running.pop_back();
    }
    p.screen = running.empty() ? "?" : running.back();
    // what happened since the cursor came to its field
    const std::regex entered(R"(field (\d+) enter .*)");
    p.didSomething = p.answer != "stay";
    int nested = 0;  // inside a screen the key opened, read backwards
    for (size_t i = key; i-- > 0;) {
        std::smatch m;
        if (lines[i].rfind("run end ", 0) == 0)
            ++nested;
        else if (lines[i].rfind("run begin ", 0) == 0 && nested > 0)
            --nested;
        else if (nested == 0 && std::regex_match(lines[i], m, entered)) {
            p.field = std::stoi(m[1]);
            break;
        }
        if (lines[i].rfind("field ", 0) != 0)
            p.didSomething = true;
    }
    if (p.field == 0)
        p.field = -1;  // pressed before any field was entered
    return p;
}

TEST_P(KeyBarTest, WhereEveryCommandsScreenShowsF5OrF8OnTheKeyDoesSomething)
{
    struct Where {
        std::string key, screen;
        int field;
        bool operator<(const Where& o) const
        {
            return std::tie(key, screen, field) < std::tie(o.key, o.screen, o.field);
        }
    };
    std::map<Where, Press> presses;
    std::string lies;
    // the key on each field the command's screen reaches with Tab from its
    // first field (after the prefix typed); false when Tab did not leave the
    // first field
    auto walk = [&](const std::string& key, int command, const std::string& prefix) {
        std::set<int> seen;
        for (int tabs = 0; tabs < 45; ++tabs) {
            std::string script = prefix;
            for (int i = 0; i < tabs; ++i)
                script += "key Tab\n";
            script += "key " + key + "\n";
            FxTranscriptClear();
            Script(script);
            Run(command);
            const Press p = LastPress(Transcript(), key);
            if (p.field == 0 || !seen.insert(p.field).second)
                return tabs > 1;
            presses[{key, p.screen, p.field}] = p;
            if (p.shownOn() && !p.didSomething)
                lies += "command " + std::to_string(command) + " " + p.screen + " field " +
                        std::to_string(p.field) + ": " + key + " is on and answers " + p.answer +
                        " doing nothing\n";
        }
        return true;
    };
    std::set<int> commands, walked;
    int number = 0;
    for (int i = 0; BWPS1CommandInfo(i, &number, nullptr, nullptr); ++i) {
        commands.insert(number);
        if (i % kShares != GetParam() || number == CmdLogin || number == CmdOpenCompany ||
            number == CmdConfirmExit)
            continue;
        walked.insert(number);
        // a record's code first where Tab does not leave a blank code
        for (const char* key : {"F5", "F8"})
            if (!walk(key, number, ""))
                walk(key, number, "type Z9\nkey Enter\n");
    }
    EXPECT_EQ(lies, "");
    // fields that look up keep F5 on, fields that do not show it off (each
    // checked in the share that walks the command opening its screen)
    struct Known {
        int command;
        const char* key;
        const char* screen;
        int field;
        bool on;
    };
    const Known known[] = {
        {120, "F5", "RSEditCustomer", 1, true},
        {120, "F5", "RSEditCustomer", 2, false},
        {120, "F5", "RSEditCustomer", 20, true},
        {120, "F5", "RSEditCustomer", 22, true},
        {120, "F5", "RSEditCustomer", 26, true},
        {134, "F5", "RSEditNoIntfTax", 1, true},
        {134, "F5", "RSEditNoIntfTax", 2, false},
        {133, "F5", "RSEditTermsCode", 1, true},
        {133, "F5", "RSEditTermsCode", 2, false},
        {146, "F5", "RSEditDefaultCustomer", 12, true},
        {145, "F5", "RSEditDefaultProduct", 2, false},
        {137, "F5", "RSEditCashReg", 1, true},
        {137, "F5", "RSEditCashReg", 2, false},
        {120, "F8", "RSEditCustomer", 1, false},
        {120, "F8", "RSEditCustomer", 20, true},
        {120, "F8", "RSEditCustomer", 26, true},
    };
    std::string all;
    for (const auto& [where, p] : presses)
        all += where.key + " " + where.screen + " " + std::to_string(where.field) + " " + p.answer +
               "\n";
    for (const Known& k : known) {
        EXPECT_EQ(commands.count(k.command), 1u) << "no command " << k.command;
        if (walked.count(k.command) == 0)
            continue;
        auto it = presses.find({k.key, k.screen, k.field});
        if (it == presses.end()) {
            ADD_FAILURE() << k.key << " " << k.screen << " field " << k.field
                          << " was not reached\n"
                          << all;
            continue;
        }
        EXPECT_EQ(k.on, it->second.shownOn())
            << k.key << " " << k.screen << " field " << k.field << ": " << it->second.answer;
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, KeyBarTest, ::testing::Range(0, kShares));

}  // namespace
}  // namespace companytest
