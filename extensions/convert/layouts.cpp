/*
 * Builds a record of the current layout from an older one by a table of moves, and adds helpers
 * that read and write numbers and texts at byte offsets. Apply clears the new record and runs the
 * moves from offset zero; ApplyAt runs them from given bases without clearing. Numbers are copied
 * byte by byte with memcpy, so offsets need no alignment and values keep the host's byte order.
 */
#include "extensions/convert/layouts.h"

#include <cstdio>
#include <cstring>

#include "bwps/fixed_text.h"
#include "fx.h"

namespace bwps1::convert {

void ApplyAt(std::span<const Move> moves, const uint8_t* old, size_t oldBase, uint8_t* out,
             size_t newBase)
{
    for (const Move& m : moves) {
        const uint8_t* from = old + oldBase + m.from;
        uint8_t* to = out + newBase + m.to;
        if (m.kind == Kind::Bytes) {
            std::memcpy(to, from, m.width);
            continue;
        }
        size_t n = 0;
        // For a Text move of width 8 with old bytes "AB", a zero and then other bytes, the result
        // is "AB" followed by six zeros. Whatever follows a text's zero is never carried.
        while (n < m.width && from[n] != 0)
            ++n;
        std::memset(to, 0, m.width);
        std::memcpy(to, from, n);
    }
}

void Apply(const Layout& layout, const uint8_t* old, uint8_t* out)
{
    // The caller's buffer must hold at least the new length.
    std::memset(out, 0, layout.newLength);
    ApplyAt(layout.moves, old, 0, out, 0);
}

void PutText(uint8_t* out, size_t offset, size_t width, const char* text)
{
    bwps::text::Fill(reinterpret_cast<char*>(out + offset), width, text, '\0');
}

int16_t Get16(const uint8_t* record, size_t offset)
{
    int16_t v;
    std::memcpy(&v, record + offset, 2);
    return v;
}

int32_t Get32(const uint8_t* record, size_t offset)
{
    int32_t v;
    std::memcpy(&v, record + offset, 4);
    return v;
}

double GetAmount(const uint8_t* record, size_t offset)
{
    double v;
    std::memcpy(&v, record + offset, 8);
    return v;
}

void Put16(uint8_t* record, size_t offset, int16_t value)
{
    std::memcpy(record + offset, &value, 2);
}
void Put32(uint8_t* record, size_t offset, int32_t value)
{
    std::memcpy(record + offset, &value, 4);
}
void PutAmount(uint8_t* record, size_t offset, double value)
{
    std::memcpy(record + offset, &value, 8);
}

void RightAlignText(uint8_t* record, size_t offset, int width)
{
    // The zeroed 64-byte copy ends the text with a zero. Width must stay under 64, since width + 1
    // bytes are written back, the zero included.
    char text[64] = {};
    std::memcpy(text, record + offset, static_cast<size_t>(width));
    FxRightAlignNumber(text, width);
    std::memcpy(record + offset, text, static_cast<size_t>(width) + 1);
}

void PadTextBlanks(uint8_t* record, size_t offset, int width)
{
    char* field = reinterpret_cast<char*>(record + offset);
    const auto size = static_cast<size_t>(width);
    // At most width - 1 characters are taken as the text, leaving room for the zero.
    const std::string text = bwps::text::FieldText(field, size - 1);
    bwps::text::Put(field, size, text, ' ');
}

}  // namespace bwps1::convert
