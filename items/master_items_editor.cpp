// The master-items screen: a master item on the main form and, under it,
// its sub-items (products carrying its code, one per warehouse). Sub-items
// are attached, made, detached or deleted from the list; F7 makes the
// missing ones of every warehouse in one transaction; Shift+F7 opens the
// product-code mask.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/audit.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/master_item.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/products.h"
#include "bwps/records/masters.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "bwps/users.h"
#include "fx.h"
#include "items/grid_screen.h"

namespace bwps {

namespace {

constexpr int kKeyLookUp = FX_KEY_F5;
constexpr int kKeyDelete = FX_KEY_F6;
constexpr int kKeyGenerate = FX_KEY_F7;
constexpr int kKeyNew = FX_KEY_F8;   // released
constexpr int kKeyEdit = FX_KEY_F9;  // released
constexpr int kKeyWrite = FX_KEY_F10;
constexpr int kKeyDeleteLine = FX_KEY_SHIFT_F6;
constexpr int kKeyMask = FX_KEY_SHIFT_F7;

constexpr int kEntityMasterItem = 6;
constexpr int kRightChange = right::kMasterItemsChange;
constexpr int kRightDelete = right::kMasterItemsDelete;

// The user signed in to the session, whose rights are checked.
std::string SignedInUser()
{
    const SessionBlock* session = GetSessionPaths();
    return std::string(session->UserId, strnlen(session->UserId, BWPS_USER_ID_SIZE));
}
constexpr int kScreenFunction = 121;
constexpr int kCodeWidth = 14;
// Product key 5 orders products by master code. FillList walks it from a partial key to collect
// one master's sub-items.
constexpr int kProductKeyMaster = 5;

// Form field numbers start at 1 and follow the order in which BuildFields appends them.
// BuildFields relies on this, so field n sits at mainFields[n - 1].
enum MainField {
    kCode = 1,
    kDescription,
    kAccount,
    kItemType,
    kAlternateCode,
    kCodeKind,
    kUnit1,
    kUnits1,
    kUnit2,
    kUnits2,
    kNumber1,
    kNumber2,
    kText83,
    kVendor1,
    kVendorItem1,
    kVendor2,
    kVendorItem2,
    kVendor3,
    kVendorItem3,
    kAmount,
    kBreak1,
    kBreak2,
    kBreak3,
    kBreak4,
    kBreak5,
    kBreak6,
    kRelated1,
    kRelated2,
    kFlag264,
    kSerials,
    kFlag263
};
// Column numbers of a list line. BuildFields fills gridFields in this order.
enum LineField {
    kLineCode = 1,
    kLineWarehouse,
    kLineDescription,
    kLineAccount,
    kLineAmount,
    kLineAlternateCode
};

constexpr char kTypeChoices[] = "\x01Normal,Non-Inventory,Negative";
constexpr char kKindChoices[] = "\x01Your Code,Vendor's Code,Both";
constexpr char kYesNo[] = "\x01Yes,No";

// A list line: the stored sub-item and its position (0 for a new line).
using Line = items::StoredLine<TagProduct>;

// The state shared by every callback on this screen. It holds the master being edited, the open
// tables used for checks and lookups, and the list line being edited. OnLineEnter loads that line,
// then LineCode, CheckWarehouse and OnLookUp change it, and OnLineLeave writes it.
struct Screen : items::GridScreen {
    ScreenField mainFields[32]{};
    ScreenField gridFields[7]{};
    // Holds the master record and its table handle. Item() reaches the record through it.
    std::unique_ptr<CMasterItem> master;
    Table products{FileNo::Products};
    Table accounts{FileNo::Accounts};
    Table priceBreaks{FileNo::PriceBook};
    Table warehouses{FileNo::Warehouses};
    Table services{FileNo::Services};
    Table vendors{FileNo::Vendors};
    // Created in the setup callback of RunMasterItems and released after the screen closes.
    // SaveMaster checks it for null before logging.
    std::unique_ptr<AuditLog> audit;
    TagProduct lineProduct{};  // the line as shown
    std::string lineCode;      // its code as first read
    bool lineNew = true;
};

// Callbacks receive only a void*, so each one reaches the screen through this pointer.
// RunMasterItems hands it to RunGridScreen.
Screen* g_screen = nullptr;

using text::Put;

// Makes a key from a code, copying at most width bytes after clearing the buffer, so longer codes
// are cut. With width 5, "ABCDEFG" becomes the key "ABCDE".
void CodeKey(KeyBuffer& key, const std::string& code, size_t width = kCodeWidth)
{
    key.Clear();
    std::memcpy(key.bytes, code.data(), std::min(code.size(), width));
}

TagMasterItem& Item(Screen& s)
{
    return *s.master->pItem();
}

// The text of a main-form field with its padding trimmed.
std::string Field(Screen& s, int field)
{
    return bwps::text::Trim(FxFieldGet(&s.main, field));
}

// ---- record and screen

void RecordToScreen(Screen& s)
{
    // Copies the master into the form. Choice fields take a 1-based index, so stored codes are
    // mapped to positions.
    const TagMasterItem& m = Item(s);
    auto set = [&](int field, const char* text, size_t size) {
        FxFieldSet(&s.main, field, bwps::text::FieldTrim(text, size).c_str());
    };
    char text[32];
    set(kCode, m.Code, sizeof m.Code);
    set(kDescription, m.Description, sizeof m.Description);
    set(kAccount, m.Account, sizeof m.Account);
    // An item type outside 1..3 shows as the first choice. For example, 0 shows as 1 rather than
    // leaving the choice unset.
    FxChoiceSet(&s.main, kItemType, m.ItemType >= 1 && m.ItemType <= 3 ? m.ItemType : 1);
    set(kAlternateCode, m.AlternateCode, sizeof m.AlternateCode);
    // 'V' maps to 2 and 'B' to 3. Any other value, including 'Y', shows as the first choice.
    FxChoiceSet(&s.main, kCodeKind, m.CodeKind == 'V' ? 2 : m.CodeKind == 'B' ? 3 : 1);
    set(kUnit1, m.UnitNames[0], sizeof m.UnitNames[0]);
    set(kUnit2, m.UnitNames[1], sizeof m.UnitNames[1]);
    // The unary + promotes the stored value to int so it matches %d.
    std::snprintf(text, sizeof text, "%d", +m.Units[0]);
    FxFieldSet(&s.main, kUnits1, text);
    std::snprintf(text, sizeof text, "%d", +m.Units[1]);
    FxFieldSet(&s.main, kUnits2, text);
    for (int i = 0; i < 2; ++i) {
        const uint32_t n = m.Numbers[i];
        // A zero number shows as a blank field rather than as 0. Any other value is right-aligned
        // in six columns, so 42 shows as "    42".
        if (n == 0)
            text[0] = '\0';
        else
            std::snprintf(text, sizeof text, "%6lu", static_cast<unsigned long>(n));
        FxFieldSet(&s.main, kNumber1 + i, text);
    }
    set(kText83, m.Text83, sizeof m.Text83);
    for (int i = 0; i < 3; ++i) {
        set(kVendor1 + 2 * i, m.Vendors[i], sizeof m.Vendors[i]);
        set(kVendorItem1 + 2 * i, m.VendorItems[i], sizeof m.VendorItems[i]);
    }
    FxFieldSet(&s.main, kAmount, FxFormatAmount(m.Amount, text, 4));
    for (int i = 0; i < 6; ++i)
        set(kBreak1 + i, m.PriceBreaks[i], sizeof m.PriceBreaks[i]);
    set(kRelated1, m.Related[0], sizeof m.Related[0]);
    set(kRelated2, m.Related[1], sizeof m.Related[1]);
    PutYesNoChoice(&s.main, kFlag264, m.YesNo[PRODUCT_FLAG_264] == 'Y' ? 'Y' : 'N');
    PutYesNoChoice(&s.main, kSerials, m.YesNo[PRODUCT_FLAG_SERIALS] == 'Y' ? 'Y' : 'N');
    PutYesNoChoice(&s.main, kFlag263, m.YesNo[PRODUCT_FLAG_263] == 'Y' ? 'Y' : 'N');
}

// Does the reverse of RecordToScreen. Each text field is trimmed and written into its fixed-size
// record field by Put.
void ScreenToRecord(Screen& s)
{
    TagMasterItem& m = Item(s);
    auto get = [&](int field, char* out, size_t size) { Put(out, size, Field(s, field)); };
    get(kCode, m.Code, sizeof m.Code);
    get(kDescription, m.Description, sizeof m.Description);
    get(kAccount, m.Account, sizeof m.Account);
    // The choice index is clamped, so an out-of-range answer is stored as 1 or 3.
    m.ItemType = static_cast<uint8_t>(std::clamp(FxChoiceGet(&s.main, kItemType), 1, 3));
    get(kAlternateCode, m.AlternateCode, sizeof m.AlternateCode);
    const int kind = FxChoiceGet(&s.main, kCodeKind);
    // Choice 2 stores 'V' and choice 3 stores 'B'. Anything else stores 'Y', which RecordToScreen
    // maps back to the first choice.
    m.CodeKind = kind == 2 ? 'V' : kind == 3 ? 'B' : 'Y';
    get(kUnit1, m.UnitNames[0], sizeof m.UnitNames[0]);
    get(kUnit2, m.UnitNames[1], sizeof m.UnitNames[1]);
    // atoi yields 0 for empty or non-numeric text, and the result is narrowed to 16 bits.
    m.Units[0] = static_cast<int16_t>(std::atoi(FxFieldGet(&s.main, kUnits1)));
    m.Units[1] = static_cast<int16_t>(std::atoi(FxFieldGet(&s.main, kUnits2)));
    m.Numbers[0] = static_cast<uint32_t>(std::strtoul(FxFieldGet(&s.main, kNumber1), nullptr, 10));
    m.Numbers[1] = static_cast<uint32_t>(std::strtoul(FxFieldGet(&s.main, kNumber2), nullptr, 10));
    get(kText83, m.Text83, sizeof m.Text83);
    for (int i = 0; i < 3; ++i) {
        get(kVendor1 + 2 * i, m.Vendors[i], sizeof m.Vendors[i]);
        get(kVendorItem1 + 2 * i, m.VendorItems[i], sizeof m.VendorItems[i]);
    }
    // An empty or non-numeric price becomes 0.
    m.Amount = std::atof(FxFieldGet(&s.main, kAmount));
    for (int i = 0; i < 6; ++i)
        get(kBreak1 + i, m.PriceBreaks[i], sizeof m.PriceBreaks[i]);
    get(kRelated1, m.Related[0], sizeof m.Related[0]);
    get(kRelated2, m.Related[1], sizeof m.Related[1]);
    m.YesNo[PRODUCT_FLAG_264] = static_cast<char>(ReadYesNoChoice(&s.main, kFlag264));
    m.YesNo[PRODUCT_FLAG_SERIALS] = static_cast<char>(ReadYesNoChoice(&s.main, kSerials));
    m.YesNo[PRODUCT_FLAG_263] = static_cast<char>(ReadYesNoChoice(&s.main, kFlag263));
}

// The unit counts can be typed only while the master has no sub-items. LoadMaster and OnGenerate
// pass whether the refilled list is empty. WriteSubItem locks the counts, and OnDeleteLine unlocks
// them when the last line goes.
void UnitsEnterable(Screen& s, bool on)
{
    FxFieldSetDisplayOnly(&s.main, kUnits1, on ? 0 : 1);
    FxFieldSetDisplayOnly(&s.main, kUnits2, on ? 0 : 1);
}

// ---- the list

void ShowLine(Screen& s, const TagProduct& p)
{
    char text[32];
    FxFieldSet(&s.grid, kLineCode, bwps::text::FieldTrim(p.Code, sizeof p.Code).c_str());
    // Only the first four bytes of the warehouse field are shown. OnDeleteLine clears the same
    // four when detaching.
    FxFieldSet(&s.grid, kLineWarehouse, bwps::text::FieldTrim(p.Warehouse, 4).c_str());
    FxFieldSet(&s.grid, kLineDescription,
               bwps::text::FieldTrim(p.Description, sizeof p.Description).c_str());
    FxFieldSet(&s.grid, kLineAccount,
               bwps::text::FieldTrim(p.AccountCode, sizeof p.AccountCode).c_str());
    FxFieldSet(&s.grid, kLineAmount, FxFormatAmount(p.Amounts[PRODUCT_PRICE], text, 4));
    FxFieldSet(&s.grid, kLineAlternateCode,
               bwps::text::FieldTrim(p.AlternateCode, sizeof p.AlternateCode).c_str());
}

// The sub-items of the master into the list; their count.
int FillList(Screen& s)
{
    // Lists the master's sub-items using product key 5. The current key is saved first and
    // restored afterwards, so other reads on the products table keep their order.
    FxGridClear(&s.grid);
    const int kept = s.products.Key();
    s.products.SetKey(kProductKeyMaster);
    const std::string code = bwps::text::FieldTrim(Item(s).Code, sizeof Item(s).Code);
    KeyBuffer key;
    // Only 10 bytes of the master code form the start key. B_GET_GE then lands on the first
    // product at or after that key.
    CodeKey(key, code, 10);
    TagProduct p{};
    int count = 0;
    Status st = s.products.Get(B_GET_GE, key, p);
    // The loop stops at the first product whose master code differs from this master. Reaching the
    // end of the file also stops it, with a not-found status that is not reported.
    for (; st.Ok() && bwps::text::FieldTrim(p.MasterCode, sizeof p.MasterCode) == code;
         st = s.products.Get(B_GET_NEXT, key, p)) {
        // A position that cannot be read is stored as 0, so the line is handled as unstored.
        uint32_t position = 0;
        if (!s.products.Position(position).Ok())
            position = 0;
        items::AppendGridLine(&s.fx, &s.grid, Line{position, p});
        ++count;
    }
    if (!st.Ok() && !st.NotFound())
        st.Report();
    s.products.SetKey(kept);
    s.filled = true;
    FxGridRedraw(&s.grid);
    return count;
}

// Empties the grid and marks it unfilled. Callers use this when the form moves to another master.
void EmptyList(Screen& s)
{
    FxGridEmpty(&s.grid);
    s.filled = false;
}

// Returns to the main form and reopens the code field, which EnterList locked. The unit counts
// become enterable again.
void LeaveList(Screen& s)
{
    s.inGrid = false;
    FxFieldSetDisplayOnly(&s.main, kCode, 0);
    UnitsEnterable(s, true);
}

// Runs when a new record starts. It clears the list and flags, blanks the master and shows it.
// Delete and delete-line are switched off, and F7 is switched on.
int OnNewRecord(void*)
{
    Screen& s = *g_screen;
    s.filled = false;
    s.inGrid = false;
    s.isNew = false;
    FxGridClear(&s.grid);
    FxFieldSetDisplayOnly(&s.main, kCode, 0);
    UnitsEnterable(s, true);
    s.master->StructInit();
    RecordToScreen(s);
    FxSetKeyState(&s.main, kKeyDeleteLine, 0);
    FxSetKeyState(&s.main, kKeyDelete, 0);
    FxSetKeyState(&s.main, kKeyGenerate, 1);
    return FX_GO_ON;
}

int LoadMaster(Screen& s, const std::string& code)
{
    // A plain read comes first, so a missing code can be told apart from a lock failure.
    const int status = s.master->ReadItem(B_GET_EQUAL, code.c_str());
    if (status == 0) {
        // A second read with a no-wait lock, released at once, checks that no one else holds the
        // record. If someone does, the code is cleared and the cursor stays put.
        const int locked = s.master->ReadItem(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, code.c_str());
        s.master->Unlock();
        if (locked != 0) {
            ReportRecordManagerError(locked, 1, B_GET_EQUAL, No(FileNo::MasterItems), 0);
            FxFieldSet(&s.main, kCode, "");
            return FX_STAY;
        }
        s.isNew = false;
        RecordToScreen(s);
        const int count = FillList(s);
        // The delete key is enabled only for users with the delete right, as in SetKeys.
        FxSetKeyState(&s.main, kKeyDelete,
                      CheckUserAccess(kRightDelete, 0, SignedInUser().c_str(), 0) != 0 ? 1 : 0);
        UnitsEnterable(s, count == 0);
        FxFormSetChanged(&s.main, 0);  // as stored: nothing to lose by leaving yet
        return FX_GRID_FILLED;
    }
    // An unknown code starts a new master. The form is reset only on the first such code, so
    // further typing on a new master keeps what was entered. The typed code is put back after
    // OnNewRecord blanks it.
    if (status == B_KEY_NOT_FOUND) {
        if (!s.isNew) {
            if (s.filled)
                EmptyList(s);
            OnNewRecord(nullptr);
            Put(Item(s).Code, sizeof Item(s).Code, code);
            RecordToScreen(s);
        }
        s.isNew = true;
        return FX_GO_ON;
    }
    ReportRecordManagerError(status, 1, B_GET_EQUAL, No(FileNo::MasterItems), 0);
    return FX_STAY;
}

int OnCodeExit(void*)
{
    Screen& s = *g_screen;
    const std::string code = Field(s, kCode);
    if (code.empty()) {
        ShowMessage(bwps::msg::kNoMasterCode, 1);
        return FX_STAY;
    }
    // The master is not reloaded when the same stored code is already shown with its list. Without
    // this, an unchanged code would reload the record and refill the grid.
    if (!s.isNew && code == bwps::text::FieldTrim(Item(s).Code, sizeof Item(s).Code) && s.filled)
        return FX_GO_ON;
    return LoadMaster(s, code);
}

int OnMainEnter(void*)
{
    g_screen->inGrid = false;
    return FX_GO_ON;
}

// Price breaks and related products named on the form must exist.
int CheckNamed(Screen& s, int field)
{
    const std::string code = Field(s, field);
    if (code.empty())
        return FX_GO_ON;
    KeyBuffer key;
    const bool isBreak = field >= kBreak1 && field <= kBreak6;
    CodeKey(key, code, isBreak ? 5 : kCodeWidth);
    Status st;
    if (isBreak) {
        PriceBreakRecord r{};
        st = s.priceBreaks.Get(B_GET_EQUAL, key, r);
    } else {
        TagProduct p{};
        st = s.products.Get(B_GET_EQUAL, key, p);
    }
    if (st.Ok())
        return FX_GO_ON;
    if (st.NotFound()) {
        ShowMessage(isBreak ? bwps::msg::kPriceBreakUnknown : bwps::msg::kNotOnFile, 1);
        FxFocusField(&s.main, field);
        return FX_STAY_FOCUSED;
    }
    st.Report();
    return FX_STAY;
}

int OnNamedExit(void*)
{
    Screen& s = *g_screen;
    return CheckNamed(s, s.main.currentField);
}

// Applies only when the interface flag is 'I', and an empty account always passes.
int CheckAccount(Screen& s, FxForm* form, int field)
{
    if (GetInterfaceFlag() != 'I')
        return FX_GO_ON;
    std::string code = bwps::text::Trim(FxFieldGet(form, field));
    if (code.empty())
        return FX_GO_ON;
    char text[16] = {};
    // The code is copied into a 16-byte buffer, so at most 15 characters reach the validation.
    std::snprintf(text, sizeof text, "%s", code.c_str());
    return ValidateInterfaceAccounts(s.accounts, text, nullptr) != 0 ? FX_GO_ON : FX_STAY;
}

int OnAccountExit(void*)
{
    return CheckAccount(*g_screen, &g_screen->main, kAccount);
}

// Saves the master; 0 when written (or left as it was without the right).
int SaveMaster(Screen& s, bool audit)
{
    ScreenToRecord(s);
    TagMasterItem& m = Item(s);
    const std::string code = bwps::text::FieldTrim(m.Code, sizeof m.Code);
    if (code.empty()) {
        ShowMessage(bwps::msg::kNoCode, 1);
        FxFocusField(&s.main, kCode);
        return FX_STAY_FOCUSED;
    }
    if (!s.isNew && CheckUserAccess(kRightChange, 0, SignedInUser().c_str(), 2) == 0)
        return FX_RECORD_DONE;
    if (GetInterfaceFlag() == 'I' && Field(s, kAccount).empty()) {
        ShowMessage(bwps::msg::kProductNoAccount, 1);
        FxFocusField(&s.main, kAccount);
        return FX_STAY_FOCUSED;
    }
    s.master->SetKey(code.c_str());
    const int status = s.isNew ? s.master->WriteItem() : s.master->UpdateItem();
    if (status != 0) {
        ReportRecordManagerError(status, 1, s.isNew ? B_INSERT : B_UPDATE, No(FileNo::MasterItems),
                                 0);
        return FX_STAY;
    }
    if (audit && s.audit != nullptr)
        s.audit->RegMasterTableLog(kEntityMasterItem, s.isNew ? B_INSERT : B_UPDATE, code.c_str());
    s.isNew = false;
    return FX_GO_ON;
}

// Entering the list saves the master first, without an audit entry, so lines are always attached
// to a stored master. The code field is then locked so the master cannot change while the lines
// are edited.
int EnterList(Screen& s)
{
    const int saved = SaveMaster(s, false);
    if (saved != FX_GO_ON)
        return saved;
    if (!s.filled)
        FillList(s);
    FxSetKeyState(&s.main, kKeyDeleteLine, 1);
    FxSetKeyState(&s.main, kKeyDelete, 1);
    FxSetKeyState(&s.main, kKeyGenerate, 0);
    s.inGrid = true;
    FxFieldSetDisplayOnly(&s.main, kCode, 1);
    return FX_GRID_FILLED | FX_RECORD_DONE_MAIN;
}

int OnLastFieldExit(void*)
{
    Screen& s = *g_screen;
    // Only forward or confirming keys leave the last field into the list. Other keys, such as
    // moving up, stay on the form.
    const int key = s.fx.key;
    if (key != FX_KEY_DOWN && key != FX_KEY_PGDN && key != FX_KEY_CTRL_END && key != FX_KEY_ENTER &&
        key != FX_KEY_TAB)
        return FX_GO_ON;
    return EnterList(s);
}

// Saves with an audit entry and leaves the list. Coming from the list returns to the main form and
// turns F7 back on. From the main form the list is emptied when one was shown.
int OnWrite(void*)
{
    Screen& s = *g_screen;
    const bool fromGrid = s.inGrid;
    const int saved = SaveMaster(s, true);
    if (saved != FX_GO_ON)
        return saved;
    FxShowStatusText("Saved.");
    LeaveList(s);
    if (fromGrid) {
        FxSetKeyState(&s.main, kKeyGenerate, 1);
        return 0x40000 | FX_RECORD_DONE_MAIN;
    }
    if (!s.filled)
        return FX_RECORD_DONE;
    EmptyList(s);
    return 0x40000 | FX_RECORD_DONE;
}

int OnDelete(void*)
{
    Screen& s = *g_screen;
    // A master with listed sub-items cannot be deleted. OnDeleteLine must detach or delete them
    // first.
    if (FxGridCount(&s.grid) > 0) {
        ShowMessage(bwps::msg::kHasSubItems, 1);
        return FX_STAY;
    }
    int choice = 1;
    AskMessage(bwps::msg::kDeleteMaster, MESSAGE_DEFAULT_CONTEXT, &choice, MESSAGE_BUTTONS_YES_NO,
               LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
    if (choice != 1)
        return FX_STAY;
    const std::string code = bwps::text::FieldTrim(Item(s).Code, sizeof Item(s).Code);
    // The record manager takes a key in a 255-byte zero-filled buffer holding the trimmed code.
    char key[255] = {};
    std::memcpy(key, code.data(), code.size());
    const int status =
        s.audit->ADbModify(kEntityMasterItem, code.c_str(), B_DELETE, s.master->GetHandle(), key,
                           Item(s).Code, static_cast<int16_t>(sizeof(TagMasterItem)), B_DELETE);
    if (status != 0) {
        ReportRecordManagerError(status, 1, B_DELETE, No(FileNo::MasterItems), 0);
        return FX_STAY;
    }
    FxShowStatusText("Deleted.");
    const bool fromGrid = s.inGrid;
    LeaveList(s);
    FxSetKeyState(&s.main, kKeyGenerate, 1);
    if (fromGrid)
        return FX_RECORD_DONE_MAIN;
    EmptyList(s);
    return FX_RECORD_DONE;
}

// The sub-item description: the master's description, the separator and
// the warehouse code when they fit.
std::string SubItemDescription(Screen& s, const std::string& warehouse)
{
    std::string d = bwps::text::FieldTrim(Item(s).Description, sizeof Item(s).Description) +
                    s.master->GetCodeSeparator();
    if (d.size() + warehouse.size() < 31)
        d += warehouse;
    return d.substr(0, 30);
}

int OnLineEnter(void*)
{
    Screen& s = *g_screen;
    s.inGrid = true;
    // EnterStoredLine reports whether the line is already stored. A new line starts from defaults
    // taken from the master by PrepareSubItem.
    s.lineNew = !items::EnterStoredLine(&s.grid, kKeyDeleteLine, s.products, s.lineProduct);
    if (s.lineNew)
        PrepareSubItem(Item(s), s.lineProduct);
    // The code as first read. LineCode compares against it to tell whether the code field changed.
    s.lineCode = bwps::text::FieldTrim(s.lineProduct.Code, sizeof s.lineProduct.Code);
    ShowLine(s, s.lineProduct);
    return FX_GO_ON;
}

int OnLineShow(void*)
{
    Screen& s = *g_screen;
    return items::ShowCurrentLine<Line>(&s.grid, [&s](const auto& record) { ShowLine(s, record); });
}

// Checks the line's code when its field is left. A stored line keeps its code. A product already
// in the file is attached unless it belongs here or its units fail ValidSubItem. A service code is
// refused. Any other code starts a new product.
int LineCode(Screen& s, const std::string& code)
{
    const int key = s.fx.key;
    auto* line = static_cast<Line*>(FxGridCurrent(&s.grid));
    const bool stored = line != nullptr && line->position != 0;
    // An empty code on a new line leaves to the main form on Enter or Tab. On a stored line those
    // keys show a message and stay. Other keys pass.
    if (code.empty()) {
        if (!stored && (key == FX_KEY_ENTER || key == FX_KEY_TAB))
            return FX_MAIN_FORM;
        if (key == FX_KEY_ENTER || key == FX_KEY_TAB) {
            ShowMessage(bwps::msg::kNoItem, 1);
            return FX_STAY;
        }
        return FX_GO_ON;
    }
    if (code == s.lineCode)
        return FX_GO_ON;
    if (stored) {
        ShowMessage(bwps::msg::kCodeFixed, 1);
        // The original code is put back in the field before staying, so the stored line is not
        // shown with a code it cannot take.
        FxFieldSet(&s.grid, kLineCode, s.lineCode.c_str());
        return FX_STAY;
    }
    KeyBuffer kb;
    CodeKey(kb, code);
    TagProduct found{};
    Status st = s.products.Get(B_GET_EQUAL, kb, found);
    const std::string masterCode = bwps::text::FieldTrim(Item(s).Code, sizeof Item(s).Code);
    if (st.Ok()) {
        const std::string owner = bwps::text::FieldTrim(found.MasterCode, sizeof found.MasterCode);
        // The product belongs to another master. The default answer 1 keeps the cursor here, and
        // any other answer goes on to take the product over.
        if (!owner.empty() && owner != masterCode) {
            int choice = 1;
            AskMessage(bwps::msg::kOtherMaster, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr,
                       LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
            if (choice == 1)
                return FX_STAY;
        }
        if (owner == masterCode) {
            ShowMessage(bwps::msg::kAlreadyHere, 1);
            return FX_STAY;
        }
        if (!s.master->ValidSubItem(found)) {
            ShowMessage(bwps::msg::kUnitsDiffer, 1);
            return FX_STAY;
        }
        // A warehouse already typed on this line wins over the one stored with the found product.
        const std::string warehouse = bwps::text::FieldTrim(s.lineProduct.Warehouse, 4);
        s.lineProduct = found;
        if (!warehouse.empty())
            Put(s.lineProduct.Warehouse, sizeof s.lineProduct.Warehouse, warehouse);
        Put(s.lineProduct.MasterCode, sizeof s.lineProduct.MasterCode, masterCode);
        ShowLine(s, s.lineProduct);
        return FX_GO_ON;
    }
    if (!st.NotFound()) {
        st.Report();
        return FX_STAY;
    }
    ServiceRecord service{};
    CodeKey(kb, code);
    if (s.services.Get(B_GET_EQUAL, kb, service).Ok()) {
        ShowMessage(bwps::msg::kServiceCode, 1);
        return FX_STAY;
    }
    // PrepareSubItem resets lineProduct from the master before the typed code is put in.
    PrepareSubItem(Item(s), s.lineProduct);
    Put(s.lineProduct.Code, sizeof s.lineProduct.Code, code);
    return FX_GO_ON;
}

int OnLineCodeExit(void*)
{
    Screen& s = *g_screen;
    return LineCode(s, bwps::text::Trim(FxFieldGet(&s.grid, kLineCode)));
}

int CheckWarehouse(Screen& s, const std::string& code)
{
    if (code.empty())
        return FX_GO_ON;
    // Warehouse codes are keyed on 3 bytes. A valid code is also stored in the line record.
    KeyBuffer key;
    CodeKey(key, code, 3);
    WarehouseRecord w{};
    const Status st = s.warehouses.Get(B_GET_EQUAL, key, w);
    if (st.NotFound()) {
        ShowMessage(bwps::msg::kNoWarehouse, 1);
        return FX_STAY;
    }
    if (!st.Ok()) {
        st.Report();
        return FX_STAY;
    }
    Put(s.lineProduct.Warehouse, sizeof s.lineProduct.Warehouse, code);
    return FX_GO_ON;
}

int OnLineWarehouseExit(void*)
{
    Screen& s = *g_screen;
    return CheckWarehouse(s, bwps::text::Trim(FxFieldGet(&s.grid, kLineWarehouse)));
}

int OnLineAccountExit(void*)
{
    return CheckAccount(*g_screen, &g_screen->grid, kLineAccount);
}

// A new line's product: attached when it exists, else made.
Status WriteSubItem(Screen& s, TagProduct& p, bool* refused)
{
    *refused = false;
    KeyBuffer key;
    CodeKey(key, bwps::text::FieldTrim(p.Code, sizeof p.Code));
    TagProduct found{};
    Status st = s.products.Get(B_GET_EQUAL, key, found);
    if (st.Ok()) {
        const std::string stored = bwps::text::FieldTrim(found.Warehouse, 4);
        // The product stands in a different warehouse. The default answer 2 declines the move.
        if (!stored.empty() && stored != bwps::text::FieldTrim(p.Warehouse, 4)) {
            int choice = 2;
            AskMessage(bwps::msg::kOtherWarehouse, MESSAGE_DEFAULT_CONTEXT, &choice, "\002Yes,No",
                       LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
            if (choice != 1) {
                *refused = true;
                return {};
            }
        }
        std::memcpy(found.MasterCode, p.MasterCode, sizeof found.MasterCode);
        std::memcpy(found.Warehouse, p.Warehouse, sizeof found.Warehouse);
        std::memcpy(found.Description, p.Description, sizeof found.Description);
        std::memcpy(found.AlternateCode, p.AlternateCode, sizeof found.AlternateCode);
        std::memcpy(found.AccountCode, p.AccountCode, sizeof found.AccountCode);
        found.Amounts[PRODUCT_PRICE] = p.Amounts[PRODUCT_PRICE];
        st = s.products.Update(found);
        if (st.Ok()) {
            p = found;
            UnitsEnterable(s, false);
        }
        return st;
    }
    if (st.Is(B_KEY_NOT_FOUND)) {
        st = s.products.Insert(p);
        if (st.Ok())
            UnitsEnterable(s, false);
    }
    return st;
}

int OnLineLeave(void*)
{
    Screen& s = *g_screen;
    const int key = s.fx.key;
    // F6 on a line passes straight through.
    if (key == kKeyDelete)
        return FX_RECORD_DONE;
    auto* line = static_cast<Line*>(FxGridCurrent(&s.grid));
    const bool stored = line != nullptr && line->position != 0;
    const std::string code = bwps::text::Trim(FxFieldGet(&s.grid, kLineCode));
    const bool upward = items::Upward(key);
    const bool firstLine = items::OnFirstLine(&s.grid);
    // An empty new line is dropped. Moving up from the first line returns to the main form.
    if (!stored && code.empty())
        return upward && firstLine ? FX_MAIN_FORM : FX_RECORD_DONE;
    if (bwps::text::Trim(FxFieldGet(&s.grid, kLineWarehouse)).empty()) {
        ShowMessage(bwps::msg::kWarehouseNeeded, 1);
        FxFocusField(&s.grid, kLineWarehouse);
        return FX_STAY_FOCUSED;
    }
    if (GetInterfaceFlag() == 'I' && bwps::text::Trim(FxFieldGet(&s.grid, kLineAccount)).empty()) {
        ShowMessage(bwps::msg::kProductNoAccount, 1);
        FxFocusField(&s.grid, kLineAccount);
        return FX_STAY;
    }
    // The line is rebuilt from lineProduct with the grid fields laid over it, so fields not shown
    // on the list keep their values.
    TagProduct p = s.lineProduct;
    Put(p.Code, sizeof p.Code, code);
    Put(p.Warehouse, sizeof p.Warehouse, bwps::text::Trim(FxFieldGet(&s.grid, kLineWarehouse)));
    Put(p.Description, sizeof p.Description,
        bwps::text::Trim(FxFieldGet(&s.grid, kLineDescription)));
    Put(p.AccountCode, sizeof p.AccountCode, bwps::text::Trim(FxFieldGet(&s.grid, kLineAccount)));
    Put(p.AlternateCode, sizeof p.AlternateCode,
        bwps::text::Trim(FxFieldGet(&s.grid, kLineAlternateCode)));
    p.Amounts[PRODUCT_PRICE] = std::atof(FxFieldGet(&s.grid, kLineAmount));
    if (!stored) {
        bool refused = false;
        Status st = WriteSubItem(s, p, &refused);
        if (refused)
            return FX_STAY;
        // After a write the record's position is read so the grid row can later be re-read and
        // updated through Direct.
        uint32_t position = 0;
        if (st.Ok())
            st = s.products.Position(position);
        if (!st.Ok()) {
            st.Report();
            return FX_STAY;
        }
        items::PutGridRow(&s.fx, &s.grid, Line{position, p});
    } else if (std::memcmp(&p, &line->record, sizeof p) != 0) {
        KeyBuffer kb;
        TagProduct current{};
        // Direct re-reads the row at its stored position before Update. On B_CONFLICT the read and
        // update are tried once more. Failures are reported as updates of the products file.
        Status st = s.products.Direct(line->position, kb, current);
        if (st.Ok())
            st = s.products.Update(p);
        if (st.Is(B_CONFLICT)) {
            st = s.products.Direct(line->position, kb, current);
            if (st.Ok())
                st = s.products.Update(p);
        }
        if (!st.Ok()) {
            Status{st.status, B_UPDATE, FileNo::Products}.Report();
            return FX_STAY;
        }
        line->record = p;
    }
    // Moving up from the first line returns to the main form and turns F7 back on.
    if (upward && firstLine) {
        FxSetKeyState(&s.main, kKeyGenerate, 1);
        return FX_MAIN_FORM;
    }
    return FX_RECORD_DONE;
}

// Shift+F6: the line leaves the list only when its detach or delete was
// written.
int OnDeleteLine(void*)
{
    Screen& s = *g_screen;
    TagProduct p{};
    Line* line = items::ReadCurrentLine(&s.grid, s.products, p);
    if (line == nullptr)
        return FX_STAY;
    KeyBuffer key;
    Status st;
    // The default answer 3, like any answer other than 1 or 2, cancels. Answer 2 deletes the
    // product and answer 1 detaches it.
    int choice = 3;
    AskMessage(bwps::msg::kDetachOrDelete, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr,
               LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
    if (choice == 2) {
        // A product is not deleted while its value or any of its quantities is non-zero.
        for (int i :
             {PRODUCT_VALUE, PRODUCT_QUANTITY, PRODUCT_SECOND_QUANTITY, PRODUCT_FURTHER_QUANTITY})
            if (p.Amounts[i] != 0) {
                ShowMessage(bwps::msg::kProductStock, 1);
                return FX_STAY;
            }
        Table assemblies;
        // A product flagged as an assembly cannot be deleted. Neither can one that
        // FindByCodeOnKey1 finds in the assemblies file, where 0 means found.
        if (p.YesNo[PRODUCT_FLAG_ASSEMBLY] == 'Y' ||
            (assemblies.Open(FileNo::Assemblies).Ok() &&
             FindByCodeOnKey1(bwps::text::FieldTrim(p.Code, sizeof p.Code).c_str(),
                              assemblies.Handle()) == 0)) {
            ShowMessage(bwps::msg::kProductAssembly, 1);
            return FX_STAY;
        }
        bool history = false;
        // Any non-zero entry in columns 1..3 of the four Runs rows counts as history. Continuing
        // past the history question is left to the user.
        for (int run = 0; run < 4; ++run)
            for (int i = 1; i <= 3; ++i)
                history = history || p.Runs[run][i] != 0;
        if (history) {
            int go = 1;
            AskMessage(bwps::msg::kProductHistory, MESSAGE_DEFAULT_CONTEXT, &go,
                       MESSAGE_BUTTONS_CONTINUE_CANCEL, LibraryColorSets() + 5 * COLOR_SET_SIZE, -1,
                       -1, 0, 0, 0);
            if (go != 1)
                return FX_STAY;
        }
        // The row is re-read at its stored position so Delete acts on that record.
        st = s.products.Direct(line->position, key, p);
        if (st.Ok())
            st = s.products.Delete();
    } else if (choice == 1) {
        // Detaching clears the master code and the four warehouse bytes shown on the list. The
        // product itself stays on file.
        std::memset(p.MasterCode, 0, sizeof p.MasterCode);
        std::memset(p.Warehouse, 0, 4);
        st = s.products.Update(p);
    } else {
        return FX_STAY;
    }
    if (!st.Ok()) {
        Status{st.status, choice == 2 ? B_DELETE : B_UPDATE, FileNo::Products}.Report();
        return FX_STAY;
    }
    // The line leaves the grid only after the write succeeded. When it was the last line, the unit
    // counts become enterable again.
    FxGridLine(&s.fx, &s.grid, nullptr, items::kRemoveLine);
    if (FxGridCount(&s.grid) == 0)
        UnitsEnterable(s, true);
    return 0x80000 | FX_RECORD_DONE;
}

// F7: every warehouse without its sub-item gets one, all in one
// transaction. A code longer than a product code is listed, not made.
int OnGenerate(void*)
{
    Screen& s = *g_screen;
    // Planning uses the current form values, because FormProductCode builds codes from the master
    // held in memory. Nothing is written until every warehouse has been checked.
    ScreenToRecord(s);
    struct Planned {
        std::string code, warehouse;
    };
    std::vector<Planned> planned;
    std::vector<std::string> tooLong;
    KeyBuffer key;
    key.Clear();
    WarehouseRecord w{};
    Status st = s.warehouses.Get(B_GET_FIRST, key, w);
    for (; st.Ok(); st = s.warehouses.Get(B_GET_NEXT, key, w)) {
        const std::string warehouse = bwps::text::FieldTrim(w.Code, sizeof w.Code);
        // FormProductCode returns the new code's length, and 0 stops the whole run. For example,
        // with warehouses W01, W02 and W03, where W01 already has its product, the plan holds W02
        // and W03.
        const int length = s.master->FormProductCode(warehouse.c_str());
        if (length == 0)
            return FX_STAY;
        const std::string code = s.master->GetProductCode();
        if (length > kCodeWidth) {
            tooLong.push_back(code);
            continue;
        }
        KeyBuffer pk;
        CodeKey(pk, code);
        TagProduct existing{};
        const Status found = s.products.Get(B_GET_EQUAL, pk, existing);
        if (found.Ok())
            continue;
        if (!found.Is(B_KEY_NOT_FOUND)) {
            found.Report();
            return FX_STAY;
        }
        planned.push_back({code, warehouse});
    }
    // The walk ends on the first failed read. Only not-found, the end of the file, counts as
    // normal; any other status is reported.
    if (!st.NotFound()) {
        Status{st.status, B_GET_NEXT, FileNo::Warehouses}.Report();
        return FX_STAY;
    }
    // With nothing to make, the user sees only the list of codes that were too long, if there are
    // any.
    if (planned.empty()) {
        if (!tooLong.empty())
            FxMessageBox(nullptr,
                         ("Codes longer than 14 characters, not made: " +
                          [&] {
                              std::string list;
                              for (const std::string& c : tooLong)
                                  list += (list.empty() ? "" : ", ") + c;
                              return list;
                          }())
                             .c_str(),
                         nullptr, FX_MB_ICONINFORMATION, 0);
        return FX_STAY;
    }
    // With the interface flag 'I', an account is required and must pass CheckAccount. Only an
    // empty account gets its own message here.
    if (GetInterfaceFlag() == 'I' &&
        (Field(s, kAccount).empty() || CheckAccount(s, &s.main, kAccount) != FX_GO_ON)) {
        if (Field(s, kAccount).empty())
            ShowMessage(bwps::msg::kProductNoAccount, 1);
        FxFocusField(&s.main, kAccount);
        return FX_STAY_FOCUSED;
    }
    int choice = 1;
    AskMessage(bwps::msg::kMasterItemsGenerate, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr,
               LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
    if (choice != 1)
        return FX_STAY;
    const std::string masterCode = Field(s, kCode);
    if (masterCode.empty()) {
        ShowMessage(bwps::msg::kNoMasterCode, 1);
        return FX_STAY;
    }
    // The master is read again and then saved with an audit entry, so the products are made under
    // a stored master. Any answer other than a plain go-on or a filled list stops here.
    const int loaded = LoadMaster(s, masterCode);
    if (loaded != FX_GO_ON && loaded != FX_GRID_FILLED)
        return loaded;
    ScreenToRecord(s);
    if (SaveMaster(s, true) != FX_GO_ON)
        return FX_STAY;
    {
        // All inserts and the commit run inside this block. Any failed insert returns before
        // Commit is reached.
        WriteBatch batch;
        if (!batch.Begun().Ok()) {
            batch.Begun().Report();
            return FX_STAY;
        }
        for (const Planned& p : planned) {
            KeyBuffer sk;
            CodeKey(sk, p.code);
            ServiceRecord service{};
            // A code already used by a service is reported and skipped, and the remaining codes
            // are still made.
            if (s.services.Get(B_GET_EQUAL, sk, service).Ok()) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "The %s code is already in use in the Service file, and cannot be "
                              "used for a new product.",
                              p.code.c_str());
                FxMessageBox(nullptr, text, nullptr, 0x30, 0);
                continue;
            }
            TagProduct product{};
            PrepareSubItem(Item(s), product);
            Put(product.Code, sizeof product.Code, p.code);
            Put(product.Warehouse, sizeof product.Warehouse, p.warehouse);
            Put(product.Description, sizeof product.Description,
                SubItemDescription(s, p.warehouse));
            st = s.products.Insert(product);
            if (!st.Ok()) {
                Status{st.status, B_INSERT, FileNo::Products}.Report();
                return FX_STAY;
            }
        }
        st = batch.Commit();
        if (!st.Ok()) {
            st.Report();
            return FX_STAY;
        }
    }
    if (!tooLong.empty()) {
        std::string list;
        for (const std::string& c : tooLong)
            list += (list.empty() ? "" : ", ") + c;
        FxMessageBox(nullptr, ("Codes longer than 14 characters, not made: " + list).c_str(),
                     nullptr, FX_MB_ICONINFORMATION, 0);
    }
    // The list is refilled from the file so it shows every sub-item, new and old.
    const int count = FillList(s);
    UnitsEnterable(s, count == 0);
    return FX_GRID_FILLED;
}

// Opens the product-code mask for this master and stays on the field.
int OnMask(void*)
{
    RunProductMask(g_screen->master.get());
    return FX_STAY;
}

// ---- lookups

// F5 on a line looks up its code or its warehouse; on the master, every
// field has its list (the master items where no other fits).
int LooksUp(void*, FxForm* form, int field)
{
    // Every field on the main form has a lookup. On the list only the code and warehouse columns
    // do.
    if (g_screen == nullptr || form != &g_screen->grid)
        return 1;
    return field == kLineWarehouse || field == kLineCode;
}

int OnLookUp(void*)
{
    Screen& s = *g_screen;
    if (s.inGrid) {
        const int field = s.grid.currentField;
        const std::string start = bwps::text::Trim(FxFieldGet(&s.grid, field));
        // Typed text becomes the lookup's starting point. An empty field starts the list from its
        // top.
        const char* from = start.empty() ? nullptr : start.c_str();
        if (field == kLineWarehouse) {
            WarehouseRecord w{};
            if (FlyWarehouses(from, 0, s.warehouses.Handle(), &w, 5, 6, 13, 67, nullptr) != 1)
                return FX_STAY;
            FxFieldSet(&s.grid, kLineWarehouse,
                       bwps::text::FieldTrim(w.Code, sizeof w.Code).c_str());
            // The picked warehouse is stored in the line record as well as on the screen, so
            // OnLineLeave and WriteSubItem see it.
            Put(s.lineProduct.Warehouse, sizeof s.lineProduct.Warehouse,
                bwps::text::FieldTrim(w.Code, sizeof w.Code));
            return FX_LOOKUP_SET;
        }
        int choice = 3;
        AskMessage(bwps::msg::kLineLookUp, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr,
                   LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
        if (choice == 1) {
            WarehouseRecord w{};
            if (FlyWarehouses(nullptr, 0, s.warehouses.Handle(), &w, 5, 6, 13, 67, nullptr) != 1)
                return FX_STAY;
            const std::string warehouse = bwps::text::FieldTrim(w.Code, sizeof w.Code);
            const std::string master = bwps::text::FieldTrim(Item(s).Code, sizeof Item(s).Code);
            // Builds a code from the master, the separator and the warehouse, capped at
            // kCodeWidth. Assuming a separator of "-": "ABC" and "W01" give "ABC-W01" (7 ≤ 14). A
            // 12-character master with "W01" would need 16, so the separator is left out and the
            // 15-character result is cut to 14.
            std::string code = master;
            if (master.size() + std::strlen(s.master->GetCodeSeparator()) + warehouse.size() <=
                kCodeWidth)
                code += s.master->GetCodeSeparator();
            code += warehouse;
            code = code.substr(0, kCodeWidth);
            FxFieldSet(&s.grid, kLineCode, code.c_str());
            FxFieldSet(&s.grid, kLineWarehouse, warehouse.c_str());
            FxFieldSet(&s.grid, kLineDescription, SubItemDescription(s, warehouse).c_str());
            // The built code goes through the same checks as a typed one. The warehouse is then
            // written again, because LineCode may have replaced lineProduct.
            const int answer = LineCode(s, code);
            Put(s.lineProduct.Warehouse, sizeof s.lineProduct.Warehouse, warehouse);
            return answer == FX_GO_ON ? FX_LOOKUP_SET : answer;
        }
        if (choice == 2) {
            TagProduct p{};
            if (FlyProducts(from, 0, s.products.Handle(), &p, 4, 9, 13, 60, nullptr, 1) != 1)
                return FX_STAY;
            const std::string code = bwps::text::FieldTrim(p.Code, sizeof p.Code);
            FxFieldSet(&s.grid, kLineCode, code.c_str());
            const int answer = LineCode(s, code);
            return answer == FX_GO_ON ? FX_LOOKUP_SET : answer;
        }
        return FX_STAY;
    }
    const int field = s.main.currentField;
    const std::string start = Field(s, field);
    const char* from = start.empty() ? nullptr : start.c_str();
    if (field == kAccount) {
        char account[16] = {};
        std::snprintf(account, sizeof account, "%s", start.c_str());
        uint8_t record[600] = {};
        if (FlyAccountInterface(account, 1, s.accounts.Handle(), record, 6, 1, 10, 65, nullptr) !=
            ACCOUNT_INTERFACE_PICKED)
            return FX_STAY;
        FxFieldSet(&s.main, kAccount, account);
        return FX_LOOKUP_SET;
    }
    // Vendors can be looked up only when interfaced. Otherwise BuildFields makes these fields
    // display-only.
    if ((field == kVendor1 || field == kVendor2 || field == kVendor3) && s.interfaced) {
        CustomerRecord v{};
        if (FlyVendors(from, 0, s.vendors.Handle(), &v, 4, 16, 13, 49, nullptr, 1) != 1)
            return FX_STAY;
        FxFieldSet(&s.main, field, bwps::text::FieldTrim(v.Code, sizeof v.Code).c_str());
        return FX_LOOKUP_SET;
    }
    if (field >= kBreak1 && field <= kBreak6) {
        PriceBreakRecord r{};
        if (FlyPriceBreaks(from, 0, s.priceBreaks.Handle(), &r, 4, 14, 13, 53, nullptr) != 1)
            return FX_STAY;
        FxFieldSet(&s.main, field, bwps::text::FieldTrim(r.Code, sizeof r.Code).c_str());
        return FX_LOOKUP_SET;
    }
    if (field == kRelated1 || field == kRelated2) {
        TagProduct p{};
        if (FlyProducts(from, 1, s.products.Handle(), &p, 4, 9, 13, 60, nullptr, 1) != 1)
            return FX_STAY;
        FxFieldSet(&s.main, field, bwps::text::FieldTrim(p.Code, sizeof p.Code).c_str());
        // A related product picked here is still checked by CheckNamed before the lookup counts as
        // set.
        return CheckNamed(s, field) == FX_STAY_FOCUSED ? FX_STAY : FX_LOOKUP_SET;
    }
    // Any other field looks up master items. Only the code field passes its text as a start, and
    // the picked master is loaded as if its code had been typed.
    TagMasterItem picked{};
    if (FlyMasterItems(field == kCode ? from : nullptr, field == kCode ? 0 : 1,
                       s.master->GetHandle(), &picked, 4, 9, 13, 60, nullptr, 0, 0, nullptr) != 1)
        return FX_STAY;
    const std::string code = bwps::text::FieldTrim(picked.Code, sizeof picked.Code);
    FxFieldSet(&s.main, kCode, code.c_str());
    const int answer = LoadMaster(s, code);
    return answer == FX_GO_ON ? FX_LOOKUP_SET : answer;
}

void BuildFields(Screen& s)
{
    // Fields are appended in MainField order, which lets later code find field n at index n - 1.
    // The 31 fields leave room in the 32 entries for the empty terminator.
    ScreenField* f = s.mainFields;
    int i = 0;
    f[i++] = bwps::Field(kCode, 1, 10, "%-10sC")
                 .Prompt(str::kMasterCode)
                 .Flags(FX_FIELD_UPPER)
                 .Exit(OnCodeExit)
                 .Entry(OnMainEnter);
    f[i++] = bwps::Field(kDescription, 1, 45, "%-26s")
                 .Prompt(str::kMasterDescription)
                 .Entry(OnMainEnter);
    f[i++] = bwps::Field(kAccount, 2, 10, "%-5s")
                 .Prompt(str::kMasterAccount)
                 .Flags(FX_FIELD_UPPER)
                 .Exit(OnAccountExit);
    f[i++] = bwps::Field(kItemType, 2, 45, "%-31sm").Prompt(str::kMasterKind).Choices(kTypeChoices);
    f[i++] = bwps::Field(kAlternateCode, 3, 10, "%-8s").Prompt(str::kMasterAlternateCode);
    f[i++] = bwps::Field(kCodeKind, 3, 45, "%-30sm")
                 .Prompt(str::kMasterPrintedCode)
                 .Choices(kKindChoices);
    f[i++] = bwps::Field(kUnit1, 8, 19, "%-8s").Prompt(str::kMasterUnit1);
    f[i++] = bwps::Field(kUnits1, 8, 41, "%-4u").Prompt(str::kMasterUnit1Count);
    f[i++] = bwps::Field(kUnit2, 7, 19, "%-8s").Prompt(str::kMasterUnit2);
    f[i++] = bwps::Field(kUnits2, 7, 41, "%-4u").Prompt(str::kMasterUnit2Count);
    f[i++] = bwps::Field(kNumber1, 4, 10, "%6lu").Prompt(str::kMasterReorderLevel);
    f[i++] = bwps::Field(kNumber2, 4, 34, "%6lu").Prompt(str::kMasterNumber2);
    f[i++] = bwps::Field(kText83, 4, 62, "%-10s").Prompt(str::kMasterText2);
    f[i++] =
        bwps::Field(kVendor1, 12, 10, "%-10sC").Prompt(str::kMasterVendor1).Flags(FX_FIELD_UPPER);
    f[i++] = bwps::Field(kVendorItem1, 12, 24, "%-14sC")
                 .Prompt(str::kMasterVendor1)
                 .Flags(FX_FIELD_UPPER);
    f[i++] =
        bwps::Field(kVendor2, 13, 10, "%-10sC").Prompt(str::kMasterVendor2).Flags(FX_FIELD_UPPER);
    f[i++] = bwps::Field(kVendorItem2, 13, 24, "%-14sC")
                 .Prompt(str::kMasterVendor2)
                 .Flags(FX_FIELD_UPPER);
    f[i++] =
        bwps::Field(kVendor3, 14, 10, "%-10sC").Prompt(str::kMasterVendor3).Flags(FX_FIELD_UPPER);
    f[i++] = bwps::Field(kVendorItem3, 14, 24, "%-14sC")
                 .Prompt(str::kMasterVendor3)
                 .Flags(FX_FIELD_UPPER);
    f[i++] = bwps::Field(kAmount, 7, 66, "%11.4fu").Prompt(str::kMasterPrice);
    const uint8_t breakRows[6] = {9, 9, 9, 10, 10, 10};
    const uint8_t breakColumns[6] = {19, 41, 67, 19, 41, 67};
    for (int b = 0; b < 6; ++b)
        f[i++] =
            bwps::Field(static_cast<uint8_t>(kBreak1 + b), breakRows[b], breakColumns[b], "%-5sC")
                .Prompt(str::kMasterPriceBreak)
                .Flags(FX_FIELD_UPPER)
                .Exit(OnNamedExit);
    f[i++] = bwps::Field(kRelated1, 12, 46, "%-14sC")
                 .Prompt(str::kMasterRelatedProduct)
                 .Flags(FX_FIELD_UPPER)
                 .Exit(OnNamedExit);
    f[i++] = bwps::Field(kRelated2, 13, 46, "%-14sC")
                 .Prompt(str::kMasterRelatedProduct)
                 .Flags(FX_FIELD_UPPER)
                 .Exit(OnNamedExit);
    f[i++] = bwps::Field(kFlag264, 6, 19, "%-10sm").Prompt(str::kMasterOptionA).Choices(kYesNo);
    f[i++] = bwps::Field(kSerials, 6, 41, "%-10sm").Prompt(str::kMasterSerials).Choices(kYesNo);
    f[i++] = bwps::Field(kFlag263, 6, 66, "%-10sm")
                 .Prompt(str::kMasterOptionB)
                 .Choices(kYesNo)
                 .Exit(OnLastFieldExit);
    f[i] = ScreenField{};
    // Without the interface the vendor code fields are display-only, which matches the condition
    // checked in OnLookUp.
    if (!s.interfaced)
        for (int v : {kVendor1, kVendor2, kVendor3})
            s.mainFields[v - 1].displayOnly = 1;
    ScreenField* g = s.gridFields;
    g[0] = bwps::Field(kLineCode, 16, 1, "%-14sC")
               .Prompt(str::kSubItemCode)
               .Flags(FX_FIELD_UPPER)
               .Exit(OnLineCodeExit);
    g[1] = bwps::Field(kLineWarehouse, 16, 16, "%-3sC")
               .Prompt(str::kSubItemWarehouse)
               .Flags(FX_FIELD_UPPER)
               .Exit(OnLineWarehouseExit);
    g[2] = bwps::Field(kLineDescription, 16, 20, "%-30s").Prompt(str::kSubItemDescription);
    g[3] = bwps::Field(kLineAccount, 16, 51, "%-5s")
               .Prompt(str::kSubItemAccount)
               .Flags(FX_FIELD_UPPER)
               .Exit(OnLineAccountExit);
    g[4] = bwps::Field(kLineAmount, 16, 57, "%11.4fu").Prompt(str::kSubItemPrice);
    g[5] = bwps::Field(kLineAlternateCode, 16, 69, "%-8s").Prompt(str::kSubItemAlternateCode);
    g[6] = ScreenField{};
}

void SetKeys(FxForm* form)
{
    // F8 and F9 get no handler on this screen.
    FxSetKeyHandler(form, kKeyNew, nullptr);
    FxSetKeyHandler(form, kKeyEdit, nullptr);
    FxSetKeyHandler(form, kKeyLookUp, OnLookUp);
    FxSetKeyFields(form, kKeyLookUp, LooksUp);
    // F6 works only for users who hold the delete right.
    if (CheckUserAccess(kRightDelete, 0, SignedInUser().c_str(), 0) != 0)
        FxSetKeyHandler(form, kKeyDelete, OnDelete);
    FxSetKeyHandler(form, kKeyDeleteLine, OnDeleteLine);
    FxSetKeyHandler(form, kKeyGenerate, OnGenerate);
    FxSetKeyHandler(form, kKeyMask, OnMask);
    FxSetKeyHandler(form, kKeyWrite, OnWrite);
}

// Leaving is refused while the list is active. A form without a code closes without asking, and
// otherwise the user is asked.
int LeaveQuestion(FxForm* form)
{
    Screen& s = *g_screen;
    if (s.inGrid) {
        ShowMessage(bwps::msg::kGoBackToFirstLineOf, 1);
        return 0;
    }
    if (Field(s, kCode).empty())
        return 1;
    return AskChoiceMessage(form);
}

void DrawTexts(Screen& s)
{
    // Fixed labels drawn in the window. Their rows and columns sit beside the fields placed by
    // BuildFields.
    struct Label {
        int row, column;
        const char* text;
    } const labels[] = {
        {1, 2, "Code:"},
        {1, 32, "Description:"},
        {2, 2, "Acct:"},
        {2, 34, "Item type:"},
        {3, 2, "Alt:"},
        {3, 31, "Code printed:"},
        {4, 2, "Reord:"},
        {4, 25, "Number:"},
        {4, 55, "Text:"},
        {6, 7, "Option A:"},
        {6, 30, "Serials:"},
        {6, 56, "Option B:"},
        {7, 10, "Unit 2:"},
        {7, 34, "Units:"},
        {7, 57, "Price:"},
        {8, 10, "Unit 1:"},
        {8, 34, "Units:"},
        {9, 10, "Break 1:"},
        {9, 32, "Break 2:"},
        {9, 58, "Break 3:"},
        {10, 10, "Break 4:"},
        {10, 32, "Break 5:"},
        {10, 58, "Break 6:"},
        {11, 10, "Vendor"},
        {11, 24, "Vendor's code"},
        {11, 46, "Related products"},
        {12, 2, "First:"},
        {13, 2, "Second:"},
        {14, 2, "Third:"},
        {15, 1, "Sub-item code"},
        {15, 16, "Whs"},
        {15, 20, "Description"},
        {15, 51, "Acct"},
        {15, 57, "Price"},
        {15, 69, "Alt code"},
    };
    for (const Label& l : labels)
        FxWindowText(&s.window, l.row, l.column, -1, l.text, 0);
}

int RunMasterItems()
{
    // The checks run in this order: access to the screen function, opening the tables, then
    // opening the master table. Any failure returns 0 before the screen is shown.
    auto screen = std::make_unique<Screen>();
    Screen& s = *screen;
    s.master = std::make_unique<CMasterItem>();
    if (!CheckUserGroupAccess(kScreenFunction))
        return 0;
    if (!items::OpenScreenFiles(
            s, {&s.products, &s.accounts, &s.priceBreaks, &s.warehouses, &s.services}, s.vendors))
        return 0;
    const int opened = s.master->TableOpen();
    if (opened != 0) {
        ReportRecordManagerError(opened, 1, MESSAGE_OPEN_OPERATION, No(FileNo::MasterItems), 0);
        return 0;
    }
    BuildFields(s);
    const items::GridLayout layout{"RSEditMasterItems", 1, 0, 21, 79, 0x07, 502, {4, 1, 78, 1}};
    items::RunGridScreen(
        s, g_screen, layout,
        {OnNewRecord, LeaveQuestion, OnLineEnter, OnLineShow, OnLineLeave, LeaveQuestion},
        [&s] {
            // Runs inside RunGridScreen. Both forms get the same keys. Supervisors are logged
            // under SUPERVISOR_USER_ID and everyone else under their own id.
            SetKeys(&s.main);
            SetKeys(&s.grid);
            s.audit = std::make_unique<AuditLog>();
            s.audit->SetUser(GetSessionPaths()->UserLevel == BWPS_SUPERVISOR_LEVEL
                                 ? SUPERVISOR_USER_ID
                                 : GetSessionPaths()->UserId);
            s.audit->SetBrmProdtId(100, static_cast<unsigned char>(s.interfaced ? 1 : 0));
        },
        [&s] { DrawTexts(s); });
    // The audit log is released once the screen has closed.
    s.audit.reset();
    return 0;
}

}  // namespace
}  // namespace bwps

// Entry point. The int argument is not used.
int RSEditMasterItems(int)
{
    return bwps::RunMasterItems();
}

BWPS_ORDINAL(3110, RSEditMasterItems);
