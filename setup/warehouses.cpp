// Warehouses (BPOSWHSE.DB): the editor RSEditWarehouses. A warehouse that a
// product names is never deleted.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include <bwps/message_names.h>
#include "bwps/code_editors.h"
#include "bwps/dictionary.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/pos_services.h"
#include "bwps/records/masters.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "bwps/string_names.h"
#include "bwps/users.h"
#include "recman.h"
#include "setup/code_editor.h"

using namespace bwps;
using namespace bwps::editors;

namespace {

// Runs the warehouse editor, a CodeEditor that moves one WarehouseRecord between the screen and
// BPOSWHSE.DB through the hooks it overrides. Clear starts a record from a typed code. Show copies
// the record's fields to the form through the kSlots table, and Take copies them back.
// CheckBeforeDelete refuses the delete while any product still stores the code. The two exported
// entry points build the editor and run it on a writable copy of kFields; only a call with a
// caller first checks the user's group access.
constexpr int kEntity = 16;
constexpr int kCommand = 138;

// Screen field, the record field it shows and its width.
struct Slot {
    int field;
    std::size_t offset;
    int width;
};
constexpr Slot kSlots[] = {
    {2, offsetof(WarehouseRecord, Description), 41}, {3, offsetof(WarehouseRecord, Line2), 41},
    {4, offsetof(WarehouseRecord, Line3), 41},       {5, offsetof(WarehouseRecord, Line4), 82},
    {6, offsetof(WarehouseRecord, City), 16},        {7, offsetof(WarehouseRecord, State), 4},
    {8, offsetof(WarehouseRecord, Zip), 11},         {9, offsetof(WarehouseRecord, Text329), 16},
    {10, offsetof(WarehouseRecord, Text345), 17},    {11, offsetof(WarehouseRecord, Phone), 16},
    {12, offsetof(WarehouseRecord, Phone2), 16},     {13, offsetof(WarehouseRecord, Fax), 16},
    {14, offsetof(WarehouseRecord, Line5), 41},
};

// Field 1 holds the code, and leaving it runs the shared code check of CodeEditor. The empty last
// entry ends the list.
constexpr std::array<ScreenField, 15> kFields{{
    bwps::Field(1, 1, 16, "%-3sC").Exit(CodeEditor::OnCodeLeave).Prompt(bwps::str::kWarehouseCode),
    bwps::Field(2, 2, 16, "%-40s").Prompt(bwps::str::kWarehouseName),
    bwps::Field(3, 3, 16, "%-40s").Prompt(bwps::str::kWarehouseAddressLine),
    bwps::Field(4, 4, 16, "%-40s").Prompt(bwps::str::kWarehouseAddressLine),
    bwps::Field(5, 5, 16, "%-81s").Prompt(bwps::str::kWarehouseAddressLine),
    bwps::Field(6, 6, 16, "%-15s").Prompt(bwps::str::kWarehouseCity),
    bwps::Field(7, 6, 40, "%-3s").Prompt(bwps::str::kWarehouseState),
    bwps::Field(8, 6, 52, "%-10s").Prompt(bwps::str::kWarehouseZip),
    bwps::Field(9, 7, 16, "%-15s").Prompt(bwps::str::kWarehouseDetail),
    bwps::Field(10, 7, 40, "%-16s").Prompt(bwps::str::kWarehouseDetail),
    bwps::Field(11, 8, 16, "%-15s").Prompt(bwps::str::kWarehousePhone),
    bwps::Field(12, 9, 16, "%-15s").Prompt(bwps::str::kWarehousePhone),
    bwps::Field(13, 10, 16, "%-15s").Prompt(bwps::str::kWarehouseFax),
    bwps::Field(14, 11, 16, "%-40s").Prompt(bwps::str::kWarehouseAddressLine4),
    {},
}};

class WarehouseEditor : public CodeEditor {
public:
    explicit WarehouseEditor(EditorCaller* caller)
        : CodeEditor(EditorLayout{"RSEditWarehouses", 4, 4, 18, 77, FileNo::Warehouses, kEntity,
                                  static_cast<int>(sizeof(WarehouseRecord)), 4,
                                  bwps::msg::kWarehouseNeeded, bwps::msg::kWarehouseDeleteQuestion},
                     caller)
    {
    }

private:
    void DrawTexts() override
    {
        FxWindow& w = *Window();
        FxWindowText(&w, 1, 2, -1, "Warehouse:", 0);
        FxWindowText(&w, 2, 2, -1, "Description:", 0);
        FxWindowText(&w, 3, 2, -1, "Address:", 0);
    }

    void Clear(const std::string& code) override
    {
        // Zeroing first means that every text field of a new warehouse reads as empty before the
        // code is put at the start of the record.
        std::memset(Record(), 0, sizeof(WarehouseRecord));
        PutCode(Record(), code);
    }

    void Show() override
    {
        const char* record = reinterpret_cast<const char*>(Record());
        // The code sits in the first 4 bytes of the record, the code width given to the layout, so
        // it is shown apart from kSlots.
        FxFieldSet(Form(), 1, FieldText(record, 4).c_str());
        for (const Slot& slot : kSlots)
            FxFieldSet(Form(), slot.field, FieldText(record + slot.offset, slot.width).c_str());
        FxFormRedraw(&Context()->fx, Form());
    }

    void Take() override
    {
        // Field 1 is not taken: the code comes only from Clear, so editing cannot change the key
        // of a stored record.
        for (const Slot& slot : kSlots)
            Put(reinterpret_cast<char*>(Record()) + slot.offset, slot.width,
                TrimRight(FxFieldGet(Form(), slot.field)));
    }

    int CheckBeforeDelete() override
    {
        Table products;
        Status s = products.Open(FileNo::Products);
        if (!s.Ok()) {
            s.Report();
            return FX_STAY;
        }
        // The first product stored with this warehouse's code, asked of
        // the product file as it stands (one statement on a server; a
        // local file read in batches): no index is made for it, so the
        // file is never locked against the other stations meanwhile.
        KeyBuffer match;
        PutCode(match.bytes, Code());
        // The terminating zero is part of the compared bytes, so code "A1" compares 3 bytes and
        // does not match a product stored under "A12". The length is capped at the size of the
        // product's warehouse field.
        const int matchLength =
            static_cast<int>(std::min(std::strlen(reinterpret_cast<const char*>(match.bytes)) + 1,
                                      sizeof(TagProduct::Warehouse)));
        KeyBuffer from;
        KeyBuffer key;
        uint8_t product[sizeof(TagProduct)];
        s = products.GetFirstFrom(0, from.bytes, offsetof(TagProduct, Warehouse), matchLength,
                                  match.bytes, product, sizeof product, key.bytes);
        products.Close();
        // A found product blocks the delete. Not-found is the only result that lets it go on. Any
        // other error is reported and also keeps the screen.
        if (s.Ok()) {
            ShowMessage(bwps::msg::kInUse, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        if (!s.NotFound()) {
            s.Report();
            return FX_STAY;
        }
        return FX_GO_ON;
    }

    std::string LookupCode() override
    {
        WarehouseRecord picked{};
        const std::string start = Trim(FxFieldGet(Form(), 1));
        // The lookup starts from the trimmed text of the code field. Giving it up returns an empty
        // code.
        if (!FlyWarehouses(start.c_str(), 0, Lookups().Handle(), &picked, 5, 20, 10, 50, nullptr))
            return {};
        return Trim(FieldText(picked.Code, sizeof picked.Code).c_str());
    }
};

}  // namespace

extern "C" {

BWPS_EXPORT int RSEditWarehousesFor(EditorCaller* caller)
{
    // A null caller, as RSEditWarehouses passes, skips the group-access check.
    if (caller != nullptr && !CheckUserGroupAccess(kCommand))
        return 0;
    WarehouseEditor editor(caller);
    // Run takes a writable array, so the constexpr table is copied rather than passed.
    std::array<ScreenField, kFields.size()> fields = kFields;
    return editor.Run(fields.data());
}

BWPS_EXPORT int RSEditWarehouses(int)
{
    return RSEditWarehousesFor(nullptr);
}

}  // extern "C"

BWPS_ORDINAL(3100, RSEditWarehouses);
