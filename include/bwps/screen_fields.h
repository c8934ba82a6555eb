// bwps/screen_fields.h: screen field tables written as constants.
//
//   constexpr std::array<ScreenField, 3> kFields{{
//       bwps::Field(1, 2, 24, "%-18s"),
//       bwps::Field(2, 3, 24, "%-143s").Exit(OnFolderLeft),
//       {},   // a zero field ends the table
//   }};
//
// The framework reads a loaded table in place, so the screen copies the
// constant into storage that lives as long as its form.
#ifndef BWPS_SCREEN_FIELDS_H
#define BWPS_SCREEN_FIELDS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "fx.h"

namespace bwps {

// The prompt of a field that is only shown: a number no string has, so the
// prompt line stays empty while the cursor passes it.
inline constexpr int kShownOnlyPrompt = 1;

// A ScreenField built at compile time; the setters chain.
struct FieldSpec {
    ScreenField field{};

    constexpr FieldSpec& Choices(const char* list)
    {
        field.choices = list;
        return *this;
    }
    constexpr FieldSpec& Exit(FxHandler handler)
    {
        field.exitHandler = handler;
        return *this;
    }
    constexpr FieldSpec& Entry(FxHandler handler)
    {
        field.entryHandler = handler;
        return *this;
    }
    constexpr FieldSpec& DisplayOnly()
    {
        field.displayOnly = 1;
        return *this;
    }
    constexpr FieldSpec& Prompt(uint16_t number)
    {
        field.prompt = number;
        return *this;
    }
    constexpr FieldSpec& Flags(uint16_t flags)
    {
        field.flags = flags;
        return *this;
    }
    constexpr operator ScreenField() const { return field; }
};

// Field number, row and column inside the window, picture (at most 15
// characters: a longer one does not compile).
template <std::size_t N>
constexpr FieldSpec Field(uint8_t number, uint8_t row, uint8_t column, const char (&picture)[N])
{
    static_assert(N <= sizeof(ScreenField::picture), "a picture has at most 15 characters");
    FieldSpec spec;
    spec.field.number = number;
    spec.field.row = row;
    spec.field.column = column;
    for (std::size_t i = 0; i < N; ++i)
        spec.field.picture[i] = picture[i];
    return spec;
}

// The field table of an editor with user-defined values: the fields before
// (numbers 1 to B), the six text, four amount and two date labels of the
// values (captions from column 2, one a row from firstRow) and the values
// beside them (from column 34, their help valuePrompt), then the fields
// after.
template <std::size_t B, std::size_t A>
constexpr std::array<ScreenField, B + 24 + A> WithUdfFields(
    const std::array<ScreenField, B>& before, uint8_t firstRow, uint16_t valuePrompt,
    const std::array<ScreenField, A>& after)
{
    std::array<ScreenField, B + 24 + A> all{};
    std::size_t at = 0;
    for (const ScreenField& f : before)
        all[at++] = f;
    for (uint8_t i = 0; i < 12; ++i) {
        const auto number = static_cast<uint8_t>(B + 1 + i);
        const auto row = static_cast<uint8_t>(firstRow + i);
        all[at++] = Field(number, row, 2, "%-30s")
                        .Prompt(kShownOnlyPrompt)
                        .DisplayOnly()
                        .Flags(FX_FIELD_CAPTION);
    }
    for (uint8_t i = 0; i < 12; ++i) {
        const auto number = static_cast<uint8_t>(B + 13 + i);
        const auto row = static_cast<uint8_t>(firstRow + i);
        all[at++] = i < 6    ? Field(number, row, 34, "%-40s").Prompt(valuePrompt)
                    : i < 10 ? Field(number, row, 34, "%10.2f").Prompt(valuePrompt)
                             : Field(number, row, 34, "nn/nn/nnnn").Prompt(valuePrompt);
    }
    for (const ScreenField& f : after)
        all[at++] = f;
    return all;
}

}  // namespace bwps

#endif
