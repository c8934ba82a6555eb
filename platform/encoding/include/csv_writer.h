// The one writer of comma-separated values (RFC 4180): a record's values
// joined by the separator, a value enclosed in the quote character when
// asked or when it holds the separator, the quote or a line break, a quote
// inside a value doubled, the record ended by CR LF. Values are stored
// text; the record is taken as stored text (for a writer that converts at
// its own output) or as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bwps::csv {

class Row {
public:
    explicit Row(char separator = ',', char quote = '"') : separator_(separator), quote_(quote) {}

    // A text: always enclosed in quotes.
    Row& Text(std::string_view stored) { return Add(stored, true); }
    // A number, date or code: enclosed only when it must be.
    Row& Value(std::string_view stored) { return Add(stored, false); }
    // A value already in UTF-8 (a character stored text has none for),
    // enclosed only when it must be; the stored record shows it as "?".
    Row& Utf8Value(std::string_view utf8);
    // A text already in UTF-8: always enclosed in quotes; the stored record
    // shows it as "?".
    Row& Utf8Text(std::string_view utf8);

    bool Empty() const { return count_ == 0; }
    // The record without its line end, in stored text.
    const std::string& Stored() const { return line_; }
    // The record as UTF-8, ended by CR LF.
    std::string Utf8() const;

private:
    Row& Add(std::string_view value, bool enclose);
    Row& AddUtf8(std::string_view utf8, bool enclose);
    // Appends the value to `out`, enclosed when asked or when it must be.
    void Put(std::string& out, std::string_view value, bool enclose) const;

    std::string line_;
    std::string utf8_;           // the record up to `converted_`, as UTF-8
    std::size_t converted_ = 0;  // the part of line_ already in utf8_
    int count_ = 0;
    char separator_, quote_;
};

// A report's text cell as a spreadsheet shows it as text: one that it
// would run as a formula ("=", "+", "-" or "@" first) starts with an
// apostrophe. For reports only: a data export keeps its values as stored,
// for an import reads them back.
std::string ReportText(std::string_view text);

}  // namespace bwps::csv
