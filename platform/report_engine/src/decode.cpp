// The one reading of the engine's request blocks: the engine decodes every
// block it is sent with it, and the tests check the writer's blocks by it.
#include <algorithm>
#include <cstring>

#include "report_engine.h"

namespace {

// Copies a counted text that follows a block's fixed part. Because the caller passes `room` as the
// bytes left after the text offset, the copy never reads past the block. For example, a textLength
// of 50 with only 30 bytes left copies 30, and a negative length copies nothing.
void TextInto(EngDecoded* out, const char* text, int length, int room)
{
    length = std::clamp(length, 0, std::min<int>(room, ENGINE_TEXT_MAX));
    std::memcpy(out->text, text, static_cast<size_t>(length));
    out->text[length] = '\0';
    // Ends the result at the first NUL byte inside the copied span, so `text` never holds bytes
    // after an embedded terminator.
    out->text[strnlen(out->text, static_cast<size_t>(length))] = '\0';
}

// Reads a fixed-width name field that may lack a terminating NUL. strnlen stops at the field size,
// and the result is also capped at ENGINE_TEXT_MAX before it is terminated.
void NameInto(EngDecoded* out, const char* name, size_t size)
{
    const size_t n = std::min(strnlen(name, size), static_cast<size_t>(ENGINE_TEXT_MAX));
    std::memcpy(out->text, name, n);
    out->text[n] = '\0';
}

}  // namespace

// Returns 0 when the block is understood and -1 for a null pointer, a block shorter than its
// header, an unknown code, or a block shorter than its command's layout. `size` is the byte count
// the caller vouches for, and every length check compares against it.
extern "C" ENGINE_API int EngDecode(const void* block, int size, EngDecoded* out)
{
    if (block == nullptr || out == nullptr || size < static_cast<int>(sizeof(EngHead)))
        return -1;
    // Everything is zeroed first, so any field a case does not set reads as zero and `text` reads
    // as empty.
    std::memset(out, 0, sizeof *out);
    EngHead head;
    // The header is copied out rather than read in place, so the block needs no particular
    // alignment for this read.
    std::memcpy(&head, block, sizeof head);
    out->code = head.code;
    out->length = head.length;
    auto need = [&](int n) { return size >= n; };
    switch (head.code) {
        case ENG_CMD_OPEN: {
            if (!need(sizeof(EngOpen)))
                return -1;
            const auto* b = static_cast<const EngOpen*>(block);
            out->number = b->window;
            out->style = b->kind;
            out->width = b->paperWidth;
            out->height = b->paperHeight;
            out->value1 = b->paperCode;
            out->value2 = b->orientation;
            NameInto(out, b->title, sizeof b->title);
            return 0;
        }
        case ENG_CMD_IDENTITY: {
            if (!need(sizeof(EngIdentity)))
                return -1;
            const auto* b = static_cast<const EngIdentity*>(block);
            NameInto(out, b->product, sizeof b->product);
            out->value1 = b->one;
            return 0;
        }
        case ENG_CMD_MARGINS: {
            if (!need(sizeof(EngMargins)))
                return -1;
            const auto* b = static_cast<const EngMargins*>(block);
            out->column = b->margin[0];
            out->line = b->margin[1];
            out->column2 = b->margin[2];
            out->line2 = b->margin[3];
            return 0;
        }
        // ENG_CMD_5 shares the one-byte layout of a font selection and is decoded the same way.
        case ENG_CMD_5:
        case ENG_CMD_SELECT_FONT: {
            if (!need(sizeof(EngByte)))
                return -1;
            out->font = static_cast<const EngByte*>(block)->value;
            return 0;
        }
        case ENG_CMD_PAGE_FORMAT: {
            if (!need(sizeof(EngPageFormat)))
                return -1;
            const auto* b = static_cast<const EngPageFormat*>(block);
            out->style = b->mode;
            out->width = b->pitch;
            out->number = b->fixedPageLines;
            out->value1 = b->value1;
            out->value2 = b->value2;
            return 0;
        }
        case ENG_CMD_FONT: {
            if (!need(sizeof(EngFont)))
                return -1;
            const auto* b = static_cast<const EngFont*>(block);
            out->font = b->font;
            out->height = b->value;
            out->style = b->style;
            out->value1 = b->colour;
            NameInto(out, b->face, sizeof b->face);
            return 0;
        }
        // Carries nothing past its header, so only code and length are filled.
        case ENG_CMD_128:
            return 0;
        case ENG_CMD_139:
        case ENG_CMD_BLOCK_END:
        case ENG_QUERY_LINE_STEP: {
            if (!need(sizeof(EngWord)))
                return -1;
            // Each of these three codes carries a single word, which is stored in both `number`
            // and `line` so each reader can take the field it uses.
            out->number = static_cast<const EngWord*>(block)->value;
            out->line = static_cast<int>(out->number);
            return 0;
        }
        case ENG_CMD_STRING: {
            // Only the fixed part before `text` must be present. The text itself is bounded by
            // whatever bytes remain.
            if (!need(static_cast<int>(offsetof(EngString, text))))
                return -1;
            const auto* b = static_cast<const EngString*>(block);
            out->column = b->column;
            out->line = b->line;
            out->align = b->align;
            out->font = b->font;
            out->width = b->width;
            out->cellFormat = b->cellFormat;
            // Any value other than 1 reads as not a number cell.
            out->numberCell = b->numberCell == 1 ? 1 : 0;
            TextInto(out, b->text, b->textLength,
                     size - static_cast<int>(offsetof(EngString, text)));
            return 0;
        }
        case ENG_CMD_OUT_TEXT: {
            if (!need(sizeof(EngOutText)))
                return -1;
            const auto* b = static_cast<const EngOutText*>(block);
            out->column = b->startColumn;
            out->line = b->line;
            out->column2 = b->endColumn;
            out->line2 = b->line2;
            out->fill = b->fill;
            out->fillCode = b->fillCode;
            return 0;
        }
        case ENG_CMD_BOX: {
            if (!need(sizeof(EngBox)))
                return -1;
            const auto* b = static_cast<const EngBox*>(block);
            out->column = b->x1;
            out->line = b->y1;
            out->column2 = b->x2;
            out->line2 = b->y2;
            out->style = b->style;
            out->number = b->value;
            return 0;
        }
        case ENG_CMD_PICTURE: {
            if (!need(sizeof(EngPicture)))
                return -1;
            const auto* b = static_cast<const EngPicture*>(block);
            out->column = b->column;
            out->line = b->line;
            out->height = b->height;
            out->width = b->widthCode;
            out->style = b->flag;
            NameInto(out, b->file, sizeof b->file);
            return 0;
        }
        case ENG_CMD_FORM_FILE: {
            if (!need(sizeof(EngFormFile)))
                return -1;
            // Takes at most 260 bytes of the file name.
            NameInto(out, static_cast<const EngFormFile*>(block)->file, 260);
            return 0;
        }
        case ENG_CMD_FORMATTED: {
            if (!need(static_cast<int>(offsetof(EngFormatted, text))))
                return -1;
            const auto* b = static_cast<const EngFormatted*>(block);
            out->column = b->column;
            out->line = b->line;
            out->align = b->align;
            out->font = b->font;
            TextInto(out, b->text, b->textLength,
                     size - static_cast<int>(offsetof(EngFormatted, text)));
            return 0;
        }
        case ENG_CMD_TEXT_BOX: {
            if (!need(static_cast<int>(offsetof(EngTextBox, text))))
                return -1;
            const auto* b = static_cast<const EngTextBox*>(block);
            out->column = b->column;
            out->line = b->line;
            out->style = b->style;
            out->value1 = b->value1;
            out->value2 = b->value2;
            // The length is made unsigned before capping. A negative textLength therefore becomes
            // the cap, and TextInto then limits it to the bytes left, whereas the other text
            // commands turn a negative length into nothing.
            TextInto(out, b->text,
                     static_cast<int>(
                         std::min<uint32_t>(static_cast<uint32_t>(b->textLength), ENGINE_TEXT_MAX)),
                     size - static_cast<int>(offsetof(EngTextBox, text)));
            return 0;
        }
        case ENG_CMD_CELL_FORMAT: {
            if (!need(sizeof(EngCellFormat)))
                return -1;
            out->cellFormat = static_cast<const EngCellFormat*>(block)->format;
            return 0;
        }
        case ENG_CMD_FONT_BASE: {
            if (!need(sizeof(EngFontBase)))
                return -1;
            const auto* b = static_cast<const EngFontBase*>(block);
            out->font = b->font;
            out->number = b->value;
            return 0;
        }
        case ENG_CMD_BLOCK_BEGIN:
        case ENG_CMD_BLOCK_FONT:
        case ENG_QUERY_BLOCK_HEIGHT: {
            if (!need(sizeof(EngTwoWords)))
                return -1;
            // The second word goes to both `font` and `height`: block begin and block font read it
            // as a font, and the block-height query reads it as a height.
            const auto* b = static_cast<const EngTwoWords*>(block);
            out->line = b->first;
            out->font = b->second;
            out->height = b->second;
            return 0;
        }
        case ENG_CMD_PAGE_END: {
            if (!need(sizeof(EngPageEnd)))
                return -1;
            out->number = static_cast<const EngPageEnd*>(block)->page;
            return 0;
        }
        case ENG_QUERY_METRICS:
            // Only the size is checked. The engine's query writes the metrics into the block, so
            // nothing is read from it.
            return need(ENGINE_METRICS_SIZE) ? 0 : -1;
        default:
            return -1;
    }
}
