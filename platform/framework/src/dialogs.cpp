// Message boxes, choice dialogs and pop-up lists.
#include "screen.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace fx::scr;

namespace {

// ---- modal questions

const char* kMbNames[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};

// Asks for one of the buttons: index from 0. escIndex is taken on Esc and
// when the script has run out.
int askButtons(const std::vector<std::string>& lines, const std::vector<std::string>& buttons,
               int defaultIndex, int escIndex, std::string& how)
{
    // With no buttons there is nothing to choose, and -1 is returned.
    if (buttons.empty())
        return -1;
    // On a live terminal, the terminal prompt decides; a negative result counts as Esc.
    if (fx::terminalActive()) {
        int r = fx::terminalAskButtons(lines, buttons, defaultIndex);
        how = r < 0 ? "Esc" : "";
        return r < 0 ? escIndex : r;
    }
    fx::Event ev = fx::nextEvent(true);
    if (ev.kind == fx::Event::Exhausted) {
        how = "Esc";
        return escIndex;
    }
    if (ev.kind == fx::Event::Answer) {
        // An answer matches a caption, ignoring case and surrounding spaces, or gives a 1-based
        // number: "2" picks the second button.
        std::string a = fx::trimmed(ev.text);
        for (size_t i = 0; i < buttons.size(); ++i)
            if (strcasecmp(fx::trimmed(buttons[i]).c_str(), a.c_str()) == 0)
                return static_cast<int>(i);
        char* end = nullptr;
        long n = std::strtol(a.c_str(), &end, 10);
        if (!a.empty() && !*end && n >= 1 && n <= static_cast<long>(buttons.size()))
            return static_cast<int>(n - 1);
        if (strcasecmp(a.c_str(), "Esc") == 0) {
            how = "Esc";
            return escIndex;
        }
        // An answer that fits no button is recorded as refused and taken as Esc.
        fx::refuseStep("answer " + fx::quote(a) + " refused: the question has no such button");
        how = "Esc";
        return escIndex;
    }
    if (ev.kind == fx::Event::Key && ev.key == FX_KEY_ESC) {
        how = "Esc";
        return escIndex;
    }
    if (ev.kind == fx::Event::Key && ev.key == FX_KEY_ENTER)
        return defaultIndex;
    // Any other event is pushed back for the next reader, and the default button is taken without
    // consuming it.
    fx::unreadEvent(ev);
    how = "default";
    return defaultIndex;
}

std::string joinButtons(const std::vector<std::string>& b)
{
    std::string s;
    for (size_t i = 0; i < b.size(); ++i)
        s += (i ? "," : "") + b[i];
    return s;
}

int indexOfCaption(const std::vector<std::string>& b, const char* caption)
{
    // Captions are compared ignoring case and surrounding spaces.
    for (size_t i = 0; i < b.size(); ++i)
        if (strcasecmp(fx::trimmed(b[i]).c_str(), caption) == 0)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

extern "C" {

// ---- message boxes and dialogs

int FxMessageBox(void*, const char* text, const char* caption, int style, int)
{
    // Each row lists indexes into kMbNames and ends at a 0. The low four bits of style pick the
    // row: 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel.
    static const int sets[][4] = {{1, 0},       {1, 2, 0}, {3, 4, 5, 0},
                                  {6, 7, 2, 0}, {6, 7, 0}, {4, 2, 0}};
    int kind = style & 0x0F;
    // Unknown kinds fall back to a single OK button.
    if (kind > 5)
        kind = 0;
    std::vector<int> ids;
    for (int i = 0; sets[kind][i]; ++i)
        ids.push_back(sets[kind][i]);
    std::vector<std::string> names;
    for (int id : ids)
        names.push_back(kMbNames[id]);
    // Bits 8 and 9 pick the default button by index: 0x100 on Yes/No makes No the default. An
    // index past the last button gives the first.
    int def = (style >> 8) & 3;
    if (def >= static_cast<int>(ids.size()))
        def = 0;
    // Esc takes Cancel if present, else No, else Abort, else the first button.
    int esc = indexOfCaption(names, "Cancel");
    if (esc < 0)
        esc = indexOfCaption(names, "No");
    if (esc < 0)
        esc = indexOfCaption(names, "Abort");
    if (esc < 0)
        esc = 0;
    std::vector<std::string> lines;
    std::string t = text ? text : "";
    size_t s = 0;
    // The text is split at each newline, one line per segment; the caption goes before the lines
    // in brackets.
    for (size_t p; (p = t.find('\n', s)) != std::string::npos; s = p + 1)
        lines.push_back(t.substr(s, p - s));
    lines.push_back(t.substr(s));
    if (caption && *caption)
        lines.insert(lines.begin(), std::string("[") + caption + "]");
    std::string how;
    int i = askButtons(lines, names, def, esc, how);
    fx::record("message " + fx::quote(t) + " [" + joinButtons(names) + "] -> " + names[i] +
               (how.empty() ? "" : " (" + how + ")"));
    // The result is the button's id (1 OK, 2 Cancel, ... 7 No), not its position.
    return ids[i];
}

int FxMessageBoxEx(const char* text, const char* caption, int style)
{
    return FxMessageBox(nullptr, text, caption, style, 0);
}

int FxShowText(const char* text)
{
    FxMessageBox(nullptr, text, nullptr, FX_MB_OK, 0);
    return 0;
}

int FxChoiceDialog(char** lines, const char* buttons, int, int helpContext, const char* caption,
                   int)
{
    std::vector<std::string> ls;
    if (caption && *caption)
        ls.push_back(std::string("[") + caption + "]");
    for (char** p = lines; p && *p; ++p)
        ls.push_back(*p);
    // A leading byte at or below space gives the 1-based default: "\x02Yes,No" makes No the
    // default, and a leading space means the first button.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(buttons ? buttons : "");
    int def = 1;
    if (*b && (*b <= ' ')) {
        def = *b == ' ' ? 1 : *b;
        ++b;
    }
    std::vector<std::string> names;
    std::string cur;
    // The rest is split at commas. Spaces stay in the names and are trimmed only when they are
    // compared or recorded.
    for (const unsigned char* p = b; *p; ++p) {
        if (*p == ',') {
            names.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(*p);
        }
    }
    // The last name is added when it is not empty. An empty button string gives a single "OK"
    // button, and "Yes," gives only "Yes".
    if (!cur.empty() || names.empty())
        names.push_back(cur.empty() ? "OK" : cur);
    if (def < 1 || def > static_cast<int>(names.size()))
        def = 1;
    // Esc takes the button that turns down what is asked, as on every box
    // (a card's address check: Void), never the default for want of one
    int esc = indexOfCaption(names, "Cancel");
    if (esc < 0)
        esc = indexOfCaption(names, "No");
    if (esc < 0)
        esc = indexOfCaption(names, "Void");
    // Without any of those buttons, Esc falls back to the default button.
    if (esc < 0)
        esc = def - 1;
    std::string text;
    // The recorded text leaves out the bracketed caption line.
    for (size_t i = (caption && *caption) ? 1 : 0; i < ls.size(); ++i)
        text += (text.empty() ? "" : "\n") + ls[i];
    for (;;) {
        std::string how;
        int i = askButtons(ls, names, def - 1, esc, how);
        fx::record("message " + fx::quote(text) + " [" + joinButtons(names) + "] -> " +
                   fx::trimmed(names[i]) + (how.empty() ? "" : " (" + how + ")"));
        std::string chosen = fx::trimmed(names[i]);
        // A chosen "F1 Help" button shows help for helpContext and asks again. This happens only
        // when it was picked directly, not when it was reached through Esc or the default.
        if (strcasecmp(chosen.c_str(), "F1 Help") == 0 && how.empty()) {
            FxShowHelp(1, helpContext, 0);
            continue;
        }
        // The result is the button's 1-based position.
        return i + 1;
    }
}

int FxPopupChoose(const char* list, int row, int column, int current)
{
    int def = 1;
    std::vector<std::string> items = fx::splitChoices(list, &def);
    if (items.empty())
        return 0;
    int count = static_cast<int>(items.size());
    // A current item out of range means nothing is chosen (0).
    int result = current >= 1 && current <= count ? current : 0;
    std::string how;
    for (bool asking = true; asking;) {
        asking = false;
        if (fx::terminalActive()) {
            // The terminal popup takes a 0-based index; results below 0 other than -2 count as
            // Esc.
            int r = fx::terminalPopup(items, result > 0 ? result - 1 : 0, row, column);
            if (r == -2) {  // F1
                FxShowHelp(1, 0, 0);
                asking = true;
                continue;
            }
            result = r < 0 ? 0 : r + 1;
            if (r < 0)
                how = "Esc";
            // asking is false here, so continue ends the loop with the terminal's answer.
            continue;
        }
        fx::Event ev = fx::nextEvent(true);
        // A Pick event carries a 1-based item; 0 is accepted and means none.
        if (ev.kind == fx::Event::Pick && ev.field >= 0 && ev.field <= count) {
            result = ev.field;
        } else if (ev.kind == fx::Event::Answer) {
            bool found = false;
            // Names are compared ignoring case; with duplicate names, the last match wins.
            for (size_t i = 0; i < items.size(); ++i)
                if (strcasecmp(items[i].c_str(), ev.text.c_str()) == 0) {
                    result = static_cast<int>(i) + 1;
                    found = true;
                }
            if (!found) {
                fx::refuseStep("answer " + fx::quote(ev.text) +
                               " refused: the list has no such item");
                result = 0;
                how = "Esc";
            }
        } else if (ev.kind == fx::Event::Exhausted ||
                   (ev.kind == fx::Event::Key && ev.key == FX_KEY_ESC)) {
            result = 0;
            how = "Esc";
        } else if (ev.kind == fx::Event::Key && ev.key == FX_KEY_F1) {
            FxShowHelp(1, 0, 0);
            asking = true;
        } else if (ev.kind == fx::Event::Key && (ev.key == FX_KEY_F10 || ev.key == FX_KEY_ENTER)) {
            // F10 and Enter accept the current result, which is 0 if nothing was current.
            how = ev.key == FX_KEY_F10 ? "F10" : "Enter";
        } else if (ev.kind == fx::Event::Key && (ev.key == FX_KEY_DOWN || ev.key == FX_KEY_UP)) {
            // Up and Down move within 1..count and ask again. From 0, both go to 1.
            result = std::clamp(result + (ev.key == FX_KEY_DOWN ? 1 : -1), 1, count);
            asking = true;
        } else {
            // Any other event is put back, and the current result is kept.
            fx::unreadEvent(ev);
            how = "kept";
        }
    }
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i)
        joined += (i ? "," : "") + items[i];
    fx::record("popup [" + joined + "] at " + std::to_string(row) + "," + std::to_string(column) +
               " -> " + (result > 0 && result <= count ? items[result - 1] : "none") +
               (how.empty() ? "" : " (" + how + ")"));
    return result;
}

int FxMenuChoose(const char* title, const char* const* items, int count, int current)
{
    std::vector<std::string> list;
    // Null entries become empty items. A null items array gives an empty menu and the result 0.
    for (int i = 0; items && i < count; ++i)
        list.emplace_back(items[i] ? items[i] : "");
    if (list.empty())
        return 0;
    const int n = static_cast<int>(list.size());
    const int page = FX_SCREEN_LAST_ROW - 2;  // the rows a page of the menu shows
    // current is clamped into 1..n; sel is 0-based.
    int sel = std::clamp(current, 1, n) - 1;
    std::string typed;
    // The first item that begins with the digits typed so far; -1 when none.
    auto itemOf = [&](const std::string& digits) {
        for (int i = 0; i < n; ++i)
            if (list[static_cast<size_t>(i)].rfind(digits, 0) == 0)
                return i;
        return -1;
    };
    // The digits are a whole command's number.
    auto whole = [&](const std::string& digits) {
        for (const std::string& item : list)
            if (item.rfind(digits + " ", 0) == 0)
                return true;
        return false;
    };
    // A digit after a whole number starts the next one; digits that begin
    // no command's number stay shown (Enter refuses them) with a beep.
    auto typeDigit = [&](char c) {
        // With "1 Sales" and "2 Stock", typing 1 then 2: "12" starts no item and "1" is whole, so
        // typed restarts as "2" and Stock is selected.
        if (itemOf(typed + c) < 0 && whole(typed))
            typed.clear();
        typed += c;
        const int at = itemOf(typed);
        if (at >= 0)
            sel = at;
        else
            FxBeep();
    };
    const std::string name = title ? title : "";
    for (;;) {
        int key = 0;
        if (fx::terminalActive()) {
            // the note of the command that ended ("Saved.") until a key
            key = fx::terminalMenu(name, list, sel, typed, gStatusText);
            // The status text is shown once and cleared after the next key.
            gStatusText.clear();
        } else {
            fx::Event ev = fx::nextEvent(true);
            if (ev.kind == fx::Event::Pick) {
                if (ev.field >= 1 && ev.field <= n)
                    sel = ev.field - 1;
                // A Pick outside 1..n acts as Esc.
                key = ev.field >= 1 && ev.field <= n ? FX_KEY_ENTER : FX_KEY_ESC;
            } else if (ev.kind == fx::Event::Type || ev.kind == fx::Event::Answer) {
                // A Type or Answer event replaces the typed number with the digits of its text,
                // ignoring other characters. The menu stays open and waits for Enter.
                typed.clear();
                for (char c : fx::trimmed(ev.text))
                    if (std::isdigit(static_cast<unsigned char>(c)))
                        typeDigit(c);
                fx::record("menu typed " + fx::quote(ev.text) + " -> " +
                           list[static_cast<size_t>(sel)]);
                continue;
            } else if (ev.kind == fx::Event::Key) {
                key = ev.key;
            } else if (ev.kind == fx::Event::Exhausted) {
                key = FX_KEY_ESC;
            } else {
                continue;
            }
        }
        if (key >= '0' && key <= '9') {
            typeDigit(static_cast<char>(key));
            continue;
        }
        const std::string number = typed;
        // The typed number is kept in number for the Enter check; every key but Backspace ends it.
        if (key != FX_KEY_BACKSPACE)
            typed.clear();
        switch (key) {
            case FX_KEY_UP:
                sel = std::max(0, sel - 1);
                break;
            case FX_KEY_DOWN:
                sel = std::min(n - 1, sel + 1);
                break;
            case FX_KEY_HOME:
                sel = 0;
                break;
            case FX_KEY_END:
                sel = n - 1;
                break;
            case FX_KEY_PGUP:
                sel = std::max(0, sel - page);
                break;
            case FX_KEY_PGDN:
                sel = std::min(n - 1, sel + page);
                break;
            case FX_KEY_BACKSPACE:
                if (!typed.empty())
                    typed.pop_back();
                break;
            case FX_KEY_F1:
                fx::record("menu " + fx::quote(name) + " -> help (F1)");
                // -1 tells the caller that F1 asked for help.
                return -1;
            case FX_KEY_ENTER:
            case FX_KEY_F10:
                // Enter is refused when the typed digits start no item. typed is already cleared,
                // so the next Enter picks sel.
                if (!number.empty() && itemOf(number) < 0) {
                    gStatusText = "No command has the number " + number + ".";
                    fx::record("menu " + fx::quote(name) + " -> refused: " + gStatusText);
                    FxBeep();
                    break;
                }
                fx::record("menu " + fx::quote(name) + " -> " + list[static_cast<size_t>(sel)]);
                return sel + 1;
            case FX_KEY_ESC:
                fx::record("menu " + fx::quote(name) + " -> none (Esc)");
                return 0;
            default:
                break;
        }
    }
}

}  // extern "C"

namespace {

// The queues of the print spooler ("lpstat -a", found by name on PATH as
// the printing finds "lp"), the first word of each line; none when there
// is no spooler.
std::vector<std::string> SpoolerQueues()
{
    std::vector<std::string> queues;
    int out[2] = {-1, -1};
    // Both ends are close-on-exec. The dup2 action below gives the child a copy of the write end
    // as its stdout, without that flag.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return queues;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char lpstat[] = "lpstat", all[] = "-a";
    char* argv[] = {lpstat, all, nullptr};
    pid_t child = -1;
    // posix_spawnp looks for "lpstat" on PATH.
    const int started = ::posix_spawnp(&child, "lpstat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string said;
    char buffer[512];
    // Reads until end-of-file or an error, retrying on EINTR; skipped when the spawn failed.
    for (ssize_t n = 0; started == 0;) {
        n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (started != 0)
        return queues;
    int status = 0;
    // Reaps the child and retries on EINTR; its exit status is not looked at.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    for (size_t at = 0; at < said.size();) {
        // The last line may have no newline; find then gives npos, and min turns it into the end
        // of the text.
        const size_t end = std::min(said.find('\n', at), said.size());
        const std::string line = said.substr(at, end - at);
        // The queue name is the line up to the first space, tab or CR.
        const std::string n = line.substr(0, line.find_first_of(" \t\r"));
        if (!n.empty())
            queues.push_back(n);
        at = end + 1;
    }
    return queues;
}

}  // namespace

extern "C" {

int FxChoosePrinter(const char* printers, char* out, int size)
{
    // out must be non-null with room for at least 1 byte. On cancel, out is left empty and 0 is
    // returned.
    if (!out || size <= 0)
        return 0;
    out[0] = '\0';
    std::vector<std::string> names;
    int def = 1;
    // The given names are trimmed, and empty ones are dropped.
    if (printers && *printers)
        for (const std::string& n : fx::splitChoices(printers, &def))
            if (!fx::trimmed(n).empty())
                names.push_back(fx::trimmed(n));
    // the system's printers, when it has a print spooler
    for (const std::string& n : SpoolerQueues())
        if (std::find(names.begin(), names.end(), n) == names.end())
            names.push_back(n);
    // "file" is always the last choice.
    names.push_back("file");
    std::string list = "\x01";
    for (size_t i = 0; i < names.size(); ++i) {
        std::string n = names[i];
        // Commas separate the items of the list, so a comma inside a name becomes a space.
        for (char& c : n)
            if (c == ',')
                c = ' ';
        list += (i ? "," : "") + n;
    }
    int picked = FxPopupChoose(list.c_str(), -1, -1, 1);
    if (picked < 1)
        return 0;
    // The name is cut to size - 1 bytes, so it fits with its terminator. The result is the 1-based
    // position in names, where the last is "file".
    std::string chosen =
        names[static_cast<size_t>(picked - 1)].substr(0, static_cast<size_t>(size - 1));
    std::memcpy(out, chosen.c_str(), chosen.size() + 1);
    return picked;
}

}  // extern "C"
