#include "csv_writer.h"

#include "text_encoding.h"

namespace bwps::csv {

Row& Row::Add(std::string_view value, bool enclose)
{
    if (count_++ > 0)
        line_ += separator_;
    const char special[] = {separator_, quote_, '\r', '\n', '\0'};
    if (!enclose && value.find_first_of(special) == std::string_view::npos) {
        line_ += value;
        return *this;
    }
    line_ += quote_;
    for (const char c : value) {
        line_ += c;
        if (c == quote_)
            line_ += quote_;
    }
    line_ += quote_;
    return *this;
}

std::string Row::Utf8() const
{
    return bwps::encoding::Utf8FromStored(line_) + "\r\n";
}

}  // namespace bwps::csv
