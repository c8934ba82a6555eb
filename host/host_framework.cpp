/*
 * Connects the host program to the screen framework (the Fx calls) and to the text-encoding
 * helpers. Command-line text becomes stored text through StoredArgument, and stored text goes back
 * out through Shown. Every output line passes through Say, which converts it to the locale's
 * character set. A run is either headless, where UseScript loads a script file line by line into
 * the script driver and the transcript keeps what the screens showed, or on a terminal through
 * UseTerminal, ChooseCommand and Notice, ended by EndTerminal. SetApplication fills the
 * application object before the libraries read it.
 */
#include "host/host_framework.h"

#include "fx.h"
#include "ownership.h"
#include "recman.h"
#include "text_encoding.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace host {

void SetApplication(const std::string& user, const std::string& password,
                    const std::string& parameters, const std::string& station,
                    const std::string& company)
{
    FxAppSetCompanyText(company.c_str());
    FxAppSetUserId(user.c_str());
    FxAppSetPassword(password.c_str());
    FxAppObject* app = FxApp();
    // The field is zeroed and then filled with at most its size minus one bytes, so it always ends
    // in a NUL; longer parameters are cut.
    std::memset(app->parameterText, 0, sizeof app->parameterText);
    std::strncpy(app->parameterText, parameters.c_str(), sizeof app->parameterText - 1);
    FxAppSetStationText(station.c_str());
}

std::string ThisUser()
{
    return bwps::ThisUserName();
}

std::string Whose(const std::string& path)
{
    std::string named;
    struct stat st {};
    // StatOrFolder fills named with what it could look at, the file or its folder; when neither
    // can be looked at, the answer is empty.
    if (!bwps::StatOrFolder(path, named, st))
        return "";
    return Printable(named) + " " + bwps::BelongsTo(st);
}

std::string Printable(const std::string& text)
{
    std::string out;
    // Bytes are taken as unsigned so that bytes of 0x80 and above are not escaped; only control
    // bytes and 0x7F become escapes, e.g. byte 0x01 gives \x01.
    for (unsigned char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// The number of a "pick" line, or -1 when the line is not one; a number too
// large to hold gives kPickLimit + 1.
long PickNumber(const std::string& line)
{
    // Examples: "  pick 12" gives 12. "pick5" and "picked 3" give -1, because the word must end at
    // a blank. "pick" alone gives -1. "pick 99999" stops once n reaches 99999 > 32767 and gives
    // 32768, so a long run of digits cannot overflow n.
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, 4, "pick") != 0)
        return -1;
    at += 4;
    if (at < line.size() && line[at] != ' ' && line[at] != '\t')
        return -1;
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[at])))
        return -1;
    long n = 0;
    for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at) {
        n = n * 10 + (line[at] - '0');
        if (n > kPickLimit)
            return kPickLimit + 1;
    }
    return n;
}

}  // namespace

bool UseScript(const std::string& path, std::string& error)
{
    // The script driver is chosen before any check, so an empty path leaves it with no events, and
    // lines handed to FxScriptLoad before a bad one have already been passed on.
    FxUseScriptDriver();
    if (path.empty())
        return true;
    const std::string shown = Printable(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read the script " + shown + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "the script " + shown + " is a folder, not a file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "the script " + shown + " is not a plain file (a device, pipe or socket)";
        return false;
    }
    // The size from stat is checked before reading, so an oversized file is never read into
    // memory.
    if (st.st_size > kScriptLimit) {
        error = "the script " + shown + " is larger than 16 MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the script " + shown + ": " + std::strerror(errno);
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // in.bad() catches a read error part way through; the second size check catches a file that
    // grew past the limit after stat.
    if (in.bad() || static_cast<long long>(text.size()) > kScriptLimit) {
        error = "cannot read the script " + shown;
        return false;
    }

    // The lines are taken one by one, so that the first bad one is named
    // (the run then stops).
    std::vector<std::string> lines;
    size_t start = 0;
    // Example: "a\nb\n" gives the lines a and b. A final newline adds no empty line, while two
    // newlines in a row give an empty line between them, which still goes to the loader.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "the script " + shown + " line " + std::to_string(i + 1);
        // A NUL is refused here because the line reaches the loader as a C string, which would end
        // at it.
        if (lines[i].find('\0') != std::string::npos) {
            error = where + " holds a NUL byte";
            return false;
        }
        const long pick = PickNumber(lines[i]);
        // Only an out-of-range pick is refused here; -1 (not a pick line) and 0 to kPickLimit go
        // on to the loader.
        if (pick > kPickLimit) {
            error = where + ": a pick number is 0 to " + std::to_string(kPickLimit);
            return false;
        }
        // Each line goes to the loader with its newline put back; 0 means the line was taken.
        const int loaded = FxScriptLoad((lines[i] + "\n").c_str());
        // For -3, the line is run through the UTF-8-to-stored conversion only to get that
        // conversion's reason for the message; the stored result is dropped.
        if (loaded == -3) {
            std::string stored, why;
            bwps::encoding::StoredFromUtf8(lines[i], stored, &why);
            error = where + ": " + why;
            return false;
        }
        if (loaded != 0) {
            error = where + " is not an event: \"" + Printable(lines[i]) + "\"";
            return false;
        }
    }
    return true;
}

bool StoredArgument(const std::string& argument, const std::string& what, std::string& stored,
                    std::string& error)
{
    std::string why;
    if (bwps::encoding::StoredFromLocal(argument, stored, &why))
        return true;
    error = what + " \"" + Printable(argument) + "\": " + why;
    return false;
}

std::string Shown(const std::string& stored)
{
    return bwps::encoding::Utf8FromStored(stored);
}

void Say(std::FILE* stream, const std::string& text)
{
    std::string out;
    size_t at = 0;
    // Each line, with its newline, is converted on its own, so a line that is not UTF-8 does not
    // change how its neighbours are read; the joined UTF-8 text is then converted once to the
    // locale's set.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        out += bwps::encoding::Utf8FromKept(std::string_view(text).substr(at, end - at));
        at = end;
    }
    std::fputs(bwps::encoding::LocalFromUtf8(out).c_str(), stream);
}

void SayF(std::FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first vsnprintf only measures and consumes args, so the copy is used for the second,
    // which writes length bytes plus the NUL into the string's terminator slot. A negative length
    // leaves the text empty.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    Say(stream, text);
}

std::string ShownColumn(const std::string& stored, size_t width)
{
    std::string padded = stored;
    // Padding is done in stored characters before conversion, so width counts stored characters; a
    // longer text is not cut.
    if (padded.size() < width)
        padded.resize(width, ' ');
    return Shown(padded);
}

int ScriptEventsLeft()
{
    return FxScriptRemaining();
}

std::string RefusedScriptStep()
{
    const char* step = FxScriptRefusedStep();
    return step != nullptr ? step : "";
}

std::string ForcedCloseOfScript()
{
    const char* screen = FxScriptForcedClose();
    return screen != nullptr ? screen : "";
}

std::string Transcript()
{
    const char* text = FxTranscript();
    return text ? text : "";
}

void ClearTranscript()
{
    FxTranscriptClear();
}

void StreamTranscript()
{
    // The order matters: the kept transcript is written and cleared, and stdout is flushed and
    // made line-buffered. Only then does the framework write to the same descriptor, so nothing
    // still buffered can come out after lines written later.
    Say(stdout, Transcript());
    FxTranscriptClear();
    std::fflush(stdout);
    // the program's own lines keep their place among the transcript's
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    FxTranscriptStream(STDOUT_FILENO);
}

bool TerminalAttached()
{
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool UseTerminal(std::string& why)
{
    // The reason buffer starts zeroed, so why is empty rather than undefined if the framework
    // writes nothing into it.
    char reason[256] = {};
    if (FxOpenTerminal(reason, sizeof reason) == 0)
        return true;
    why = reason;
    return false;
}

void MarkFirstRun()
{
    FxAppSetFirstRun(1);
}

int ChooseCommand(const std::vector<MenuEntry>& entries, const std::string& heading)
{
    // the command chosen last stays highlighted when the menu comes back
    static int last = 1;
    // texts must outlive items and stay unchanged after this loop, since items holds pointers into
    // its strings.
    std::vector<std::string> texts;
    for (const MenuEntry& e : entries)
        texts.push_back(std::to_string(e.number) + "  " + e.title +
                        (e.available ? "" : "  (not in this build)"));
    std::vector<const char*> items;
    for (const std::string& t : texts)
        items.push_back(t.c_str());
    FxSetHeadingLine(1, heading.c_str());
    for (;;) {
        // Example with three entries, entry 2 unavailable: picking 2 stores last = 2, shows the
        // notice and loops, so the menu returns with entry 2 highlighted. Any pick outside 1 to 3
        // other than -1 returns 0.
        const int picked =
            FxMenuChoose("Main Menu", items.data(), static_cast<int>(items.size()), last);
        if (picked == -1)
            return kMenuHelp;  // F1: the menu's own help
        if (picked < 1 || picked > static_cast<int>(entries.size()))
            return 0;
        last = picked;
        const MenuEntry& e = entries[static_cast<size_t>(picked - 1)];
        if (e.available)
            return e.number;
        Notice(e.title + " is not available in this build.");
    }
}

void Notice(const std::string& text)
{
    // the text is UTF-8, as every line the program writes; the box shows
    // stored characters
    FxShowText(bwps::encoding::StoredShown(bwps::encoding::Utf8FromKept(text)).c_str());
}

void EndTerminal()
{
    FxStop();
}

std::string ServerProblem(const std::string& folder)
{
    const std::string conf = folder + "/SERVER.CONF";
    struct stat st {};
    // Without a SERVER.CONF in the folder, the company is taken as local and nothing more is
    // checked.
    if (::stat(conf.c_str(), &st) != 0)
        return "";
    if (!RecmanOnServer(conf.c_str()))
        return "the connection file " + Printable(conf) +
               " cannot be read (its first line is the server's URI)";
    // Listing the folder's files with a callback that ignores every name serves only as a probe;
    // any nonzero status is reported as the server not answering.
    const int status = RecmanListFiles(
        folder.c_str(), [](const char*, void*) {}, nullptr);
    if (status != 0)
        return "the server named in " + Printable(conf) +
               " does not answer (record-manager status " + std::to_string(status) + ")";
    return "";
}

}  // namespace host
