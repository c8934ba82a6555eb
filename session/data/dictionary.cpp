// The column dictionary WBWPOCOL.DB: column definitions, picture masks,
// padding of text columns and supplemental indexes over columns.
#include "bwps/dictionary.h"
#include "bwps/files.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/progress.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "recman_index.h"

namespace {

using bwps::FileNo;

// Dictionary keys: 0 looks up a column by table name and column number, 1 by table name and column
// name.
constexpr int kKeyByNumber = 0;
constexpr int kKeyByName = 1;
constexpr int kIndexOperation = B_GET_DIRECT;  // what a failed index creation is reported as

#pragma pack(push, 1)
// Packed, so the key is exactly 12 blank-padded table characters followed by a 16-bit column
// number, with no padding between them.
struct NumberKey {
    char table[12];
    int16_t number;
};
// Packed to 28 bytes: the table name, then the 16-character column name, both blank-padded.
struct NameKey {
    char table[12];
    char column[16];
};
#pragma pack(pop)

// The table name is padded with blanks rather than NUL-terminated, and a longer name is cut to 12
// characters by Fill's size.
NumberKey KeyOf(const char* table, int number)
{
    NumberKey key{};
    bwps::text::Fill(key.table, sizeof key.table, table, ' ');
    key.number = static_cast<int16_t>(number);
    return key;
}

// Wraps the caller's handle as a lent table, for the exported functions that receive a raw handle.
bwps::Table Dictionary(uint16_t handle)
{
    return bwps::Table::Lent(FileNo::DictionaryColumns, handle);
}

// Uses whatever key the dictionary has selected; GetColumnDefinition picks the number key first.
// The record is zeroed before the read, so a failed read leaves no stale bytes.
int ReadByNumber(bwps::Table& dictionary, const char* table, int number,
                 TagDictionaryRecord& record)
{
    bwps::KeyBuffer key;
    key.Set(KeyOf(table, number));
    std::memset(&record, 0, sizeof record);
    return dictionary.Get(B_GET_EQUAL, key.bytes, &record, DICTIONARY_RECORD_SIZE).status;
}

void ReportDictionary(int status, int operation)
{
    ReportRecordManagerError(status, 1, operation, bwps::No(bwps::FileNo::DictionaryColumns), 0);
}

// The picture's display width after trimming its trailing blanks.
int PictureWidth(const char* picture)
{
    // The picture is copied into a 20-byte buffer, so at most 19 characters are trimmed and
    // measured.
    char work[20] = {};
    std::snprintf(work, sizeof work, "%s", picture);
    FxTrimText(5, work);
    return FxPictureWidth(work);
}

// Segments of the listed columns into block; the status of the reads.
int AppendSegments(int fileNumber, const std::vector<int>& columns, std::vector<uint8_t>& block)
{
    // Each column after the first marks the segment before it as segmented, so every segment
    // except the last carries KF_SEGMENTED. With columns 3, 5 and 9, the segments for 3 and 5 are
    // flagged.
    bwps::Table dictionary;
    const bwps::Status opened = dictionary.Open(FileNo::DictionaryColumns);
    if (!opened.Ok()) {
        opened.Report(1, 0);
        return opened.status;
    }
    char table[13];
    DataFileTableName(fileNumber, table);
    std::vector<TagKeySegment> segments;
    int alternate = 0;
    for (int number : columns) {
        TagColumnInfo column{};
        const int status = GetColumnDefinition(dictionary, number, table, &column);
        if (status != 0)
            return status;
        TagKeySegment segment{};
        ColumnToKeySegment(&segment, &column, &alternate);
        if (!segments.empty())
            segments.back().Flags |= KF_SEGMENTED;
        segments.push_back(segment);
    }
    dictionary.Close();
    block.resize(segments.size() * sizeof(TagKeySegment));
    if (!segments.empty())
        std::memcpy(block.data(), segments.data(), block.size());
    // If any text column asked for alternate collation, a default collating table is appended
    // after the segments in the same block.
    if (alternate) {
        uint8_t collating[RECMAN_COLLATE_SIZE];
        bwps::DefaultCollating(collating);
        block.insert(block.end(), collating, collating + sizeof collating);
    }
    return 0;
}

// An index over a file of this many records or more shows the records
// keyed as it is made (on a server each batch of them; a local file is
// keyed in one step, shown before it).
constexpr long kIndexShownFrom = 10000;

// The progress display is created on the first call for a large file and reused after that.
// Smaller files show nothing.
void ToldIndex(long done, long total, void* context)
{
    auto& shown = *static_cast<std::optional<bwps::CountProgress>*>(context);
    if (total < kIndexShownFrom)
        return;
    if (!shown)
        shown.emplace("RSBuildingIndex", total);
    shown->Show(done);
}

int CreateIndex(bwps::Table& file, const std::vector<int>& columns)
{
    const int fileNumber = bwps::No(file.File());
    std::vector<uint8_t> block;
    int status = AppendSegments(fileNumber, columns, block);
    if (status != 0)
        return status;
    // An empty column list returns B_INVALID_KEY_COUNT before the record manager is called.
    if (block.empty())
        return B_INVALID_KEY_COUNT;
    std::optional<bwps::CountProgress> shown;
    status = RecmanCreateSupIndexTold(file.Handle(), static_cast<int>(block.size()), block.data(),
                                      ToldIndex, &shown);
    if (status != 0)
        ReportRecordManagerError(status, 1, kIndexOperation, fileNumber, 0);
    return status;
}

}  // namespace

extern "C" {

// Release hands the open handle to the caller, who must close it. On failure the error is reported
// and *handle is left at 0.
int OpenColumnDictionary(uint16_t* handle)
{
    *handle = 0;
    bwps::Table dictionary;
    const bwps::Status s = dictionary.Open(FileNo::DictionaryColumns);
    if (!s.Ok()) {
        s.Report(1, 0);
        return s.status;
    }
    *handle = dictionary.Release();
    return 0;
}

int GetColumnDefinition(uint16_t handle, int number, const char* table, TagColumnInfo* out)
{
    bwps::Table dictionary = Dictionary(handle);
    return bwps::GetColumnDefinition(dictionary, number, table, out);
}

// The variable arguments are column numbers ended by 0 or -1. File names beginning with TEMP in
// any case keep their own name; other names are first mapped to an accounting file name when a
// mapping exists.
int GetColumnDefinitions(const char* fileName, int size, TagColumnDefinition* out, ...)
{
    std::vector<int> numbers;
    va_list args;
    va_start(args, out);
    for (;;) {
        const int n = va_arg(args, int);
        if (n == 0 || n == -1)
            break;
        numbers.push_back(n);
    }
    va_end(args);

    char table[13];
    std::string name = fileName != nullptr ? fileName : "";
    if (name.size() < 4 || strncasecmp(name.c_str(), "TEMP", 4) != 0) {
        const char* accounting = MapToAccountingFileName(name.c_str());
        if (accounting != nullptr)
            name = accounting;
    }
    FileToDictTableName(name.c_str(), table);

    // One slot of out is kept back. For example, a size of five definitions gives a capacity of 4,
    // and a fifth number beeps and returns -1.
    const int capacity = size / static_cast<int>(sizeof(TagColumnDefinition)) - 1;
    bwps::Table dictionary;
    const bwps::Status opened = dictionary.Open(FileNo::DictionaryColumns);
    if (!opened.Ok()) {
        opened.Report(1, 0);
        return opened.status;
    }
    int used = 0;
    for (int number : numbers) {
        if (used >= capacity) {
            FxBeep();
            return -1;
        }
        TagDictionaryRecord record;
        const int status = ReadByNumber(dictionary, table, number, record);
        if (status != 0) {
            ReportDictionary(status, B_GET_EQUAL);
            return status;
        }
        TagColumnInfo column;
        UnpackColumnRecord(&record, &column);
        // Entries are filled in the order the numbers were given. TableName is copied raw from the
        // dictionary record, while the other fields come from the unpacked column.
        TagColumnDefinition& d = out[used++];
        std::memset(&d, 0, sizeof d);
        std::memcpy(d.Caption, column.Caption, sizeof d.Caption);
        std::snprintf(d.Picture, sizeof d.Picture, "%s", column.Picture);
        d.Kind = column.Kind;
        d.Offset = column.Offset;
        d.Decimals = column.Decimals;
        std::memcpy(d.TableName, record.TableName, sizeof d.TableName);
        std::snprintf(d.ColumnName, sizeof d.ColumnName, "%s", column.Name);
    }
    return 0;
}

// A column of -1 is skipped, not a terminator, so (3, -1, 7) builds an index on columns 3 and 7.
int CreateSupplementalIndex(int fileNumber, uint16_t handle, int c1, int c2, int c3)
{
    std::vector<int> columns;
    for (int c : {c1, c2, c3})
        if (c != -1)
            columns.push_back(c);
    bwps::Table file = bwps::Table::Lent(static_cast<FileNo>(fileNumber), handle);
    return CreateIndex(file, columns);
}

// The caller chooses both the operation and the key. On failure out is zeroed and the status is
// returned without a report.
int ReadColumnRecord(int operation, uint16_t handle, void* key, TagColumnInfo* out)
{
    TagDictionaryRecord record{};
    const int status =
        Dictionary(handle).Get(operation, key, &record, DICTIONARY_RECORD_SIZE).status;
    if (status != 0) {
        std::memset(out, 0, sizeof *out);
        return status;
    }
    UnpackColumnRecord(&record, out);
    return 0;
}

// Returns 0 when either file fails to open. The count starts at column number 0 on the number key,
// stops at the first record of another table, and counts only columns whose offset lies inside the
// data file's record length.
int CountFileColumns(int fileNumber)
{
    bwps::Table data;
    if (!data.Open(static_cast<FileNo>(fileNumber)).Ok())
        return 0;
    const int length = GetDataFileRecordLength(fileNumber);
    data.Close();
    bwps::Table dictionary;
    if (!dictionary.Open(FileNo::DictionaryColumns).Ok())
        return 0;
    char table[13];
    DataFileTableName(fileNumber, table);
    bwps::KeyBuffer key;
    key.Set(KeyOf(table, 0));
    TagDictionaryRecord record{};
    int count = 0;
    for (bwps::Status s = dictionary.Get(B_GET_GE, key.bytes, &record, DICTIONARY_RECORD_SIZE);
         s.Ok() && std::memcmp(record.TableName, table, 12) == 0;
         s = dictionary.Get(B_GET_NEXT, key.bytes, &record, DICTIONARY_RECORD_SIZE)) {
        if (record.Offset < length)
            ++count;
    }
    return count;
}

// Walks column numbers from 1 until one is missing or the file ends. It stops early at the first
// column that would run past length. Returns 1 on success and 0 when the dictionary cannot be
// opened or a read fails.
int PadTextColumns(int fileNumber, void* record, int length)
{
    bwps::Table dictionary;
    if (!dictionary.Open(FileNo::DictionaryColumns).Ok())
        return 0;
    char table[13];
    DataFileTableName(fileNumber, table);
    int result = 1;
    for (int number = 1;; ++number) {
        TagDictionaryRecord column;
        const int status = ReadByNumber(dictionary, table, number, column);
        if (status == B_KEY_NOT_FOUND || status == B_END_OF_FILE)
            break;
        if (status != 0) {
            result = 0;
            break;
        }
        // The field is one byte wider than its picture. A picture 10 wide pads 11 bytes, only for
        // columns of Type 6.
        const int width = PictureWidth(column.Picture) + 1;
        if (column.Offset + width > length)
            break;
        if (column.Type == 6) {
            char* field = static_cast<char*>(record) + column.Offset;
            FxPadBlanks(field, width);
        }
    }
    return result;
}

// Positions in a key segment count from 1, so offset 0 becomes position 1. Kinds not listed get
// length 0 and no extended type. Only extended-typed segments can be descending, so text columns
// never are.
int ColumnToKeySegment(TagKeySegment* segment, const TagColumnInfo* column, int* alternate)
{
    std::memset(segment, 0, sizeof *segment);
    segment->Flags = KF_DUPLICATES | KF_MODIFIABLE;
    segment->Position = static_cast<uint16_t>(column->Offset + 1);
    int length = 0;
    int type = -1;
    switch (column->Kind) {
        case COLUMN_CHAR:
        case COLUMN_BYTE:
            length = 1;
            break;
        case COLUMN_TEXT:
            length = PictureWidth(column->Picture) + 1;
            segment->Flags |= KF_ALT_COLLATE;
            if (alternate)
                *alternate = 1;
            break;
        case COLUMN_DATE:
        case COLUMN_TIME:
            length = 4;
            type = KT_INTEGER;
            break;
        case COLUMN_INT16:
        case COLUMN_UINT16:
            length = 2;
            type = KT_INTEGER;
            break;
        case COLUMN_INT32:
        case COLUMN_UINT32:
            length = 4;
            type = KT_INTEGER;
            break;
        case COLUMN_FLOAT:
            length = 4;
            type = KT_FLOAT;
            break;
        case COLUMN_DOUBLE:
        case COLUMN_AMOUNT:
            length = 8;
            type = KT_FLOAT;
            break;
        default:
            break;
    }
    segment->Length = static_cast<uint16_t>(length);
    if (type >= 0) {
        segment->Flags |= KF_EXTENDED;
        segment->Type = static_cast<uint8_t>(type);
        if (column->Flags & DICTIONARY_FLAG_DESCENDING)
            segment->Flags |= KF_DESCENDING;
    }
    return 0;
}

// The listed types get fixed masks. Any other type uses its picture, copied into a zeroed 17-byte
// buffer so the trimmed mask is always terminated.
int GetColumnPictureMask(char* mask, const TagDictionaryRecord* record)
{
    switch (record->Type) {
        case 1:
        case 5:
            std::strcpy(mask, "C");
            return 0;
        case 7:
            std::strcpy(mask, "(nnn) nnn-nnnn");
            return 0;
        case 9:
            std::strcpy(mask, "ccccc-cccc");
            return 0;
        case 15:
            std::strcpy(mask, "nn/nn/nn");
            return 0;
        default:
            break;
    }
    char work[17] = {};
    std::memcpy(work, record->Picture, sizeof record->Picture);
    FxTrimText(4, work);
    std::strcpy(mask, work);
    return 0;
}

// The first argument is ignored; only the low bit of value is returned.
int TestLowBit(int, int value)
{
    return value & 1;
}

}  // extern "C"

namespace bwps {

// Selects the number key before reading and leaves it selected. out is zeroed first, so a failed
// lookup, which is reported, returns an empty definition.
int GetColumnDefinition(Table& dictionary, int number, const char* table, TagColumnInfo* out)
{
    std::memset(out, 0, sizeof *out);
    TagDictionaryRecord record;
    dictionary.SetKey(kKeyByNumber);
    const int status = ReadByNumber(dictionary, table, number, record);
    if (status != 0) {
        ReportDictionary(status, B_GET_EQUAL);
        return status;
    }
    UnpackColumnRecord(&record, out);
    return 0;
}

// Stops at the first number below 1, so later columns in the list are ignored, unlike
// CreateSupplementalIndex.
int BuildSupplementalIndex(Table& file, std::initializer_list<int> columns)
{
    std::vector<int> numbers;
    for (int n : columns) {
        if (n < 1)
            break;
        numbers.push_back(n);
    }
    return CreateIndex(file, numbers);
}

// Reads on the name key and then puts the saved key back. The saved second value is read but not
// restored. A failure is reported, and out stays zeroed.
int ReadByDictionaryKey(Table& dictionary, const char* table, const char* column,
                        TagColumnInfo* out)
{
    std::memset(out, 0, sizeof *out);
    int savedKey = 0, second = 0;
    dictionary.Keys(savedKey, second);
    dictionary.SetKey(kKeyByName);
    NameKey key{};
    bwps::text::Fill(key.table, sizeof key.table, table, ' ');
    bwps::text::Fill(key.column, sizeof key.column, column, ' ');
    bwps::KeyBuffer keyBuffer;
    keyBuffer.Set(key);
    TagDictionaryRecord record{};
    const int status =
        dictionary.Get(B_GET_EQUAL, keyBuffer.bytes, &record, DICTIONARY_RECORD_SIZE).status;
    if (status == 0)
        UnpackColumnRecord(&record, out);
    else
        ReportDictionary(status, B_GET_EQUAL);
    dictionary.SetKey(savedKey);
    return status;
}

}  // namespace bwps

// Binds each export to the ordinal listed, so callers that link by number find it there.
BWPS_ORDINAL(35, OpenColumnDictionary);
BWPS_ORDINAL(36, GetColumnDefinition);
BWPS_ORDINAL(37, GetColumnDefinitions);
BWPS_ORDINAL(38, CreateSupplementalIndex);
BWPS_ORDINAL(408, GetColumnPictureMask);
BWPS_ORDINAL(570, PadTextColumns);
BWPS_ORDINAL(855, ColumnToKeySegment);
BWPS_ORDINAL(857, ReadColumnRecord);
BWPS_ORDINAL(858, TestLowBit);
BWPS_ORDINAL(866, CountFileColumns);
