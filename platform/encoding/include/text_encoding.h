// Stored text is Windows-1252: one byte a character, so a field of N bytes
// holds N characters. Everything that leaves or enters the system converts
// here, with iconv: files written and read (UTF-8), the terminal (wide
// characters), command-line arguments and standard output (the locale's
// character set).
//
// The five bytes the code page leaves without a character (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) are written as the control characters of the same
// number (U+0081 ...) and read back to the same byte, so that a file
// written from the data and read again gives back the same bytes.
//
// A mark field (a list's granted or not granted byte) holds 0xFB, the check
// mark of the screens' character set. 0xFB is a letter in the stored set,
// so a list or report shows a mark as kShownCheckMark (0x1F, a control
// byte nobody types), and every conversion out writes that byte as a check
// mark (U+2713). The mark is a display of that one field: a check mark in
// typed or read text is a character the stored set lacks, refused by name
// like any other, so no text ever stores the byte.
//
// The conversions are exported by bwpsbase: a program built against the
// installed headers calls them there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#define BWPS_ENCODING_API __attribute__((visibility("default")))

namespace bwps::encoding {

constexpr unsigned char kStoredCheckMark = 0xFB;
constexpr char kShownCheckMark = '\x1F';
constexpr std::string_view kCheckMark = "\xE2\x9C\x93";  // U+2713 in UTF-8

// What a list or a report shows for a mark field: the check mark for 0xFB,
// else a blank.
inline char ShownMark(unsigned char mark)
{
    return mark == kStoredCheckMark ? kShownCheckMark : ' ';
}

// A letter of the stored code page in upper case: a-z, the accented
// letters 0xE0-0xFE (e acute 0xE9 to 0xC9, u umlaut 0xFC to 0xDC), s, oe
// and z with caron or ligature at 0x9A, 0x9C, 0x9E (to 0x8A, 0x8C, 0x8E)
// and y umlaut 0xFF (to 0x9F); every other byte as it is: 0xF7 is a
// division sign, and sharp s, micro sign and f hook (0xDF, 0xB5, 0x83)
// have no capital in the code page.
constexpr unsigned char UpperStored(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<unsigned char>(c - 0x20);
    if (c == 0x9A || c == 0x9C || c == 0x9E)
        return static_cast<unsigned char>(c - 0x10);
    if (c == 0xFF)
        return 0x9F;
    return c;
}

// A letter of the stored code page in lower case: UpperStored undone.
constexpr unsigned char LowerStored(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E)
        return static_cast<unsigned char>(c + 0x10);
    if (c == 0x9F)
        return 0xFF;
    return c;
}

inline char UpperStored(char c)
{
    return static_cast<char>(UpperStored(static_cast<unsigned char>(c)));
}

inline char LowerStored(char c)
{
    return static_cast<char>(LowerStored(static_cast<unsigned char>(c)));
}

// Stored text with every letter in upper case.
inline std::string UpperStored(std::string text)
{
    for (char& c : text)
        c = UpperStored(c);
    return text;
}

// Compares at most `n` bytes of two stored texts, up to the first NUL, with
// the letters of the code page compared without regard to case (as
// strncasecmp does for ASCII letters): <0, 0 or >0.
inline int CompareIgnoringCase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = UpperStored(static_cast<unsigned char>(a[i]));
        const unsigned char y = UpperStored(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
    return 0;
}

// True when two stored texts are the same but for the case of letters.
inline bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperStored(a[i]) != UpperStored(b[i]))
            return false;
    return true;
}

// Stored text as UTF-8; every byte converts.
BWPS_ENCODING_API std::string Utf8FromStored(std::string_view stored);

// UTF-8 as stored text. False when the text is not UTF-8 or holds a
// character the stored character set lacks; `why` then says which, in a
// few words that can follow a place ("line 3, column 2: ").
BWPS_ENCODING_API bool StoredFromUtf8(std::string_view utf8, std::string& stored,
                                      std::string* why = nullptr);

// A UTF-8 text (a file's name, a message of the system) as stored text to
// be shown: what is no UTF-8, or has no stored character, becomes "?".
BWPS_ENCODING_API std::string StoredShown(std::string_view utf8);

// True when the bytes are UTF-8 (every character whole, none encoded
// longer than it needs).
BWPS_ENCODING_API bool IsUtf8(std::string_view bytes);
// A name an earlier build may have kept in the stored character set (an
// entry of the company list, a remembered folder, a file's name on disk,
// a line of a backup's description): valid UTF-8 is kept as it is;
// anything else is read as Windows-1252 and converted, once.
BWPS_ENCODING_API std::string Utf8FromKept(std::string_view bytes);

// Characters (not bytes) of a UTF-8 text.
BWPS_ENCODING_API std::size_t Utf8Length(std::string_view utf8);
// The UTF-8 text cut to at most `characters` characters and at most
// `bytes` bytes, never inside a character: the one cut of a text.
BWPS_ENCODING_API std::string Utf8Cut(std::string_view utf8, std::size_t characters,
                                      std::size_t bytes = std::string_view::npos);

// Stored text as wide characters (the terminal's); every byte converts.
BWPS_ENCODING_API std::wstring WideFromStored(std::string_view stored);
// A typed wide character as its stored byte, or -1 when the stored
// character set lacks it.
BWPS_ENCODING_API int StoredFromWide(wchar_t character);
// A wide character as UTF-8 (to name a refused character).
BWPS_ENCODING_API std::string Utf8FromWide(wchar_t character);

// The locale's character set for arguments and standard output: the
// locale's own, or UTF-8 when the locale names plain ASCII (the "C"
// locale), where text that is not ASCII can only be UTF-8.
BWPS_ENCODING_API std::string LocalCharset();
// Stored text in the locale's character set; a character the locale's set
// lacks becomes "?".
BWPS_ENCODING_API std::string LocalFromStored(std::string_view stored);
// UTF-8 (a message naming a file or a character) in the locale's character
// set; a character the locale's set lacks becomes "?".
BWPS_ENCODING_API std::string LocalFromUtf8(std::string_view utf8);
// Text in the locale's character set (an argument) as stored text; false
// with the reason as StoredFromUtf8.
BWPS_ENCODING_API bool StoredFromLocal(std::string_view local, std::string& stored,
                                       std::string* why = nullptr);

}  // namespace bwps::encoding
