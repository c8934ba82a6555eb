// The exit statuses are told one way: `bwpos --help`, the manual page and
// README give each status of the program's list the list's meaning, and no
// status the list lacks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "host/exit_statuses.h"

namespace {

using Meanings = std::map<std::string, std::string>;

// Blanks run together, at neither end.
std::string Spaced(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t') {
            // A space is added only after a non-blank, so a run such as "\n\t " becomes one space
            // and blanks at the start add nothing; "  a\n\tb " gives "a b".
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    // The loop can still leave one space at the end, which is removed here.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the command through the shell and returns all it writes to standard output; its exit status
// is not looked at, and if popen fails the result is empty.
std::string Program(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

Meanings TheList()
{
    Meanings list;
    // Keys are the statuses as text, with the kExitOther entry keyed "other", the word the help
    // text may use for it.
    for (const host::ExitStatusMeaning& e : host::kExitStatuses)
        list[e.status == host::kExitOther ? "other" : std::to_string(e.status)] = e.meaning;
    return list;
}

// --help: after its heading, "  N  meaning" with the meaning's further
// lines indented, up to the first line that is not indented.
Meanings FromHelp(const std::string& help)
{
    Meanings found;
    std::istringstream in(help.substr(help.find("Exit statuses")));
    std::string line, status;
    // Skips the heading line itself.
    std::getline(in, line);
    // Stops at the end of the text, at an empty line or at the first line that does not start with
    // a space.
    while (std::getline(in, line) && !line.empty() && line[0] == ' ') {
        std::istringstream words(line);
        std::string first;
        words >> first;
        const size_t at = line.find(first);
        // A line opens a status when its first word starts within the first 8 columns and is
        // "other" or begins with a digit; "  2  bad usage" gives status "2" with "bad usage".
        if (at < 8 && (first == "other" || std::isdigit(static_cast<unsigned char>(first[0])))) {
            status = first;
            found[status] = Spaced(line.substr(at + first.size()));
        } else if (!status.empty()) {
            // Any other indented line continues the last status, its indent collapsed by Spaced.
            found[status] = Spaced(found[status] + " " + line);
        }
    }
    return found;
}

// The manual page: ".TP", ".B N", then the meaning's lines, in the section
// EXIT STATUS.
Meanings FromManual(const std::string& page)
{
    Meanings found;
    const size_t from = page.find(".SH EXIT STATUS");
    // Takes the text up to the next ".SH " line, or the rest of the page when there is none.
    const std::string section = page.substr(from, page.find("\n.SH ", from + 1) - from);
    std::istringstream in(section);
    std::string line, status;
    while (std::getline(in, line)) {
        if (line.rfind(".B ", 0) == 0) {
            status = line.substr(3);
            // Makes an entry at once, so a status with no text lines still counts as given.
            found[status];
        } else if (line.rfind(".", 0) == 0) {
            // ".TP" keeps the current status; any other request ends it, so the lines after it are
            // not taken.
            if (line != ".TP")
                status.clear();
        } else if (!status.empty()) {
            std::string text;
            // Drops the backslash of roff's escaped hyphen "\-", leaving "-".
            for (size_t i = 0; i < line.size(); ++i)
                if (!(line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-'))
                    text += line[i];
            found[status] = Spaced(found[status] + " " + text);
        }
    }
    return found;
}

// README: the rows "| N | meaning |" of the table headed "| status | meaning |".
Meanings FromReadme(const std::string& readme)
{
    Meanings found;
    std::istringstream in(readme.substr(readme.find("| status | meaning |")));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);  // |---|---|
    while (std::getline(in, line) && line.rfind("| ", 0) == 0) {
        // The status lies between "| " and the first " | " after it, the meaning up to the last "
        // |": "| 3 | `x` y |" gives "3" and, without backticks, "x y".
        const size_t bar = line.find(" | ", 2);
        std::string meaning = line.substr(bar + 3, line.rfind(" |") - bar - 3);
        std::string plain;
        for (char c : meaning)
            if (c != '`')
                plain += c;
        found[line.substr(2, bar - 2)] = Spaced(plain);
    }
    return found;
}

TEST(ExitStatuses, HelpManualAndReadmeGiveEachTheListsMeaning)
{
    const Meanings list = TheList();
    const struct {
        const char* where;
        Meanings told;
    } sources[] = {
        {"bwpos --help", FromHelp(Program("'" BWPOS_PROGRAM "' --help"))},
        {"host/bwpos.1.in", FromManual(ReadFile(BWPS_SOURCE_FOLDER "/host/bwpos.1.in"))},
        {"README.md", FromReadme(ReadFile(BWPS_SOURCE_FOLDER "/README.md"))},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.where);
        // Each source must give every listed status its meaning, compared after both are spaced
        // alike.
        for (const auto& [status, meaning] : list) {
            const auto it = source.told.find(status);
            if (it == source.told.end()) {
                ADD_FAILURE() << "status " << status << " is not given";
                continue;
            }
            EXPECT_EQ(it->second, Spaced(meaning)) << "status " << status;
        }
        // And every status a source gives must be one the list holds.
        for (const auto& [status, meaning] : source.told)
            EXPECT_EQ(list.count(status), 1u) << "status " << status << " is not in the list";
    }
}

}  // namespace
