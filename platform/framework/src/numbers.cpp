// Amounts, rounding, pictures and value formatting.
#include "internal.hpp"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A picture split into its printf part and the framework's type letters,
// or a mask such as "nn/nn/nn".
struct Picture {
    // Set when the picture, after its leading spaces, does not start with '%'; only text and width
    // are then filled in.
    bool mask = false;
    std::string text;   // the mask, when mask
    std::string flags;  // printf flags ("-", "+", "0", " ")
    int width = 0;
    int precision = -1;
    std::string length;   // "l", "ll", "h"
    char conv = 0;        // s d i u f e g c x
    std::string letters;  // type letters after the conversion (C, m, u, F)
};

// Skips leading spaces and then reads either a mask or the printf part in order: flags, width
// digits, an optional precision, length letters, one conversion character, and the rest as type
// letters. For example "%-8.2fCu" gives flags "-", width 8, precision 2, conv 'f' and letters
// "Cu". A null picture gives the defaults: not a mask, no conversion, width 0.
Picture parsePicture(const char* pic)
{
    Picture p;
    if (!pic)
        return p;
    const char* s = pic;
    while (*s == ' ')
        ++s;
    // A mask keeps its text with trailing spaces trimmed, and its width is its length: "nn/nn/nn
    // " gives width 8.
    if (*s != '%') {
        p.mask = true;
        p.text = s;
        while (!p.text.empty() && p.text.back() == ' ')
            p.text.pop_back();
        p.width = static_cast<int>(p.text.size());
        return p;
    }
    ++s;
    while (*s && std::strchr("-+ 0#", *s))
        p.flags += *s++;
    while (std::isdigit(static_cast<unsigned char>(*s)))
        p.width = p.width * 10 + (*s++ - '0');
    if (*s == '.') {
        ++s;
        // A bare dot, as in "%.f", sets precision 0 rather than leaving it at -1, so the precision
        // still counts as given.
        p.precision = 0;
        while (std::isdigit(static_cast<unsigned char>(*s)))
            p.precision = p.precision * 10 + (*s++ - '0');
    }
    while (*s == 'l' || *s == 'h')
        p.length += *s++;
    // conv stays 0 when the picture ends before a conversion character.
    if (*s)
        p.conv = *s++;
    p.letters = s;
    return p;
}

// The test for 0 is needed because strchr matches the terminating null, so without it a picture
// with no conversion would count as numeric.
bool isNumericConv(char c)
{
    return c && std::strchr("diufegxX", c) != nullptr;
}

// printf format of the picture's printf part with a given conversion.
std::string printfFormat(const Picture& p, const char* lengthAndConv)
{
    // The picture's own length letters are not copied; the caller passes the length and conversion
    // it wants.
    std::string f = "%" + p.flags;
    if (p.width > 0)
        f += std::to_string(p.width);
    if (p.precision >= 0)
        f += "." + std::to_string(p.precision);
    f += lengthAndConv;
    return f;
}

// Half away from zero, and a product that binary arithmetic left a hair
// below the half (1.005 is stored as 1.00499999999999989...) still counts
// as the half: 1.005 -> 1.01, -2.675 -> -2.68, 3 x 1.005 -> 3.02. The one
// rounding of money (bwps/money.h rounds through it).
double roundHalfAway(double value, int decimals)
{
    // NaN and infinities come back unchanged.
    if (!std::isfinite(value))
        return value;
    static constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                         1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    // decimals is clamped to 0..12 so the table index stays in range: -3 acts as 0 and 20 acts as
    // 12.
    const double scale = kScales[decimals < 0 ? 0 : decimals > 12 ? 12 : decimals];
    const double scaled = value * scale;
    const double size = std::fabs(scaled);
    // From 2^52 on every double is whole already: the value as it is (and
    // one that the scale takes past the largest double stays finite).
    if (!(size < 4503599627370496.0))
        return value;
    // The noise of one multiplication and of the sums before it: a few
    // units of the last place, and never less than a billionth of a unit.
    const double noise = std::fmax(1e-9, size * (4 * DBL_EPSILON));
    const double whole = std::floor(size + 0.5 + noise);
    // The magnitude is rounded and the sign is put back afterwards, which is what sends -2.675 to
    // -2.68 instead of rounding it toward plus infinity.
    const double out = (scaled >= 0 ? whole : -whole) / scale;
    return out == 0.0 ? 0.0 : out;  // no negative zero
}

// Formats a number by the picture: integers and floating values alike.
std::string formatNumber(const Picture& p, double v)
{
    // The value is rounded half away to the precision (6 when none is given) and then printed in
    // fixed notation; 'e' and 'g' pictures print with "f" as well.
    char buf[512];
    if (p.conv == 'f' || p.conv == 'e' || p.conv == 'g') {
        int prec = p.precision >= 0 ? p.precision : 6;
        double r = roundHalfAway(v, prec);
        std::snprintf(buf, sizeof buf, printfFormat(p, "f").c_str(), r);
    } else if (p.conv == 'u' || p.conv == 'x' || p.conv == 'X') {
        // These conversions are printed with an "ll" length. The fraction is truncated, not
        // rounded (2.7 prints 2), and a negative value goes through long long, so -1 under %u
        // prints 18446744073709551615.
        std::string conv = std::string("ll") + p.conv;
        unsigned long long u = v < 0 ? static_cast<unsigned long long>(static_cast<long long>(v))
                                     : static_cast<unsigned long long>(v);
        std::snprintf(buf, sizeof buf, printfFormat(p, conv.c_str()).c_str(), u);
    } else {
        // Every other conversion is printed as a whole number rounded half away from zero: 2.5
        // prints 3 and -2.5 prints -3.
        long long n = static_cast<long long>(roundHalfAway(v, 0));
        std::snprintf(buf, sizeof buf, printfFormat(p, "lld").c_str(), n);
    }
    return buf;
}

// A mask returns the text as it is. Otherwise the picture's flags, width and precision are applied
// to a %s, so "%-5.3s" turns "abcdef" into "abc  ". The picture's conversion character is ignored
// here.
std::string formatText(const Picture& p, const std::string& text)
{
    if (p.mask)
        return text;
    char buf[2048];
    std::string f = "%" + p.flags;
    if (p.width > 0)
        f += std::to_string(p.width);
    if (p.precision >= 0)
        f += "." + std::to_string(p.precision);
    f += "s";
    std::snprintf(buf, sizeof buf, f.c_str(), text.c_str());
    return buf;
}

}  // namespace

namespace fx {
// Returns the field width, which is the mask's length for a mask, or 0 when the picture is null or
// gives no width.
int pictureWidth(const char* picture)
{
    return parsePicture(picture).width;
}

// On a rejection, problem is set and kind keeps its default value. A null or empty picture returns
// the defaults with no problem.
PictureKind pictureKind(const char* picture)
{
    PictureKind k;
    if (!picture || !*picture)
        return k;
    Picture p = parsePicture(picture);
    k.width = p.width;
    if (p.mask) {
        if (p.text.empty())
            return k;
        // A mask needs at least one n, a or c position to count as a mask.
        if (p.text.find_first_of("nac") == std::string::npos) {
            k.problem = "a mask without n, a or c positions";
            return k;
        }
        k.kind = PictureKind::Mask;
        k.mask = p.text;
        // Only these two exact masks are marked as dates.
        k.date = p.text == "nn/nn/nn" || p.text == "nn/nn/nnnn";
        return k;
    }
    // 'c' and 's' pass this check but are not numeric, so those pictures keep the default kind.
    if (!p.conv || !std::strchr("sdiufegxXc", p.conv)) {
        k.problem = "no conversion the framework knows";
        return k;
    }
    if (p.width > 255 || p.precision > 255) {
        k.problem = "wider than 255 characters";
        return k;
    }
    // Only the letters C, m, u, F and P may follow the conversion; any other character rejects the
    // picture.
    if (p.letters.find_first_not_of("CmuFP") != std::string::npos) {
        k.problem = "an unknown type letter";
        return k;
    }
    k.upper = p.letters.find('C') != std::string::npos;
    if (isNumericConv(p.conv)) {
        k.kind = PictureKind::Number;
        // Decimals come only from an f, e or g precision: "%8.2d" gives 0.
        k.decimals =
            p.precision >= 0 && (p.conv == 'f' || p.conv == 'e' || p.conv == 'g') ? p.precision : 0;
        // The number is unsigned for u, x and X conversions and for any picture carrying the 'u'
        // letter.
        k.sign = !(p.conv == 'u' || p.conv == 'x' || p.conv == 'X' ||
                   p.letters.find('u') != std::string::npos);
        k.packs = p.letters.find('F') != std::string::npos;
    } else if (p.conv == 's' && p.precision > p.width) {
        k.longest = p.precision;
    }
    return k;
}

// Returns the room a field needs: the mask's length for a mask, otherwise longest when it exceeds
// the width, otherwise the width, and 255 when no width is given. "%5.20s" gives 20 and "%s" gives
// 255.
size_t pictureCapacity(const PictureKind& k)
{
    constexpr size_t kMaxFieldChars = 255;
    if (k.kind == PictureKind::Mask)
        return k.mask.size();
    if (k.longest > k.width)
        return static_cast<size_t>(k.longest);
    return k.width > 0 ? static_cast<size_t>(k.width) : kMaxFieldChars;
}
}  // namespace fx

extern "C" {

double FxRound(double value, int decimals)
{
    return roundHalfAway(value, decimals);
}

// out must hold 64 bytes. decimals is clamped to 0..12, and a non-finite result prints as zero;
// 1.005 with 2 decimals gives "1.01".
char* FxFormatAmount(double value, char* out, int decimals)
{
    if (!out)
        return out;
    if (decimals < 0)
        decimals = 0;
    if (decimals > 12)
        decimals = 12;
    double r = roundHalfAway(value, decimals);
    if (!std::isfinite(r))
        r = 0.0;
    std::snprintf(out, 64, "%.*f", decimals, r);
    return out;
}

int FxIsPositiveAmount(double value)
{
    // Anything at or below 0.001 counts as not positive, and so does NaN.
    return std::isfinite(value) && value > 0.001 ? 1 : 0;
}

// Amounts within 0.001 of zero, and non-finite ones, are written back as exactly 0.0 and reported
// as zero. A null pointer also counts as zero.
int FxIsZeroAmount(double* amount)
{
    if (!amount)
        return 1;
    if (!std::isfinite(*amount) || std::fabs(*amount) < 0.001) {
        *amount = 0.0;
        return 1;
    }
    return 0;
}

int FxAmountsEqual(double a, double b)
{
    // A NaN on either side makes the comparison false, so it returns 0.
    return std::fabs(a - b) < 0.001 ? 1 : 0;
}

int FxIsNegativeAmount(double value)
{
    return value < -0.001 ? 1 : 0;
}

double FxDivide(double a, double b)
{
    // A divisor within 1e-6 of zero, or a non-finite divisor, gives 0.0 instead of an infinity or
    // NaN.
    if (std::fabs(b) < 0.000001 || !std::isfinite(b))
        return 0.0;
    return a / b;
}

double FxAmountCorrect(double value, int decimals)
{
    return roundHalfAway(value, decimals);
}

double FxLongToAmount(int32_t value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    // 12345 with 2 decimals gives 123.45; the rounding removes any noise the division leaves
    // behind. Negative decimals act as 0.
    return roundHalfAway(value / std::pow(10.0, decimals), decimals);
}

int FxPictureWidth(const char* picture)
{
    return parsePicture(picture).width;
}

int FxPictureIsNumeric(const char* picture)
{
    Picture p = parsePicture(picture);
    // Masks and %s or %c pictures return 0.
    return !p.mask && isNumericConv(p.conv) ? 1 : 0;
}

// Returns -1 and leaves the outputs untouched for masks and for non-numeric pictures; any null
// output pointer is skipped.
int FxPictureNumberInfo(const char* picture, int* decimals, int* width, int* sign)
{
    Picture p = parsePicture(picture);
    if (p.mask || !isNumericConv(p.conv))
        return -1;
    if (decimals)
        *decimals =
            p.precision >= 0 && (p.conv == 'f' || p.conv == 'e' || p.conv == 'g') ? p.precision : 0;
    if (width)
        *width = p.width;
    if (sign)
        *sign = (p.conv == 'u' || p.letters.find('u') != std::string::npos) ? 0 : 1;
    return 0;
}

// Returns 0 on a match and 1 otherwise. Trailing spaces are trimmed from both strings and the
// lengths must then be equal. In the mask, n needs a digit, a needs a letter, c takes any
// character, and every other character must match exactly. "12/05/24" matches "nn/nn/nn", while
// "1/05/24" fails on its length.
int FxPictureMatch(const char* text, const char* mask)
{
    if (!text || !mask)
        return 1;
    std::string t = text, m = mask;
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    while (!m.empty() && m.back() == ' ')
        m.pop_back();
    if (t.size() != m.size())
        return 1;
    for (size_t i = 0; i < m.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        switch (m[i]) {
            case 'n':
                if (!std::isdigit(c))
                    return 1;
                break;
            case 'a':
                if (!std::isalpha(c))
                    return 1;
                break;
            case 'c':
                break;
            default:
                if (t[i] != m[i])
                    return 1;
        }
    }
    return 0;
}

// Rewrites the picture in place as a plain printf format, dropping leading spaces and type
// letters: "%-8.2fCu" becomes "%-8.2f". Masks and pictures with no conversion are left alone, and
// the first argument is ignored.
char* FxPictureAdjust(int, char* format)
{
    if (!format)
        return format;
    Picture p = parsePicture(format);
    if (p.mask || !p.conv)
        return format;
    std::string f = "%" + p.flags;
    if (p.width > 0)
        f += std::to_string(p.width);
    if (p.precision >= 0)
        f += "." + std::to_string(p.precision);
    f += p.length;
    f += p.conv;
    std::memcpy(format, f.c_str(), f.size() + 1);  // never longer than the picture
    return format;
}

// The value is read by type code with memcpy, so it may be unaligned. Codes are 1 for a character,
// 2 for a string, 3 for a date, 12 for a time and 4 to 11 for numbers; any other code is printed
// as text. A null value prints an empty text padded to the picture.
char* FxFormatValue(char* out, const char* picture, int type, const void* value)
{
    if (!out)
        return out;
    out[0] = '\0';
    Picture p = parsePicture(picture);
    std::string s;
    if (!value) {
        s = formatText(p, "");
    } else {
        switch (type) {
            case 1:
                s = formatText(p, std::string(1, *static_cast<const char*>(value)));
                break;
            case 2:
                s = formatText(p, static_cast<const char*>(value));
                break;
            case 3: {
                int32_t d;
                std::memcpy(&d, value, 4);
                char buf[16];
                // A mask of ten or more characters, such as "nn/nn/nnnn", gets the long date form;
                // any other picture gets the short form.
                if (p.mask && p.width >= 10)
                    FxDateFormatLong(buf, d);
                else
                    FxDateFormat(buf, d);
                // Under a mask the date text is used as it is, without padding.
                s = p.mask ? std::string(buf) : formatText(p, buf);
                break;
            }
            case 12: {
                int32_t t;
                std::memcpy(&t, value, 4);
                char buf[16];
                FxTimeToText(buf, t);
                s = p.mask ? std::string(buf) : formatText(p, buf);
                break;
            }
            default: {
                double v = 0;
                switch (type) {
                    case 4:
                        v = *static_cast<const uint8_t*>(value);
                        break;
                    case 5: {
                        int16_t x;
                        std::memcpy(&x, value, 2);
                        v = x;
                        break;
                    }
                    case 6: {
                        uint16_t x;
                        std::memcpy(&x, value, 2);
                        v = x;
                        break;
                    }
                    case 7: {
                        int32_t x;
                        std::memcpy(&x, value, 4);
                        v = x;
                        break;
                    }
                    case 8: {
                        uint32_t x;
                        std::memcpy(&x, value, 4);
                        v = x;
                        break;
                    }
                    case 9: {
                        float x;
                        std::memcpy(&x, value, 4);
                        v = x;
                        break;
                    }
                    case 10:
                    case 11: {
                        double x;
                        std::memcpy(&x, value, 8);
                        v = x;
                        break;
                    }
                    default:
                        s = formatText(p, static_cast<const char*>(value));
                        goto done;
                }
                // A numeric picture formats the value directly. Any other picture first turns it
                // into plain text, with 2 decimals for types 9 to 11 and whole numbers for the
                // rest, and then pads that text: type 7 holding 42 under "%5s" gives "   42".
                if (isNumericConv(p.conv)) {
                    s = formatNumber(p, v);
                } else {
                    Picture plain;
                    plain.conv = type >= 9 ? 'f' : 'd';
                    plain.precision = type >= 9 ? 2 : -1;
                    s = formatText(p, formatNumber(plain, v));
                }
            }
        }
    }
done:
    // No size is passed, so out must have room for the whole result.
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// A non-numeric picture is printed as %f, with 2 decimals unless it gives a precision. When pack
// is above 1 and the picture carries F, the value prints as whole packs and the rest: 25 with pack
// 12 and precision 0 gives a of 25, whole of 2 and rest of 1, so "2/1", or "-2/1" for a negative
// value. Below one pack the normal form is used, and a non-finite value prints as zero.
int FxFormatNumber(char* out, const char* picture, int, int pack, double value)
{
    if (!out)
        return -1;
    Picture p = parsePicture(picture);
    if (!isNumericConv(p.conv)) {
        p.conv = 'f';
        if (p.precision < 0)
            p.precision = 2;
    }
    std::string s;
    bool packs = pack > 1 && p.letters.find('F') != std::string::npos;
    if (packs && std::isfinite(value)) {
        int prec = p.precision >= 0 ? p.precision : 0;
        double a = std::fabs(roundHalfAway(value, prec));
        // The 1e-9 lets an exact multiple that division leaves a hair below the whole number still
        // count as full packs.
        long long whole = static_cast<long long>(std::floor(a / pack + 1e-9));
        double rest = roundHalfAway(a - static_cast<double>(whole) * pack, prec);
        if (whole == 0) {
            s = formatNumber(p, value);
        } else {
            char buf[128];
            std::snprintf(buf, sizeof buf, "%s%lld/%.*f", value < 0 ? "-" : "", whole, prec, rest);
            s = buf;
            // The pack form is padded with spaces only: on the right with the '-' flag, otherwise
            // on the left.
            if (p.width > 0 && s.size() < static_cast<size_t>(p.width))
                s.insert(p.flags.find('-') != std::string::npos ? s.size() : 0, p.width - s.size(),
                         ' ');
        }
    } else {
        s = formatNumber(p, std::isfinite(value) ? value : 0.0);
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 0;
}

// Spaces and commas are dropped before parsing. With pack 12, "2/5" gives 29, "-2/5" gives -29 and
// "3/" gives 36. On a parse error it returns -1 and *value stays 0. Null or blank text gives 0 and
// returns 0.
int FxParseNumber(const char* text, int pack, double* value)
{
    if (!value)
        return -1;
    *value = 0.0;
    if (!text)
        return 0;
    std::string s;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != ',')
            s += *p;
    if (s.empty())
        return 0;
    size_t slash = s.find('/');
    char* end = nullptr;
    if (slash != std::string::npos) {
        std::string a = s.substr(0, slash), b = s.substr(slash + 1);
        bool neg = !a.empty() && a[0] == '-';
        if (neg)
            a.erase(0, 1);
        double wa = std::strtod(a.c_str(), &end);
        // The whole part must be present and fully numeric, so "/5" is rejected.
        if (a.empty() || *end)
            return -1;
        double rb = b.empty() ? 0.0 : std::strtod(b.c_str(), &end);
        if (!b.empty() && *end)
            return -1;
        // When pack is 1 or less, the whole part counts as single units: "2/5" gives 7.
        double q = wa * (pack > 1 ? pack : 1) + rb;
        *value = neg ? -q : q;
        return 0;
    }
    double v = std::strtod(s.c_str(), &end);
    // Text that strtod reads as infinity or NaN is rejected like any trailing characters.
    if (*end || !std::isfinite(v))
        return -1;
    *value = v;
    return 0;
}

}  // extern "C"
