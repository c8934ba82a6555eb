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
// byte nobody types), and every conversion writes that byte as a check
// mark (U+2713) and reads a check mark as it.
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

// Characters (not bytes) of a UTF-8 text.
BWPS_ENCODING_API std::size_t Utf8Length(std::string_view utf8);
// The UTF-8 text cut to at most `characters` characters, never inside one.
BWPS_ENCODING_API std::string Utf8Cut(std::string_view utf8, std::size_t characters);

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
// Text in the locale's character set (an argument) as stored text; false
// with the reason as StoredFromUtf8.
BWPS_ENCODING_API bool StoredFromLocal(std::string_view local, std::string& stored,
                                       std::string* why = nullptr);

}  // namespace bwps::encoding
