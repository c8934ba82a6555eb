// Texts: emptiness, trims, padding, alignment, number texts and the stored
// character transform.
#include "internal.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fx {

// Strips only ' ' characters, not tabs, from both ends; an all-blank or empty input gives an empty
// string. Example: "  ab " gives b=2 and e=3, so substr(2, 2) is "ab".
std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

}  // namespace fx

namespace {

// Lays src (trimmed of blanks) into dest over dest's current length:
// how = 0 left, 1 centre, 2 right. dest keeps its length.
char* layInto(char* dest, const char* src, int how)
{
    if (!dest)
        return dest;
    std::string s = fx::trimmed(src ? src : "");
    size_t w = std::strlen(dest);
    if (s.size() > w)
        s.resize(w);
    size_t pad = w - s.size();
    // Example with a width of 7 and s = "ab": pad is 5, so left puts 0 blanks first, centre puts
    // 5/2 = 2 and right puts 5. Odd padding leaves the extra blank on the right when centring.
    size_t before = how == 0 ? 0 : how == 1 ? pad / 2 : pad;
    // The buffer is blanked over its old length before the text is copied in, so the terminator
    // stays where it was and nothing from the old content survives.
    std::memset(dest, ' ', w);
    std::memcpy(dest + before, s.data(), s.size());
    return dest;
}

// The stored transform: a fixed permutation of 1..255 without fixed points
// (x -> ((x-1)*7 + 101) mod 255 + 1); 0 stays 0 so that stored texts keep
// their terminating zero.
const int kMul = 7, kInvMul = 73, kAdd = 101;

}  // namespace

extern "C" {

// A null pointer counts as empty, and so does text made only of spaces and tabs.
int FxIsEmpty(const char* text)
{
    if (!text)
        return 1;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\t')
            return 0;
    return 1;
}

char* FxTrimText(int mode, char* text)
{
    if (!text)
        return text;
    size_t n = std::strlen(text);
    size_t b = 0, e = n;
    // Mode 5 trims only trailing blanks and mode 1 only leading ones; every other mode trims both
    // ends. Trailing blanks are cut first, so an all-blank text ends with b == e and becomes "".
    bool lead = mode != 5, trail = mode != 1;
    if (trail)
        while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == '\t'))
            --e;
    if (lead)
        while (b < e && (text[b] == ' ' || text[b] == '\t'))
            ++b;
    std::memmove(text, text + b, e - b);
    text[e - b] = '\0';
    // Mode 7 also turns each backslash in the trimmed text into '/'.
    if (mode == 7)
        for (char* p = text; *p; ++p)
            if (*p == '\\')
                *p = '/';
    return text;
}

// The buffer must hold width + 1 bytes, because the text is filled up to width and a terminator is
// written at text[width]. A longer text is cut to width. A fill of 0 pads with blanks.
char* FxPadString(char* text, int width, int fill)
{
    if (!text || width < 0)
        return text;
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(width))
        n = width;
    for (size_t i = n; i < static_cast<size_t>(width); ++i)
        text[i] = static_cast<char>(fill ? fill : ' ');
    text[width] = '\0';
    return text;
}

char* FxPadBlanks(char* text, int width)
{
    if (!text || width < 1)
        return text;
    // Pads to width - 1 characters, so the result with its terminator fills exactly width bytes.
    return FxPadString(text, width - 1, ' ');
}

char* FxCenterText(char* dest, const char* src)
{
    std::string copy = src ? src : "";
    return layInto(dest, copy.c_str(), 1);
}

char* FxLeftAlign(char* dest, const char* src)
{
    std::string copy = src ? src : "";
    return layInto(dest, copy.c_str(), 0);
}

char* FxRightAlign(char* dest, const char* src)
{
    std::string copy = src ? src : "";
    return layInto(dest, copy.c_str(), 2);
}

char* FxRightAlignNumber(char* text, int width)
{
    if (!text || width < 0)
        return text;
    std::string s = fx::trimmed(text);
    // When the trimmed number is too long, its rightmost width characters are kept, so the
    // low-order digits stay.
    if (s.size() > static_cast<size_t>(width))
        s = s.substr(s.size() - width);
    std::string out(width - s.size(), ' ');
    out += s;
    std::memcpy(text, out.c_str(), out.size() + 1);
    return text;
}

char* FxGroupThousands(char* text, int width)
{
    if (!text)
        return text;
    std::string s = fx::trimmed(text);
    size_t start = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    size_t end = start;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end])))
        ++end;
    std::string digits = s.substr(start, end - start), grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. Example:
        // "-1234567.5" has start 1 and digits "1234567" (7 digits). Commas come before i=1 and
        // i=4, which gives "-1,234,567.5".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    std::string out = s.substr(0, start) + grouped + s.substr(end);
    if (width > 0 && out.size() < static_cast<size_t>(width))
        out.insert(0, width - out.size(), ' ');
    // The result can be longer than the input, so the caller's buffer must have room for the added
    // commas and the left padding.
    std::memcpy(text, out.c_str(), out.size() + 1);
    return text;
}

char* FxBlankZero(char* text, int point)
{
    if (!text)
        return text;
    char pt = point ? static_cast<char>(point) : '.';
    bool any = false;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == ' ' || c == '-' || c == '+' || c == ',' || c == pt || c == '0') {
            any = any || c == '0';
            continue;
        }
        return text;  // a non-zero digit or another character: left as it is
    }
    // The text is blanked only when it holds nothing but blanks, signs, commas, the point and
    // zeros, with at least one '0'. So "  0.00" is blanked, while "" and "-.-" are left unchanged.
    if (any)
        std::memset(text, ' ', std::strlen(text));
    return text;
}

char* FxDecimalPoint(int point, char* text)
{
    if (!text)
        return text;
    char pt = point ? static_cast<char>(point) : '.';
    // Numbers are written with '.': put the wanted point in its place.
    if (pt != '.')
        for (char* p = text; *p; ++p)
            if (*p == '.')
                *p = pt;
    return text;
}

int FxIsFillerChar(int ch)
{
    return ch == ' ' || ch == '(' || ch == ')' || ch == '-' || ch == '.' || ch == '/';
}

char* FxAllocLine(int width)
{
    // The line is width blanks plus a terminator; a negative width gives an empty line. A null
    // result from FxAlloc is returned as it is.
    if (width < 0)
        width = 0;
    char* p = static_cast<char*>(FxAlloc(width + 1, 1));
    if (p) {
        std::memset(p, ' ', width);
        p[width] = '\0';
    }
    return p;
}

void FxCharTransform89(char* ch)
{
    if (!ch)
        return;
    int x = static_cast<unsigned char>(*ch);
    if (x == 0)
        return;
    // Example: x = 1 gives (0*7 + 101) % 255 + 1 = 102.
    int y = ((x - 1) * kMul + kAdd) % 255 + 1;
    *ch = static_cast<char>(static_cast<unsigned char>(y));
}

void FxCharTransform88(char* ch)
{
    if (!ch)
        return;
    int y = static_cast<unsigned char>(*ch);
    if (y == 0)
        return;
    // 73 undoes the multiplication by 7, because 7*73 = 511 = 2*255 + 1. The inner double modulo
    // keeps the value non-negative. Example: y = 102 gives 0, then 0*73 % 255 + 1 = 1.
    int x = (((y - 1 - kAdd) % 255 + 255) % 255) * kInvMul % 255 + 1;
    *ch = static_cast<char>(static_cast<unsigned char>(x));
}

char* FxConvertText(char* text)
{
    // A non-null text is returned unchanged. Only a null input yields the application title, held
    // in one static string that each such call overwrites.
    if (text)
        return text;
    static std::string title;
    title = fx::appTitle();
    return title.data();
}

char* FxChoiceText(char* out, const char* list, int option)
{
    if (!out)
        return out;
    out[0] = '\0';
    int def = 0;
    std::vector<std::string> items = fx::splitChoices(list, &def);
    // option counts from 1; any value outside the list leaves out as "". out must have room for
    // the chosen item.
    if (option >= 1 && option <= static_cast<int>(items.size()))
        std::memcpy(out, items[option - 1].c_str(), items[option - 1].size() + 1);
    return out;
}

}  // extern "C"

namespace fx {

std::vector<std::string> splitChoices(const char* list, int* defaultOption)
{
    std::vector<std::string> items;
    if (defaultOption)
        *defaultOption = 1;
    if (!list || !*list)
        return items;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(list);
    // A leading byte below ' ' is not part of the first item: it gives the default option. For
    // example, "\x02Yes,No" yields default 2 with the items "Yes" and "No".
    if (*p < ' ') {
        if (defaultOption)
            *defaultOption = *p ? *p : 1;
        ++p;
    }
    std::string cur;
    for (; *p; ++p) {
        if (*p == ',') {
            items.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(*p);
        }
    }
    // The last item is always pushed, so "a," gives "a" and "", and "a,,b" keeps an empty middle
    // item.
    items.push_back(cur);
    // A default that points outside the items falls back to 1.
    if (defaultOption && (*defaultOption < 1 || *defaultOption > static_cast<int>(items.size())))
        *defaultOption = 1;
    return items;
}

}  // namespace fx

extern "C" {

char* FxPasswordToPlain(char* text)
{
    for (char* p = text; p && *p; ++p)
        FxCharTransform88(p);
    return text;
}

char* FxPasswordToStored(char* text)
{
    for (char* p = text; p && *p; ++p)
        FxCharTransform89(p);
    return text;
}

char* FxButtonListAdd(char* list, const char* caption)
{
    if (!list || !caption || !*caption)
        return list;
    // A list that holds only its default byte is treated as having no items, so no comma is put
    // after that byte. The caller's buffer must have room for the comma and the caption.
    bool onlyDefaultByte = list[0] && !list[1] && static_cast<unsigned char>(list[0]) <= ' ';
    if (*list && !onlyDefaultByte)
        std::strcat(list, ",");
    std::strcat(list, caption);
    return list;
}

}  // extern "C"
