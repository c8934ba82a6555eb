// A customer's further addresses (BPOSCUSA.DB): the pick list, restricted
// to one customer or over the whole file, and the screen RSEditAlternative
// on which an address is added or changed. One address of a customer may be
// its default.
#include "bwps/alt_addresses.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/dictionary.h"
#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/masters.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace bwps {
namespace {

// Width of the customer code in an address record. The filter code, the key prefixes and Belongs
// all use this many bytes, so a customer passed to SelectAltAddress is cut to kCodeLength − 1
// characters.
constexpr int kCodeLength = sizeof(TagAltAddress::Customer);
// The list is read on key 1. OtherDefaultExists searches key 0 with the customer code followed by
// 'Y' at byte kCodeLength, so one equal get finds a customer's default address.
constexpr int kListKey = 1;
constexpr int kDefaultKey = 0;
// The string number FxLoadString reads for the list's title.
constexpr int kListTitle = 296;
// The list switches F5 off, and also switches off F6 when deletes are not allowed and F8 and F9
// when edits are not allowed. The address screen switches F6 off.
constexpr int kAddrLookUp = FX_KEY_F5;
constexpr int kAddrDelete = FX_KEY_F6;
constexpr int kAddrAdd = FX_KEY_F8;
constexpr int kAddrChange = FX_KEY_F9;
constexpr int kAddrSave = FX_KEY_F10;

// Choices of the default field. RecordToScreen and ScreenToRecord map choice 1 to 'Y' and choice 2
// to 'N'.
const char kYesNo[] = "\001Yes,No";

using text::Put;

// What the list's callbacks share: the filter and the list's own settings.
struct ListRun {
    // The filter's customer code, NUL-padded to kCodeLength bytes. It stays empty when the caller
    // passes no customer.
    char customer[kCodeLength] = {};
    // When set, rows come from RestrictedRow and the lookup runs with the customer as its filter
    // value.
    bool restricted = false;
    // The record-manager file number the list's Table is lent under. The handle comes from the
    // lookup data.
    int fileNumber = 0;
    bool allowDelete = false;
    bool allowEdit = false;
};

// Source points at SelectAltAddress's local ListRun, so this reference is valid only while that
// call's lookup runs.
ListRun& Run(TagLookUp* l)
{
    return *static_cast<ListRun*>(l->Source);
}

// The list's file through the lookup's handle (the caller's).
Table ListFile(TagLookUp* l)
{
    // The Table wraps the handle SelectAltAddress stored in the lookup data. Every callback
    // therefore moves the same file position the list stands on.
    return Table::Lent(static_cast<FileNo>(Run(l).fileNumber), l->Data->Handle);
}

// A record belongs when its first kCodeLength bytes equal the filter buffer byte for byte, the
// NULs after the code included. Case is not folded.
bool Belongs(const ListRun& run, const void* record)
{
    return std::memcmp(record, run.customer, kCodeLength) == 0;
}

// The restricted list's reader: the customer's addresses only; a move past
// them answers end of file and leaves the file on the customer's last (or
// first) address.
int RestrictedRow(TagLookUp* l)
{
    TagLookUpData* d = l->Data;
    const ListRun& run = Run(l);
    Table file = ListFile(l);
    // Every move reads into the lookup's own key buffer and record. Only the status is returned,
    // and the row read stays in d->Record for the list.
    auto get = [d, &file](int op) {
        return file.Get(op, d->KeyBuffer, d->Record, d->RecordLength).status;
    };
    int st = 0;
    switch (d->Move) {
        // Example: customer "AB" has addresses AB/1 and AB/2, followed by CD/1. A next move from
        // AB/2 reads CD/1, steps back to AB/2 and answers end of file, so the list stops on AB/2.
        case LK_MOVE_NEXT:
            st = get(B_GET_NEXT);
            if (st == 0 && !Belongs(run, d->Record)) {
                get(B_GET_PREVIOUS);
                return B_END_OF_FILE;
            }
            return st;
        case LK_MOVE_PREVIOUS:
            st = get(B_GET_PREVIOUS);
            if (st == 0 && !Belongs(run, d->Record)) {
                get(B_GET_NEXT);
                return B_END_OF_FILE;
            }
            return st;
        case LK_MOVE_FIRST:
            // The key buffer is zeroed first, so every byte after the code is the lowest possible
            // and GE lands on the customer's first address.
            std::memset(d->KeyBuffer, 0, sizeof d->KeyBuffer);
            std::memcpy(d->KeyBuffer, run.customer, kCodeLength);
            st = get(B_GET_GE);
            // The customer has no addresses: the file is stepped to its last record and then past
            // it, and end of file is answered. Any other failure of the GE is returned as it is.
            if (st == 0 && !Belongs(run, d->Record)) {
                get(B_GET_LAST);
                get(B_GET_NEXT);
                return B_END_OF_FILE;
            }
            return st;
        case LK_MOVE_LAST: {
            // the first key after all of the customer's keys: its code with the
            // terminating NUL raised to 1
            std::memset(d->KeyBuffer, 0, sizeof d->KeyBuffer);
            std::memcpy(d->KeyBuffer, run.customer, kCodeLength);
            // For "AB", strnlen gives 2 and byte 2 becomes 1, so the key "AB\1" sorts after every
            // key that begins "AB\0".
            d->KeyBuffer[strnlen(run.customer, kCodeLength - 1)] = 1;
            st = get(B_GET_GE);
            // When GE finds a key past the customer's keys, one step back reaches the customer's
            // last address, or another customer's record when there is none; Belongs then turns
            // that case into end of file. When GE reaches end of file, the file's last record is
            // taken instead.
            if (st == 0)
                st = get(B_GET_PREVIOUS);
            else if (st == B_END_OF_FILE)
                st = get(B_GET_LAST);
            if (st != 0)
                return st;
            return Belongs(run, d->Record) ? 0 : B_END_OF_FILE;
        }
        // Any other move value is passed to the record manager as the operation itself.
        default:
            return get(d->Move);
    }
}

// ---- RSEditAlternative

enum Field {
    // Form field numbers, matching kFields. Lines are 1 to 5, city 6, state 7 and zip 8. kPhone3 =
    // 11 places the three phones on 9 to 11, and the default choice is field 15.
    kLine1 = 1,
    kLine5 = 5,
    kCity,
    kState,
    kZip,
    kPhone1,
    kPhone3 = 11,
    kFurther,
    kShipVia,
    kSecondCode,
    kDefault
};

// Each entry gives a form field with its row, column and picture. The last entry is empty, which
// makes the array 16 long; AddressScreen::fields takes a copy of it.
constexpr std::array<ScreenField, 16> kFields{{
    bwps::Field(1, 1, 16, "%-40s"),
    bwps::Field(2, 2, 16, "%-40s"),
    bwps::Field(3, 3, 16, "%-40s"),
    bwps::Field(4, 4, 16, "%-40s"),
    bwps::Field(5, 5, 16, "%-40s"),
    bwps::Field(6, 6, 16, "%-15s"),
    bwps::Field(7, 6, 41, "%-3sC").Flags(FX_FIELD_UPPER),
    bwps::Field(8, 6, 56, "ccccc-cccc"),
    bwps::Field(9, 7, 16, "(nnn) nnn-nnnn"),
    bwps::Field(10, 7, 34, "(nnn) nnn-nnnn"),
    bwps::Field(11, 7, 52, "(nnn) nnn-nnnn"),
    bwps::Field(12, 8, 16, "%-13s"),
    bwps::Field(13, 9, 16, "%-15sC").Flags(FX_FIELD_UPPER),
    bwps::Field(14, 10, 16, "%-15s"),
    bwps::Field(15, 11, 16, "%-10sm").Choices(kYesNo),
    {},
}};

// One edit's state, allocated by each EditAddress call. The handlers get it back as their context
// pointer. Because make_unique value-initialises it, answer starts at 0.
struct AddressScreen {
    FxContext fx;  // first: the framework hands the context to the handlers
    FxForm form;
    FxWindow window;
    std::array<ScreenField, kFields.size()> fields;
    uint8_t colours[COLOR_SET_SIZE];
    // The list the edit was started from; its ListRun gives the customer and the file number.
    TagLookUp* list;
    // EditAddress's local working record. It is replaced only when a save succeeds.
    TagAltAddress* record;
    bool change;
    // The stored position of the address being changed. OnSave and OtherDefaultExists compare and
    // reread through it.
    uint32_t position;
    // Stays 0 unless OnSave stores LK_KEY_SAVED, which is what EditAddress returns.
    int answer;
};

AddressScreen& Screen(void* context)
{
    return *static_cast<AddressScreen*>(context);
}

// Each text field is trimmed of its right padding within the record field's size. The default
// choice is 1 for 'Y' and 2 for anything else.
void RecordToScreen(AddressScreen& s)
{
    const TagAltAddress& r = *s.record;
    for (int i = 0; i < 4; ++i)
        FxFieldSet(&s.form, kLine1 + i,
                   bwps::text::FieldTrimRight(r.Lines[i], sizeof r.Lines[i]).c_str());
    FxFieldSet(&s.form, kLine5, bwps::text::FieldTrimRight(r.Line5, sizeof r.Line5).c_str());
    FxFieldSet(&s.form, kCity, bwps::text::FieldTrimRight(r.City, sizeof r.City).c_str());
    FxFieldSet(&s.form, kState, bwps::text::FieldTrimRight(r.State, sizeof r.State).c_str());
    FxFieldSet(&s.form, kZip, bwps::text::FieldTrimRight(r.Zip, sizeof r.Zip).c_str());
    for (int i = 0; i < 3; ++i)
        FxFieldSet(&s.form, kPhone1 + i,
                   bwps::text::FieldTrimRight(r.Phones[i], sizeof r.Phones[i]).c_str());
    FxFieldSet(&s.form, kFurther, bwps::text::FieldTrimRight(r.Further, sizeof r.Further).c_str());
    FxFieldSet(&s.form, kShipVia, bwps::text::FieldTrimRight(r.ShipVia, sizeof r.ShipVia).c_str());
    FxFieldSet(&s.form, kSecondCode,
               bwps::text::FieldTrimRight(r.SecondCode, sizeof r.SecondCode).c_str());
    FxChoiceSet(&s.form, kDefault, r.Default == 'Y' ? 1 : 2);
}

void ScreenToRecord(AddressScreen& s, TagAltAddress& r)
{
    // Each screen field is read as at most 64 characters and trimmed right. Put then stores it at
    // the size of its record field.
    auto get = [&s](int field) {
        return bwps::text::FieldTrimRight(FxFieldGet(&s.form, field), 64);
    };
    for (int i = 0; i < 4; ++i)
        Put(r.Lines[i], sizeof r.Lines[i], get(kLine1 + i));
    Put(r.Line5, sizeof r.Line5, get(kLine5));
    Put(r.City, sizeof r.City, get(kCity));
    Put(r.State, sizeof r.State, get(kState));
    // a zip typed without its last four digits is the first five: the
    // picture's separator after them goes too
    std::string zip = get(kZip);
    // Example: "12345-" becomes "12345", while "12345-6789" is kept whole.
    if (!zip.empty() && zip.back() == '-')
        zip = bwps::text::TrimRight(zip.substr(0, zip.size() - 1));
    Put(r.Zip, sizeof r.Zip, zip);
    for (int i = 0; i < 3; ++i)
        Put(r.Phones[i], sizeof r.Phones[i], get(kPhone1 + i));
    Put(r.Further, sizeof r.Further, get(kFurther));
    Put(r.ShipVia, sizeof r.ShipVia, get(kShipVia));
    Put(r.SecondCode, sizeof r.SecondCode, get(kSecondCode));
    // Any choice other than Yes stores 'N'.
    r.Default = FxChoiceGet(&s.form, kDefault) == 1 ? 'Y' : 'N';
}

// A nonzero status is shown to the user. The Status is returned either way.
Status Report(int status, int op, int file)
{
    if (status != 0)
        ReportRecordManagerError(status, 1, op, file, 0);
    return {status, op, static_cast<FileNo>(file)};
}

// Another default address of the customer; the list's key and position are
// put back afterwards.
bool OtherDefaultExists(AddressScreen& s)
{
    const ListRun& run = Run(s.list);
    Table file = ListFile(s.list);
    uint32_t position = 0;
    // If no position can be taken, the file is not moved back after the search.
    const bool stored = file.Remember(position).Ok();
    file.SetKey(kDefaultKey, -1);
    char key[256] = {};
    std::memcpy(key, run.customer, kCodeLength);
    // The search key is the customer code, zero-padded to kCodeLength bytes, followed by 'Y'.
    key[kCodeLength] = 'Y';
    TagAltAddress found{};
    const int st = file.Get(B_GET_EQUAL, key, &found, sizeof found).status;
    bool other = st == 0;
    // During a change, a default found at the edited address's own position is that same address,
    // so it does not count.
    if (other && s.change) {
        uint32_t at = 0;
        other = !(file.Remember(at).Ok() && at == s.position);
    }
    file.SetKey(kListKey, -1);
    if (stored) {
        TagAltAddress back{};
        // The direct get reads the position from the first four bytes of the record buffer, so the
        // saved position is placed there.
        std::memcpy(&back, &position, 4);
        file.Get(B_GET_DIRECT, key, &back, sizeof back);
    }
    return other;
}

int OnSave(void* context)
{
    AddressScreen& s = Screen(context);
    const ListRun& run = Run(s.list);
    TagAltAddress r = *s.record;
    ScreenToRecord(s, r);
    // The check runs only when an address goes from not default to default. An address that is
    // already the default saves again without refusal.
    if (r.Default == 'Y' && s.record->Default != 'Y' && OtherDefaultExists(s)) {
        ShowMessage(bwps::msg::kSecondDefault, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    Table file = ListFile(s.list);
    KeyBuffer key;
    // A change rereads the address at its stored position so that the update acts on it, whatever
    // record the file was left on.
    if (s.change) {
        // the file stands on the address again
        TagAltAddress current{};
        std::memcpy(&current, &s.position, 4);
        const int st = file.Get(B_GET_DIRECT, key.bytes, &current, sizeof current).status;
        if (st != 0) {
            Report(st, B_GET_DIRECT, run.fileNumber);
            return FX_STAY;
        }
    }
    // The code is set again from the filter, so every saved address belongs to the list's
    // customer.
    std::memcpy(r.Customer, run.customer, kCodeLength);
    const int op = s.change ? B_UPDATE : B_INSERT;
    const int st = file.Write(op, &r, sizeof r, &key).status;
    if (st != 0) {
        Report(st, op, run.fileNumber);
        // On a duplicate key, the screen shows the address as held in s.record, which drops the
        // typed changes, and focus moves to field 2.
        if (st == B_DUPLICATE_KEY) {
            RecordToScreen(s);
            FxFocusField(&s.form, 2);
            return FX_STAY_FOCUSED;
        }
        return FX_STAY;
    }
    *s.record = r;
    s.answer = LK_KEY_SAVED;
    return FX_LEAVE;
}

// F5 looks up the ship-via code only.
int LooksUpShipVia(void*, FxForm*, int field)
{
    // F5 is live only on field 13, the ship-via code.
    return field == kShipVia;
}

int OnShipViaLookUp(void* context)
{
    AddressScreen& s = Screen(context);
    Table shipVia;
    const Status opened = shipVia.Open(FileNo::ShipVia);
    if (!opened.Ok()) {
        opened.Report();
        return FX_STAY;
    }
    const std::string start = bwps::text::FieldTrimRight(FxFieldGet(&s.form, kShipVia), 32);
    ShipViaRecord picked{};
    // The pick list starts at the typed code, or at the file's start when the field is empty. A
    // cancelled pick leaves the field unchanged.
    if (!FlyShipVia(start.empty() ? nullptr : start.c_str(), 0, shipVia.Handle(), &picked, 5, 6, 13,
                    67, EditShipViaFromList))
        return FX_STAY;
    FxFieldSet(&s.form, kShipVia,
               bwps::text::FieldTrimRight(picked.Code, sizeof picked.Code).c_str());
    return FX_LOOKUP_SET;
}

// Installed as the form's newRecord handler, so the screen is filled from the working record when
// it starts.
int OnStart(void* context)
{
    AddressScreen& s = Screen(context);
    RecordToScreen(s);
    return FX_GO_ON;
}

// Adds (change false) or changes the address under the list's cursor.
int EditAddress(TagLookUp* l, bool change)
{
    TagLookUpData* d = l->Data;
    ListRun& run = Run(l);
    auto* record = static_cast<TagAltAddress*>(d->Record);
    Table file = ListFile(l);
    uint32_t position = 0;
    // A change needs the row under the cursor to belong to the customer and a position to be
    // taken. Otherwise the call adds a new address instead.
    if (change)
        change = Belongs(run, record) && file.Remember(position).Ok();
    auto screen = std::make_unique<AddressScreen>();
    AddressScreen& s = *screen;
    s.fields = kFields;
    s.list = l;
    s.change = change;
    s.position = position;
    TagAltAddress work{};
    s.record = &work;
    if (change) {
        // the address as stored, locked while it is edited
        char key[256] = {};
        std::memcpy(&work, &position, 4);
        // The address is reread and locked without waiting. A lock held elsewhere fails here, is
        // reported, and the screen does not open, so the call answers 0.
        const int st = file.Get(B_GET_DIRECT + B_LOCK_MULTI_NOWAIT, key, &work, sizeof work).status;
        if (st != 0) {
            Report(st, B_GET_DIRECT, run.fileNumber);
            return 0;
        }
    } else {
        // A new address starts with the customer's code and is not the default.
        std::memcpy(work.Customer, run.customer, kCodeLength);
        work.Default = 'N';
    }
    FxAppBegin(&s.fx);
    // The screen runs only when the form loads (nonzero) and the window is created (zero).
    // FxAppEnd runs in either case.
    if (FxFormLoad(&s.form, s.fields.data(), 0) != 0 &&
        FxWindowCreate(&s.window, 6, 1, 19, 78, 1, 1, ' ', nullptr) == 0) {
        SetColorSet(s.colours, 2);
        FxWindowSetName(&s.window, "RSEditAlternative");
        SetupStandardScreen(&s.form, 1, 0);
        FxSetKeyHandler(&s.form, kAddrSave, OnSave);
        FxSetKeyHandler(&s.form, kAddrLookUp, OnShipViaLookUp);
        FxSetKeyFields(&s.form, kAddrLookUp, LooksUpShipVia);
        s.form.newRecord = OnStart;
        static const char* const kLabels[] = {
            "Address 1:",  "Address 2:", "Address 3:", "Address 4:",   "Address 5:", "City:",
            "Telephones:", "Further:",   "Ship via:",  "Second code:", "Default:"};
        const int rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        FxWindowAttachForm(&s.window, &s.form, 0);
        for (size_t i = 0; i < std::size(kLabels); ++i)
            FxWindowText(&s.window, rows[i], 2, -1, kLabels[i], 0);
        FxWindowText(&s.window, 6, 34, -1, "State:", 0);
        FxWindowText(&s.window, 6, 47, -1, "ZIP:", 0);
        FxWindowText(&s.window, 7, 31, -1, "2:", 0);
        FxWindowText(&s.window, 7, 49, -1, "3:", 0);
        FxSetKeyState(&s.form, kAddrDelete, 0);
        FxAppRun(&s.fx, 1);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    // Releases the lock taken by the direct get for a change.
    if (change)
        file.UnlockAll();
    const int answer = s.answer;
    return answer;
}

int OnAddKey(void* argument)
{
    auto* l = static_cast<TagLookUp*>(argument);
    // A saved address makes the list refresh. A cancelled or failed edit answers 0, and the list
    // stays as it is.
    return EditAddress(l, false) == LK_KEY_SAVED ? LK_ANSWER_REFRESH : 0;
}

int OnChangeKey(void* argument)
{
    auto* l = static_cast<TagLookUp*>(argument);
    return EditAddress(l, true) == LK_KEY_SAVED ? LK_ANSWER_REFRESH : 0;
}

int OnDeleteKey(void* argument)
{
    auto* l = static_cast<TagLookUp*>(argument);
    Table file = ListFile(l);
    uint32_t position = 0;
    // Without a current position there is no record to delete.
    if (!file.Remember(position).Ok())
        return 0;
    int choice = 2;
    // The choice starts at 2, No. Deletion goes ahead only when the question returns 0 and Yes was
    // chosen.
    if (AskMessage(bwps::msg::kDeleteQuestion, MESSAGE_DEFAULT_CONTEXT, &choice, "\001Yes,No",
                   nullptr, -1, -1, 0, 0, 0) != 0 ||
        choice != 1)
        return 0;
    // Deletes the record the lent file currently stands on.
    const int st = file.Delete().status;
    if (st != 0) {
        Report(st, B_DELETE, Run(l).fileNumber);
        return 0;
    }
    return LK_ANSWER_REFRESH;
}

// Handler for the list's switched-off keys; it does nothing and answers 0.
int NoKey(void*)
{
    return 0;
}

}  // namespace
}  // namespace bwps

using namespace bwps;

// Answers 1 when a row is picked, copying it into record401 when that is not null. Answers 0 when
// nothing is picked or the column definitions cannot be read.
extern "C" int SelectAltAddress(int restricted, const char* customer, uint16_t handle,
                                void* record401, uint16_t row, uint16_t column, uint16_t height,
                                uint16_t width, int fileNumber, int allowDelete, int allowEdit)
{
    ListRun run;
    run.restricted = restricted != 0;
    if (customer != nullptr)
        std::snprintf(run.customer, sizeof run.customer, "%s", customer);
    run.fileNumber = fileNumber;
    run.allowDelete = allowDelete != 0;
    run.allowEdit = allowEdit != 0;

    // Both vectors start value-initialised. Only the first four columns and the first filter entry
    // are filled from the file's column definitions; the rest stay zeroed.
    std::vector<TagLookUpField> columns(5, TagLookUpField{});
    std::vector<TagLookUpField> filter(2, TagLookUpField{});
    {
        const char* path = GetDataFilePath(No(FileNo::CustomerAddresses));
        const std::string name = path != nullptr ? path : "";
        // The equal sizes let the definitions be copied byte for byte into lookup fields.
        static_assert(sizeof(TagColumnDefinition) == sizeof(TagLookUpField), "the same 103 bytes");
        TagColumnDefinition definitions[5] = {};
        if (GetColumnDefinitions(name.c_str(), sizeof definitions, definitions, 5, 9, 10, 2, -1) !=
            0)
            return 0;
        std::memcpy(columns.data(), definitions, 4 * sizeof(TagLookUpField));
        TagColumnDefinition code[2] = {};
        if (GetColumnDefinitions(name.c_str(), sizeof code, code, 1, -1) != 0)
            return 0;
        std::memcpy(filter.data(), code, sizeof(TagLookUpField));
    }
    // The caller's handle, lent: its key is put back at the end.
    Table list = Table::Lent(static_cast<FileNo>(fileNumber), handle);
    // The caller's key numbers are saved here and set back before the function returns a picked or
    // unpicked answer.
    int savedKey = 0, savedSecond = 0;
    list.Keys(savedKey, savedSecond);
    list.SetKey(kListKey, -1);

    char title[80] = {};
    FxLoadString(kListTitle, sizeof title, title);
    FxForm form{};
    SetupStandardScreen(&form, 99, 0);
    FxSetKeyHandler(&form, kAddrLookUp, NoKey);
    FxSetKeyState(&form, kAddrLookUp, 0);
    FxSetKeyHandler(&form, kAddrDelete, run.allowDelete ? OnDeleteKey : NoKey);
    FxSetKeyHandler(&form, kAddrAdd, run.allowEdit ? OnAddKey : NoKey);
    FxSetKeyHandler(&form, kAddrChange, run.allowEdit ? OnChangeKey : NoKey);
    if (!run.allowDelete)
        FxSetKeyState(&form, kAddrDelete, 0);
    if (!run.allowEdit) {
        FxSetKeyState(&form, kAddrAdd, 0);
        FxSetKeyState(&form, kAddrChange, 0);
    }
    TagLookUp lookup{};
    TagLookUpData data{};
    uint8_t work[32] = {};
    TagAltAddress buffer{};
    data.FileId = static_cast<uint16_t>(No(FileNo::CustomerAddresses));
    data.KeyNumber = kListKey;
    data.RecordLength = sizeof buffer;
    data.Handle = handle;
    data.Record = &buffer;
    SetColorSet(lookup.Colours, 3);
    lookup.Row = row;
    lookup.Column = column;
    lookup.Height = height;
    lookup.Width = width;
    lookup.Title = title;
    lookup.SearchPrompt = "Search :";
    lookup.Print = PrintLookUpList;
    lookup.Columns = columns.data();
    lookup.Data = &data;
    lookup.WorkArea = work;
    lookup.Form = &form;
    lookup.Source = &run;
    lookup.StartMode = LK_START_FIRST;
    int picked = 0;
    // The restricted list reads its rows through RestrictedRow, and its one filter value is the
    // customer code.
    if (run.restricted) {
        lookup.Read = RestrictedRow;
        void* values[1] = {run.customer};
        picked = FilterLookUpProcess(&lookup, filter.data(), values);
    } else {
        picked = LookUpProcess(&lookup);
    }
    // The picked row is the last one read into buffer.
    if (picked && record401 != nullptr)
        std::memcpy(record401, &buffer, sizeof buffer);
    list.SetKey(savedKey, savedSecond);
    return picked ? 1 : 0;
}

BWPS_ORDINAL(593, SelectAltAddress);
