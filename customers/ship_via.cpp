// The ship-via editor: the carriers and ways of shipping of BPOSSVIA.DB.
#include <bwps/message_names.h>
#include <array>
#include <cstdio>
#include <cstring>

#include "bwps/editor_frame.h"
#include "bwps/lookups.h"
#include "bwps/ordinals.h"
#include "bwps/records/masters.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "bwps/string_names.h"
#include "fx.h"

namespace bwps {
namespace {

// Field numbers 1 to 4 in screen order, matching the prompt rows 1 to 4 drawn in DrawTexts.
enum Field {
    kCode = 1,
    kDescription,
    kSecondLine,
    kTelephone
};

constexpr int kShipViaListFunction = 139;
constexpr int kShipViaEntity = 13;

class ShipViaEditor : public EditorFrame {
public:
    explicit ShipViaEditor(TagLookUp* caller) : EditorFrame(MakeSpec(), caller) {}

protected:
    // Starts from the defaults for ship-via records, then sets the window, audit entity, nested
    // list function and the two messages.
    static EditorSpec MakeSpec()
    {
        EditorSpec s = EditorSpecOf<ShipViaRecord>(FileNo::ShipVia);
        s.screenName = "RSEditShipVia";
        s.top = 3, s.left = 12, s.bottom = 10, s.right = 68;
        s.auditEntity = kShipViaEntity;
        s.nestedGroupFunction = kShipViaListFunction;
        s.blankCodeMessage = bwps::msg::kShipViaCodeFirst;
        s.deleteQuestion = bwps::msg::kShipViaDeleteQuestion;
        return s;
    }

    std::span<const ScreenField> Template() const override
    {
        // Four fields on rows 1 to 4 at column 14, plus an empty entry that ends the table. The
        // telephone is typed into a picture.
        static constexpr std::array<ScreenField, 5> kFields{{
            bwps::Field(kCode, 1, 14, "%-15sC").Flags(FX_FIELD_UPPER).Prompt(str::kShipViaCode),
            bwps::Field(kDescription, 2, 14, "%-40s").Prompt(str::kShipViaDescription),
            bwps::Field(kSecondLine, 3, 14, "%-40s").Prompt(str::kShipViaDescriptionLine2),
            bwps::Field(kTelephone, 4, 14, "(nnn) nnn-nnnn").Prompt(str::kShipViaPhone),
            {},
        }};
        return kFields;
    }

    // The new-list key is released from this form rather than bound.
    void BindKeys() override { FxReleaseKey(Form(), kKeyNewList); }

    void DrawTexts() override
    {
        // The empty third prompt leaves the description's second line without a label.
        static const char* const kPrompts[] = {"Ship via:", "Description:", "", "Telephone:"};
        for (int i = 0; i < 4; ++i)
            if (kPrompts[i][0] != '\0')
                FxWindowText(Window(), i + 1, 2, -1, kPrompts[i], 0);
    }

    void ClearRecord() override
    {
        auto& r = ShipVia();
        // A new ship via starts all zero, so its telephone shows as the blank picture.
        std::memset(&r, 0, sizeof r);
    }

    void RecordToScreen() override
    {
        const auto& r = ShipVia();
        char text[64];
        ShowText(kCode, r.Code);
        ShowText(kDescription, r.Description);
        ShowText(kSecondLine, r.SecondLine);
        // %.*s stops at the Telephone field's size, so a full-length number without a terminator
        // is still read within the field.
        std::snprintf(text, sizeof text, "%.*s", static_cast<int>(sizeof r.Telephone), r.Telephone);
        // An empty telephone is shown as kBlankTelephone.
        FxFieldSet(Form(), kTelephone, text[0] != '\0' ? text : kBlankTelephone);
    }

    void ScreenToRecord() override
    {
        auto& r = ShipVia();
        // Each text field is zeroed before the copy so no old bytes remain after a shorter value;
        // snprintf cuts a longer entry to the field size minus one.
        std::memset(r.Description, 0, sizeof r.Description);
        std::snprintf(r.Description, sizeof r.Description, "%s", FxFieldGet(Form(), kDescription));
        std::memset(r.SecondLine, 0, sizeof r.SecondLine);
        std::snprintf(r.SecondLine, sizeof r.SecondLine, "%s", FxFieldGet(Form(), kSecondLine));
        // a telephone without a digit is no telephone: kept empty, not as
        // the picture it is typed in
        const char* phone = FxFieldGet(Form(), kTelephone);
        std::memset(r.Telephone, 0, sizeof r.Telephone);
        if (std::strpbrk(phone, "0123456789") != nullptr)
            std::snprintf(r.Telephone, sizeof r.Telephone, "%s", phone);
    }

    bool LooksUp(int field) override { return field == kCode; }

    int LookUp(int) override
    {
        return LookUpCode([](const char* start, uint16_t handle, void* record) {
            // The ship-via list starts from the code typed in the field.
            return FlyShipVia(start, 1, handle, record, 4, 4, 13, 60, nullptr);
        });
    }

private:
    ShipViaRecord& ShipVia() { return *static_cast<ShipViaRecord*>(Record()); }
};

int EditShipVia(TagLookUp* caller)
{
    ShipViaEditor editor(caller);
    return editor.Run();
}

}  // namespace
}  // namespace bwps

extern "C" {

// The integer argument is ignored, and the editor runs with no caller.
int RSEditShipVia(int)
{
    return bwps::EditShipVia(nullptr);
}

// Passes the caller's lookup through unchanged.
int EditShipViaFromList(void* lookup)
{
    return bwps::EditShipVia(static_cast<TagLookUp*>(lookup));
}

}  // extern "C"

BWPS_ORDINAL(4230, EditShipViaFromList);
