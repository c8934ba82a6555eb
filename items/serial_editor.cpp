// The serial-number screen: one unit of a serialised product or service on
// the main form, its movements in a list under it. A movement written from
// the list and the unit it moves in or out of stock are written together in
// one record-manager transaction.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/masters.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/serials.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "fx.h"
#include "items/grid_screen.h"

namespace bwps {
namespace {

constexpr int kKeyLookUp = FX_KEY_F5;
constexpr int kKeyDelete = FX_KEY_F6;
constexpr int kKeyNew = FX_KEY_F8;  // released
constexpr int kKeyWrite = FX_KEY_F10;
constexpr int kKeyDeleteLine = FX_KEY_SHIFT_F6;

// Field ids of the main form, as given to Field in BuildFields; LineField holds the list's field
// ids the same way.
enum MainField {
    kCode = 1,
    kWarehouseLabel,
    kWarehouse,
    kSerial,
    kAvailable
};
enum LineField {
    kType = 1,
    kDocument,
    kParty,
    kDate,
    kEffect
};

// Every byte of a unit record before Available, which is the part that keys a unit. Movement
// records begin with the same bytes, so they are copied and compared from Code.
constexpr size_t kUnitKeySize = offsetof(TagSerialNumber, Available);

// Movement types: the option's kind letters and the Add/Remove it starts with.
struct MovementType {
    char kind, subKind, effect;
};
// Entry i is option i + 1 of kTypeChoices, in the same order. For example, option 3 is kind B,
// subkind I, and starts as Remove.
constexpr MovementType kTypes[] = {
    {'P', 'I', 'A'}, {'P', 'R', 'R'}, {'B', 'I', 'R'},
    {'B', 'R', 'A'}, {'I', '1', 'A'}, {'O', '5', 'R'},
};
// Each shown whole, its two letters first: typing them picks it.
constexpr char kTypeChoices[] =
    "\x01MR Merchandise Received,PR Purchase Return,IN Invoice,SR Sales Return,II Inventory "
    "In,IO Inventory Out";
constexpr char kEffectChoices[] =
    "\x01"
    "Add,Remove";
constexpr char kYesNo[] =
    "\x01"
    "Yes,No";

// Gives the option number of a stored kind pair. A pair not in kTypes shows as option 1.
int TypeOption(char kind, char subKind)
{
    for (int i = 0; i < 6; ++i)
        if (kTypes[i].kind == kind && kTypes[i].subKind == subKind)
            return i + 1;
    return 1;
}
const MovementType& TypeOf(int option)
{
    // An option outside 1 to 6 falls back to the first type.
    return kTypes[option >= 1 && option <= 6 ? option - 1 : 0];
}

// A list line: the stored movement and its position (0 for a new line).
using Line = items::StoredLine<TagSerialMovement>;

// State of the running screen. filled says the list holds the current unit's movements, and isNew
// says the unit shown is not yet stored. unit and movement are the records being edited, and
// heldSerial is the serial as it stood when its field was entered.
struct Screen : items::GridScreen {
    ScreenField mainFields[6]{};
    ScreenField gridFields[6]{};
    Table units{FileNo::SerialNumbers};
    Table movements{FileNo::SerialDetail};
    Table products{FileNo::Products};
    Table services{FileNo::Services};
    Table customers{FileNo::Customers};
    Table vendors{FileNo::Vendors};
    TagSerialNumber unit{};
    TagSerialMovement movement{};
    std::string heldCode, heldSerial;
};

// Handlers receive no screen argument, so they reach the running screen through this pointer,
// which RunSerialNumbers passes to RunGridScreen.
Screen* g_screen = nullptr;

using text::Put;

void CodeKey(KeyBuffer& key, const std::string& code)
{
    key.Clear();
    // Copies at most 14 bytes, the width of the code field on the form.
    std::memcpy(key.bytes, code.data(), std::min<size_t>(code.size(), 14));
}

void UnitKey(KeyBuffer& key, const TagSerialNumber& unit)
{
    key.Clear();
    std::memcpy(key.bytes, unit.Code, kUnitKeySize);
}

void ShowAvailability(Screen& s)
{
    // Any value other than 'Y' shows as No.
    PutYesNoChoice(&s.main, kAvailable, s.unit.Available == 'Y' ? 'Y' : 'N');
}

// Fields 1, 3, 4 and 5 from the unit; the warehouse is the product's.
void ShowUnit(Screen& s)
{
    FxFieldSet(&s.main, kCode, bwps::text::FieldTrim(s.unit.Code, sizeof s.unit.Code).c_str());
    FxFieldSet(&s.main, kSerial,
               bwps::text::FieldTrim(s.unit.Serial, sizeof s.unit.Serial).c_str());
    ShowAvailability(s);
    KeyBuffer key;
    CodeKey(key, bwps::text::FieldTrim(s.unit.Code, sizeof s.unit.Code));
    TagProduct product{};
    const bool found = s.products.Get(B_GET_EQUAL, key, product).Ok();
    // The warehouse is left blank when no product has the code, as for a service.
    FxFieldSet(&s.main, kWarehouse,
               found ? bwps::text::FieldTrim(product.Warehouse, 4).c_str() : "");
}

void EmptyList(Screen& s)
{
    FxGridEmpty(&s.grid);
    s.filled = false;
}

// Clears the form for another unit. The unit becomes an empty, unstored one with Available 'N',
// and both delete keys stay disabled until a unit is found or saved.
int OnNewRecord(void*)
{
    Screen& s = *g_screen;
    s.filled = false;
    s.isNew = false;
    s.unit = TagSerialNumber{};
    s.unit.Available = 'N';
    s.heldCode.clear();
    s.heldSerial.clear();
    FxSetKeyState(&s.main, kKeyDelete, 0);
    FxSetKeyState(&s.main, kKeyDeleteLine, 0);
    // the movements of the unit before are no longer shown
    EmptyList(s);
    ShowUnit(s);
    FxFieldSet(&s.main, kWarehouseLabel, "Warehouse:");
    return FX_GO_ON;
}

int OnMainEnter(void*)
{
    g_screen->inGrid = false;
    return FX_GO_ON;
}

// Snapshots code and serial when either key field is entered. SerialExit compares the serial
// against this to tell whether it changed.
int OnKeyFieldEnter(void*)
{
    Screen& s = *g_screen;
    s.inGrid = false;
    s.heldCode = bwps::text::Trim(FxFieldGet(&s.main, kCode));
    s.heldSerial = bwps::text::Trim(FxFieldGet(&s.main, kSerial));
    return FX_GO_ON;
}

// Whether the code names a serialised product or service; the refusal
// shown when it does not.
int CheckItem(Screen& s, const std::string& code)
{
    KeyBuffer key;
    CodeKey(key, code);
    TagProduct product{};
    Status st = s.products.Get(B_GET_EQUAL, key, product);
    // Products count as serialised by their PRODUCT_FLAG_SERIALS flag and services by Flags[3]. A
    // code not found as a product is tried as a service.
    if (st.Ok())
        return product.YesNo[PRODUCT_FLAG_SERIALS] == 'Y'
                   ? FX_GO_ON
                   : (ShowMessage(bwps::msg::kNotSerialised, 1), FX_STAY);
    // A read failure other than not-found is reported and keeps the cursor in the field.
    if (!st.NotFound()) {
        st.Report();
        return FX_STAY;
    }
    ServiceRecord service{};
    CodeKey(key, code);
    st = s.services.Get(B_GET_EQUAL, key, service);
    if (st.Ok())
        return service.Flags[3] == 'Y' ? FX_GO_ON
                                       : (ShowMessage(bwps::msg::kNotSerialised, 1), FX_STAY);
    if (!st.NotFound()) {
        st.Report();
        return FX_STAY;
    }
    ShowMessage(bwps::msg::kNotAnItem, 1);
    return FX_STAY;
}

int CodeExit(Screen& s)
{
    // Leaving by the delete key skips the checks, so an unknown code cannot block a deletion.
    if (s.fx.key == kKeyDelete)
        return FX_GO_ON;
    const std::string code = bwps::text::Trim(FxFieldGet(&s.main, kCode));
    // A blank code passes here; SerialExit and SaveUnit refuse it later.
    if (code.empty())
        return FX_GO_ON;
    const int checked = CheckItem(s, code);
    if (checked != FX_GO_ON)
        return checked;
    int answer = FX_GO_ON;
    // A different code replaces the unit's code and redisplays it. A filled list belongs to the
    // old code, so it is emptied and 0x40000 is added to the answer, as on every path that empties
    // the list.
    if (code != bwps::text::FieldTrim(s.unit.Code, sizeof s.unit.Code)) {
        Put(s.unit.Code, sizeof s.unit.Code, code);
        ShowUnit(s);
        if (s.filled) {
            EmptyList(s);
            answer |= 0x40000;
        }
    }
    return answer;
}

int OnCodeExit(void*)
{
    return CodeExit(*g_screen);
}

int SerialExit(Screen& s)
{
    // Moving upward leaves the field without checks.
    if (items::Upward(s.fx.key))
        return FX_GO_ON;
    const std::string code = bwps::text::Trim(FxFieldGet(&s.main, kCode));
    const std::string serial = bwps::text::Trim(FxFieldGet(&s.main, kSerial));
    int answer = FX_GO_ON;
    // The list is emptied when the serial differs from the one held on entry, even if a later
    // check in this handler then refuses.
    if (serial != s.heldSerial && s.filled) {
        EmptyList(s);
        answer |= 0x40000;
    }
    if (code.empty()) {
        ShowMessage(bwps::msg::kNoCode, 1);
        FxFocusField(&s.main, kCode);
        return FX_STAY_FOCUSED;
    }
    if (serial.empty()) {
        ShowMessage(bwps::msg::kNoCode, 1);
        return FX_STAY;
    }
    TagSerialNumber probe{};
    Put(probe.Code, sizeof probe.Code, code);
    Put(probe.Serial, sizeof probe.Serial, serial);
    KeyBuffer key;
    UnitKey(key, probe);
    TagSerialNumber found{};
    const Status st = s.units.Get(B_GET_EQUAL, key, found);
    // A stored unit replaces the edited one, and the delete key is enabled.
    if (st.Ok()) {
        s.unit = found;
        s.isNew = false;
        ShowUnit(s);
        FxSetKeyState(&s.main, kKeyDelete, 1);
        // a unit only looked up is as stored: nothing to lose by leaving
        FxFormSetChanged(&s.main, 0);
    } else if (st.Is(B_KEY_NOT_FOUND)) {
        // An unstored unit is kept as typed while the same code and serial are re-entered, so an
        // availability already chosen for it survives. Otherwise a blank unit with Available 'N'
        // takes the code and serial.
        if (!s.isNew || bwps::text::FieldTrim(s.unit.Code, sizeof s.unit.Code) != code ||
            bwps::text::FieldTrim(s.unit.Serial, sizeof s.unit.Serial) != serial) {
            s.unit = TagSerialNumber{};
            s.unit.Available = 'N';
            Put(s.unit.Code, sizeof s.unit.Code, code);
            Put(s.unit.Serial, sizeof s.unit.Serial, serial);
            ShowUnit(s);
        }
        FxSetKeyState(&s.main, kKeyDelete, 0);
        s.isNew = true;
    } else {
        st.Report();
        return FX_STAY;
    }
    return answer;
}

int OnSerialExit(void*)
{
    return SerialExit(*g_screen);
}

// Screen to unit and written; 0 when written, else the answer.
int SaveUnit(Screen& s)
{
    const std::string serial = bwps::text::Trim(FxFieldGet(&s.main, kSerial));
    Put(s.unit.Code, sizeof s.unit.Code, bwps::text::Trim(FxFieldGet(&s.main, kCode)));
    Put(s.unit.Serial, sizeof s.unit.Serial, serial);
    s.unit.Available = ReadYesNoChoice(&s.main, kAvailable) == 'Y' ? 'Y' : 'N';
    // Both code and serial are required. Focus goes to the serial when it is blank, otherwise to
    // the code.
    if (serial.empty() || bwps::text::FieldTrim(s.unit.Code, sizeof s.unit.Code).empty()) {
        ShowMessage(bwps::msg::kNoCode, 1);
        FxFocusField(&s.main, serial.empty() ? kSerial : kCode);
        return FX_STAY_FOCUSED;
    }
    Status st;
    // A new unit is inserted. A stored one is read again by its key before Update, which positions
    // the table on it.
    if (s.isNew) {
        st = s.units.Insert(s.unit);
    } else {
        KeyBuffer key;
        UnitKey(key, s.unit);
        TagSerialNumber stored{};
        st = s.units.Get(B_GET_EQUAL, key, stored);
        if (st.Ok())
            st = s.units.Update(s.unit);
    }
    if (!st.Ok()) {
        // Whichever step failed, the error is reported as an insert or an update on the
        // serial-number file.
        Status{st.status, s.isNew ? B_INSERT : B_UPDATE, FileNo::SerialNumbers}.Report();
        return FX_STAY;
    }
    // Once written, the unit counts as stored: delete is enabled and the form is marked unchanged.
    s.isNew = false;
    FxSetKeyState(&s.main, kKeyDelete, 1);
    FxFormSetChanged(&s.main, 0);
    FxShowStatusText("Saved.");
    return FX_GO_ON;
}

void ShowLine(Screen& s, const TagSerialMovement& m)
{
    FxChoiceSet(&s.grid, kType, TypeOption(m.Kind, m.SubKind));
    FxFieldSet(&s.grid, kDocument, bwps::text::FieldTrim(m.Document, sizeof m.Document).c_str());
    FxFieldSet(&s.grid, kParty, bwps::text::FieldTrim(m.Party, sizeof m.Party).c_str());
    char date[16] = {};
    FxFieldSet(&s.grid, kDate, FxDateFormat(date, m.Date));
    FxChoiceSet(&s.grid, kEffect, m.Effect == 'R' ? 2 : 1);
}

// Loads the unit's movements into the list by walking the unit index from the unit key while the
// key bytes match. Each line keeps its record and file position for later direct reads. A full
// grid just stops the loading. The list counts as filled only when the walk ends without a read
// error.
bool FillList(Screen& s)
{
    FxGridClear(&s.grid);
    KeyBuffer key;
    UnitKey(key, s.unit);
    s.movements.SetKey(SERIAL_KEY_UNIT);
    TagSerialMovement m{};
    Status st = s.movements.Get(B_GET_GE, key, m);
    for (; st.Ok() && std::memcmp(m.Code, s.unit.Code, kUnitKeySize) == 0;
         st = s.movements.Get(B_GET_NEXT, key, m)) {
        uint32_t position = 0;
        if (!s.movements.Position(position).Ok())
            position = 0;
        if (items::AppendGridLine(&s.fx, &s.grid, Line{position, m}) == nullptr)
            break;
    }
    if (!st.Ok() && !st.NotFound()) {
        st.Report();
        return false;
    }
    s.filled = true;
    FxGridRedraw(&s.grid);
    return true;
}

// Leaving the last main field saves the unit and, once per unit, loads its movements before the
// cursor moves into the list. Upward, delete and write keys skip this because their own handlers
// act.
int OnAvailableExit(void*)
{
    Screen& s = *g_screen;
    const int key = s.fx.key;
    if (items::Upward(key) || key == kKeyDelete || key == kKeyWrite)
        return FX_GO_ON;
    const int saved = SaveUnit(s);
    if (saved != FX_GO_ON)
        return saved;
    if (!s.filled && !FillList(s))
        return FX_STAY;
    return FX_GRID_FILLED | FX_RECORD_DONE_MAIN;
}

int OnWrite(void*)
{
    Screen& s = *g_screen;
    const bool fromGrid = s.inGrid;
    const int saved = SaveUnit(s);
    if (saved != FX_GO_ON)
        return saved;
    // The answer depends on where the write came from. From the list the main record is done; from
    // the main form, a filled list adds 0x40000.
    if (fromGrid)
        return 0x40000 | FX_RECORD_DONE_MAIN;
    return s.filled ? 0x40000 | FX_RECORD_DONE : FX_RECORD_DONE;
}

int OnDelete(void*)
{
    Screen& s = *g_screen;
    // A unit not yet stored has nothing to delete.
    if (s.isNew)
        return FX_STAY;
    KeyBuffer key;
    UnitKey(key, s.unit);
    TagSerialNumber current{};
    // The unit is read again so DeleteSerialNumber gets the record as stored, not the screen's
    // edit.
    Status st = s.units.Get(B_GET_EQUAL, key, current);
    if (!st.Ok()) {
        st.Report();
        return FX_STAY;
    }
    TagSerialMovement work{};
    SerialDeleteResult result{};
    const int status =
        DeleteSerialNumber(s.units.Handle(), s.movements.Handle(), &current, &work, &result, 1);
    if (status == 0)
        return s.inGrid ? 0x40000 | FX_RECORD_DONE_MAIN : 0x40000 | FX_RECORD_DONE;
    // A declined deletion or end of file is not reported; both keep the screen as it is.
    if (status != SERIAL_DELETE_DECLINED && status != B_END_OF_FILE)
        ReportRecordManagerError(result.Status, 1, result.Operation, result.File, 0);
    return FX_STAY;
}

// ---- the list

int OnLineEnter(void*)
{
    Screen& s = *g_screen;
    s.inGrid = true;
    // line is null when the grid has no current line, and a position of 0 marks a line not yet
    // stored.
    auto* line = static_cast<Line*>(FxGridCurrent(&s.grid));
    const bool fresh = line == nullptr || line->position == 0;
    // For a stored line, the current record from the file replaces the copy kept in the list line.
    // A new line starts as Merchandise Received, Add, dated today, carrying the unit's key.
    if (items::EnterStoredLine(&s.grid, kKeyDeleteLine, s.movements, s.movement)) {
        line->record = s.movement;
    } else if (fresh) {
        s.movement = TagSerialMovement{};
        std::memcpy(s.movement.Code, s.unit.Code, kUnitKeySize);
        s.movement.Kind = 'P';
        s.movement.SubKind = 'I';
        s.movement.Effect = 'A';
        s.movement.Date = FxToday();
    }
    ShowLine(s, s.movement);
    return FX_GO_ON;
}

int OnLineShow(void*)
{
    Screen& s = *g_screen;
    return items::ShowCurrentLine<Line>(&s.grid, [&s](const auto& record) { ShowLine(s, record); });
}

int OnTypeExit(void*)
{
    Screen& s = *g_screen;
    const MovementType& type = TypeOf(FxChoiceGet(&s.grid, kType));
    // The effect is reset to the type's default only when the chosen type differs from the
    // movement's, so leaving the field on the movement's own type keeps the effect shown.
    if (type.kind != s.movement.Kind || type.subKind != s.movement.SubKind)
        FxChoiceSet(&s.grid, kEffect, type.effect == 'R' ? 2 : 1);
    return FX_GO_ON;
}

int OnDateExit(void*)
{
    Screen& s = *g_screen;
    const char* text = FxFieldGet(&s.grid, kDate);
    if (!FxDateValid(text)) {
        ShowMessage(bwps::msg::kBadDate, 1);
        return FX_STAY;
    }
    return FX_GO_ON;
}

TagSerialMovement ScreenMovement(Screen& s)
{
    // Starts from the movement being edited, so fields not on the form, such as the unit key, are
    // kept.
    TagSerialMovement m = s.movement;
    const MovementType& type = TypeOf(FxChoiceGet(&s.grid, kType));
    m.Kind = type.kind;
    m.SubKind = type.subKind;
    Put(m.Document, sizeof m.Document, bwps::text::Trim(FxFieldGet(&s.grid, kDocument)));
    Put(m.Party, sizeof m.Party, bwps::text::Trim(FxFieldGet(&s.grid, kParty)));
    m.Date = FxDateParse(FxFieldGet(&s.grid, kDate));
    m.Effect = FxChoiceGet(&s.grid, kEffect) == 2 ? 'R' : 'A';
    return m;
}

// A new movement and its unit, written together.
Status WriteNewMovement(Screen& s, TagSerialMovement& m, uint32_t& position)
{
    // The movement insert and the unit write share one batch; every early return leaves it without
    // Commit.
    WriteBatch batch;
    if (!batch.Begun().Ok())
        return batch.Begun();
    Status st = s.movements.Insert(m);
    if (!st.Ok())
        return st;
    st = s.movements.Position(position);
    if (!st.Ok())
        return st;
    // Availability is merged into a copy, and the screen's unit takes it only after Commit
    // succeeds, so a failed write leaves the shown unit as it was. The unit is updated when it is
    // stored, otherwise inserted.
    TagSerialNumber unit = s.unit;
    MergeSerialAvailability(&unit, &m);
    KeyBuffer key;
    UnitKey(key, unit);
    TagSerialNumber stored{};
    st = s.units.Get(B_GET_EQUAL, key, stored);
    if (st.Ok())
        st = s.units.Update(unit);
    else if (st.Is(B_KEY_NOT_FOUND))
        st = s.units.Insert(unit);
    if (!st.Ok())
        return st;
    st = batch.Commit();
    if (st.Ok()) {
        s.unit = unit;
        s.isNew = false;
    }
    return st;
}

int OnLineLeave(void*)
{
    Screen& s = *g_screen;
    const int key = s.fx.key;
    // Pressing delete on a line ends the record without writing it.
    if (key == kKeyDelete)
        return FX_RECORD_DONE;
    auto* line = static_cast<Line*>(FxGridCurrent(&s.grid));
    const bool fresh = line == nullptr || line->position == 0;
    TagSerialMovement m = ScreenMovement(s);
    const bool firstLine = items::OnFirstLine(&s.grid);
    // A new line with no document is not written. Upward, write and Shift+Tab abandon it, going
    // back to the main form from the first line when moving upward; any other key keeps the cursor
    // on the line.
    if (fresh && bwps::text::FieldTrim(m.Document, sizeof m.Document).empty()) {
        if (items::Upward(key) || key == kKeyWrite || key == FX_KEY_SHIFT_TAB)
            return firstLine && items::Upward(key) ? FX_MAIN_FORM : FX_RECORD_DONE;
        return FX_STAY;
    }
    // A stored line whose edited record matches the loaded one byte for byte needs no write.
    if (!fresh && std::memcmp(&m, &line->record, sizeof m) == 0)
        return firstLine && items::Upward(key) ? FX_MAIN_FORM : FX_RECORD_DONE;
    if (fresh) {
        uint32_t position = 0;
        const Status st = WriteNewMovement(s, m, position);
        if (!st.Ok()) {
            st.Report();
            return FX_STAY;
        }
        if (!items::PutGridRow(&s.fx, &s.grid, Line{position, m}))
            return FX_STAY;
        ShowAvailability(s);
    } else {
        KeyBuffer key2;
        TagSerialMovement stored{};
        // A stored line is read again by its file position before Update, so Update acts on that
        // record.
        Status st = s.movements.Direct(line->position, key2, stored);
        if (st.Ok())
            st = s.movements.Update(m);
        if (!st.Ok()) {
            st.Report();
            return FX_STAY;
        }
        // Availability is merged into the screen's unit only when the effect changed.
        if (m.Effect != line->record.Effect) {
            MergeSerialAvailability(&s.unit, &m);
            ShowAvailability(s);
        }
        line->record = m;
    }
    s.movement = m;
    return firstLine && items::Upward(key) ? FX_MAIN_FORM : FX_RECORD_DONE;
}

int OnDeleteLine(void*)
{
    Screen& s = *g_screen;
    TagSerialMovement m{};
    if (items::ReadCurrentLine(&s.grid, s.movements, m) == nullptr)
        return FX_STAY;
    // The movement is deleted against the shown unit. A nonzero result keeps the line; otherwise
    // the grid line is removed and 0x80000 is added.
    if (DeleteSerialMovement(s.units.Handle(), s.movements.Handle(), 0, &s.unit, &m) != 0)
        return FX_STAY;
    ShowAvailability(s);
    FxGridLine(&s.fx, &s.grid, nullptr, items::kRemoveLine);
    return 0x80000 | FX_RECORD_DONE;
}

// ---- lookups

int LookUpUnit(Screen& s)
{
    TagSerialNumber picked{};
    // The lookup starts from the code and serial joined together, or with no start when both are
    // blank.
    const std::string start = bwps::text::Trim(FxFieldGet(&s.main, kCode)) +
                              bwps::text::Trim(FxFieldGet(&s.main, kSerial));
    // Only a pick (result 1) changes the unit, and the picked unit counts as stored.
    if (FlySerialNumbers(start.empty() ? nullptr : start.c_str(), 0, s.units.Handle(), &picked, 'L',
                         4, 9, 13, 60, nullptr) != 1)
        return FX_STAY;
    s.unit = picked;
    s.isNew = false;
    ShowUnit(s);
    FxSetKeyState(&s.main, kKeyDelete, 1);
    return FX_LOOKUP_SET;
}

// F5 on a line looks up its party; on the unit, its serial number and code.
int LooksUp(void*, FxForm* form, int field)
{
    // On the list only the party field accepts F5; on the main form the serial and code fields do.
    if (g_screen != nullptr && form == &g_screen->grid)
        return field == kParty;
    return field == kSerial || field == kCode;
}

int OnLookUp(void*)
{
    Screen& s = *g_screen;
    if (s.inGrid) {
        const std::string start = bwps::text::Trim(FxFieldGet(&s.grid, kParty));
        CustomerRecord party{};
        int picked = 0;
        // Kind B movements look up a customer. Other kinds look up a vendor, but only when
        // interfaced is set; otherwise nothing is picked and the cursor stays.
        if (TypeOf(FxChoiceGet(&s.grid, kType)).kind == 'B')
            picked = FlyCustomers(start.empty() ? nullptr : start.c_str(), 0, s.customers.Handle(),
                                  &party, 4, 14, 13, 50, nullptr, 1);
        else if (s.interfaced)
            picked = FlyVendors(start.empty() ? nullptr : start.c_str(), 0, s.vendors.Handle(),
                                &party, 4, 14, 13, 50, nullptr, 1);
        if (picked != 1)
            return FX_STAY;
        FxFieldSet(&s.grid, kParty, bwps::text::FieldTrim(party.Code, sizeof party.Code).c_str());
        return FX_LOOKUP_SET;
    }
    // On the serial field, a unit lookup is followed by the same checks as leaving the field.
    if (s.main.currentField == kSerial) {
        const int answer = LookUpUnit(s);
        return answer == FX_LOOKUP_SET ? (SerialExit(s) == FX_GO_ON ? FX_LOOKUP_SET : FX_STAY)
                                       : answer;
    }
    // Elsewhere the user chooses 1 for a unit, 2 for a product or 3 for a service; any other
    // answer stays.
    int choice = 1;
    AskMessage(bwps::msg::kLookUpWhat, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr,
               LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
    const std::string start = bwps::text::Trim(FxFieldGet(&s.main, kCode));
    const char* from = start.empty() ? nullptr : start.c_str();
    std::string code;
    if (choice == 1) {
        return LookUpUnit(s);
    } else if (choice == 2) {
        TagProduct product{};
        if (FlyProducts(from, 0, s.products.Handle(), &product, 4, 9, 13, 60, nullptr, 1) != 1)
            return FX_STAY;
        if (product.YesNo[PRODUCT_FLAG_SERIALS] != 'Y') {
            ShowMessage(bwps::msg::kNotSerialised, 1);
            return FX_STAY;
        }
        code = bwps::text::FieldTrim(product.Code, sizeof product.Code);
    } else if (choice == 3) {
        ServiceRecord service{};
        if (FlyServices(from, 0, s.services.Handle(), &service, 4, 9, 13, 60, nullptr, 1) != 1)
            return FX_STAY;
        if (service.Flags[3] != 'Y') {
            ShowMessage(bwps::msg::kNotSerialised, 1);
            return FX_STAY;
        }
        code = bwps::text::FieldTrim(service.Code, sizeof service.Code);
    } else {
        return FX_STAY;
    }
    // Picking a different item drops the unit being edited, so CodeExit sees a new code and
    // empties the list.
    if (code != bwps::text::FieldTrim(s.unit.Code, sizeof s.unit.Code)) {
        s.unit = TagSerialNumber{};
        s.unit.Available = 'N';
    }
    FxFieldSet(&s.main, kCode, code.c_str());
    const int answer = CodeExit(s);
    return answer != FX_GO_ON ? answer : FX_LOOKUP_SET;
}

void BuildFields(Screen& s)
{
    s.mainFields[0] = Field(kCode, 1, 24, "%-14sC").Prompt(str::kSerialItem).Flags(FX_FIELD_UPPER);
    s.mainFields[0].entryHandler = OnKeyFieldEnter;
    s.mainFields[0].exitHandler = OnCodeExit;
    s.mainFields[1] = Field(kWarehouseLabel, 1, 40, "%-10s").Prompt(kShownOnlyPrompt).DisplayOnly();
    s.mainFields[2] = Field(kWarehouse, 1, 51, "%-3sC").Prompt(kShownOnlyPrompt).DisplayOnly();
    s.mainFields[3] = Field(kSerial, 2, 24, "%-20s").Prompt(str::kSerialNumber);
    s.mainFields[3].entryHandler = OnKeyFieldEnter;
    s.mainFields[3].exitHandler = OnSerialExit;
    s.mainFields[4] =
        Field(kAvailable, 2, 62, "%-10sm").Prompt(str::kSerialInStock).Choices(kYesNo);
    s.mainFields[4].exitHandler = OnAvailableExit;
    // Entering Available also marks the cursor as being back on the main form.
    s.mainFields[4].entryHandler = OnMainEnter;
    // Each field array ends with a zeroed ScreenField.
    s.mainFields[5] = ScreenField{};
    s.gridFields[0] =
        Field(kType, 5, 2, "%-23sm").Prompt(str::kSerialMovement).Choices(kTypeChoices);
    s.gridFields[0].exitHandler = OnTypeExit;
    s.gridFields[1] =
        Field(kDocument, 5, 26, "%-10sC").Prompt(str::kSerialDocument).Flags(FX_FIELD_UPPER);
    s.gridFields[2] =
        Field(kParty, 5, 38, "%-10sC").Prompt(str::kSerialCustomerOrVendor).Flags(FX_FIELD_UPPER);
    s.gridFields[3] = Field(kDate, 5, 53, "nn/nn/nn").Prompt(str::kSerialDate);
    s.gridFields[3].exitHandler = OnDateExit;
    s.gridFields[4] =
        Field(kEffect, 5, 63, "%-11sm").Prompt(str::kSerialAddOrRemove).Choices(kEffectChoices);
    s.gridFields[5] = ScreenField{};
}

void SetKeys(FxForm* form)
{
    // Both forms get the same keys, with the F8 handler removed.
    FxSetKeyHandler(form, kKeyNew, nullptr);
    FxSetKeyHandler(form, kKeyLookUp, OnLookUp);
    FxSetKeyFields(form, kKeyLookUp, LooksUp);
    FxSetKeyHandler(form, kKeyDelete, OnDelete);
    FxSetKeyHandler(form, kKeyDeleteLine, OnDeleteLine);
    FxSetKeyHandler(form, kKeyWrite, OnWrite);
}

int RunSerialNumbers()
{
    auto screen = std::make_unique<Screen>();
    Screen& s = *screen;
    // The vendor file is given apart from the other screen files. If opening fails the screen does
    // not run, and 0 is returned either way.
    if (!items::OpenScreenFiles(s, {&s.units, &s.movements, &s.products, &s.services, &s.customers},
                                s.vendors))
        return 0;
    BuildFields(s);
    const items::GridLayout layout{"RSEditSerialNumbers", 3, 0, 19, 78, 0x07, 0, {10, 1, 75, 1}};
    items::RunGridScreen(
        s, g_screen, layout,
        {OnNewRecord, AskChoiceMessage, OnLineEnter, OnLineShow, OnLineLeave, AskChoiceMessage},
        [&s] {
            SetKeys(&s.main);
            SetKeys(&s.grid);
        },
        [&s] {
            FxWindowText(&s.window, 1, 2, -1, "Product or service:", 0);
            FxWindowText(&s.window, 2, 2, -1, "Serial number:", 0);
            FxWindowText(&s.window, 2, 50, -1, "In stock:", 0);
            FxWindowText(&s.window, 4, 2, -1, "Movement", 0);
            FxWindowText(&s.window, 4, 26, -1, "Document", 0);
            FxWindowText(&s.window, 4, 38, -1, "Cust/Vendor", 0);
            FxWindowText(&s.window, 4, 53, -1, "Date", 0);
            FxWindowText(&s.window, 4, 63, -1, "Add/Remove", 0);
        });
    return 0;
}

}  // namespace
}  // namespace bwps

int RSEditSerialNumbers(int)
{
    // The int argument is ignored.
    return bwps::RunSerialNumbers();
}

BWPS_ORDINAL(627, RSEditSerialNumbers);
