// markup.h: texts put into HTML and XML documents (reports written as
// HTML, the report engine's pages, the letters of a mail merge).
#ifndef BWENCODING_MARKUP_H
#define BWENCODING_MARKUP_H

#include <string>
#include <string_view>

namespace bwps::markup {

// The text with the characters markup gives a meaning written as entities:
// & < > and the double quote, so it reads the same in element text and in
// an attribute value.
inline std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace bwps::markup

#endif
