// bwps/fixed_text.h: texts in fixed-width record fields. A field is `width`
// bytes; its text ends at its first NUL or at the width. Reading never runs
// past the width; writing never writes past it.
//
// Every stored text is Windows-1252, one byte a character: a field of N
// bytes holds N characters. A program that shows a stored text or writes
// one converts it with <text_encoding.h> (bwps::encoding::Utf8FromStored,
// StoredFromUtf8), installed beside these headers.
#ifndef BWPS_FIXED_TEXT_H
#define BWPS_FIXED_TEXT_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace bwps::text {

// The field's text: its bytes up to the first NUL or the width.
inline std::string FieldText(const char* field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

// The text without trailing blanks or NULs.
inline std::string TrimRight(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(std::string_view(" \0", 2));
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// The text without leading blanks and without trailing blanks or NULs.
inline std::string Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : TrimRight(text.substr(first));
}

// The C text without trailing blanks; a null pointer gives "".
inline std::string TrimRight(const char* text)
{
    return text != nullptr ? TrimRight(std::string_view(text)) : std::string();
}

// The C text without leading and trailing blanks; a null pointer gives "".
inline std::string Trim(const char* text)
{
    return text != nullptr ? Trim(std::string_view(text)) : std::string();
}

// The text without leading and trailing white space (blank, tab, CR, LF):
// lines read from text files and typed entries.
inline std::string TrimSpace(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return std::string();
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

// The field's text without trailing blanks.
inline std::string FieldTrimRight(const char* field, std::size_t width)
{
    return TrimRight(std::string_view(field, strnlen(field, width)));
}

// The field's text without leading and trailing blanks.
inline std::string FieldTrim(const char* field, std::size_t width)
{
    return Trim(std::string_view(field, strnlen(field, width)));
}

template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return FieldText(field, N);
}

template <std::size_t N>
std::string FieldTrimRight(const char (&field)[N])
{
    return FieldTrimRight(field, N);
}

template <std::size_t N>
std::string FieldTrim(const char (&field)[N])
{
    return FieldTrim(field, N);
}

// Writes the text into the field: cut to width-1 bytes, the rest of the
// field `pad` and its last byte a NUL (NUL-padded unless told otherwise).
inline void Put(char* field, std::size_t width, std::string_view text, char pad = '\0')
{
    if (width == 0)
        return;
    const std::size_t n = std::min(text.size(), width - 1);
    if (n > 0)
        std::memcpy(field, text.data(), n);
    std::memset(field + n, pad, width - 1 - n);
    field[width - 1] = '\0';
}

// Put of a C text up to its NUL; a null pointer writes an empty text.
inline void Put(char* field, std::size_t width, const char* text, char pad = '\0')
{
    Put(field, width,
        text != nullptr ? std::string_view(text, strnlen(text, width)) : std::string_view(), pad);
}

template <std::size_t N>
void Put(char (&field)[N], std::string_view text, char pad = '\0')
{
    Put(field, N, text, pad);
}

template <std::size_t N>
void Put(char (&field)[N], const char* text, char pad = '\0')
{
    Put(field, N, text, pad);
}

// Fills all `width` bytes: the text cut to the width, then `pad`; no NUL is
// added (fields stored without one).
inline void Fill(char* field, std::size_t width, std::string_view text, char pad)
{
    const std::size_t n = std::min(text.size(), width);
    if (n > 0)
        std::memcpy(field, text.data(), n);
    std::memset(field + n, pad, width - n);
}

// Fill of a C text up to its NUL; a null pointer fills the field with `pad`.
inline void Fill(char* field, std::size_t width, const char* text, char pad)
{
    Fill(field, width,
         text != nullptr ? std::string_view(text, strnlen(text, width)) : std::string_view(), pad);
}

// Trims the field's trailing blanks in place: its text ends at the last
// byte at the latest, and the blanks before its end become NULs.
inline void TrimRightInPlace(char* field, std::size_t width)
{
    if (width == 0)
        return;
    field[width - 1] = '\0';
    std::size_t n = std::strlen(field);
    while (n > 0 && field[n - 1] == ' ')
        field[--n] = '\0';
}

// True when two fields of one width hold the same text, byte for byte up to
// their NULs or the width.
inline bool Same(const char* a, const char* b, std::size_t width)
{
    return strnlen(a, width) == strnlen(b, width) && std::memcmp(a, b, strnlen(a, width)) == 0;
}

}  // namespace bwps::text

#endif
