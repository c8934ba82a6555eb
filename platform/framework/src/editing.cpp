// Editing inside a field: the cursor, insert and overwrite, the keys that
// move and delete, what a picture lets a person type, and the check made
// when the cursor leaves a field.
#include "screen.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "text_encoding.h"

namespace fx::scr {

bool gInsertMode = true;
std::string gStatusLine;
std::string gStatusText;

namespace {

// What a number field takes, for the reasons a number is refused with.
std::string numberForm(const PictureKind& k)
{
    if (k.packs)
        return "type digits, or packs/units such as 2/6";
    return k.decimals > 0 ? "type digits and a decimal point" : "type digits only";
}

std::string decimalsText(int decimals)
{
    return std::to_string(decimals) + (decimals == 1 ? " decimal" : " decimals");
}

// A number text while it is being typed: [-]digits[.digits], or for
// quantities in packs [-]digits/digits.
bool partialNumber(const PictureKind& k, const std::string& t, std::string& reason)
{
    size_t i = 0;
    if (i < t.size() && t[i] == '-') {
        if (!k.sign) {
            reason = "This field takes no minus sign.";
            return false;
        }
        ++i;
    }
    bool point = false, slash = false;
    size_t after = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (point && ++after > static_cast<size_t>(k.decimals)) {
                reason = "This field takes " + decimalsText(k.decimals) + " at most.";
                return false;
            }
            continue;
        }
        if (c == '.' && k.decimals > 0 && !point && !slash) {
            point = true;
            continue;
        }
        if (c == '/' && k.packs && !slash && !point) {
            slash = true;
            continue;
        }
        if (c == '.' && k.decimals == 0)
            reason = "This field takes whole numbers only: no decimal point.";
        else
            reason = "This field takes a number: " + numberForm(k) + ".";
        return false;
    }
    return true;
}

bool fitsMask(char c, char m)
{
    unsigned char u = static_cast<unsigned char>(c);
    switch (m) {
        case 'n':
            return std::isdigit(u) != 0;
        case 'a':
            return std::isalpha(u) != 0;
        case 'c':
            return u >= 32;
        default:
            return c == m;
    }
}

bool isMaskSlot(char m)
{
    return m == 'n' || m == 'a' || m == 'c';
}

// How a mask field is to be filled, as a person is told: "MM/DD/YYYY",
// "HH:MM", or the mask with what its places take.
std::string maskForm(const PictureKind& k)
{
    if (k.date)
        return k.mask.size() == 8 ? "MM/DD/YY" : "MM/DD/YYYY";
    if (k.mask == "nn:nn")
        return "HH:MM";
    if (k.mask == "nn:nn aM")
        return "HH:MM AM or PM";
    std::string legend;
    for (const auto& [place, what] : {std::pair<char, const char*>{'n', "n: a digit"},
                                      {'a', "a: a letter"},
                                      {'c', "c: any character"}})
        if (k.mask.find(place) != std::string::npos)
            legend += (legend.empty() ? "" : ", ") + std::string(what);
    return k.mask + " (" + legend + ")";
}

// A refusal that begins with the value refused: a value too long for the
// status line is cut short.
std::string refusedValue(const std::string& value, const std::string& why)
{
    constexpr size_t kStatusWidth = FX_STATUS_LINE_WIDTH;
    const size_t room = why.size() < kStatusWidth ? kStatusWidth - why.size() : 0;
    if (value.size() <= room)
        return value + why;
    return (room > 3 ? value.substr(0, room - 3) : std::string()) + "..." + why;
}

// Why a whole date that is no date of the calendar is refused.
std::string notADate(const std::string& text, const PictureKind& k)
{
    const std::string form = ": type " + maskForm(k) + ".";
    const int month = std::atoi(text.substr(0, 2).c_str());
    int year = std::atoi(text.substr(6).c_str());
    if (text.size() == 8)
        year = year < 50 ? 2000 + year : 1900 + year;
    if (month < 1 || month > 12 || year < 1)
        return refusedValue(text, " is not a date" + form);
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    const int days = FxMonthEnd(year * 10000 + month * 100 + 1) % 100;
    return refusedValue(text, " is not a date: " + std::string(kMonths[month - 1]) + " " +
                                  std::to_string(year) + " has " + std::to_string(days) + " days.");
}

void refuse(int n, const std::string& reason)
{
    gStatusLine = reason;
    fx::record("field " + std::to_string(n) + " refused: " + reason);
    FxBeep();
}

}  // namespace

std::string shownText(const ScreenField* f, const FieldState* st, const std::string& text)
{
    if (st && isConcealed(f, st))
        return std::string(text.size(), '*');
    // an option of a choice list keeps its words together with a hard space
    // (0xFF), shown as a blank
    if (!isChoice(f))
        return text;
    std::string t = text;
    for (char& c : t)
        if (static_cast<unsigned char>(c) == 0xFF)
            c = ' ';
    return t;
}

std::string recordedText(const ScreenField* f, const FieldState* st, const std::string& text)
{
    std::string t = shownText(f, st, text);
    if (f && (f->flags & FX_FIELD_CARD)) {
        size_t keep = 0;
        for (size_t i = t.size(); i-- > 0;)
            if (t[i] != ' ' && ++keep > 4)
                t[i] = '*';
    }
    return t;
}

bool isConcealed(const ScreenField* f, const FieldState* st)
{
    if (st && st->concealed)
        return true;
    return f && (f->flags & FX_FIELD_CONCEALED);
}

void enterFieldText(FieldState& st)
{
    st.fresh = true;
    st.edited = false;
    st.cursor = st.text.size();
    st.choiceTyped.clear();
    st.choiceRefused = false;
    st.choiceRefusedText.clear();
}

// One character typed at the cursor. False (with a beep and the reason on
// the status line) when the picture does not take it.
bool typeChar(FormImpl* fi, int n, char c)
{
    ScreenField* f = fieldDef(fi, n);
    FieldState* st = fieldState(fi, n);
    if (!f || !st)
        return false;
    PictureKind k = fx::pictureKind(pictureText(f).c_str());
    if (k.upper || (f->flags & FX_FIELD_UPPER))
        c = bwps::encoding::UpperStored(c);
    if (st->fresh) {
        st->text.clear();
        st->cursor = 0;
        st->fresh = false;
    }
    std::string t = st->text;
    size_t pos = std::min(st->cursor, t.size());
    size_t cap = fx::pictureCapacity(k);
    if (k.kind == PictureKind::Mask) {
        // a date's separator typed after a single digit: the digit takes a
        // leading zero ("1/" is "01/")
        if (k.date && c == '/' && pos == t.size() && pos < k.mask.size() &&
            isMaskSlot(k.mask[pos]) && pos >= 1 &&
            std::isdigit(static_cast<unsigned char>(t[pos - 1])) &&
            (pos == 1 || !isMaskSlot(k.mask[pos - 2])) && pos + 1 < k.mask.size() &&
            k.mask[pos + 1] == '/') {
            t.insert(pos - 1, 1, '0');
            t.resize(pos + 1);
            t += '/';
            pos += 2;
            st->text = t;
            st->cursor = pos;
            st->edited = true;
            fi->changed = true;
            gStatusLine.clear();
            return true;
        }
        // the literal the field has just put in, typed by the person too
        // ("62704-" for a ZIP, "12/" for a date): taken as typed already
        if (pos >= 1 && pos == t.size() && !isMaskSlot(k.mask[pos - 1]) && c == k.mask[pos - 1] &&
            t[pos - 1] == c)
            return true;
        // literals are put in by the field; a typed literal steps over its place
        if (pos < k.mask.size() && !isMaskSlot(k.mask[pos]) && c != k.mask[pos]) {
            if (t.size() <= pos)
                t += k.mask[pos];
            ++pos;
        }
        if (pos >= k.mask.size()) {
            refuse(n, "The field is full: it takes " + maskForm(k) + ".");
            return false;
        }
        if (!fitsMask(c, k.mask[pos])) {
            const std::string wanted = k.mask[pos] == 'n' ? "a digit"
                                       : k.mask[pos] == 'a'
                                           ? "a letter"
                                           : "\"" + std::string(1, k.mask[pos]) + "\"";
            refuse(n, "Type " + wanted + " here: the field takes " + maskForm(k) + ".");
            return false;
        }
        if (pos < t.size())
            t[pos] = c;
        else
            t += c;
        ++pos;
        while (pos < k.mask.size() && !isMaskSlot(k.mask[pos]) && pos >= t.size()) {
            t += k.mask[pos];
            ++pos;
        }
    } else {
        if (static_cast<unsigned char>(c) < 32)
            return false;
        bool over = !gInsertMode && pos < t.size();
        if (!over && t.size() >= cap) {
            refuse(n,
                   "The field is full: it takes " + std::to_string(cap) + " characters at most.");
            return false;
        }
        if (over)
            t[pos] = c;
        else
            t.insert(pos, 1, c);
        ++pos;
        std::string reason;
        if (k.kind == PictureKind::Number && !partialNumber(k, t, reason)) {
            refuse(n, reason);
            return false;
        }
    }
    st->text = t;
    st->cursor = pos;
    st->edited = true;
    fi->changed = true;
    gStatusLine.clear();
    return true;
}

// Keys that move the cursor or delete inside a text field. False when the
// key is not one of them or the field is a choice field.
bool editKey(FormImpl* fi, int n, int key)
{
    ScreenField* f = fieldDef(fi, n);
    FieldState* st = fieldState(fi, n);
    if (!f || !st || isChoice(f) || !enterable(fi, n))
        return false;
    size_t& pos = st->cursor;
    pos = std::min(pos, st->text.size());
    PictureKind k = fx::pictureKind(pictureText(f).c_str());
    bool mask = k.kind == PictureKind::Mask && st->text.size() <= k.mask.size();
    switch (key) {
        case FX_KEY_LEFT:
            if (pos > 0)
                --pos;
            break;
        case FX_KEY_RIGHT:
            if (pos < st->text.size())
                ++pos;
            break;
        case FX_KEY_HOME:
            pos = 0;
            break;
        case FX_KEY_END:
            pos = st->text.size();
            break;
        case FX_KEY_INS:
            gInsertMode = !gInsertMode;
            break;
        case FX_KEY_BACKSPACE:
            if (st->fresh)
                pos = st->text.size();
            if (mask && pos > 0 && pos < st->text.size()) {
                // inside a mask the places keep their columns: the place is blanked
                while (pos > 0 && !isMaskSlot(k.mask[pos - 1]))
                    --pos;
                if (pos > 0)
                    st->text[--pos] = ' ';
                st->edited = true;
                fi->changed = true;
            } else if (pos > 0) {
                st->text.erase(--pos, 1);
                st->edited = true;
                fi->changed = true;
            }
            break;
        case FX_KEY_DEL:
            if (mask && pos + 1 < st->text.size()) {
                if (isMaskSlot(k.mask[pos]))
                    st->text[pos] = ' ';
                st->edited = true;
                fi->changed = true;
            } else if (pos < st->text.size()) {
                st->text.erase(pos, 1);
                st->edited = true;
                fi->changed = true;
            }
            break;
        default:
            return false;
    }
    st->fresh = false;
    return true;
}

// The whole text of a `type` event: the field is emptied and each character
// typed in turn; the characters the picture refuses are left out.
bool typeWhole(FormImpl* fi, int n, const std::string& text)
{
    FieldState* st = fieldState(fi, n);
    if (!st)
        return false;
    st->text.clear();
    st->cursor = 0;
    st->fresh = false;
    bool insert = gInsertMode;
    gInsertMode = true;
    bool whole = true;
    for (char c : text)
        whole = typeChar(fi, n, c) && whole;
    gInsertMode = insert;
    st->edited = true;
    fi->changed = true;
    return whole;
}

// A mask of free characters in two groups (the ZIP code "ccccc-cccc") is
// whole with its second group left empty: the value is the first group, and
// the separator typed after it goes too. True when that is what was typed.
bool OptionalTailLeftEmpty(FieldState* st, const std::string& mask)
{
    const size_t separator = mask.find_first_not_of('c');
    if (separator == std::string::npos || separator == 0 ||
        mask.find_first_not_of('c', separator + 1) != std::string::npos ||
        separator + 1 == mask.size())
        return false;
    std::string typed = st->text;
    while (!typed.empty() && typed.back() == ' ')
        typed.pop_back();
    if (typed.size() == separator + 1 && typed[separator] == mask[separator])
        typed.pop_back();
    if (typed.size() != separator || typed.find(' ') != std::string::npos ||
        typed.find(mask[separator]) != std::string::npos)
        return false;
    st->text = typed;
    st->cursor = typed.size();
    return true;
}

// The check made when the cursor leaves a field that was typed into: the
// reason it is refused, or empty. Numbers are written in their picture's
// form (decimals filled in) when accepted.
std::string checkLeave(FormImpl* fi, int n)
{
    ScreenField* f = fieldDef(fi, n);
    FieldState* st = fieldState(fi, n);
    if (f && st && isChoice(f) && st->choiceRefused) {
        // keys typed on a choice field that took none of them (a text meant
        // for the next field): the cursor stays, so the text is not lost
        // while every later field takes what was meant for the one before
        int def = 1;
        std::string options;
        for (const std::string& item : fx::splitChoices(f->choices, &def))
            options += (options.empty() ? "" : ", ") + fx::trimmed(item);
        constexpr size_t kStatusWidth = FX_STATUS_LINE_WIDTH;
        constexpr size_t kShortest = 12;  // what is shown of the text typed, at least
        std::string why = " is no option (" + options + "): Backspace, then type one.";
        if (why.size() + kShortest > kStatusWidth)
            why = " is no option here: Backspace, then type one or press Space.";
        std::string typed = st->choiceRefusedText;
        const size_t room = kStatusWidth - why.size() - 2;
        if (typed.size() > room)
            typed = typed.substr(0, room - 3) + "...";
        return fx::quote(typed) + why;
    }
    if (!f || !st || !st->edited || isChoice(f))
        return std::string();
    PictureKind k = fx::pictureKind(pictureText(f).c_str());
    std::string t = fx::trimmed(st->text);
    if (k.kind == PictureKind::Number) {
        if (t.empty())
            return std::string();
        const std::string notANumber = " is not a number: " + numberForm(k) + ".";
        double v = 0;
        if (k.packs) {
            if (FxParseNumber(t.c_str(), 0, &v) != 0)
                return refusedValue(t, notANumber);
            return std::string();
        }
        char* end = nullptr;
        v = std::strtod(t.c_str(), &end);
        if (*end || t == "-" || t == "." || t == "-." || !std::isfinite(v))
            return refusedValue(t, notANumber);
        if (!k.sign && v < 0)
            return refusedValue(t, " is refused: this field takes no minus sign.");
        char buf[320];
        std::snprintf(buf, sizeof buf, "%.*f", k.decimals, v);
        std::string s = buf;
        if (s == "-0" || s.rfind("-0.", 0) == 0) {
            bool zero = s.find_first_of("123456789") == std::string::npos;
            if (zero)
                s.erase(0, 1);
        }
        if (k.width > 0 && static_cast<int>(s.size()) > k.width) {
            // the largest number the field takes, when it reads at a glance
            const int whole = k.width - (k.decimals > 0 ? k.decimals + 1 : 0);
            if (whole < 1 || k.width > 16)
                return refusedValue(t, " is too large for this field.");
            const std::string largest =
                std::string(static_cast<size_t>(whole), '9') +
                (k.decimals > 0 ? "." + std::string(static_cast<size_t>(k.decimals), '9') : "");
            return refusedValue(t, " is too large: this field takes at most " + largest + ".");
        }
        st->text = s;
        st->cursor = s.size();
        return std::string();
    }
    if (k.kind == PictureKind::Mask) {
        std::string filled;
        for (char c : t)
            if (c != ' ' && c != '/' && c != '-' && c != '.')
                filled += c;
        if (filled.empty())
            return std::string();  // an empty mask field is "no value"
        // a four-digit year typed with two digits is written in full
        if (k.date && k.mask == "nn/nn/nnnn" && filled.size() == 6 &&
            fx::trimmed(st->text).size() == 8 &&
            FxPictureMatch(fx::trimmed(st->text).c_str(), "nn/nn/nn") == 0) {
            const int yy = std::atoi(filled.substr(4).c_str());
            st->text = fx::trimmed(st->text).substr(0, 6) +
                       std::to_string(yy < 50 ? 2000 + yy : 1900 + yy);
            st->cursor = st->text.size();
        }
        if (OptionalTailLeftEmpty(st, k.mask))
            return std::string();
        if (FxPictureMatch(st->text.c_str(), k.mask.c_str()) != 0)
            return refusedValue(fx::trimmed(st->text),
                                std::string(k.date                        ? " is not a whole date"
                                            : k.mask.starts_with("nn:nn") ? " is not a whole time"
                                                                          : " is not complete") +
                                    ": type " + maskForm(k) + ".");
        if (k.date && !FxDateValid(st->text.c_str()))
            return notADate(st->text, k);
    }
    return std::string();
}

}  // namespace fx::scr
