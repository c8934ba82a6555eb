// Columns and list controls: how a record's field becomes a cell.
#include "lookup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "recman.h"
#include "text_encoding.h"

namespace {

// Copies at most `size` bytes, stopping at the first NUL, then strips spaces from both ends. An
// empty or all-space field gives an empty string. For example, "  Name  " with size 8 gives
// "Name".
std::string Trimmed(const char* text, size_t size)
{
    std::string s(text, strnlen(text, size));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// True when the picture, read up to 19 characters, ends in 'F'. An empty picture gives false.
// FormatField asks this only for type 11, to choose the formatter that takes a pack count.
bool PictureInPacks(const char* picture)
{
    const size_t n = strnlen(picture, 19);
    return n > 0 && picture[n - 1] == 'F';
}

// A text column of a path ("%-36.36sP": a company's folder): the field
// holds a name on disk, in UTF-8, however long the column shows it.
bool PictureOfPath(const char* picture)
{
    // At least two characters are needed so the 's' before the final 'P' can be checked.
    // "%-36.36sP" passes, while "P" alone and "%-36sX" do not.
    const size_t n = strnlen(picture, 19);
    return n > 1 && picture[n - 1] == 'P' && picture[n - 2] == 's';
}

}  // namespace

// Counts entries up to the first one whose Type is 0, and also stops at `limit` when limit is not
// negative. With a negative limit only a zero Type ends the scan, so the array must then hold such
// an entry. A null array counts 0.
int LookUpColumnCount(const TagLookUpField* columns, int limit)
{
    int n = 0;
    if (columns == nullptr)
        return 0;
    while ((limit < 0 || n < limit) && columns[n].Type != 0)
        ++n;
    return n;
}

// Bytes a field of the given type takes in a record. Text (type 2) takes the picture's display
// width plus one byte, so a width of 11 gives 12. An unknown type gives 0, and FormatField then
// leaves the cell empty.
int LookUpDataLength(int type, const char* picture)
{
    switch (type) {
        case 1:
        case 4:
            return 1;
        case 2:
            return FxPictureWidth(picture != nullptr ? picture : "") + 1;
        case 3:
        case 7:
        case 8:
        case 9:
        case 12:
            return 4;
        case 5:
        case 6:
            return 2;
        case 10:
        case 11:
            return 8;
        default:
            return 0;
    }
}

// ---- CDbLookupColumn

CDbLookupColumn::CDbLookupColumn(TagLookUpField* field, tagTEXTMETRICA*) : field_{}
{
    // field_ is value-initialised first, so a null field leaves an all-zero field. Its Type 0
    // gives a data length of 0 and always an empty cell. The metrics argument is not read.
    if (field != nullptr)
        field_ = *field;
}

CDbLookupColumn::~CDbLookupColumn() = default;

int CDbLookupColumn::GetDataLen()
{
    return LookUpDataLength(field_.Type, field_.Picture);
}

int CDbLookupColumn::GetKeySpecs()
{
    return 0;
}

int CDbLookupColumn::ReadColumnInfo(const char*, const char*, void*)
{
    return B_KEY_NOT_FOUND;
}

int CDbLookupColumn::Width() const
{
    char picture[20] = {};
    std::memcpy(picture, field_.Picture, sizeof field_.Picture);
    // The width is parsed from a zero-filled 20-byte copy of the picture, not from the field's own
    // array.
    int width = FxPictureWidth(picture);
    // A date column (type 3) is never narrower than 8 characters, whatever its picture says.
    if (field_.Type == 3)
        width = std::max(width, 8);
    const int title = static_cast<int>(Trimmed(field_.Title, sizeof field_.Title).size());
    // A column is at least as wide as its trimmed title and at least 1, then capped at 76. For
    // example, a picture width of 5 with the title "Customer" gives 8.
    width = std::max({width, title, 1});
    return std::min(width, 76);
}

bool CDbLookupColumn::RightAligned() const
{
    // An explicit Align wins: 3 is right, 1 or 2 is left. Any other Align falls back to the type,
    // where numeric types 4 to 11 go right and text, char, date (3) and time (12) go left.
    if (field_.Align == 3)
        return true;
    if (field_.Align == 1 || field_.Align == 2)
        return false;
    switch (field_.Type) {
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
            return true;
        default:
            return false;
    }
}

void CDbLookupColumn::FormatField(const void* record, int recordLength, char* out, int size)
{
    // Writes the field's text into `out`, always NUL-terminated and trimmed of spaces at both
    // ends. `out` stays empty when the record is null, the offset is negative or at or past
    // recordLength, or the type has no length. It also stays empty when too few bytes remain for a
    // numeric read.
    if (out == nullptr || size <= 0)
        return;
    out[0] = '\0';
    const int length = GetDataLen();
    const int offset = field_.Offset;
    if (record == nullptr || offset < 0 || length <= 0 || offset >= recordLength)
        return;
    const auto* bytes = static_cast<const uint8_t*>(record) + offset;
    // room is the number of bytes from the field to the record's end. Each case checks it before
    // reading, so a short record is never read past recordLength.
    const int room = recordLength - offset;
    char picture[20] = {};
    std::memcpy(picture, field_.Picture, sizeof field_.Picture);
    char cell[512] = {};
    switch (field_.Type) {
        case 2: {
            // a text field may fill its room without a NUL; a path is shown
            // in the stored characters the list draws (an earlier build
            // may have listed it in them)
            const bool path = PictureOfPath(picture);
            // A path reads up to the record's end rather than its declared length, since the
            // stored name may be longer than the column. Other text stops at the shorter of length
            // and room. strnlen then cuts at the first NUL.
            const int n = path ? room : std::min(length, room);
            std::string text(reinterpret_cast<const char*>(bytes),
                             strnlen(reinterpret_cast<const char*>(bytes), n));
            if (path)
                text = bwps::encoding::StoredShown(bwps::encoding::Utf8FromKept(text));
            // Control characters below 32 become spaces, so a cell never breaks the list's line.
            for (char& c : text)
                if (static_cast<unsigned char>(c) < 32)
                    c = ' ';
            // cell holds 512 bytes, and snprintf cuts longer text to fit.
            std::snprintf(cell, sizeof cell, "%s", text.c_str());
            break;
        }
        case 1: {
            const char c = static_cast<char>(bytes[0]);
            // Only bytes from 32 to 126 are shown. Any other byte, including high bytes when char
            // is signed, shows as a space.
            cell[0] = c >= 32 && c < 127 ? c : ' ';
            cell[1] = '\0';
            break;
        }
        case 3: {
            if (room < 4)
                break;
            int32_t date;
            std::memcpy(&date, bytes, 4);
            // A zero date and a date FxDateIsValid rejects both give an empty cell.
            if (date != 0 && FxDateIsValid(date))
                FxDateFormat(cell, date);
            break;
        }
        case 9:
        case 10:
        case 11: {
            double value;
            // Type 9 is a 4-byte float widened to double. Types 10 and 11 are read as 8-byte
            // doubles.
            if (field_.Type == 9) {
                if (room < 4)
                    break;
                float f;
                std::memcpy(&f, bytes, 4);
                value = f;
            } else {
                if (room < 8)
                    break;
                std::memcpy(&value, bytes, 8);
            }
            // NaN and infinities give an empty cell rather than printed text.
            if (!std::isfinite(value))
                break;
            // Type 11 with an 'F' picture reads a 16-bit pack count at Offset2. pack stays 1 when
            // Offset2 is not positive, runs past the record, or holds a value of 0 or less.
            if (field_.Type == 11 && PictureInPacks(picture)) {
                int pack = 1;
                if (field_.Offset2 > 0 && field_.Offset2 + 2 <= recordLength) {
                    int16_t p;
                    std::memcpy(&p, static_cast<const uint8_t*>(record) + field_.Offset2, 2);
                    pack = p > 0 ? p : 1;
                }
                FxFormatNumber(cell, picture, 0, pack, value);
                break;
            }
            int decimals = 2;
            int width = 0;
            int sign = 0;
            // Other numbers take their decimals from the picture, or 2 when the picture cannot be
            // parsed, clamped to 0..8. For example, 3.14159 with 4 decimals prints "3.1416".
            if (FxPictureNumberInfo(picture, &decimals, &width, &sign) != 0)
                decimals = 2;
            std::snprintf(cell, sizeof cell, "%.*f", std::clamp(decimals, 0, 8), value);
            break;
        }
        case 12: {
            if (room < 4)
                break;
            int32_t time;
            std::memcpy(&time, bytes, 4);
            // Only values from 0 to 1439 are formatted. Anything else gives an empty cell.
            if (time >= 0 && time < 1440)
                FxTimeFormat(cell, time, 0);
            break;
        }
        case 4:
        case 5:
        case 6:
        case 7:
        case 8: {
            // room must cover the whole 1, 2 or 4 bytes. Type 4 is an unsigned byte, 5 signed
            // 16-bit, 6 unsigned 16-bit, 7 signed 32-bit and 8 unsigned 32-bit. All are widened to
            // long long, so %lld prints every range exactly.
            if (room < length)
                break;
            long long value = 0;
            switch (field_.Type) {
                case 4:
                    value = bytes[0];
                    break;
                case 5: {
                    int16_t v;
                    std::memcpy(&v, bytes, 2);
                    value = v;
                    break;
                }
                case 6: {
                    uint16_t v;
                    std::memcpy(&v, bytes, 2);
                    value = v;
                    break;
                }
                case 7: {
                    int32_t v;
                    std::memcpy(&v, bytes, 4);
                    value = v;
                    break;
                }
                default: {
                    uint32_t v;
                    std::memcpy(&v, bytes, 4);
                    value = v;
                    break;
                }
            }
            std::snprintf(cell, sizeof cell, "%lld", value);
            break;
        }
        default:
            break;
    }
    // Formatters may pad with spaces, for example under a justified picture. Trimming here gives
    // every type the same form before it is copied into `out`, cut to `size`.
    std::string text = cell;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    const size_t b = text.find_first_not_of(' ');
    text = b == std::string::npos ? std::string() : text.substr(b);
    std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
}

// ---- list controls

CEnhListCtrl::CEnhListCtrl(int argument) : argument_(argument) {}

CEnhListCtrl::~CEnhListCtrl()
{
    // The list owns its columns, so destroying it deletes every column it holds.
    ClearColumns();
}

int CEnhListCtrl::ReviewLookupPersistence()
{
    return 0;
}

CDbLookupColumn* CEnhListCtrl::CreateColumn(const unsigned char*, int)
{
    // This overload ignores both arguments and returns a column with an all-zero field, which
    // formats empty cells.
    return new CDbLookupColumn(nullptr, nullptr);
}

CDbLookupColumn* CEnhListCtrl::CreateColumn(TagLookUpField* field, tagTEXTMETRICA* metrics)
{
    return new CDbLookupColumn(field, metrics);
}

int CEnhListCtrl::AddSortCol(const void*)
{
    // Only counts calls. The key description passed in is not read.
    ++sortColumns_;
    return 0;
}

CDbLookupColumn* CEnhListCtrl::GetCol(int i) const
{
    // An index outside 0..ColsCount()-1 gives null rather than failing.
    return i >= 0 && i < static_cast<int>(columns_.size()) ? columns_[static_cast<size_t>(i)]
                                                           : nullptr;
}

void CEnhListCtrl::InitCols(TagLookUpField* fields)
{
    // Existing columns are deleted first, so pointers from earlier GetCol calls are invalid after
    // this.
    ClearColumns();
    // At most 64 fields are read, ending at the first zero Type. A null column from CreateColumn
    // is skipped, so later columns shift down.
    const int n = LookUpColumnCount(fields, 64);
    for (int i = 0; i < n; ++i) {
        CDbLookupColumn* column = CreateColumn(&fields[i], nullptr);
        if (column != nullptr)
            columns_.push_back(column);
    }
}

void CEnhListCtrl::ClearColumns()
{
    for (CDbLookupColumn* c : columns_)
        delete c;
    columns_.clear();
}

CDbListCtrl::CDbListCtrl(int argument) : CEnhListCtrl(argument) {}
CDbListCtrl::~CDbListCtrl() = default;

CColumnListCtrl::CColumnListCtrl(int argument) : CEnhListCtrl(argument) {}
CColumnListCtrl::~CColumnListCtrl() = default;

CVariablesListCtrl::CVariablesListCtrl() : CEnhListCtrl(0) {}
CVariablesListCtrl::~CVariablesListCtrl() = default;

CDbLookupColumn* CVariablesListCtrl::CreateDatextCol(const unsigned char*, int)
{
    return nullptr;
}

CDbLookupColumn* CVariablesListCtrl::CreateDatextCol(TagLookUpField* field, tagTEXTMETRICA* metrics)
{
    // Only a field whose title begins with the 9 characters "Date Text" gets a column. A null
    // field or any other title gives null.
    if (field == nullptr || std::strncmp(field->Title, "Date Text", 9) != 0)
        return nullptr;
    return new CDbLookupColumn(field, metrics);
}

TagLookUpField CColumnCol::GetColLookField(enumFieldIdxs index)
{
    // the column records of the data dictionary: table 0 (12), column name
    // 12 (16), flag byte 38, caption 90 (40)
    TagLookUpField f{};
    // An unknown index falls through to Caption. Each doubled %% writes a single % into the
    // picture, so the table column's picture becomes "%-11s".
    switch (index) {
        case TableName:
            std::snprintf(f.Title, sizeof f.Title, "Table");
            std::snprintf(f.Picture, sizeof f.Picture, "%%-11s");
            f.Type = 2;
            f.Offset = 0;
            break;
        case ColumnName:
            std::snprintf(f.Title, sizeof f.Title, "Column");
            std::snprintf(f.Picture, sizeof f.Picture, "%%-15s");
            f.Type = 2;
            f.Offset = 12;
            break;
        case Flag:
            std::snprintf(f.Title, sizeof f.Title, "Flag");
            std::snprintf(f.Picture, sizeof f.Picture, "%%c");
            f.Type = 4;
            f.Offset = 38;
            break;
        case Caption:
        default:
            std::snprintf(f.Title, sizeof f.Title, "Caption");
            std::snprintf(f.Picture, sizeof f.Picture, "%%-39s");
            f.Type = 2;
            f.Offset = 90;
            break;
    }
    return f;
}
