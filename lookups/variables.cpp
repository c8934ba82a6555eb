// The pick list over the variables of one category of the printed forms,
// with the keys that set a variable's justification, fill and date format
// from the list.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/form_variables.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/table.h"
#include "lookups/lookups_internal.h"
#include "recman.h"

using namespace bwps::lookups;
using bwps::FileNo;
using bwps::Table;

namespace {

// The key the variables list runs on; it is set on the file for the run and the keys are put back
// afterwards.
constexpr int kCategoryKey = 2;
constexpr int kCategoryColumn = 2;
// Column 10 is loaded as the fifth list column only to be overwritten with a date text column that
// reads from the row's DateText.
constexpr int kDateTextColumn = 10;  // the fifth column shows the date text

struct DateFormat {
    const char* sample;
    int16_t width;
};
// Indexed by a variable's date format minus one; each width is stored into the variable's Width
// when its format changes.
constexpr DateFormat kDateFormats[9] = {
    {"  MM/DD/YY   ", 8}, {" MM/DD/YYYY  ", 10}, {"Jan. 01, 1993", 14},
    {"  DD/MM/YY   ", 8}, {" DD/MM/YYYY  ", 10}, {"01 Jan., 1993", 14},
    {"  YY/MM/DD   ", 8}, {" YYYY/MM/DD  ", 10}, {"1993 Jan., 01", 14}};

// The category shown by the current FlyVariables run; RowOf compares the buffered record against
// it, and the filter value is made from it.
int32_t g_category = 0;

bool IsDate(const TagColumnVar& v)
{
    // Only variables of types 3 and 12 take the date format key and a date text.
    return v.Type == 3 || v.Type == 12;
}

bool NoFillChoice(const TagColumnVar& v)
{
    switch (v.Type) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 12:
        case 13:
        case 16:
            return true;
        default:
            return false;
    }
}

// Returns the letter after now in cycle, wrapping at the end; a blank or NUL counts as the first
// letter, so with "NLCR" a blank gives 'L', 'R' gives 'N', and a letter not in the cycle gives
// 'N'.
char Next(char now, const char* cycle)
{
    if (now == ' ' || now == '\0')
        now = cycle[0];
    const char* at = std::strchr(cycle, now);
    if (at == nullptr || at[1] == '\0')
        return cycle[0];
    return at[1];
}

// Writes the variable under the cursor and has the list drawn again.
int WriteAndRedraw(TagLookUp* l)
{
    // The key buffer goes through a KeyBuffer for the update and is copied back, so the list keeps
    // whatever key state the write left; a failed write is reported, but the list is redrawn and 0
    // returned either way.
    TagLookUpData* d = l->Data;
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, d->KeyBuffer, sizeof d->KeyBuffer);
    const int st = Table::Lent(static_cast<FileNo>(d->FileId), d->Handle)
                       .Write(B_UPDATE, d->Record, FORM_VARIABLE_RECORD_SIZE, &key)
                       .status;
    std::memcpy(d->KeyBuffer, key.bytes, sizeof d->KeyBuffer);
    if (st != 0)
        ReportRecordManagerError(st, 1, B_UPDATE, d->FileId, 0);
    l->StartMode = LK_REDRAW;
    LookUpSendMsg(l, LK_REDRAW);
    return 0;
}

// The variable under the cursor; none when the list shows no row (the
// buffer then holds the last record read, of another category).
TagColumnVarRow* RowOf(void* argument)
{
    auto* l = static_cast<TagLookUp*>(argument);
    if (l == nullptr || l->Data == nullptr || l->Data->Record == nullptr)
        return nullptr;
    // A record of another category means the list has no current row, so the keys do nothing.
    auto* row = static_cast<TagColumnVarRow*>(l->Data->Record);
    return row->Record.Category == g_category ? row : nullptr;
}

int JustifyKey(void* argument)
{
    TagColumnVarRow* row = RowOf(argument);
    if (row == nullptr)
        return 0;
    row->Record.Justify = Next(row->Record.Justify, "NLCR");
    return WriteAndRedraw(static_cast<TagLookUp*>(argument));
}

int FillKey(void* argument)
{
    TagColumnVarRow* row = RowOf(argument);
    if (row == nullptr)
        return 0;
    // Variable types without a fill choice only show a message; the record is not written.
    if (NoFillChoice(row->Record)) {
        ShowMessage(bwps::msg::kThisVariableSTypeHasNo, 0);
        return 0;
    }
    row->Record.Fill = Next(row->Record.Fill, "NWF");
    return WriteAndRedraw(static_cast<TagLookUp*>(argument));
}

void SetDateText(TagColumnVarRow& row)
{
    const int f = row.Record.DateFormat;
    // A format outside 1..9 shows the first sample and takes its width.
    const DateFormat& format = f >= 1 && f <= 9 ? kDateFormats[f - 1] : kDateFormats[0];
    std::snprintf(row.DateText, sizeof row.DateText, "%s", format.sample);
    row.Record.Width = format.width;
}

int DateFormatKey(void* argument)
{
    TagColumnVarRow* row = RowOf(argument);
    if (row == nullptr || !IsDate(row->Record))
        return 0;
    const int16_t f = row->Record.DateFormat;
    // Steps the format through 1..9 and wraps: 9, 0, or a negative value goes to 1, and 4 goes to
    // 5.
    row->Record.DateFormat = static_cast<int16_t>(f <= 0 || f >= 9 ? 1 : f + 1);
    SetDateText(*row);
    return WriteAndRedraw(static_cast<TagLookUp*>(argument));
}

// ---- the description screen

struct DescriptionScreen {
    FxContext fx;  // first: the handlers get the context
    FxForm form;
    FxWindow window;
    char text[sizeof(TagColumnVar::Description) + 1];
    bool taken;
};

int TakeDescription(void* context)
{
    auto* s = static_cast<DescriptionScreen*>(context);
    std::snprintf(s->text, sizeof s->text, "%s", FxFieldGet(&s->form, 1));
    s->taken = true;
    return FX_LEAVE;
}

// F9: the description of the variable under the cursor in a screen of its
// own; F10 takes it (and, for a variable whose width follows it, the
// width), Esc leaves the variable as it was.
int DescriptionKey(void* argument)
{
    TagColumnVarRow* row = RowOf(argument);
    if (row == nullptr)
        return 0;
    // Value-initialised so that taken stays false when the screen cannot be opened or is left with
    // Esc.
    DescriptionScreen s{};
    // The second field is left empty after the single description field.
    std::array<ScreenField, 2> fields{{bwps::Field(1, 4, 16, "%-39s"), {}}};
    FxAppBegin(&s.fx);
    // The screen runs only when the form loads and the window opens; FxAppEnd below is called in
    // every case.
    if (FxFormLoad(&s.form, fields.data(), 0) != 0 &&
        FxWindowCreate(&s.window, 10, 19, 21, 79, 1, 1, ' ', " Variable Description ") == 0) {
        FxWindowSetName(&s.window, "RSVARDESCRIPTION");
        SetupStandardScreen(&s.form, 35, 0);
        // F5, F6 and F8 get null handlers on this screen; F10 is the only key set to take the
        // text.
        for (int key : {FX_KEY_F5, FX_KEY_F6, FX_KEY_F8})
            FxSetKeyHandler(&s.form, key, nullptr);
        FxSetKeyHandler(&s.form, FX_KEY_F10, TakeDescription);
        FxWindowAttachForm(&s.window, &s.form, 0);
        FxWindowText(&s.window, 4, 2, -1, "Description:", 0);
        char description[sizeof row->Record.Description + 1] = {};
        std::memcpy(description, row->Record.Description, sizeof row->Record.Description);
        FxFieldSet(&s.form, 1, description);
        FxAppRun(&s.fx, 1);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    if (!s.taken)
        return 0;
    char padded[sizeof row->Record.Description + 1] = {};
    // The taken text is padded with blanks and cut to the stored description's width before it is
    // copied in.
    std::snprintf(padded, sizeof padded, "%-39.39s", s.text);
    std::memcpy(row->Record.Description, padded, sizeof row->Record.Description);
    if (row->Record.WidthFollows != 0) {
        char trimmed[sizeof s.text] = {};
        std::snprintf(trimmed, sizeof trimmed, "%s", s.text);
        FxTrimText(4, trimmed);
        // A width that follows the description becomes the trimmed text's length, at least 3: "AB"
        // gives 3 and "Customer" gives 8.
        row->Record.Width = static_cast<int16_t>(std::max<size_t>(3, std::strlen(trimmed)));
    }
    return WriteAndRedraw(static_cast<TagLookUp*>(argument));
}

// The date text of every row as the list reads it.
int VariableRow(TagLookUp* l)
{
    // Reads through the library's record reader; the date text is set only after a successful
    // read.
    const int st = LookUpReadRecord(reinterpret_cast<long>(l));
    if (st == 0) {
        auto* row = static_cast<TagColumnVarRow*>(l->Data->Record);
        if (IsDate(row->Record) && row->Record.DateFormat != 0) {
            const int f = row->Record.DateFormat;
            std::snprintf(row->DateText, sizeof row->DateText, "%s",
                          (f >= 1 && f <= 9 ? kDateFormats[f - 1] : kDateFormats[0]).sample);
        } else {
            // Rows that are not dates, or have format 0, get an empty date text, so a previous
            // row's text is not shown.
            std::memset(row->DateText, 0, sizeof row->DateText);
        }
    }
    return st;
}

// The text id of each category's title; 0 for the others, which keep the default title.
int TitleOf(int category)
{
    switch (category) {
        case 1:
            return 303;
        case 2:
            return 306;
        case 3:
            return 304;
        case 4:
            return 305;
        case 5:
            return 307;
        case 6:
            return 308;
        case 7:
            return 309;
        case 8:
            return 310;
        case 14:
            return 311;
        case 15:
            return 312;
        default:
            return 0;
    }
}

}  // namespace

int FlyVariables(short category, short handle, void* record, uint16_t row, uint16_t column,
                 uint16_t height, uint16_t width)
{
    // 1. the file: the data folder's copy when there is one
    // the caller's handle, or the file opened here and closed on leaving
    Table file = Table::Lent(FileNo::FormVariables, static_cast<uint16_t>(handle));
    // A handle of -1 opens the file here, using the files folder's copy when it can be accessed
    // and the data file path otherwise.
    if (handle == -1) {
        const char* name = GetDataFileName(bwps::No(FileNo::FormVariables));
        std::string local = std::string(GetFilesPath()) + (name != nullptr ? name : "");
        const char* path = name != nullptr && FxFileAccess(local.c_str(), 0) == 0
                               ? local.c_str()
                               : GetDataFilePath(bwps::No(FileNo::FormVariables));
        if (!file.OpenPath(FileNo::FormVariables, path).Ok())
            return 0;
    }
    const uint16_t h = file.Handle();
    auto close = [&] { file.Close(); };
    // 2. the columns, the fifth the date text, and the category filter
    g_category = category;
    std::vector<TagLookUpField> columns;
    std::vector<TagLookUpField> filter;
    // If either load fails, the file is closed and the run ends with 0.
    if (!LoadColumns(FileNo::FormVariables, {1, 14, 7, 4, kDateTextColumn, 5}, columns) ||
        !LoadColumns(FileNo::FormVariables, {kCategoryColumn}, filter)) {
        close();
        return 0;
    }
    TagLookUpField& date = columns[4];
    std::memset(&date, 0, sizeof date);
    std::snprintf(date.Title, sizeof date.Title, "Date Text");
    std::snprintf(date.Picture, sizeof date.Picture, "%%14s");
    date.Type = 2;
    date.Offset = offsetof(TagColumnVarRow, DateText);
    columns.push_back(TagLookUpField{});
    filter.push_back(TagLookUpField{});
    // 3. the position and the keys
    uint32_t position = 0;
    // A position of 0 means none: no repositioning at the end.
    if (!file.Remember(position).Ok())
        position = 0;
    FxForm form{};
    SetupStandardScreen(&form, 65, 352);
    FxReleaseKey(&form, FX_KEY_F5);
    FxSetKeyHandler(&form, FX_KEY_F7, JustifyKey);
    FxSetKeyHandler(&form, FX_KEY_F8, FillKey);
    FxSetKeyHandler(&form, FX_KEY_SHIFT_F4, DateFormatKey);
    FxSetKeyHandler(&form, FX_KEY_F9, DescriptionKey);
    // 4. the blocks
    TagColumnVarRow buffer{};
    TagLookUp lookup{};
    TagLookUpData data{};
    uint8_t work[32] = {};
    data.FileId = static_cast<uint16_t>(bwps::No(FileNo::FormVariables));
    data.RecordLength = sizeof buffer;
    data.Handle = h;
    data.Record = &buffer;
    data.KeyNumber = kCategoryKey;
    int savedKey = 0, savedSecond = 0;
    file.Keys(savedKey, savedSecond);
    // The list runs on the category key.
    file.SetKey(kCategoryKey);
    // a category without a title of its own: the list still has one
    char title[65] = "Form Variables";
    if (TitleOf(category) != 0)
        FxLoadString(TitleOf(category), sizeof title, title);
    SetColorSet(lookup.Colours, 3);
    lookup.Row = row;
    lookup.Column = column;
    lookup.Height = height;
    lookup.Width = width;
    lookup.StartMode = LK_START_FIRST;
    lookup.Title = title;
    lookup.Columns = columns.data();
    lookup.Data = &data;
    lookup.WorkArea = work;
    lookup.Form = &form;
    lookup.Read = VariableRow;
    lookup.ReadAtPosition = LookUpReadAtPositionCallback;
    lookup.Print = PrintLookUpList;
    // The filter compares the category column against this 16-bit copy of the category.
    int16_t value = static_cast<int16_t>(g_category);
    void* values[1] = {&value};
    // 5. the run
    const int picked = VariablesLookUpProcess(&lookup, filter.data(), values);
    // A picked variable's record is copied out, and its position replaces the starting one; if
    // that fails, the error is reported and the file is not repositioned.
    if (picked) {
        if (record != nullptr)
            std::memcpy(record, &buffer, FORM_VARIABLE_RECORD_SIZE);
        const int st = file.Remember(position).status;
        if (st != 0) {
            ReportRecordManagerError(st, 1, B_GET_DIRECT, data.FileId, 0);
            position = 0;
        }
    }
    // The keys saved before the run are always restored, before any repositioning.
    file.SetKey(savedKey, savedSecond);
    if (position != 0) {
        std::vector<uint8_t> back(sizeof buffer, 0);
        // The remembered position goes in the first four bytes of a record-sized buffer for the
        // direct get, which moves the file back to that record.
        std::memcpy(back.data(), &position, 4);
        char key[256] = {};
        file.Get(B_GET_DIRECT, key, back.data(), FORM_VARIABLE_RECORD_SIZE);
    }
    close();
    return picked ? 1 : 0;
}

void bwps::lookups::ResetVariables()
{
    // Clears the category of the last run; the last category stays set until this is called.
    g_category = 0;
}

BWPS_ORDINAL(705, FlyVariables);
