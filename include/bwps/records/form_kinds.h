/* bwps/records/form_kinds.h: the kinds of stored form a record field takes
 * and the builders of a layout's declaration (bwps/records/field_forms.h).
 * A layout's declaration names every byte of its record once, field by
 * field in the order of their offsets; a declaration that leaves a byte
 * out, or names one twice, does not compile.
 */
#ifndef BWPS_RECORDS_FORM_KINDS_H
#define BWPS_RECORDS_FORM_KINDS_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace bwps::records {

enum class TextPadding : uint8_t {
    Nuls,    // the text, then NULs
    Blanks,  // the text, then blanks up to the field's last byte (a NUL)
    // as Blanks, but a text as long as the field takes its last byte too
    // and has no NUL after it
    BlanksOrFull
};

// How a text field's letters are kept: as given, or upper-cased (every
// letter of the stored code page: é is kept as É). A code its editor
// upper-cases as it is typed is kept upper-cased by every writer.
enum class TextCase : uint8_t {
    AsGiven,
    Upper
};

// Where a text stands in its field: from its first byte, or, for a text
// that is a number (digits only), right-aligned in blanks up to the
// field's last byte but one (its last byte a NUL, or, where the padding
// lets a text fill the field, the field's width): a number a counter gives
// out, kept so that its texts sort as numbers. A text that is not a number
// stands from the first byte in such a field too.
enum class TextAlign : uint8_t {
    Left,
    RightNumber
};

enum class FieldKind : uint8_t {
    Text,    // a text: its padding, letters, alignment and default
    Flag,    // one character, one of the values the field keeps
    Number,  // a binary number, date or amount (IEEE), with its decimals where it carries them
    Bytes    // bytes kept as their writer keeps them: texts kept in a stored form of their
             // own (passwords, rights), blocks carried unchanged, reserved bytes
};

// The form of one field: `width` bytes at `offset` of the record.
//   Text    padding, letters, alignment; `initial` the text a new record's
//           field is given when its writer is given none ("" when none)
//   Flag    `values` the characters the field keeps (null: any character,
//           kept as written); `initial` the value a new record's field is
//           given ("" when none); `unset` the value a NUL in the field stands
//           for, which the field then keeps in its place (null: the field
//           may hold NUL, not set)
//   Number  `decimals` the decimals an amount carries (-1: none given)
struct FieldForm {
    int16_t offset = 0;
    int16_t width = 0;
    FieldKind kind = FieldKind::Bytes;
    TextPadding padding = TextPadding::Nuls;
    TextCase letters = TextCase::AsGiven;
    TextAlign align = TextAlign::Left;
    int8_t decimals = -1;
    const char* initial = "";
    const char* values = nullptr;
    const char* unset = nullptr;
    // Text: what an empty field once held where its writers kept the
    // picture it is typed in ("(   )    -    " for a telephone): kept empty
    const char* picture = nullptr;
};

// The form of a record: its fields in the order of their offsets, every
// byte in one of them.
template <std::size_t N>
using Forms = std::array<FieldForm, N>;

namespace form {

constexpr TextPadding N = TextPadding::Nuls;
constexpr TextPadding B = TextPadding::Blanks;
constexpr TextPadding BF = TextPadding::BlanksOrFull;
constexpr TextCase Up = TextCase::Upper;
constexpr TextCase As = TextCase::AsGiven;

constexpr Forms<1> Text(std::size_t offset, std::size_t width, TextPadding padding,
                        TextCase letters, const char* initial = "")
{
    FieldForm f;
    f.offset = static_cast<int16_t>(offset);
    f.width = static_cast<int16_t>(width);
    f.kind = FieldKind::Text;
    f.padding = padding;
    f.letters = letters;
    f.initial = initial;
    return {f};
}

// A text typed in a picture (a telephone's): kept empty when nothing was
// typed in it, never as the picture.
constexpr Forms<1> Typed(const Forms<1>& text, const char* picture)
{
    Forms<1> f = text;
    f[0].picture = picture;
    return f;
}

// A number a counter gives out, kept as a text right-aligned in blanks.
constexpr Forms<1> RightNumber(std::size_t offset, std::size_t width,
                               TextPadding padding = TextPadding::Nuls)
{
    Forms<1> f = Text(offset, width, padding, TextCase::AsGiven);
    f[0].align = TextAlign::RightNumber;
    return f;
}

// `count` texts of `width` bytes one after another.
template <std::size_t Count>
constexpr Forms<Count> Texts(std::size_t offset, std::size_t width, TextPadding padding,
                             TextCase letters)
{
    Forms<Count> all{};
    for (std::size_t i = 0; i < Count; ++i)
        all[i] = Text(offset + i * width, width, padding, letters)[0];
    return all;
}

constexpr Forms<1> Flag(std::size_t offset, const char* values, const char* initial = "",
                        const char* unset = nullptr)
{
    FieldForm f;
    f.offset = static_cast<int16_t>(offset);
    f.width = 1;
    f.kind = FieldKind::Flag;
    f.values = values;
    f.initial = initial;
    f.unset = unset;
    return {f};
}

// `count` flags one after another, each of the same values.
template <std::size_t Count>
constexpr Forms<Count> Flags(std::size_t offset, const char* values, const char* initial = "",
                             const char* unset = nullptr)
{
    Forms<Count> all{};
    for (std::size_t i = 0; i < Count; ++i)
        all[i] = Flag(offset + i, values, initial, unset)[0];
    return all;
}

// One character kept as written.
constexpr Forms<1> Char(std::size_t offset)
{
    return Flag(offset, nullptr);
}

constexpr Forms<1> Number(std::size_t offset, std::size_t width, int decimals = -1)
{
    FieldForm f;
    f.offset = static_cast<int16_t>(offset);
    f.width = static_cast<int16_t>(width);
    f.kind = FieldKind::Number;
    f.decimals = static_cast<int8_t>(decimals);
    return {f};
}

constexpr Forms<1> Bytes(std::size_t offset, std::size_t width)
{
    FieldForm f;
    f.offset = static_cast<int16_t>(offset);
    f.width = static_cast<int16_t>(width);
    f.kind = FieldKind::Bytes;
    return {f};
}

// A record of another layout inside this one, at `offset`.
template <std::size_t M>
constexpr Forms<M> Record(std::size_t offset, const Forms<M>& inner)
{
    Forms<M> moved = inner;
    for (FieldForm& f : moved)
        f.offset = static_cast<int16_t>(f.offset + offset);
    return moved;
}

// `count` records of another layout one after another.
template <std::size_t Count, std::size_t M>
constexpr Forms<Count * M> Records(std::size_t offset, std::size_t size, const Forms<M>& inner)
{
    Forms<Count * M> all{};
    for (std::size_t i = 0; i < Count; ++i)
        for (std::size_t j = 0; j < M; ++j) {
            all[i * M + j] = inner[j];
            all[i * M + j].offset = static_cast<int16_t>(inner[j].offset + offset + i * size);
        }
    return all;
}

// The forms of a record kept as the defaults a new record starts from:
// its flags may be left unset (NUL), a new record taking its own default
// in their place.
template <std::size_t M>
constexpr Forms<M> Unsettled(const Forms<M>& forms)
{
    Forms<M> all = forms;
    for (FieldForm& f : all)
        if (f.kind == FieldKind::Flag)
            f.unset = nullptr;
    return all;
}

// The parts of a layout one after another.
template <std::size_t... M>
constexpr Forms<(M + ...)> Join(const Forms<M>&... parts)
{
    Forms<(M + ...)> all{};
    std::size_t at = 0;
    (([&] {
         for (const FieldForm& f : parts)
             all[at++] = f;
     }()),
     ...);
    return all;
}

// The fields lie one after another from offset 0 to `size`: every byte of
// the record in one field, none in two.
template <std::size_t M>
constexpr bool Tiles(const Forms<M>& forms, std::size_t size)
{
    std::size_t at = 0;
    for (const FieldForm& f : forms) {
        if (f.width <= 0 || static_cast<std::size_t>(f.offset) != at)
            return false;
        at += static_cast<std::size_t>(f.width);
    }
    return at == size;
}

}  // namespace form
}  // namespace bwps::records

#endif
