/*
 * Row builds a record in stored text in line_; a UTF-8 value cannot be written there, so it goes
 * into utf8_, the record's UTF-8 form, and line_ gets "?" in its place, with converted_ marking
 * how much of line_ utf8_ already holds.
 */
#include "csv_writer.h"

#include "text_encoding.h"

namespace bwps::csv {

void Row::Put(std::string& out, std::string_view value, bool enclose) const
{
    // The trailing NUL ends the set for find_first_of, so a NUL in a value does not force quotes.
    // The value a"b is written "a""b".
    const char special[] = {separator_, quote_, '\r', '\n', '\0'};
    if (!enclose && value.find_first_of(special) == std::string_view::npos) {
        out += value;
        return;
    }
    out += quote_;
    for (const char c : value) {
        out += c;
        if (c == quote_)
            out += quote_;
    }
    out += quote_;
}

Row& Row::Add(std::string_view value, bool enclose)
{
    if (count_++ > 0)
        line_ += separator_;
    Put(line_, value, enclose);
    return *this;
}

Row& Row::Utf8Value(std::string_view utf8)
{
    return AddUtf8(utf8, false);
}

Row& Row::Utf8Text(std::string_view utf8)
{
    return AddUtf8(utf8, true);
}

Row& Row::AddUtf8(std::string_view utf8, bool enclose)
{
    if (count_++ > 0)
        line_ += separator_;
    // The stored part since the last UTF-8 value, its separator included, is converted first so
    // utf8_ keeps the fields in order; converted_ then moves past the "?" so it never reaches
    // utf8_.
    utf8_ += bwps::encoding::Utf8FromStored(std::string_view(line_).substr(converted_));
    Put(utf8_, utf8, enclose);
    line_ += '?';
    converted_ = line_.size();
    return *this;
}

std::string Row::Utf8() const
{
    return utf8_ + bwps::encoding::Utf8FromStored(std::string_view(line_).substr(converted_)) +
           "\r\n";
}

std::string ReportText(std::string_view text)
{
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@'))
        return "'" + std::string(text);
    return std::string(text);
}

}  // namespace bwps::csv
