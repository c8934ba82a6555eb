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

// The text with every letter of the stored code page upper-cased.
BWPS_EXPORT std::string UpperStoredText(std::string_view text);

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

// A text that is a number: digits only.
inline bool IsNumberText(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The text as a field of `width` bytes aligned so keeps it: a number
// right-aligned in blanks up to the field's last byte but one; any other
// text as given.
inline std::string AlignedText(std::string_view text, std::size_t width, records::TextAlign align)
{
    if (align != records::TextAlign::RightNumber || width < 2)
        return std::string(text);
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    if (first == std::string_view::npos)
        return std::string();
    const std::string_view number = text.substr(first, last - first + 1);
    if (!IsNumberText(number) || number.size() > width - 1)
        return std::string(text);
    return std::string(width - 1 - number.size(), ' ') + std::string(number);
}

// Sets a text field in its declared form: its padding, alignment and
// letters.
inline void PutInFieldForm(const records::FieldForm& form, char* field, std::size_t width,
                           std::string_view text)
{
    if (form.picture != nullptr && TrimRight(text) == TrimRight(form.picture))
        text = std::string_view();
    const std::string cased =
        form.letters == records::TextCase::Upper ? UpperStoredText(text) : std::string(text);
    PutInForm(field, width, AlignedText(cased, width, form.align), form.padding);
}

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
    char* field = static_cast<char*>(record) + offset;
    const records::FieldForm* form = records::FormOf(file, offset);
    if (form != nullptr && form->kind == records::FieldKind::Text) {
        PutInFieldForm(*form, field, width, text);
        return;
    }
    PutInForm(field, width, InStoredCase(file, offset, text), records::PaddingOf(file, offset));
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
    const records::FieldForm* form = records::FormOf(file, offset);
    if (form != nullptr && form->kind == records::FieldKind::Text) {
        PutInFieldForm(*form, key, width, code);
        return;
    }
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

// The text field holds its text in its declared form: its padding, its
// letters upper-cased where the field keeps them so, and a number
// right-aligned where the field keeps numbers so.
inline bool TextInFieldForm(const records::FieldForm& form, const char* field, std::size_t width)
{
    if (!InForm(field, width, form.padding))
        return false;
    const std::string_view text(field, strnlen(field, width));
    if (form.letters == records::TextCase::Upper && UpperStoredText(text) != text)
        return false;
    if (form.picture != nullptr && !TrimRight(text).empty() &&
        TrimRight(text) == TrimRight(form.picture))
        return false;
    if (form.align == records::TextAlign::RightNumber) {
        const std::string number = Trim(text);
        if (IsNumberText(number) && number.size() < width &&
            TrimRight(text) != AlignedText(number, width, form.align))
            return false;
    }
    return true;
}

// The text field at `offset` of a record of `file` is in its declared form:
// its padding, and its letters upper-cased where the field keeps them so.
inline bool InStoredForm(FileNo file, const void* record, int offset, std::size_t width)
{
    const char* field = static_cast<const char*>(record) + offset;
    const records::FieldForm* form = records::FormOf(file, offset);
    if (form != nullptr && form->kind == records::FieldKind::Text)
        return TextInFieldForm(*form, field, width);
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

// ---- Every field of a record against its layout

// The layout of a record of `file` (of `length` bytes): the file's, or,
// for a record of the general settings file, that of its key. Null when
// none is declared.
inline const records::FileLayout* RecordLayoutOf(FileNo file, const void* record, int length)
{
    if (file == FileNo::General || file == FileNo::AccountingGeneral) {
        if (length < 15)
            return nullptr;
        return records::SettingsLayoutOf(file,
                                         std::string_view(static_cast<const char*>(record), 15));
    }
    return records::LayoutOf(file);
}

// What a field holds against its declared form.
enum class FieldState {
    InForm,
    Mendable,  // another form of the same meaning (as earlier builds kept it)
    Foreign    // a value its field does not keep: left as it is
};

// The value a flag holds in another form stands for: a NUL or a blank for
// the value the field names for it; 1 for 'Y' (true); a small letter for
// its capital. 0 when none.
inline char FlagValueOf(const records::FieldForm& form, char held)
{
    const auto kept = [&](char c) { return c != '\0' && std::strchr(form.values, c) != nullptr; };
    if ((held == '\0' || held == ' ') && form.unset != nullptr && form.unset[0] != '\0')
        return form.unset[0];
    if (held == '\1' && kept('Y'))
        return 'Y';
    if (held >= 'a' && held <= 'z' && kept(static_cast<char>(held - 'a' + 'A')))
        return static_cast<char>(held - 'a' + 'A');
    return '\0';
}

// The value the flag at `offset` of a record of `file` stands for: the
// value held when its field keeps it, else the one its other form stands
// for (FlagValueOf), else the value held.
inline char FlagMeaning(FileNo file, int offset, char held)
{
    const records::FieldForm* form = records::FormOf(file, offset);
    if (form == nullptr || form->kind != records::FieldKind::Flag || form->values == nullptr ||
        (held != '\0' && std::strchr(form->values, held) != nullptr))
        return held;
    const char meant = FlagValueOf(*form, held);
    return meant != '\0' ? meant : held;
}

// The field `form` of a record (at `bytes`, the record's start) against
// its form. A text that fills a field whose form gives it a NUL is not
// judged: no form of it keeps all its characters.
inline FieldState JudgeField(const records::FieldForm& form, const char* bytes)
{
    const char* field = bytes + form.offset;
    const auto width = static_cast<std::size_t>(form.width);
    switch (form.kind) {
        case records::FieldKind::Text:
            if (field[width - 1] != '\0' && form.padding != records::TextPadding::BlanksOrFull)
                return FieldState::InForm;
            return TextInFieldForm(form, field, width) ? FieldState::InForm : FieldState::Mendable;
        case records::FieldKind::Flag: {
            if (form.values == nullptr)
                return FieldState::InForm;
            const char held = field[0];
            if (held == '\0' && form.unset == nullptr)
                return FieldState::InForm;
            if (held != '\0' && std::strchr(form.values, held) != nullptr)
                return FieldState::InForm;
            return FlagValueOf(form, held) != '\0' ? FieldState::Mendable : FieldState::Foreign;
        }
        default:
            return FieldState::InForm;
    }
}

// Puts the field into its form when it is held in another (JudgeField:
// Mendable); true when it was.
inline bool MendField(const records::FieldForm& form, char* bytes)
{
    if (JudgeField(form, bytes) != FieldState::Mendable)
        return false;
    char* field = bytes + form.offset;
    const auto width = static_cast<std::size_t>(form.width);
    if (form.kind == records::FieldKind::Flag) {
        field[0] = FlagValueOf(form, field[0]);
        return true;
    }
    const std::string text = FieldTrimRight(field, width);
    const bool picture = form.picture != nullptr && text == TrimRight(form.picture);
    PutInFieldForm(form, field, width, picture ? std::string() : text);
    return true;
}

// The fields of a record out of their form: those in another form of the
// same meaning, and those holding values their fields do not keep.
struct RecordFormCount {
    int mendable = 0;
    int foreign = 0;
};

// Judges every field of a record of `file` (of `length` bytes) whose
// layout is declared: the fields that lie inside the record.
inline RecordFormCount JudgeRecord(FileNo file, const void* record, int length)
{
    RecordFormCount count;
    const records::FileLayout* layout = RecordLayoutOf(file, record, length);
    if (layout == nullptr)
        return count;
    const auto* bytes = static_cast<const char*>(record);
    for (int i = 0; i < layout->count; ++i) {
        const records::FieldForm& form = layout->forms[i];
        if (form.offset + form.width > length)
            break;
        const FieldState state = JudgeField(form, bytes);
        count.mendable += state == FieldState::Mendable ? 1 : 0;
        count.foreign += state == FieldState::Foreign ? 1 : 0;
    }
    return count;
}

// Puts every field of a record held in another form into its declared
// form; the count mended.
inline int MendRecord(FileNo file, void* record, int length)
{
    const records::FileLayout* layout = RecordLayoutOf(file, record, length);
    if (layout == nullptr)
        return 0;
    int count = 0;
    auto* bytes = static_cast<char*>(record);
    for (int i = 0; i < layout->count; ++i) {
        const records::FieldForm& form = layout->forms[i];
        if (form.offset + form.width > length)
            break;
        count += MendField(form, bytes) ? 1 : 0;
    }
    return count;
}

// A new record of `file` as its layout starts one: its texts and flags
// given their defaults, everything else zero (`length` bytes).
inline void StartRecord(FileNo file, void* record, int length)
{
    std::memset(record, 0, static_cast<std::size_t>(length));
    const records::FileLayout* layout = records::LayoutOf(file);
    if (layout == nullptr)
        return;
    auto* bytes = static_cast<char*>(record);
    for (int i = 0; i < layout->count; ++i) {
        const records::FieldForm& form = layout->forms[i];
        if (form.offset + form.width > length || form.initial == nullptr || form.initial[0] == '\0')
            continue;
        if (form.kind == records::FieldKind::Flag)
            bytes[form.offset] = form.initial[0];
        else if (form.kind == records::FieldKind::Text)
            PutInFieldForm(form, bytes + form.offset, static_cast<std::size_t>(form.width),
                           form.initial);
    }
}

}  // namespace bwps::text

#endif
