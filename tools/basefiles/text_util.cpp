/*
 * Text helpers for the table readers. Trim, Split and ParseInteger turn raw text into cells and
 * numbers. ReadTableRows feeds a table to a callback one data row at a time, after trimming each
 * line, splitting it into cells and checking its shape.
 */
#include "text_util.h"

#include "table_error.h"

#include <cerrno>
#include <cstdlib>

#include "bwps/fixed_text.h"

namespace basefiles {

std::string Trim(const std::string& text)
{
    return bwps::text::TrimSpace(text);
}

// Every separator starts a new part, so n separators always give n+1 parts: "a||b" gives "a", "",
// "b", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<long> ParseInteger(const std::string& text)
{
    std::string t = Trim(text);
    if (t.empty())
        return std::nullopt;
    // A sign on its own is rejected, as "-" would be.
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    // The digits are checked before strtol is called, because strtol would accept leading blanks
    // or stop at the first bad character. Inner blanks such as "1 2" therefore fail.
    for (size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9')
            return std::nullopt;
    errno = 0;
    long value = std::strtol(t.c_str(), nullptr, 10);
    // Values beyond the range of long come back as nothing rather than clamped.
    if (errno == ERANGE)
        return std::nullopt;
    return value;
}

std::string BaseName(const std::string& path)
{
    // Only '/' is treated as a folder separator.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ReadTableRows(std::istream& in, const std::string& source, size_t columns,
                   const std::string& firstHeading,
                   const std::function<void(const std::vector<std::string>& cells, int line)>& row)
{
    std::string text;
    int line = 0;
    bool header = false;
    auto fail = [&](const std::string& what) { throw TableError(source, line, what); };
    while (std::getline(in, text)) {
        ++line;
        const std::string t = Trim(text);
        if (t.empty() || t[0] == '#')
            continue;
        // "|" alone fails the check, while "||" gives one empty cell.
        if (t.size() < 2 || t[0] != '|' || t.back() != '|')
            fail("a table row begins and ends with \"|\"");
        std::vector<std::string> cells = Split(t.substr(1, t.size() - 2), '|');
        for (std::string& c : cells)
            c = Trim(c);
        if (cells.size() != columns)
            fail("a row has " + std::to_string(columns) + " columns, this one " +
                 std::to_string(cells.size()));
        // The column count is checked first, so the header needs the full number of cells. Any
        // later row with the heading is skipped too.
        if (cells[0] == firstHeading) {
            header = true;
            continue;
        }
        // the rule under the header; an empty first cell is a row and is
        // checked as one
        if (!cells[0].empty() && cells[0].find_first_not_of('-') == std::string::npos)
            continue;
        if (!header)
            fail("the header row \"| " + firstHeading + " | ... |\" comes first");
        row(cells, line);
    }
    // A table that is empty or has only comments fails here, naming its last line.
    if (!header)
        fail("the table has no header row");
}

}  // namespace basefiles
