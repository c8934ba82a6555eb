// Script of input events, the transcript, and key names. A script is
// UTF-8 and its typed texts become stored text; the transcript is written
// as UTF-8.
#include "internal.hpp"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

#include "text_encoding.h"

namespace {

// Events parsed by FxScriptLoad, read from the front by nextEvent; unreadEvent puts one back at
// the front so it is read again next.
std::deque<fx::Event> gScript;
// Keys here come before both the terminal and the script in nextEvent.
std::deque<int> gPushed;
// Exhausted reads since the script last gave an event: nextEvent resets it when it takes a script
// event, clearExhaustedInARow when asked.
int gInARow = 0;
// Filled only when there is no terminal and no transcript stream.
std::string gTranscript;
FILE* gTranscriptFile = nullptr;  // FxTranscriptToFile
int gTranscriptFd = -1;           // FxTranscriptStream
// Every exhausted read since the last load or reset, unlike gInARow.
int gExhausted = 0;
std::string gRefusedStep;  // the first step that could not apply
std::string gForcedClose;  // the first screen closed by force

struct NamedKey {
    const char* name;
    int key;
};

// keyName returns the first entry whose code matches, and keyFromName matches these names without
// regard to case.
const NamedKey kNamed[] = {
    {"Esc", 27},
    {"Enter", 13},
    {"Tab", 9},
    {"ShiftTab", FX_KEY_SHIFT_TAB},
    {"Up", FX_KEY_UP},
    {"Down", FX_KEY_DOWN},
    {"Left", FX_KEY_LEFT},
    {"Right", FX_KEY_RIGHT},
    {"PgUp", FX_KEY_PGUP},
    {"PgDn", FX_KEY_PGDN},
    {"Home", FX_KEY_HOME},
    {"End", FX_KEY_END},
    {"Backspace", 8},
    {"Del", FX_KEY_DEL},
    {"Ins", FX_KEY_INS},
    {"Space", 32},
    {"Ctrl+Home", FX_KEY_CTRL_HOME},
    {"Ctrl+End", FX_KEY_CTRL_END},
};

// Alt+letter scan codes, A to Z.
const int kAltLetters[26] = {FX_KEY_ALT_A, FX_KEY_ALT_B, FX_KEY_ALT_C, FX_KEY_ALT_D, FX_KEY_ALT_E,
                             FX_KEY_ALT_F, FX_KEY_ALT_G, FX_KEY_ALT_H, FX_KEY_ALT_I, FX_KEY_ALT_J,
                             FX_KEY_ALT_K, FX_KEY_ALT_L, FX_KEY_ALT_M, FX_KEY_ALT_N, FX_KEY_ALT_O,
                             FX_KEY_ALT_P, FX_KEY_ALT_Q, FX_KEY_ALT_R, FX_KEY_ALT_S, FX_KEY_ALT_T,
                             FX_KEY_ALT_U, FX_KEY_ALT_V, FX_KEY_ALT_W, FX_KEY_ALT_X, FX_KEY_ALT_Y,
                             FX_KEY_ALT_Z};

// Guards substr, which throws when from is past the end; at the end exactly both give "".
std::string rest(const std::string& line, size_t from)
{
    if (from >= line.size())
        return std::string();
    return line.substr(from);
}

// Parses one script line into an event. False for a bad line.
bool parseLine(const std::string& raw, fx::Event& ev, bool& skip)
{
    // Blank lines and lines starting with '#' after leading blanks are skipped, and still count as
    // good lines.
    skip = false;
    std::string line = raw;
    // Trailing CR and LF are dropped, so a script with CRLF line ends parses the same.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '#') {
        skip = true;
        return true;
    }
    line = line.substr(b);
    // The argument is everything after the first space, untrimmed: "type  ab" gives the text "
    // ab", so typed texts keep their spaces.
    size_t sp = line.find(' ');
    std::string verb = line.substr(0, sp);
    std::string arg = sp == std::string::npos ? std::string() : rest(line, sp + 1);
    if (verb == "key") {
        std::string name = fx::trimmed(arg);
        // The name is turned into the stored set, so a quoted UTF-8 character such as 'é' becomes
        // three bytes and matches the quoted-character form; if it cannot be converted, the UTF-8
        // name is tried as it stands.
        if (std::string stored; bwps::encoding::StoredFromUtf8(name, stored))
            name = stored;
        int k = fx::keyFromName(name);
        if (k < 0)
            return false;
        ev.kind = fx::Event::Key;
        ev.key = k;
        return true;
    }
    if (verb == "type") {
        ev.kind = fx::Event::Type;
        ev.text = arg;
        return true;
    }
    if (verb == "field") {
        // A field number from 1 to 255, then optional text: "field 3" sets an empty text, and
        // "field 3x" is refused because strtol stops before the x.
        size_t s2 = arg.find(' ');
        std::string num = arg.substr(0, s2);
        char* end = nullptr;
        long n = std::strtol(num.c_str(), &end, 10);
        if (num.empty() || *end || n < 1 || n > 255)
            return false;
        ev.kind = fx::Event::Field;
        ev.field = static_cast<int>(n);
        ev.text = s2 == std::string::npos ? std::string() : rest(arg, s2 + 1);
        return true;
    }
    if (verb == "answer") {
        if (fx::trimmed(arg).empty())
            return false;
        ev.kind = fx::Event::Answer;
        ev.text = fx::trimmed(arg);
        return true;
    }
    if (verb == "pick") {
        char* end = nullptr;
        std::string a = fx::trimmed(arg);
        // Any number from 0 up is taken; what it picks is left to the reader of the event.
        long n = std::strtol(a.c_str(), &end, 10);
        if (a.empty() || *end || n < 0)
            return false;
        ev.kind = fx::Event::Pick;
        ev.field = static_cast<int>(n);
        return true;
    }
    // A wait line takes no argument; "wait 5" is a bad line.
    if (verb == "wait" && fx::trimmed(arg).empty()) {
        ev.kind = fx::Event::Wait;
        return true;
    }
    return false;
}

}  // namespace

namespace fx {

void dropPushedKeys()
{
    gPushed.clear();
}

// The line is turned into UTF-8 once, then goes to the transcript file (when open) and to at most
// one of the stream or the in-memory transcript.
void record(const std::string& line)
{
    const std::string text = bwps::encoding::Utf8FromStored(line);
    if (gTranscriptFile) {
        std::fputs(text.c_str(), gTranscriptFile);
        std::fputc('\n', gTranscriptFile);
        std::fflush(gTranscriptFile);
    }
    // a terminal session can run for days: its transcript goes only to the
    // transcript file, when one was asked for
    if (terminalActive())
        return;
    // nor does a headless run that writes its transcript as it goes
    if (gTranscriptFd >= 0) {
        std::string out = text + '\n';
        // write may take only part of the buffer, so the loop carries on from what was written,
        // and retries a call cut short by a signal.
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(gTranscriptFd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // the reader went away: the run goes on
            done += static_cast<size_t>(n);
        }
        return;
    }
    gTranscript += text;
    gTranscript += '\n';
}

// Quotes and backslashes are escaped and the bytes named below are written as hex: the text a"b
// followed by byte 1 becomes "a\"b\x01".
std::string quote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // control bytes, and the bytes the stored set leaves
                // without a character, are named; the others (the shown
                // check mark among them) are characters
                if ((c < 32 && c != static_cast<unsigned char>(bwps::encoding::kShownCheckMark)) ||
                    c == 127 || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The inverse of keyFromName for every code it names, so a transcript key line can be played back
// as a script line.
std::string keyName(int key)
{
    // Space is skipped here, so 32 is written further down as ' '.
    for (const NamedKey& n : kNamed)
        if (n.key == key && key != 32)
            return n.name;
    // Function keys are 0x100 apart with a zero low byte: FX_KEY_F1 + 0x200 gives "F3".
    if (key >= FX_KEY_F1 && key <= FX_KEY_F10 && (key & 0xFF) == 0)
        return "F" + std::to_string((key - FX_KEY_F1) / 0x100 + 1);
    if (key >= FX_KEY_SHIFT_F1 && key <= FX_KEY_SHIFT_F10 && (key & 0xFF) == 0)
        return "Shift+F" + std::to_string((key - FX_KEY_SHIFT_F1) / 0x100 + 1);
    for (int i = 0; i < 26; ++i)
        if (kAltLetters[i] == key)
            return std::string("Alt+") + static_cast<char>('A' + i);
    if (key >= FX_KEY_ALT_1 && key <= FX_KEY_ALT_9 && (key & 0xFF) == 0)
        return "Alt+" + std::to_string((key - FX_KEY_ALT_1) / 0x100 + 1);
    if (key == FX_KEY_ALT_0)
        return "Alt+0";
    // The bytes the stored set leaves without a character fall through to hex, as in quote.
    if ((key >= 32 && key < 127) || (key >= 0x80 && key < 0x100 && key != 0x81 && key != 0x8D &&
                                     key != 0x8F && key != 0x90 && key != 0x9D))
        return std::string("'") + static_cast<char>(key) + "'";
    // Codes 8, 9 and 13 never get here, being named Backspace, Tab and Enter above; 3 gives
    // "Ctrl+C".
    if (key >= 1 && key <= 26)
        return std::string("Ctrl+") + static_cast<char>('A' + key - 1);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", key);
    return buf;
}

// Forms are tried in this order: the named keys, F1 to F10, Shift+F1 to F10, Alt+letter or digit,
// Ctrl+letter, a quoted character, a number, then a single character; -1 for anything else.
int keyFromName(const std::string& name)
{
    if (name.empty())
        return -1;
    for (const NamedKey& n : kNamed)
        if (strcasecmp(n.name, name.c_str()) == 0)
            return n.key;
    std::string up = name;
    for (char& c : up)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto fnum = [](const std::string& s) -> int {
        if (s.size() < 2 || s[0] != 'F')
            return -1;
        char* end = nullptr;
        long n = std::strtol(s.c_str() + 1, &end, 10);
        return (*end || n < 1 || n > 10) ? -1 : static_cast<int>(n);
    };
    // "F10" gives FX_KEY_F1 + 9 * 0x100; "F11" matches no form and ends at -1.
    if (int n = fnum(up); n > 0)
        return FX_KEY_F1 + (n - 1) * 0x100;
    // Any Shift+ name other than a function key is refused here.
    if (up.rfind("SHIFT+", 0) == 0) {
        int n = fnum(up.substr(6));
        return n > 0 ? FX_KEY_SHIFT_F1 + (n - 1) * 0x100 : -1;
    }
    if (up.rfind("ALT+", 0) == 0 && up.size() == 5) {
        char c = up[4];
        if (c >= 'A' && c <= 'Z')
            return kAltLetters[c - 'A'];
        if (c >= '1' && c <= '9')
            return FX_KEY_ALT_1 + (c - '1') * 0x100;
        if (c == '0')
            return FX_KEY_ALT_0;
        return -1;
    }
    if (up.rfind("CTRL+", 0) == 0 && up.size() == 6 && up[5] >= 'A' && up[5] <= 'Z')
        return up[5] - 'A' + 1;
    // Uses the name as given, so the quoted character keeps its case.
    if (name.size() == 3 && name[0] == '\'' && name[2] == '\'')
        return static_cast<unsigned char>(name[1]);
    // A number is read before a single character, so "5" gives code 5 (Ctrl+E) and the digit
    // itself must be written '5'. Base 0 also takes "0x41" as 65; "0" is refused.
    if (std::isdigit(static_cast<unsigned char>(name[0]))) {
        char* end = nullptr;
        long v = std::strtol(name.c_str(), &end, 0);
        if (*end || v <= 0 || v > 0xFFFFFF)
            return -1;
        return static_cast<int>(v);
    }
    if (name.size() == 1)
        return static_cast<unsigned char>(name[0]);
    return -1;
}

void pushKey(int key)
{
    gPushed.push_back(key);
}

// Wait and Exhausted are made by nextEvent, not taken from the script, so they are not put back.
// With a terminal nextEvent never reads the script, so a key goes to the front of the pushed keys
// instead.
void unreadEvent(const Event& ev)
{
    if (ev.kind == Event::Exhausted || ev.kind == Event::Wait)
        return;
    if (ev.kind == Event::Key && terminalActive()) {
        gPushed.push_front(ev.key);
        return;
    }
    gScript.push_front(ev);
}

int exhaustedInARow()
{
    return gInARow;
}
void clearExhaustedInARow()
{
    gInARow = 0;
}

int exhaustedCount()
{
    return gExhausted;
}

// Each refused step is recorded, but only the first is kept; at that point the rest of the script
// is dropped and its count recorded, so later reads find the script exhausted.
void refuseStep(const std::string& line)
{
    record(line);
    if (!gRefusedStep.empty())
        return;
    gRefusedStep = line;
    if (!gScript.empty())
        record("script stopped: " + std::to_string(gScript.size()) + " event(s) not used");
    gScript.clear();
}

// Every forced close is recorded; only the first one that came after a refused Esc is kept, with
// "(unnamed)" standing for an empty name, so FxScriptForcedClose is never "" once it is set.
void forceClose(const std::string& name, bool escRefused)
{
    record("run forced closed " + name);
    if (escRefused && gForcedClose.empty())
        gForcedClose = name.empty() ? "(unnamed)" : name;
}

// Pushed keys come first, then the terminal, then the script. A read that does not wait never
// counts as exhausted, and takes only a key from the script: a wait step is used up by such a
// read, and any other step stays for a waiting read.
Event nextEvent(bool wait)
{
    Event ev;
    if (!gPushed.empty()) {
        ev.kind = Event::Key;
        ev.key = gPushed.front();
        gPushed.pop_front();
        return ev;
    }
    if (terminalActive()) {
        int k = terminalReadKey(wait);
        // A terminal read that gives no key, as when nothing was typed, is reported as Wait.
        if (k <= 0) {
            ev.kind = Event::Wait;
            return ev;
        }
        ev.kind = Event::Key;
        ev.key = k;
        return ev;
    }
    if (gScript.empty()) {
        if (!wait) {
            ev.kind = Event::Wait;
            return ev;
        }
        ++gExhausted;
        ++gInARow;
        record("script exhausted");
        ev.kind = Event::Exhausted;
        return ev;
    }
    if (!wait && gScript.front().kind != Event::Key) {
        ev.kind = Event::Wait;
        if (gScript.front().kind == Event::Wait)
            gScript.pop_front();
        return ev;
    }
    ev = gScript.front();
    gScript.pop_front();
    gInARow = 0;
    return ev;
}

// The transcript stream's descriptor is only forgotten, not closed.
void resetScript()
{
    if (gTranscriptFile)
        std::fclose(gTranscriptFile);
    gTranscriptFile = nullptr;
    gTranscriptFd = -1;
    gScript.clear();
    gPushed.clear();
    gTranscript.clear();
    gRefusedStep.clear();
    gForcedClose.clear();
    gExhausted = 0;
    gInARow = 0;
}

}  // namespace fx

extern "C" {

// Every line is parsed and converted before any is queued, so a load that fails (-1 for a bad
// line, -3 for text that cannot be stored) leaves the script as it was. Good events are added
// after any left over, and the refusal, forced-close and exhausted records start afresh.
int FxScriptLoad(const char* text)
{
    if (!text)
        return -1;
    std::vector<fx::Event> events;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        fx::Event ev;
        bool skip = false;
        if (!parseLine(line, ev, skip))
            return -1;
        if (skip)
            continue;
        std::string stored;
        if (!bwps::encoding::StoredFromUtf8(ev.text, stored))
            return -3;
        ev.text = stored;
        events.push_back(ev);
    }
    for (fx::Event& e : events)
        gScript.push_back(e);
    gRefusedStep.clear();
    gForcedClose.clear();
    gExhausted = 0;
    gInARow = 0;
    return 0;
}

int FxScriptLoadFile(const char* path)
{
    if (!path)
        return -2;
    // The whole file is read as bytes and goes through FxScriptLoad; -2 for a null path or a file
    // that cannot be opened.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -2;
    std::stringstream ss;
    ss << in.rdbuf();
    return FxScriptLoad(ss.str().c_str());
}

int FxScriptRemaining(void)
{
    return static_cast<int>(gScript.size());
}

const char* FxScriptRefusedStep(void)
{
    return gRefusedStep.c_str();
}

const char* FxScriptForcedClose(void)
{
    return gForcedClose.c_str();
}

// Holds only what record kept in memory: nothing while a terminal is active or a transcript stream
// is set.
const char* FxTranscript(void)
{
    return gTranscript.c_str();
}

int FxTranscriptStream(int fd)
{
    // F_GETFD fails on a descriptor that is not open, so such a stream is refused; a negative fd
    // turns streaming off.
    if (fd >= 0 && ::fcntl(fd, F_GETFD) < 0)
        return -1;
    gTranscriptFd = fd >= 0 ? fd : -1;
    return 0;
}

void FxTranscriptClear(void)
{
    gTranscript.clear();
}

int FxTranscriptToFile(const char* path)
{
    if (gTranscriptFile)
        std::fclose(gTranscriptFile);
    gTranscriptFile = nullptr;
    if (!path || !*path)
        return 0;
    // Appends to the file, and the 'e' flag (a glibc extension) sets close-on-exec; a null or
    // empty path only turns the file off.
    gTranscriptFile = std::fopen(path, "ae");
    return gTranscriptFile ? 0 : -1;
}

void FxTranscriptNote(const char* text)
{
    // A null text is recorded as an empty quoted note.
    fx::record("note " + fx::quote(text ? text : ""));
}

}  // extern "C"
