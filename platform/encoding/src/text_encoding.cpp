/*
 * Converts between stored Windows-1252 text and UTF-8, wide characters and the locale's set with
 * iconv, using descriptors cached per thread. Run drives one conversion and stops at the first
 * character it cannot take. FromStored cuts stored text at the hole bytes and the shown check
 * mark, hands the runs between them to iconv and writes those bytes itself. FromUtf8Lossy resumes
 * past each character the target lacks. DecodeUtf8 is the strict decoder that checks UTF-8 and
 * names a refused character.
 */
#include "text_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace bwps::encoding {
namespace {

constexpr const char* kStored = "CP1252";
constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kWide = "WCHAR_T";

// The bytes of the code page without a character: they stand for the
// control characters of the same number. The shown check mark is one more
// byte that the conversions write themselves.
bool IsHole(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

bool IsSpecial(unsigned char b)
{
    return IsHole(b) || b == static_cast<unsigned char>(kShownCheckMark);
}

// The open conversions of this thread, by (to, from), closed when the
// thread ends.
class Converters {
public:
    ~Converters()
    {
        for (auto& [names, cd] : open_)
            iconv_close(cd);
    }
    iconv_t Get(const std::string& to, const std::string& from)
    {
        // A reused descriptor is reset to its initial state first, so a conversion that stopped
        // midway leaves nothing behind for the next one.
        auto it = open_.find({to, from});
        if (it != open_.end()) {
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);
            return it->second;
        }
        iconv_t cd = iconv_open(to.c_str(), from.c_str());
        // A failed open is not cached and is tried again on the next call; Run takes the -1 as
        // Invalid.
        if (cd == reinterpret_cast<iconv_t>(-1))
            return cd;
        open_.emplace(std::make_pair(to, from), cd);
        return cd;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

iconv_t Converter(const std::string& to, const std::string& from)
{
    // Each thread gets its own map, so no descriptor is used by two threads at once.
    thread_local Converters converters;
    return converters.Get(to, from);
}

// Why a conversion stopped.
enum class Stop {
    Done,
    Invalid,  // bytes that are no character of the source
    NoByte,   // a character the target lacks
};

// Converts `in` with the conversion and appends to `out`. Stops at the
// first byte it cannot convert; `used` tells how far it came.
Stop Run(iconv_t cd, std::string_view in, std::string& out, std::size_t& used)
{
    used = 0;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Stop::Invalid;
    char* source = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[1024];
    for (;;) {
        char* target = buffer;
        std::size_t room = sizeof buffer;
        // With no input left, a null source asks iconv only to end the output; an empty input thus
        // returns Done with nothing appended.
        const std::size_t done = iconv(cd, left > 0 ? &source : nullptr, &left, &target, &room);
        out.append(buffer, static_cast<std::size_t>(target - buffer));
        used = in.size() - left;
        if (done != static_cast<std::size_t>(-1)) {
            if (left == 0)
                return Stop::Done;
            continue;
        }
        // E2BIG only means the 1024-byte buffer is full: its bytes are already appended, so the
        // loop goes on.
        if (errno == E2BIG)
            continue;
        // used counts the bytes converted before the stop; callers decode the character at that
        // point to tell a bad byte from a missing character.
        return errno == EILSEQ ? Stop::NoByte : Stop::Invalid;
    }
}

// One UTF-8 character at the start of the text: its length and code point,
// or 0 when the bytes are no UTF-8 character.
std::size_t DecodeUtf8(std::string_view text, char32_t& code)
{
    if (text.empty())
        return 0;
    const auto b = static_cast<unsigned char>(text[0]);
    std::size_t more = 0;
    if (b < 0x80) {
        code = b;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin an overlong two-byte form, and bytes above 0xF4 a code point
    // past U+10FFFF, so both are refused here.
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1;
        code = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2;
        code = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3;
        code = b & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is no character.
    if (text.size() <= more)
        return 0;
    for (std::size_t k = 1; k <= more; ++k) {
        const auto n = static_cast<unsigned char>(text[k]);
        if ((n & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (n & 0x3Fu);
    }
    // Overlong forms and surrogates are refused. The check mark E2 9C 93 builds 0x2, then (0x2 <<
    // 6) | 0x1C = 0x9C, then (0x9C << 6) | 0x13 = 0x2713, and returns 3.
    if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return more + 1;
}

std::string CodeName(char32_t code)
{
    char text[16];
    // At least four hex digits: 0xE9 gives "U+00E9".
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// Stored text into the target set; the holes become the control
// characters of their number, written by `hole`.
template <class Hole>
std::string FromStored(std::string_view stored, const char* to, Hole hole)
{
    std::string out;
    out.reserve(stored.size() + stored.size() / 8);
    std::size_t start = 0;
    while (start < stored.size()) {
        std::size_t end = start;
        while (end < stored.size() && !IsSpecial(static_cast<unsigned char>(stored[end])))
            ++end;
        std::size_t used = 0;
        if (end > start)
            Run(Converter(to, kStored), stored.substr(start, end - start), out, used);
        if (end < stored.size())
            hole(out, static_cast<unsigned char>(stored[end]));
        // The special byte at end is written by the callback and skipped; past the last byte the
        // loop ends.
        start = end + 1;
    }
    return out;
}

// UTF-8 into the target set, each character it lacks (or byte that is no
// UTF-8) written by `missing` with its code point (0 for a bad byte).
template <class Missing>
std::string FromUtf8Lossy(std::string_view utf8, const std::string& to, Missing missing)
{
    std::string out;
    std::string_view rest = utf8;
    while (!rest.empty()) {
        std::size_t used = 0;
        if (Run(Converter(to, kUtf8), rest, out, used) == Stop::Done)
            break;
        rest.remove_prefix(used);
        char32_t code = 0;
        const std::size_t length = DecodeUtf8(rest, code);
        // A byte that is no UTF-8 is passed as code 0 and skipped alone, so the loop always
        // advances.
        missing(out, length > 0 ? code : 0);
        rest.remove_prefix(length > 0 ? length : 1);
    }
    return out;
}

}  // namespace

std::string Utf8FromStored(std::string_view stored)
{
    return FromStored(stored, kUtf8, [](std::string& out, unsigned char b) {
        if (b == static_cast<unsigned char>(kShownCheckMark)) {
            out += kCheckMark;
            return;
        }
        // A hole byte from 0x81 to 0x9D becomes C2 followed by the same byte, the UTF-8 form of
        // the control character with that number.
        out += static_cast<char>(0xC2);
        out += static_cast<char>(b);
    });
}

bool StoredFromUtf8(std::string_view utf8, std::string& stored, std::string* why)
{
    // On failure stored keeps what converted before the refused character.
    stored.clear();
    stored.reserve(utf8.size());
    std::string_view rest = utf8;
    while (!rest.empty()) {
        std::size_t used = 0;
        const Stop stop = Run(Converter(kStored, kUtf8), rest, stored, used);
        if (stop == Stop::Done)
            return true;
        rest.remove_prefix(used);
        char32_t code = 0;
        const std::size_t length = DecodeUtf8(rest, code);
        if (length == 0) {
            if (why != nullptr)
                *why = "the value is not valid UTF-8";
            return false;
        }
        // iconv's Windows-1252 has no characters at the holes, so U+0081 and the others are put
        // back as their bytes here; U+2713 is not taken back and is refused.
        if (code < 0x100 && IsHole(static_cast<unsigned char>(code))) {
            stored += static_cast<char>(code);
            rest.remove_prefix(length);
            continue;
        }
        if (why != nullptr)
            *why = "\"" + std::string(rest.substr(0, length)) + "\" (" + CodeName(code) +
                   ") is not a character the store's texts can hold (Windows-1252)";
        return false;
    }
    return true;
}

std::string StoredShown(std::string_view utf8)
{
    return FromUtf8Lossy(utf8, kStored, [](std::string& shown, char32_t code) {
        // U+2713 is shown as kShownCheckMark, so a mark written by Utf8FromStored shows again as a
        // mark; code 0, a bad byte, becomes "?".
        if (code > 0 && code < 0x100 && IsHole(static_cast<unsigned char>(code)))
            shown += static_cast<char>(code);
        else if (code == 0x2713)
            shown += kShownCheckMark;
        else
            shown += '?';
    });
}

bool IsUtf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        char32_t code = 0;
        const std::size_t length = DecodeUtf8(bytes, code);
        if (length == 0)
            return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string Utf8FromKept(std::string_view bytes)
{
    return IsUtf8(bytes) ? std::string(bytes) : Utf8FromStored(bytes);
}

std::size_t Utf8Length(std::string_view utf8)
{
    std::size_t n = 0;
    // Counts every byte that is not a continuation byte: "é" (C3 A9) is one character.
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u)
            ++n;
    return n;
}

std::string Utf8Cut(std::string_view utf8, std::size_t characters, std::size_t bytes)
{
    const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; };
    // A byte limit landing inside a character is moved back to that character's start.
    std::size_t end = std::min(utf8.size(), bytes);
    if (end < utf8.size())
        while (end > 0 && continues(utf8[end]))
            --end;
    std::size_t n = 0;
    for (std::size_t i = 0; i < end; ++i) {
        // The character-th start ends the cut: for "aé b" with 2 characters the starts are at 0, 1
        // and 3, so 3 bytes, "aé", are kept.
        if (!continues(utf8[i]) && n++ == characters)
            return std::string(utf8.substr(0, i));
    }
    return std::string(utf8.substr(0, end));
}

std::wstring WideFromStored(std::string_view stored)
{
    // The wide characters are built as raw bytes in a string; holes become the wide character of
    // their number and the shown mark U+2713.
    const std::string bytes = FromStored(stored, kWide, [](std::string& out, unsigned char b) {
        const wchar_t w = b == static_cast<unsigned char>(kShownCheckMark) ? L'\u2713' : b;
        out.append(reinterpret_cast<const char*>(&w), sizeof w);
    });
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                        bytes.size() / sizeof(wchar_t));
}

int StoredFromWide(wchar_t character)
{
    // A hole is answered here, as iconv's Windows-1252 lacks it.
    if (character >= 0 && character < 0x100 && IsHole(static_cast<unsigned char>(character)))
        return static_cast<int>(character);
    std::string out;
    std::size_t used = 0;
    const std::string_view in(reinterpret_cast<const char*>(&character), sizeof character);
    // Anything other than exactly one byte out is refused.
    if (Run(Converter(kStored, kWide), in, out, used) != Stop::Done || out.size() != 1)
        return -1;
    return static_cast<unsigned char>(out[0]);
}

std::string Utf8FromWide(wchar_t character)
{
    std::string out;
    std::size_t used = 0;
    const std::string_view in(reinterpret_cast<const char*>(&character), sizeof character);
    if (Run(Converter(kUtf8, kWide), in, out, used) != Stop::Done)
        return "?";
    return out;
}

std::string LocalCharset()
{
    const char* set = nl_langinfo(CODESET);
    // glibc names plain ASCII "ANSI_X3.4-1968".
    if (set == nullptr || *set == '\0' || std::strcmp(set, "ANSI_X3.4-1968") == 0 ||
        std::strcmp(set, "ASCII") == 0)
        return kUtf8;
    return set;
}

std::string LocalFromStored(std::string_view stored)
{
    return LocalFromUtf8(Utf8FromStored(stored));
}

std::string LocalFromUtf8(std::string_view utf8)
{
    const std::string set = LocalCharset();
    // Under UTF-8 the text is returned as it is, unconverted and unchecked.
    if (set == kUtf8)
        return std::string(utf8);
    return FromUtf8Lossy(utf8, set, [](std::string& out, char32_t) { out += '?'; });
}

bool StoredFromLocal(std::string_view local, std::string& stored, std::string* why)
{
    const std::string set = LocalCharset();
    if (set == kUtf8)
        return StoredFromUtf8(local, stored, why);
    std::string utf8;
    std::size_t used = 0;
    // The argument goes to UTF-8 first so StoredFromUtf8's rules for holes and refused characters
    // apply; any stop here refuses the whole text.
    if (Run(Converter(kUtf8, set), local, utf8, used) != Stop::Done) {
        if (why != nullptr)
            *why = "the text is not in the character set of the locale (" + set + ")";
        return false;
    }
    return StoredFromUtf8(utf8, stored, why);
}

}  // namespace bwps::encoding
