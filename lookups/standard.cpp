// The standard run of a file lookup, the memory of last picks, the start
// columns of the lookup types and the "0LookUps" settings record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/dictionary.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/general.h"
#include "bwps/screen_utils.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "lookups/lookups_internal.h"
#include "recman.h"
#include "session/state_resets.h"

namespace {

// Two NUL-padded text fields remembered for each lookup type; SetLastPick fills them with one byte
// less than each field so both always stay NUL-terminated.
struct LastPick {
    char code[LOOKUP_PICK_CODE];
    char description[LOOKUP_PICK_DESCRIPTION];
};
static_assert(sizeof(LastPick) == 60, "a last pick is 60 bytes");

struct DocLastPick {
    char number[LOOKUP_DOC_NUMBER];
    char text[LOOKUP_DOC_TEXT];
};
static_assert(sizeof(DocLastPick) == 34, "a document's last pick is 34 bytes");

// The last pick of each lookup type, indexed by type; GetLookUpStart reads them to start a list
// where the previous pick was, and Reset clears them.
LastPick g_lastPicks[LOOKUP_TYPES];
DocLastPick g_docLastPicks[LOOKUP_DOCUMENT_TYPES];
// The copy of the "0LookUps" settings record left by the last ReadLookUpsRecord, whether read from
// the file or set to defaults after a failed read.
uint8_t g_lookUpsRecord[LOOKUPS_RECORD_SIZE];

constexpr char kLookUpsKey[] = GENERAL_KEY_LOOKUPS;
static_assert(sizeof(TagLookUps) == LOOKUPS_RECORD_SIZE, "the 0LookUps record");

struct StartColumns {
    int code, description;
};

// Start columns of each lookup type, as code and description column numbers; RunStandard puts them
// in place of the kCodeColumn and kDescriptionColumn placeholders of a settings' column list.
constexpr StartColumns kStart[LOOKUP_TYPES] = {{1, 3}, {1, 53}, {1, 53}, {1, 2}, {1, 2}, {1, 2},
                                               {1, 2}, {1, 2},  {1, 2},  {1, 2}, {1, 2}, {1, 2},
                                               {1, 3}, {1, 2},  {1, 2},  {1, 2}, {1, 2}, {1, 2}};

// Document types other than 0, 2, 4, 6 and 7 share code column 1 and description column 2.
StartColumns DocStart(int type)
{
    switch (type) {
        case 0:
            return {2, 3};
        case 2:
            return {1, 2};
        case 4:
            return {1, 6};
        case 6:
            return {1, 7};
        case 7:
            return {1, 5};
        default:
            return {1, 2};
    }
}

bool Blank(const char* text)
{
    // A null pointer counts as blank, so callers can pass an optional text straight in.
    return text == nullptr || FxIsEmpty(text) != 0;
}

}  // namespace

int GetLookUpStart(int* codeColumn, int* descriptionColumn, int* keyNumber, char* startText,
                   int type)
{
    // Any type outside 0..16 or past the table takes code column 1 and description column 2, but
    // the start text below still comes from its last pick when the type is within the table.
    const StartColumns c =
        type >= 0 && type < LOOKUP_TYPES && type <= 16 ? kStart[type] : StartColumns{1, 2};
    if (codeColumn != nullptr)
        *codeColumn = c.code;
    if (descriptionColumn != nullptr)
        *descriptionColumn = c.description;
    if (keyNumber != nullptr)
        *keyNumber = 0;
    if (startText != nullptr) {
        // The caller's buffer must hold at least LOOKUP_PICK_DESCRIPTION bytes; it is cleared even
        // for a type with no last pick, so the start text is then empty.
        std::memset(startText, 0, LOOKUP_PICK_DESCRIPTION);
        if (type >= 0 && type < LOOKUP_TYPES)
            std::memcpy(startText, g_lastPicks[type].code, LOOKUP_PICK_CODE);
    }
    return 0;
}

int GetDocLookUpStart(int* codeColumn, int* descriptionColumn, int* keyNumber, char* startText,
                      int type)
{
    const StartColumns c = DocStart(type);
    if (codeColumn != nullptr)
        *codeColumn = c.code;
    if (descriptionColumn != nullptr)
        *descriptionColumn = c.description;
    if (keyNumber != nullptr)
        *keyNumber = 0;
    if (startText != nullptr) {
        std::memset(startText, 0, LOOKUP_PICK_DESCRIPTION);
        if (type >= 0 && type < LOOKUP_DOCUMENT_TYPES)
            std::memcpy(startText, g_docLastPicks[type].number, LOOKUP_DOC_NUMBER);
    }
    return 0;
}

const char* LookUpLastPickCode(int type)
{
    return type >= 0 && type < LOOKUP_TYPES ? g_lastPicks[type].code : nullptr;
}

const char* LookUpLastPickDescription(int type)
{
    return type >= 0 && type < LOOKUP_TYPES ? g_lastPicks[type].description : nullptr;
}

const char* DocLookUpLastPick(int type)
{
    return type >= 0 && type < LOOKUP_DOCUMENT_TYPES ? g_docLastPicks[type].number : nullptr;
}

const char* DocLookUpLastPickText(int type)
{
    return type >= 0 && type < LOOKUP_DOCUMENT_TYPES ? g_docLastPicks[type].text : nullptr;
}

// Fills the record with defaults: the key, every lookup order byte 'C' and every document order
// byte 'N', the rest zero. A null record is ignored and 0 is still returned.
int InitLookUpsRecord(void* record76)
{
    if (record76 == nullptr)
        return 0;
    TagLookUps r{};
    std::memcpy(r.Key, kLookUpsKey, sizeof r.Key);
    std::memset(r.LookupOrder, 'C', sizeof r.LookupOrder);
    std::memset(r.DocumentOrder, 'N', sizeof r.DocumentOrder);
    std::memcpy(record76, &r, sizeof r);
    return 0;
}

int ReadLookUpsRecord(uint16_t handle, void* record76)
{
    uint8_t own[LOOKUPS_RECORD_SIZE];
    // Without a caller's buffer the record is read into a local one, so only g_lookUpsRecord keeps
    // the result.
    auto* record = record76 != nullptr ? static_cast<uint8_t*>(record76) : own;
    const int general = bwps::No(bwps::FileNo::General);
    // the caller's handle, or the file opened for this read alone
    bwps::Table file = bwps::Table::Lent(bwps::FileNo::General, handle);
    if (handle == 0) {
        const bwps::Status opened = file.Open();
        // A missing general file returns its status unreported and leaves g_lookUpsRecord as it
        // was.
        if (opened.Is(B_FILE_NOT_FOUND))
            return opened.status;
        if (!opened.Ok()) {
            opened.Report(1, 0);
            return opened.status;
        }
    }
    char key[16];
    std::memcpy(key, kLookUpsKey, 16);
    file.SetKey(0);
    const int st = file.Get(B_GET_EQUAL, key, record, LOOKUPS_RECORD_SIZE).status;
    // Any failed read is reported and replaced by the defaults, so g_lookUpsRecord and the
    // caller's buffer always hold a usable record; the non-zero status still goes back to the
    // caller.
    if (st != 0) {
        ReportRecordManagerError(st, 1, B_GET_EQUAL, general, 0);
        InitLookUpsRecord(record);
    }
    std::memcpy(g_lookUpsRecord, record, LOOKUPS_RECORD_SIZE);
    return st;
}

const uint8_t* LookUpsRecordCopy(void)
{
    return g_lookUpsRecord;
}

namespace bwps::lookups {

void SetLastPick(int type, const void* record, int descriptionOffset)
{
    // An out-of-range type or a null record leaves the stored pick unchanged.
    if (type < 0 || type >= LOOKUP_TYPES || record == nullptr)
        return;
    const auto* r = static_cast<const char*>(record);
    LastPick& p = g_lastPicks[type];
    std::memset(&p, 0, sizeof p);
    // The code is taken from the start of the record, the description from descriptionOffset; the
    // memset above supplies the terminating NUL of each.
    std::memcpy(p.code, r, sizeof p.code - 1);
    std::memcpy(p.description, r + descriptionOffset, sizeof p.description - 1);
}

void SetDocLastPick(int type, const void* record, int textOffset)
{
    if (type < 0 || type >= LOOKUP_DOCUMENT_TYPES || record == nullptr)
        return;
    const auto* r = static_cast<const char*>(record);
    DocLastPick& p = g_docLastPicks[type];
    std::memset(&p, 0, sizeof p);
    std::memcpy(p.number, r, sizeof p.number - 1);
    // A text offset of zero or less leaves the text empty, for documents that have only a number.
    if (textOffset > 0)
        std::memcpy(p.text, r + textOffset, sizeof p.text - 1);
}

bool LoadColumns(FileNo file, const std::vector<int>& numbers, std::vector<TagLookUpField>& out)
{
    // The output gets one entry more than the numbers, left zeroed after the loaded ones; two
    // numbers give three entries.
    out.assign(numbers.size() + 1, TagLookUpField{});
    const char* path = GetDataFilePath(No(file));
    // On false the output may be only partly filled: a missing path or any missing column stops
    // the load at once.
    if (path == nullptr)
        return false;
    const std::string name = path;
    for (size_t i = 0; i < numbers.size(); ++i) {
        TagColumnDefinition definitions[2] = {};
        if (GetColumnDefinitions(name.c_str(), sizeof definitions, definitions, numbers[i], -1) !=
            0)
            return false;
        static_assert(sizeof(TagColumnDefinition) == sizeof(TagLookUpField), "the same 103 bytes");
        std::memcpy(&out[i], &definitions[0], sizeof(TagLookUpField));
        out[i].Align = 0;
        out[i].Offset2 = 0;
        // a quantity in packs: its second offset is that of the column that
        // holds the pack size
        const int packs = definitions[0].Decimals;
        // Only an amount column whose decimals field is read as a column number from 1 to 999 gets
        // a second offset; if that column cannot be loaded, Offset2 stays 0.
        if (definitions[0].Kind == COLUMN_AMOUNT && packs > 0 && packs < 1000) {
            TagColumnDefinition pack[2] = {};
            if (GetColumnDefinitions(name.c_str(), sizeof pack, pack, packs, -1) == 0)
                out[i].Offset2 = pack[0].Offset;
        }
    }
    return true;
}

namespace {

// Switches the list between keys 0 and 1: key 0 goes to 1, any other key goes to 0. The data
// block's key number changes only when the file accepted the new key.
int OwnToggle(void* argument)
{
    auto* l = static_cast<TagLookUp*>(argument);
    if (l == nullptr || l->Data == nullptr)
        return 0;
    const int key = l->Data->KeyNumber == 0 ? 1 : 0;
    if (bwps::Table::Lent(static_cast<FileNo>(l->Data->FileId), l->Data->Handle).SetKey(key).Ok())
        l->Data->KeyNumber = static_cast<uint16_t>(key);
    return 0;
}

}  // namespace

int RunStandard(const Settings& s, const Call& call)
{
    // 1. start columns and the last pick
    int code = 1, description = 2, key = 0;
    char start[LOOKUP_PICK_DESCRIPTION + 1] = {};
    // A negative start type skips the start table: the defaults 1, 2 and key 0 stay and there is
    // no last pick.
    if (s.startType >= 0) {
        if (s.documentStart)
            GetDocLookUpStart(&code, &description, &key, start, s.startType);
        else
            GetLookUpStart(&code, &description, &key, start, s.startType);
    }
    // Only a non-negative key overrides here; -2 is settled in step 7, once the file's current
    // keys are known.
    if (s.key >= 0)
        key = s.key;
    // 2. title; 3. columns (a missing column ends the lookup before the
    // file is touched)
    char title[65] = {};
    if (s.titleText != nullptr)
        std::snprintf(title, sizeof title, "%s", s.titleText);
    else
        FxLoadString(s.titleId, sizeof title, title);
    std::vector<int> numbers;
    for (int n : s.columns)
        numbers.push_back(n == kCodeColumn ? code : n == kDescriptionColumn ? description : n);
    std::vector<TagLookUpField> columns;
    const FileNo columnFile = call.columnFile != FileNo::None ? call.columnFile : s.file;
    if (!LoadColumns(columnFile, numbers, columns))
        return 0;
    std::vector<TagLookUpField> filter;
    if (call.filterColumn != 0 && !LoadColumns(columnFile, {call.filterColumn}, filter))
        return 0;
    // 4. the blocks
    TagLookUp lookup{};
    TagLookUpData data{};
    uint8_t work[32] = {};
    // The record buffer is 16 bytes longer than the record.
    std::vector<uint8_t> buffer(static_cast<size_t>(s.recordLength) + 16, 0);
    const uint16_t handle = call.handle;
    Table file = Table::Lent(s.file, handle);
    // 5. the position to come back to
    uint32_t position = 0;
    bool stored = false;
    // The starting position is kept only when the caller asks for a restore and the settings allow
    // a position at all.
    if (call.restore && s.stays != Stays::NoPosition)
        stored = file.Remember(position).Ok();
    // 6. the form and its keys
    FxForm form{};
    SetupStandardScreen(&form, s.formOptions, s.formList);
    if (!s.keepF5)
        FxReleaseKey(&form, FX_KEY_F5);
    const int f8 = FX_KEY_F8, f9 = FX_KEY_F9;
    // With Handler but no key handler from the caller the chain falls through to the last branch,
    // so F8 and F9 are released; only Left leaves them as the form set them.
    if (s.f8f9 == Keys::Handler && call.keyHandler != nullptr) {
        FxSetKeyHandler(&form, f8, call.keyHandler);
        FxSetKeyHandler(&form, f9, call.keyHandler);
    } else if (s.f8f9 == Keys::NullHandler) {
        FxSetKeyHandler(&form, f8, nullptr);
        FxSetKeyHandler(&form, f9, nullptr);
    } else if (s.f8f9 != Keys::Left) {
        FxReleaseKey(&form, f8);
        FxReleaseKey(&form, f9);
    }
    if (s.f3 != nullptr)
        FxSetKeyHandler(&form, FX_KEY_F3, s.f3);
    // Left leaves Shift+F9 as SetupStandardScreen prepared it.
    if (s.shiftF9 == Switch::LookUpSwitch)
        FxSetKeyHandler(&form, LK_KEY_SWITCH, LookUpSwitchKey);
    else if (s.shiftF9 == Switch::OwnToggle)
        FxSetKeyHandler(&form, LK_KEY_SWITCH, OwnToggle);
    else if (s.shiftF9 == Switch::Removed)
        FxReleaseKey(&form, LK_KEY_SWITCH);
    // 7. the data block and the key
    data.FileId = static_cast<uint16_t>(No(s.file));
    data.RecordLength = static_cast<uint16_t>(s.recordLength);
    data.Handle = handle;
    data.Record = buffer.data();
    int savedKey = 0, savedSecond = 0;
    // The keys in effect before the run are saved so step 14 can put them back.
    file.Keys(savedKey, savedSecond);
    if (s.key == -2)
        key = savedKey;
    data.KeyNumber = static_cast<uint16_t>(key);
    file.SetKey(key);
    // 8. colours and window
    SetColorSet(lookup.Colours, 3);
    lookup.Row = call.row;
    lookup.Column = call.column;
    lookup.Height = call.height;
    lookup.Width = call.width;
    // 9. the start text: the argument, else the last pick (a start text
    // longer than the key buffer is cut)
    const char* text = !Blank(call.startText) ? call.startText : (!Blank(start) ? start : nullptr);
    if (text != nullptr) {
        std::snprintf(data.KeyBuffer, sizeof data.KeyBuffer, "%s", text);
        // trailing blanks of a stored code are no part of the search
        for (size_t n = std::strlen(data.KeyBuffer); n > 0 && data.KeyBuffer[n - 1] == ' '; --n)
            data.KeyBuffer[n - 1] = '\0';
        lookup.StartMode = LK_START_SEARCH;
    } else {
        lookup.StartMode = LK_START_FIRST;
    }
    // 10. pointers
    lookup.Columns = columns.data();
    lookup.Title = title;
    lookup.Data = &data;
    lookup.WorkArea = work;
    lookup.Form = &form;
    lookup.SearchPrompt = "Search :";
    lookup.KeyText = s.keyText;
    // The library readers come first so that a settings' own row reader or search reader can then
    // replace just one of them.
    if (s.libraryReaders) {
        lookup.Read = LookUpReadRecordCallback;
        lookup.ReadAtPosition = LookUpReadAtPositionCallback;
        lookup.Search = LookUpReadSearchCallback;
    }
    if (s.rowReader != nullptr)
        lookup.Read = s.rowReader;
    if (s.search != nullptr)
        lookup.Search = s.search;
    lookup.RowAction = s.rowAction;
    lookup.Print = s.print;
    char caption[65] = {};
    // A caption text id takes precedence over a literal caption.
    if (s.captionId != 0) {
        FxLoadString(s.captionId, sizeof caption, caption);
        lookup.ReportTitle = caption;
    } else if (s.captionText != nullptr) {
        lookup.ReportTitle = s.captionText;
    }
    // 11-12. the run; an active-only run with a search text sorts by the
    // filter column first
    int picked = 0;
    bool index = false;
    int indexKey = 0, indexSecond = 0;
    if (call.filterColumn != 0) {
        // a file on a server answers from its own key, the filter skipping
        // the other records, rather than have the index made there
        const char* path = GetDataFilePath(No(s.file));
        // The sort index is built only for a non-empty search text and a file that is either
        // unnamed or not on a server; otherwise the filtered run uses the key already set.
        if (call.sortIndex && data.KeyBuffer[0] != '\0' &&
            (path == nullptr || RecmanOnServer(path) != 1)) {
            file.Keys(indexKey, indexSecond);
            const int length = LookUpDataLength(filter[0].Type, filter[0].Picture);
            index =
                CreateLookUpSortIndex(handle, filter[0].Offset, std::max(1, std::min(length, 1)));
            if (index)
                data.KeyNumber = static_cast<uint16_t>(file.Key());
        }
        // The key number is taken after the index was made, so it names that index and not the key
        // the run may switch to.
        const int madeKey = file.Key();
        void* values[1] = {const_cast<void*>(call.filterValue)};
        picked = FilterLookUpProcess(&lookup, filter.data(), values);
        // The index is dropped and the earlier keys are restored only when an index was actually
        // made.
        if (index) {
            // by its number: Shift+F9 may have left the list on another key
            file.DropIndex(madeKey);
            file.SetKey(indexKey, indexSecond);
        }
    } else {
        picked = LookUpProcess(&lookup);
    }
    // 13. the pick
    if (picked) {
        if (call.record != nullptr)
            std::memcpy(call.record, buffer.data(), static_cast<size_t>(s.recordLength));
        if (s.lastPickType >= 0) {
            if (s.documentStart)
                SetDocLastPick(s.lastPickType, buffer.data(), s.lastPickDescription);
            else
                SetLastPick(s.lastPickType, buffer.data(), s.lastPickDescription);
        }
        // Always remembers the picked record's position even when a restore was asked;
        // UnlessRestore does so only without a restore; Never and NoPosition keep the position
        // from step 5, if any.
        const bool stay =
            s.stays == Stays::Always || (s.stays == Stays::UnlessRestore && !call.restore);
        if (stay) {
            const int st = file.Remember(position).status;
            // A failed remember clears stored, so the file is not moved back at the end.
            stored = st == 0;
            if (st != 0)
                ReportRecordManagerError(st, 1, B_GET_DIRECT, No(s.file), 0);
        }
    }
    // 14. the key defaults and the position
    if (!s.keepKey)
        file.SetKey(savedKey, savedSecond);
    if (stored && s.stays != Stays::NoPosition) {
        // A direct get takes the remembered position from the first four bytes of the record
        // buffer and reads that record, which moves the file back to it.
        std::memcpy(buffer.data(), &position, 4);
        char keyBuffer[256] = {};
        file.Get(B_GET_DIRECT, keyBuffer, buffer.data(), s.recordLength);
    }
    return picked ? 1 : 0;
}

// Clears every last pick and the copy of the settings record; it is registered below as a session
// state reset.
void Reset()
{
    std::memset(g_lastPicks, 0, sizeof g_lastPicks);
    std::memset(g_docLastPicks, 0, sizeof g_docLastPicks);
    std::memset(g_lookUpsRecord, 0, sizeof g_lookUpsRecord);
}

// Reads rows for a list limited to the records whose key begins with a prefix, within() deciding
// membership. The record is copied to the data block only for a row inside; 0 means a row was
// found.
int PrefixedRow(TagLookUp* l, const char* prefix, std::size_t prefixLength,
                bool (*within)(const void* record))
{
    TagLookUpData* d = l->Data;
    Table file = Table::Lent(static_cast<FileNo>(d->FileId), d->Handle);
    const int move = static_cast<int>(d->Move);
    std::vector<uint8_t> work(d->RecordLength, 0);
    int st;
    // Next or previous: a row that steps outside the prefix is read, then the file is stepped back
    // one so it stays on the last row inside, and the list sees end of file.
    if (move == LK_MOVE_NEXT || move == LK_MOVE_PREVIOUS) {
        st = file.Get(move, d->KeyBuffer, work.data(), d->RecordLength).status;
        if (st == 0 && within(work.data())) {
            std::memcpy(d->Record, work.data(), d->RecordLength);
            return 0;
        }
        if (st != 0 && st != B_END_OF_FILE) {
            ReportRecordManagerError(st, 1, move, d->FileId, 0);
            return st;
        }
        if (st == 0)
            file.Get(move == LK_MOVE_NEXT ? B_GET_PREVIOUS : B_GET_NEXT, d->KeyBuffer, work.data(),
                     d->RecordLength);
        return B_END_OF_FILE;
    }
    // Only first, last, next and previous are handled.
    if (move != LK_MOVE_FIRST && move != LK_MOVE_LAST)
        return B_INVALID_OPERATION;
    std::memset(d->KeyBuffer, 0, sizeof d->KeyBuffer);
    std::memcpy(d->KeyBuffer, prefix, std::min(prefixLength, sizeof d->KeyBuffer));
    // the last: the first key past the prefix, one step back
    if (move == LK_MOVE_LAST && prefixLength > 0)
        d->KeyBuffer[prefixLength - 1] = static_cast<char>(d->KeyBuffer[prefixLength - 1] + 1);
    st = file.Get(B_GET_GE, d->KeyBuffer, work.data(), d->RecordLength).status;
    if (move == LK_MOVE_LAST) {
        // With no key past the prefix, the last record of the file is the candidate.
        if (st == 0)
            st = file.Get(B_GET_PREVIOUS, d->KeyBuffer, work.data(), d->RecordLength).status;
        else if (st == B_END_OF_FILE)
            st = file.Get(B_GET_LAST, d->KeyBuffer, work.data(), d->RecordLength).status;
    }
    if (st == B_END_OF_FILE)
        return st;
    if (st != 0) {
        ReportRecordManagerError(st, 1, B_GET_GE, d->FileId, 0);
        return st;
    }
    // A found record whose key lies outside the prefix means there is no row in range, reported as
    // end of file.
    if (!within(work.data()))
        return B_END_OF_FILE;
    std::memcpy(d->Record, work.data(), d->RecordLength);
    return 0;
}

}  // namespace bwps::lookups

BWPS_ORDINAL(710, InitLookUpsRecord);
BWPS_ORDINAL(711, ReadLookUpsRecord);

namespace {
// The bool exists only so that Reset is handed to AddStateReset during static initialisation.
[[maybe_unused]] const bool kStateReset = bwps::session::AddStateReset(bwps::lookups::Reset);
}  // namespace
