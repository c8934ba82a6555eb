// The form variables BPOSVAR.DB (file 98): the editor RSEditVarsFile. It
// shows every field of a variable, pages through the file in group and
// number order and writes straight to the file (no audit log).
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/form_variables.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

using bwps::FileNo;
using bwps::No;

namespace {

// Key 2 orders by group and then number. Locate, the F7 search and the paging all read on it.
constexpr int kGroupKey = 2;
constexpr int kKeyList = 3902;  // the key-menu rows of F7, F8 and F9
constexpr int kF5 = FX_KEY_F5;
constexpr int kF6 = FX_KEY_F6;
constexpr int kF7 = FX_KEY_F7;
constexpr int kF8 = FX_KEY_F8;
constexpr int kF9 = FX_KEY_F9;
constexpr int kFileNameRow = 6;
constexpr int kFileNameColumn = 30;

// Field numbers in tab order. kFields puts field n on row n, and kLabels[n - 1] labels that row.
enum {
    F_NAME = 1,
    F_GROUP,
    F_NUMBER,
    F_ALIGN,
    F_ZERO,
    F_FILE,
    F_WIDTH,
    F_OFFSET,
    F_VALUE31,
    F_DATE,
    F_TYPE,
    F_VALUE37,
    F_PICTURE,
    F_DESCRIPTION
};

// Screen casts the callback context straight to VarsScreen, which is why fx has to be the first
// member. isNew marks a record not yet in the file. hasPending makes the next new-record pass show
// pending as a stored record instead of clearing.
struct VarsScreen {
    FxContext fx;  // first
    FxForm form;
    FxWindow window;
    bwps::Table file;
    TagColumnVar record;
    TagColumnVar stored;   // the record as the file holds it (not new)
    TagColumnVar pending;  // shown by the next new-record pass
    bool isNew = true;
    bool hasPending = false;
    uint8_t colours[COLOR_SET_SIZE];
};

VarsScreen* Screen(void* context)
{
    return static_cast<VarsScreen*>(context);
}

using bwps::text::FieldText;

// A whole number of a field; what is not a number reads as 0.
int16_t Number(const char* text)
{
    // Text that is not a whole number also reads as 0: "12a", "" and "40000" (outside int16) all
    // give 0.
    const std::string t = bwps::text::Trim(text);
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || end == nullptr || *end != '\0' || v < -32768 || v > 32767)
        return 0;
    return static_cast<int16_t>(v);
}

void Clear(TagColumnVar& v)
{
    // The record is zeroed, then given its non-zero defaults: alignment 'L', type 2 and source
    // file 36.
    std::memset(&v, 0, sizeof v);
    v.Justify = 'L';
    v.Type = 2;
    v.SourceFile = 36;
}

// Beside field 6: the data file's name, or the typed text padded to 15.
void ShowFileName(VarsScreen& s)
{
    // Text that is all digits shows the catalogue name of that data file number, blank when there
    // is none. Any other text is shown as typed.
    const std::string typed = bwps::text::Trim(FxFieldGet(&s.form, F_FILE));
    std::string shown;
    char* end = nullptr;
    const long n = std::strtol(typed.c_str(), &end, 10);
    if (!typed.empty() && end != nullptr && *end == '\0') {
        const char* name = GetDataFileName(static_cast<int>(n));
        shown = name != nullptr ? name : "";
    } else {
        shown = typed;
    }
    // Padded or cut to 15, so a short name overwrites a longer one left from before.
    shown.resize(15, ' ');
    FxWindowText(&s.window, kFileNameRow, kFileNameColumn, -1, shown.c_str(), 0);
}

void Show(VarsScreen& s)
{
    const TagColumnVar& v = s.record;
    auto number = [&](int field, int value) {
        FxFieldSet(&s.form, field, std::to_string(value).c_str());
    };
    FxFieldSet(&s.form, F_NAME, FieldText(v.Name, sizeof v.Name).c_str());
    number(F_GROUP, v.Category);
    number(F_NUMBER, v.Number);
    // A NUL alignment or fill character shows as an empty field instead of a one-character string
    // holding NUL.
    FxFieldSet(&s.form, F_ALIGN, std::string(v.Justify != '\0' ? 1 : 0, v.Justify).c_str());
    FxFieldSet(&s.form, F_ZERO, std::string(v.Fill != '\0' ? 1 : 0, v.Fill).c_str());
    number(F_FILE, v.SourceFile);
    number(F_WIDTH, v.Width);
    number(F_OFFSET, v.SourceOffset);
    number(F_VALUE31, v.Value31);
    number(F_DATE, v.DateFormat);
    number(F_TYPE, v.Type);
    number(F_VALUE37, v.WidthFollows);
    FxFieldSet(&s.form, F_PICTURE, FieldText(v.Picture, sizeof v.Picture).c_str());
    FxFieldSet(&s.form, F_DESCRIPTION, FieldText(v.Description, sizeof v.Description).c_str());
    FxFormRedraw(&s.fx, &s.form);
    ShowFileName(s);
    // F6 (delete) is on only for a record that is stored.
    FxSetKeyState(&s.form, kF6, s.isNew ? 0 : 1);
}

void Take(VarsScreen& s)
{
    TagColumnVar& v = s.record;
    bwps::text::Put(v.Name, bwps::text::Trim(FxFieldGet(&s.form, F_NAME)));
    v.Category = Number(FxFieldGet(&s.form, F_GROUP));
    v.Number = Number(FxFieldGet(&s.form, F_NUMBER));
    // Only the first character of each one-character field is kept; an empty field stores NUL.
    v.Justify = FxFieldGet(&s.form, F_ALIGN)[0];
    v.Fill = FxFieldGet(&s.form, F_ZERO)[0];
    v.SourceFile = Number(FxFieldGet(&s.form, F_FILE));
    v.Width = Number(FxFieldGet(&s.form, F_WIDTH));
    v.SourceOffset = Number(FxFieldGet(&s.form, F_OFFSET));
    v.Value31 = Number(FxFieldGet(&s.form, F_VALUE31));
    v.DateFormat = Number(FxFieldGet(&s.form, F_DATE));
    v.Type = Number(FxFieldGet(&s.form, F_TYPE));
    v.WidthFollows = Number(FxFieldGet(&s.form, F_VALUE37));
    bwps::text::Put(v.Picture, FieldText(FxFieldGet(&s.form, F_PICTURE), sizeof v.Picture));
    bwps::text::Put(v.Description,
                    FieldText(FxFieldGet(&s.form, F_DESCRIPTION), sizeof v.Description));
}

// Puts the file on the stored record (key 2: its group and number, then
// the one of its name among equal keys). The status.
int Locate(VarsScreen& s, const TagColumnVar& wanted)
{
    // The key starts with the two 16-bit values, group and number. Records sharing them are walked
    // with get-next until one has the same name byte for byte. The file is then positioned on that
    // record for the update, delete or step that follows.
    bwps::KeyBuffer key;
    const int16_t start[2] = {wanted.Category, wanted.Number};
    std::memcpy(key.bytes, start, sizeof start);
    TagColumnVar found{};
    int status = s.file.Get(B_GET_EQUAL, key.bytes, &found, sizeof found).status;
    while (status == 0) {
        // Leaving the group and number without a name match counts as not found.
        if (found.Category != wanted.Category || found.Number != wanted.Number)
            return B_KEY_NOT_FOUND;
        if (std::memcmp(found.Name, wanted.Name, sizeof found.Name) == 0)
            return 0;
        status = s.file.Get(B_GET_NEXT, key.bytes, &found, sizeof found).status;
    }
    // Running off the end of the file is also not found; any other status passes through
    // unchanged.
    return status == B_END_OF_FILE ? B_KEY_NOT_FOUND : status;
}

// Shows the no-terms message as a side effect when it returns true.
bool NameIsBlank(VarsScreen& s)
{
    if (!bwps::text::Trim(FxFieldGet(&s.form, F_NAME)).empty())
        return false;
    ShowMessage(bwps::msg::kNoTerms, MESSAGE_DEFAULT_CONTEXT);
    return true;
}

int OnNewRecord(void* context)
{
    VarsScreen& s = *Screen(context);
    // A pending record, set by a save or by F7, is shown as stored. Otherwise the pass starts a
    // cleared new record. The flag is dropped so it is used once.
    if (s.hasPending) {
        s.hasPending = false;
        s.record = s.pending;
        s.stored = s.pending;
        s.isNew = false;
    } else {
        Clear(s.record);
        s.isNew = true;
    }
    Show(s);
    return FX_GO_ON;
}

int OnNameLeft(void* context)
{
    return NameIsBlank(*Screen(context)) ? FX_STAY : FX_GO_ON;
}

int OnFileLeft(void* context)
{
    ShowFileName(*Screen(context));
    return FX_GO_ON;
}

int OnLookupKey(void* context)
{
    VarsScreen& s = *Screen(context);
    // On the data type field, F5 only says that types have no list.
    if (s.form.currentField == F_TYPE) {
        ShowMessage(bwps::msg::kNoTypeList, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    if (s.form.currentField != F_NAME)
        return FX_STAY;
    // The pick list gets the typed group and this file's own handle. The key is set back to 2
    // afterwards, so Locate and the paging read in group order again.
    SetVariableLookUpGroup(1);
    const int16_t group = Number(FxFieldGet(&s.form, F_GROUP));
    TagColumnVar picked{};
    if (!FlyVariables(group, static_cast<short>(s.file.Handle()), &picked, 4, 4, 13, 72))
        return FX_STAY;
    s.file.SetKey(kGroupKey, -1);
    s.record = picked;
    s.stored = picked;
    s.isNew = false;
    Show(s);
    return FX_LOOKUP_SET;
}

// F5 looks up on the name and says on the data type that types have no
// list; elsewhere it does nothing.
int LooksUp(void*, FxForm*, int field)
{
    return field == F_NAME || field == F_TYPE;
}

int OnDeleteKey(void* context)
{
    VarsScreen& s = *Screen(context);
    if (NameIsBlank(s))
        return FX_STAY;
    // Only the first button, Yes, deletes.
    int choice = 0;
    AskMessage(bwps::msg::kTermsCodeDeleteQuestion, MESSAGE_DEFAULT_CONTEXT, &choice, "Yes,No",
               nullptr, 0, 0, 0, 0, 0);
    if (choice != 1)
        return FX_STAY;
    // A new record was never stored, so it is reported as not found without touching the file. A
    // stored one is first found again by its stored group, number and name, so the delete acts on
    // that record even if the screen was edited.
    int status = s.isNew ? B_KEY_NOT_FOUND : Locate(s, s.stored);
    if (status == 0) {
        status = s.file.Delete().status;
    }
    if (status != 0) {
        ReportRecordManagerError(status, 1, B_DELETE, No(FileNo::FormVariables), 0);
        return FX_STAY;
    }
    // No pending record, so the next pass shows a cleared screen.
    s.hasPending = false;
    return FX_RECORD_DONE;
}

int OnNextGroupKey(void* context)
{
    VarsScreen& s = *Screen(context);
    const std::string typed = bwps::text::Trim(FxFieldGet(&s.form, F_GROUP));
    if (typed.empty()) {
        ShowMessage(bwps::msg::kNoTerms, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // F7 acts only while the typed group is the shown record's group; otherwise it does nothing.
    const int16_t group = Number(typed.c_str());
    if (group != s.record.Category)
        return FX_STAY;
    // The first record after the group.
    bwps::KeyBuffer key;
    // 32767 is the largest int16 number, so get-greater-or-equal lands on the group's last
    // possible number or past it.
    const int16_t after[2] = {group, 32767};
    std::memcpy(key.bytes, after, sizeof after);
    TagColumnVar next{};
    int status = s.file.Get(B_GET_GE, key.bytes, &next, sizeof next).status;
    // Records still in the group (number 32767) are skipped.
    while (status == 0 && next.Category == group)
        status = s.file.Get(B_GET_NEXT, key.bytes, &next, sizeof next).status;
    // A record found becomes pending, and FX_RECORD_DONE lets the new-record pass show it. At the
    // end of the file nothing is pending and the pass shows a cleared record.
    if (status == 0) {
        s.pending = next;
        s.hasPending = true;
    }
    return FX_RECORD_DONE;
}

int Step(VarsScreen& s, int operation)
{
    bwps::KeyBuffer key;
    TagColumnVar found{};
    int status;
    // From a new record, F9 goes to the first record and F8 to the last. From a stored one, Locate
    // puts the file back on it and the file moves one step from there.
    if (s.isNew) {
        status = s.file
                     .Get(operation == B_GET_NEXT ? B_GET_FIRST : B_GET_LAST, key.bytes, &found,
                          sizeof found)
                     .status;
    } else {
        status = Locate(s, s.stored);
        if (status == 0)
            status = s.file.Get(operation, key.bytes, &found, sizeof found).status;
    }
    if (status != 0)
        return FX_STAY;  // at the end (or the record has gone): the screen stays as it was
    s.record = found;
    s.stored = found;
    s.isNew = false;
    Show(s);
    // FX_STAY and not FX_RECORD_DONE: the record is already shown here, so no new-record pass
    // should overwrite it.
    return FX_STAY;
}

int OnPreviousKey(void* context)
{
    return Step(*Screen(context), B_GET_PREVIOUS);
}

int OnNextKey(void* context)
{
    return Step(*Screen(context), B_GET_NEXT);
}

int OnSaveKey(void* context)
{
    VarsScreen& s = *Screen(context);
    if (NameIsBlank(s)) {
        FxFocusField(&s.form, F_NAME);
        return FX_STAY_FOCUSED;
    }
    Take(s);
    // An update first finds the record again by its stored key. Changing the group, number or name
    // therefore rewrites that same record instead of adding one.
    const int operation = s.isNew ? B_INSERT : B_UPDATE;
    bwps::KeyBuffer key;
    TagColumnVar written = s.record;
    int status = 0;
    if (!s.isNew)
        status = Locate(s, s.stored);
    if (status == 0)
        status = s.file.Write(operation, &written, sizeof written, &key).status;
    if (status != 0) {
        ReportRecordManagerError(status, 1, operation, No(FileNo::FormVariables), 0);
        return FX_STAY;
    }
    // The variable stays on the screen: a second save updates it.
    s.pending = s.record;
    s.hasPending = true;
    // F6 stays off until the new-record pass shows the pending record as stored, since Show then
    // turns it back on.
    FxSetKeyState(&s.form, kF6, 0);
    FxShowStatusText("Saved.");
    return FX_RECORD_DONE;
}

// Fourteen fields, one per row, then an empty entry that ends the table.
constexpr std::array<ScreenField, 15> kFields{{
    bwps::Field(F_NAME, 1, 18, "%-18s").Exit(OnNameLeft).Flags(FX_FIELD_UPPER),
    bwps::Field(F_GROUP, 2, 18, "%-6s"),
    bwps::Field(F_NUMBER, 3, 18, "%-6s"),
    bwps::Field(F_ALIGN, 4, 18, "%-1s").Flags(FX_FIELD_UPPER),
    bwps::Field(F_ZERO, 5, 18, "%-1s").Flags(FX_FIELD_UPPER),
    bwps::Field(F_FILE, 6, 18, "%-6s").Exit(OnFileLeft),
    bwps::Field(F_WIDTH, 7, 18, "%-6s"),
    bwps::Field(F_OFFSET, 8, 18, "%-6s"),
    bwps::Field(F_VALUE31, 9, 18, "%-6s"),
    bwps::Field(F_DATE, 10, 18, "%-6s"),
    bwps::Field(F_TYPE, 11, 18, "%-6s"),
    bwps::Field(F_VALUE37, 12, 18, "%-6s"),
    bwps::Field(F_PICTURE, 13, 18, "%-18s"),
    bwps::Field(F_DESCRIPTION, 14, 18, "%-39s"),
    {},
}};

constexpr const char* kLabels[] = {
    "Name:",      "Group:",         "Number:",  "Alignment:",  "Zero style:",
    "Data file:", "Width:",         "Offset:",  "Value:",      "Date format:",
    "Data type:", "Width follows:", "Picture:", "Description:"};

}  // namespace

extern "C" {

BWPS_EXPORT int RSEditVarsFile(void)
{
    // A local, writable copy of the constant table is what the form loads.
    std::array<ScreenField, kFields.size()> fields = kFields;
    // The screen state lives on the heap for the run and is freed on return. Callbacks reach it
    // through the context, which is the address of its first member.
    auto screen = std::make_unique<VarsScreen>();
    VarsScreen& s = *screen;
    Clear(s.record);
    FxAppBegin(&s.fx);
    // If the form does not load, the app is ended and the screen never opens.
    if (!FxFormLoad(&s.form, fields.data(), 0)) {
        FxAppEnd(&s.fx);
        return 0;
    }
    const bwps::Status opened = s.file.Open(FileNo::FormVariables);
    if (!opened.Ok()) {
        opened.Report();
        FxAppEnd(&s.fx);
        return 0;
    }
    // Key 2 is set before any read, so the paging and Locate use the group order.
    s.file.SetKey(kGroupKey, -1);
    SetColorSet(s.colours, 2);
    // 74 columns from row 3 down to the last row above the prompt and the
    // key bar: room for the fourteen fields
    if (FxWindowCreate(&s.window, 3, 6, FX_SCREEN_LAST_ROW, 6 + 74 - 1, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&s.window, "RSEditVarsFile");
        SetupStandardScreen(&s.form, 0x03, kKeyList);
        FxSetKeyHandler(&s.form, kF5, OnLookupKey);
        FxSetKeyFields(&s.form, kF5, LooksUp);
        FxSetKeyHandler(&s.form, kF6, OnDeleteKey);
        FxSetKeyHandler(&s.form, kF7, OnNextGroupKey);
        FxSetKeyHandler(&s.form, kF8, OnPreviousKey);
        FxSetKeyHandler(&s.form, kF9, OnNextKey);
        FxSetKeyHandler(&s.form, FX_KEY_F10, OnSaveKey);
        FxSetKeyCaption(&s.form, FX_KEY_F10, "Save");
        s.form.newRecord = OnNewRecord;
        s.form.question = AskChoiceMessage;
        FxWindowAttachForm(&s.window, &s.form, 0);
        // Labels go in column 2 on rows 1 to 14, beside the fields at column 18.
        for (int i = 0; i < 14; ++i)
            FxWindowText(&s.window, i + 1, 2, -1, kLabels[i], 0);
        FxAppRun(&s.fx, 0);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    // Returns 0 whether or not the screen ran.
    return 0;
}

}  // extern "C"

BWPS_ORDINAL(601, RSEditVarsFile);
