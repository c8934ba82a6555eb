// bwps/stored_text.h: a text set into a record field, and a key built from
// a code, in the form the file's layout declares (bwps/records/text_forms.h).
// Every writer and every reader of a text key goes through these, so that
// what one path writes another finds.
#ifndef BWPS_STORED_TEXT_H
#define BWPS_STORED_TEXT_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bwps/export.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/keys.h"
#include "bwps/records/text_forms.h"
#include "bwps/table.h"
#include "recman.h"

namespace bwps::text {

// The padding byte of the file's texts, or of its text field at `offset`.
constexpr char PadOf(FileNo file)
{
    return records::PaddingOf(file) == records::TextPadding::Nuls ? '\0' : ' ';
}
constexpr char PadOf(FileNo file, int offset)
{
    return records::PaddingOf(file, offset) == records::TextPadding::Nuls ? '\0' : ' ';
}

// Sets a text field: the text without its trailing blanks, cut to width-1
// bytes, then `pad` and a NUL.
inline void PutPadded(char* field, std::size_t width, std::string_view text, char pad)
{
    const std::size_t last = text.find_last_not_of(' ');
    Put(field, width,
        last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1), pad);
}

// Sets a text field in the padding given: as PutPadded, but where the
// padding lets a text take the whole field, a text of `width` bytes or more
// fills it (its first `width` bytes, no NUL).
inline void PutInForm(char* field, std::size_t width, std::string_view text,
                      records::TextPadding padding)
{
    const std::size_t last = text.find_last_not_of(' ');
    const std::size_t length = last == std::string_view::npos ? 0 : last + 1;
    if (padding == records::TextPadding::BlanksOrFull && width > 0 && length >= width) {
        std::memcpy(field, text.data(), width);
        return;
    }
    PutPadded(field, width, text, padding == records::TextPadding::Nuls ? '\0' : ' ');
}

// The text with every letter of the stored code page upper-cased.
BWPS_EXPORT std::string UpperStoredText(std::string_view text);

// The text as the field at `offset` of a record of `file` keeps its
// letters.
inline std::string InStoredCase(FileNo file, int offset, std::string_view text)
{
    return records::CaseOf(file, offset) == records::TextCase::Upper ? UpperStoredText(text)
                                                                     : std::string(text);
}

// Sets a text field of a record of `file` in the padding of the file's
// texts (a field whose form is declared on its own is set with
// PutStoredAt).
inline void PutStored(FileNo file, char* field, std::size_t width, std::string_view text)
{
    PutPadded(field, width, text, PadOf(file));
}

template <std::size_t N>
void PutStored(FileNo file, char (&field)[N], std::string_view text)
{
    PutStored(file, field, N, text);
}

// Sets the text field at `offset` of a record of `file` in its form: its
// padding, and its letters upper-cased where the field keeps them so.
inline void PutStoredAt(FileNo file, void* record, int offset, std::size_t width,
                        std::string_view text)
{
    PutInForm(static_cast<char*>(record) + offset, width, InStoredCase(file, offset, text),
              records::PaddingOf(file, offset));
}

// The key of a code of the file's code field, the record's first field
// (`width` bytes at the start of the key; the rest of the key is left as
// it is), in that field's form.
inline void StoredKey(FileNo file, char* key, std::size_t width, std::string_view code)
{
    PutStoredAt(file, key, 0, width, code);
}

// The key of a code of the file's text field at `offset` (a key that
// begins with that field): `width` bytes at the start of `key`, in the
// field's form.
inline void StoredKeyOf(FileNo file, int offset, char* key, std::size_t width,
                        std::string_view code)
{
    PutInForm(key, width, InStoredCase(file, offset, code), records::PaddingOf(file, offset));
}

// The field holds its text in the form `pad` gives: after the text only
// padding, up to a NUL in the last byte. A field filled to its width (no
// NUL) is not in the form; an empty one (blanks or NULs alone) is in either.
inline bool InPaddedForm(const char* field, std::size_t width, char pad)
{
    if (width == 0)
        return true;
    if (field[width - 1] != '\0')
        return false;
    std::size_t textEnd = strnlen(field, width);
    while (textEnd > 0 && field[textEnd - 1] == ' ')
        --textEnd;
    if (textEnd == 0)
        return true;
    for (std::size_t i = textEnd; i + 1 < width; ++i)
        if (field[i] != pad)
            return false;
    return true;
}

// The field holds its text in the padding given (see InPaddedForm); where
// the padding lets a text take the whole field, a field without a NUL is in
// the form when its text fills it (its last byte not a blank).
inline bool InForm(const char* field, std::size_t width, records::TextPadding padding)
{
    if (padding == records::TextPadding::BlanksOrFull && width > 0 && field[width - 1] != '\0')
        return field[width - 1] != ' ' && strnlen(field, width) == width;
    return InPaddedForm(field, width, padding == records::TextPadding::Nuls ? '\0' : ' ');
}

// The text field at `offset` of a record of `file` is in its declared form:
// its padding, and its letters upper-cased where the field keeps them so.
inline bool InStoredForm(FileNo file, const void* record, int offset, std::size_t width)
{
    const char* field = static_cast<const char*>(record) + offset;
    if (!InForm(field, width, records::PaddingOf(file, offset)))
        return false;
    if (records::CaseOf(file, offset) != records::TextCase::Upper)
        return true;
    const std::string_view text(field, strnlen(field, width));
    return UpperStoredText(text) == text;
}

// The text field at `offset` brought into its declared form (its text kept).
inline void ToStoredForm(FileNo file, void* record, int offset, std::size_t width)
{
    char* field = static_cast<char*>(record) + offset;
    const std::string text = FieldTrimRight(field, width);
    PutStoredAt(file, record, offset, width, text);
}

// A text field a key of the file holds: a string segment.
struct KeyText {
    int offset;
    int width;
};

// The text fields the keys of the open file hold, each once.
inline std::vector<KeyText> KeyTextsOf(const Table& file)
{
    std::vector<KeyText> texts;
    std::vector<uint8_t> info(RECMAN_STAT_BUFFER);
    for (int key = 0; key < RECMAN_MAX_SEGMENTS; ++key) {
        auto* segment = static_cast<const TagKeySegment*>(file.KeyInfo(info.data(), key));
        if (segment == nullptr)
            break;
        for (int i = 0; i < RECMAN_MAX_SEGMENTS; ++i, ++segment) {
            if (segment->Type == KT_STRING || segment->Type == KT_ZSTRING) {
                const KeyText text{segment->Position - 1, segment->Length};
                bool known = false;
                for (const KeyText& t : texts)
                    known = known || (t.offset == text.offset && t.width == text.width);
                if (!known && text.offset >= 0 && text.width > 0)
                    texts.push_back(text);
            }
            if (!(segment->Flags & KF_SEGMENTED))
                break;
        }
    }
    return texts;
}

// Whether the key text `t` of a record of `file` (of `length` bytes) is
// judged against its declared form: a text that ends inside its segment (a
// NUL at the segment's last byte), or that of a field whose text may take
// its whole width.
inline bool JudgedKeyText(FileNo file, const KeyText& t, const char* bytes, int length)
{
    if (t.offset + t.width > length)
        return false;
    if (bytes[t.offset + t.width - 1] == '\0')
        return true;
    const records::FieldForm* form = records::FormOf(file, t.offset);
    return form != nullptr && form->width == t.width &&
           form->padding == records::TextPadding::BlanksOrFull;
}

// The key texts of a record of `file` (of `length` bytes) that are not in
// the form the layout declares (those JudgedKeyText judges).
inline int KeyTextsOutOfForm(FileNo file, const std::vector<KeyText>& texts, const void* record,
                             int length)
{
    int count = 0;
    const auto* bytes = static_cast<const char*>(record);
    for (const KeyText& t : texts)
        if (JudgedKeyText(file, t, bytes, length) &&
            !InStoredForm(file, record, t.offset, static_cast<std::size_t>(t.width)))
            ++count;
    return count;
}

// Puts the key texts of a record into the declared form; the count mended.
inline int MendKeyTexts(FileNo file, const std::vector<KeyText>& texts, void* record, int length)
{
    int count = 0;
    auto* bytes = static_cast<char*>(record);
    for (const KeyText& t : texts)
        if (JudgedKeyText(file, t, bytes, length) &&
            !InStoredForm(file, record, t.offset, static_cast<std::size_t>(t.width))) {
            ToStoredForm(file, record, t.offset, static_cast<std::size_t>(t.width));
            ++count;
        }
    return count;
}

}  // namespace bwps::text

#endif
