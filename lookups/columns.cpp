// The pick list over the data dictionary's columns of one table, and the
// account lookup over another company's (or the accounting company's)
// account file.
#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/accounts.h"
#include "bwps/records/dictionary.h"
#include "bwps/screen_utils.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "lookups/lookups_internal.h"
#include "recman.h"

using namespace bwps::lookups;
using bwps::FileNo;
using bwps::Table;

namespace {

// key 4 of the dictionary: the zero byte, the table name, the column name
constexpr int kColumnKey = 4;
constexpr size_t kTableAt = 1;
// The column name starts one byte past the end of the table name, DICTIONARY_TABLE_SIZE + 1 bytes
// into the key.
constexpr size_t kColumnAt = kTableAt + DICTIONARY_TABLE_SIZE;

// The table and start column of the open list, set by FlyColumns and shared by the read, search
// and start callbacks; ResetColumns clears them.
char g_table[DICTIONARY_TABLE_SIZE + 1];
char g_column[DICTIONARY_COLUMN_NAME_SIZE + 1];

// Compares the table name over its whole padded width, ignoring case; with flagToo, a record whose
// Zero byte is set is refused as well.
bool OfTable(const TagDictionaryRecord& r, bool flagToo)
{
    if (flagToo && r.Zero != 0)
        return false;
    return strncasecmp(r.TableName, g_table, DICTIONARY_TABLE_SIZE) == 0;
}

// Fills 255 bytes of zeros, puts the padded table name at offset 1 and, when asked, the start
// column after it, so that a greater-or-equal read starts at the table's first column or at the
// start column.
void TableKey(char* key, bool withColumn)
{
    std::memset(key, 0, 255);
    std::memcpy(key + kTableAt, g_table, DICTIONARY_TABLE_SIZE);
    if (withColumn)
        std::memcpy(key + kColumnAt, g_column, std::strlen(g_column));
}

int ReportedRead(int st, int operation, TagLookUpData* d)
{
    // End of file and key not found are normal ends of a list and are not reported; every status
    // is returned as it came.
    if (st != 0 && st != B_END_OF_FILE && st != B_KEY_NOT_FOUND)
        ReportRecordManagerError(st, 1, operation, d->FileId, 0);
    return st;
}

// The dictionary handle the list reads through.
Table ListFile(const TagLookUpData* d)
{
    return Table::Lent(static_cast<FileNo>(d->FileId), d->Handle);
}

// Rows of the table only: a step out of them goes back and answers the
// end of the list.
int ColumnRow(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    Table file = ListFile(d);
    TagDictionaryRecord r{};
    const int move = static_cast<int>(d->Move);
    int st;
    // A step next or previous stays inside the table: a step out of it is taken back, leaving the
    // handle on the table's edge row.
    if (move == LK_MOVE_NEXT || move == LK_MOVE_PREVIOUS) {
        st = file.Get(move, d->KeyBuffer, &r, sizeof r).status;
        if (st == 0 && OfTable(r, move == LK_MOVE_NEXT)) {
            std::memcpy(d->Record, &r, sizeof r);
            return 0;
        }
        if (st != 0 && st != B_END_OF_FILE)
            return ReportedRead(st, move, d);
        if (st == 0)
            file.Get(move == LK_MOVE_NEXT ? B_GET_PREVIOUS : B_GET_NEXT, d->KeyBuffer, &r,
                     sizeof r);
        return B_END_OF_FILE;
    }
    if (move != LK_MOVE_FIRST && move != LK_MOVE_LAST)
        return B_INVALID_OPERATION;
    char key[255];
    TableKey(key, false);
    if (move == LK_MOVE_LAST)
        key[DICTIONARY_TABLE_SIZE] = static_cast<char>(key[DICTIONARY_TABLE_SIZE] + 1);
    st = file.Get(B_GET_GE, key, &r, sizeof r).status;
    if (move == LK_MOVE_LAST) {
        if (st == 0)
            st = file.Get(B_GET_PREVIOUS, key, &r, sizeof r).status;
        else if (st == B_END_OF_FILE)
            st = file.Get(B_GET_LAST, key, &r, sizeof r).status;
    }
    // An empty table answers end of file rather than an error.
    if (st != 0)
        return st == B_END_OF_FILE || st == B_KEY_NOT_FOUND ? B_END_OF_FILE
                                                            : ReportedRead(st, B_GET_GE, d);
    if (!OfTable(r, true))
        return B_END_OF_FILE;
    std::memcpy(d->Record, &r, sizeof r);
    return 0;
}

// Search: the key as the list built it (the zero byte, the table, the
// typed text), the text in capitals as the dictionary keeps its names.
int ColumnSearch(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    char key[255] = {};
    std::memcpy(key, d->KeyBuffer, sizeof key);
    // A key that does not begin with the zero byte and this table is bare typed text, and the full
    // key is built around it.
    if (key[0] != '\0' || std::strncmp(key + kTableAt, g_table, DICTIONARY_TABLE_SIZE) != 0) {
        // a bare text: the key is built here
        const std::string text(d->KeyBuffer, strnlen(d->KeyBuffer, sizeof d->KeyBuffer));
        TableKey(key, false);
        std::memcpy(key + kColumnAt, text.data(),
                    std::min(text.size(), sizeof key - kColumnAt - 1));
    }
    // Only the column part is raised to capitals, since FlyColumns already raised the table name.
    for (size_t i = kColumnAt; i < sizeof key; ++i)
        key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[i])));
    TagDictionaryRecord r{};
    const int st = ListFile(d).Get(B_GET_GE, key, &r, sizeof r).status;
    // Any failed read, including an unreported end of file, answers not found.
    if (st != 0) {
        ReportedRead(st, B_GET_GE, d);
        return LK_NOT_FOUND;
    }
    if (!OfTable(r, true))
        return LK_NOT_FOUND;
    std::memcpy(d->Record, &r, sizeof r);
    return LK_FOUND;
}

// Start mode -4: the list opens on the start column when the table has it.
int ColumnStart(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    char key[255];
    TableKey(key, true);
    TagDictionaryRecord r{};
    // When found, the start column is left in the key buffer for the list to open on; otherwise
    // the list falls back to the table's first row.
    if (ListFile(d).Get(B_GET_GE, key, &r, sizeof r).Ok() && OfTable(r, true)) {
        std::memset(d->KeyBuffer, 0, sizeof d->KeyBuffer);
        std::memcpy(d->KeyBuffer, g_column, std::strlen(g_column));
        return LK_FOUND;
    }
    d->Move = LK_MOVE_FIRST;
    ColumnRow(l);
    return 1;
}

}  // namespace

int FlyColumns(const char* table, const char* startColumn, uint16_t handle, void* record,
               uint16_t row, uint16_t column, uint16_t height, uint16_t width)
{
    if (table == nullptr || handle == 0)
        return 0;
    std::snprintf(g_table, sizeof g_table, "%s", table);
    // The name is padded to its full width because TableKey and OfTable compare the whole field.
    FxPadBlanks(g_table, sizeof g_table);
    // the dictionary keeps its table names in capitals (its key compares case)
    for (char& ch : g_table)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::memset(g_column, 0, sizeof g_column);
    if (startColumn != nullptr)
        std::snprintf(g_column, sizeof g_column, "%s", startColumn);
    FxTrimText(5, g_column);

    TagLookUpField columns[3] = {CColumnCol::GetColLookField(CColumnCol::ColumnName),
                                 CColumnCol::GetColLookField(CColumnCol::Caption),
                                 {}};
    TagLookUpField filter[3] = {CColumnCol::GetColLookField(CColumnCol::Flag),
                                CColumnCol::GetColLookField(CColumnCol::TableName),
                                {}};
    static const char kZero = 0;
    // The two filter columns, Flag and TableName, are given a zero byte and the list's table name
    // as their values.
    void* values[2] = {const_cast<char*>(&kZero), g_table};

    TagDictionaryRecord buffer{};
    TagLookUp lookup{};
    TagLookUpData data{};
    uint8_t work[32] = {};
    FxForm form{};
    SetupStandardScreen(&form, 227, 0);
    FxReleaseKey(&form, FX_KEY_F5);
    data.FileId = static_cast<uint16_t>(bwps::No(FileNo::DictionaryColumns));
    data.RecordLength = sizeof buffer;
    data.Handle = handle;
    data.Record = &buffer;
    data.KeyNumber = kColumnKey;
    // the caller's dictionary handle: its key is put back after the list
    Table file = Table::Lent(FileNo::DictionaryColumns, handle);
    int savedKey = 0, savedSecond = 0;
    // The caller's key pair is kept so that it can be put back after the list.
    file.Keys(savedKey, savedSecond);
    file.SetKey(kColumnKey);
    SetColorSet(lookup.Colours, 3);
    lookup.Row = row;
    lookup.Column = column;
    lookup.Height = height;
    lookup.Width = width;
    lookup.Title = " Column LookUp ";
    lookup.SearchPrompt = "Search :";
    lookup.Columns = columns;
    lookup.Data = &data;
    lookup.WorkArea = work;
    lookup.Form = &form;
    lookup.Read = ColumnRow;
    lookup.Search = ColumnSearch;
    lookup.Print = PrintLookUpList;
    // With a start column, the list opens through ColumnStart; without one, it opens at the
    // table's first row.
    if (g_column[0] != '\0') {
        lookup.StartMode = LK_START_POSITIONED;
        lookup.Position = ColumnStart;
    } else {
        lookup.StartMode = LK_START_FIRST;
    }
    const int picked = ColumnLookUpProcess(&lookup, filter, values);
    // Only a pick copies the chosen record to the caller, and the caller's key is restored in
    // either case.
    if (picked && record != nullptr)
        std::memcpy(record, &buffer, sizeof buffer);
    file.SetKey(savedKey, savedSecond);
    return picked ? 1 : 0;
}

int FlyAccountOfCompany(FxForm* screen, int field, void* record)
{
    char folder[FOLDER_BUFFER_SIZE] = {};
    // A negative field takes the accounting company's folder when the store is interfaced, and the
    // files folder otherwise; any other field reads the folder from the screen field.
    if (field < 0) {
        const char* from =
            IsInterfacedToAccounting() ? GetAccountingCompanyPath() : GetFilesPathBuffer();
        std::snprintf(folder, sizeof folder, "%s", from != nullptr ? from : "");
    } else if (screen != nullptr) {
        std::snprintf(folder, sizeof folder, "%s", FxFieldGet(screen, field));
    }
    FxTrimText(5, folder);
    FxFolderEnd(folder);
    const char* name = GetAccountingDataFileName(bwps::No(FileNo::Accounts));
    char path[FOLDER_BUFFER_SIZE + 64] = {};
    std::snprintf(path, sizeof path, "%s%s", folder, name != nullptr ? name : "");
    Table accounts;
    // An empty folder, an unknown file name or a failed open shows a message chosen by the mode of
    // field, and returns 0.
    if (folder[0] == '\0' || name == nullptr ||
        !accounts.OpenPath(FileNo::Accounts, path, 7).Ok()) {
        ShowMessage(field < 0 ? bwps::msg::kChartCouldNotBeOpened : bwps::msg::kNoAccounting, 0);
        return 0;
    }
    return FlyAccount(nullptr, 0, accounts.Handle(), record, 4, 13, 13, 54, nullptr, 1);
}

void bwps::lookups::ResetColumns()
{
    // Clears the shared table and start column between lists.
    std::memset(g_table, 0, sizeof g_table);
    std::memset(g_column, 0, sizeof g_column);
}

BWPS_ORDINAL(665, FlyAccountOfCompany);
BWPS_ORDINAL(1570, FlyColumns);
