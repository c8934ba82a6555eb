// The price-break editor: named pricing rules of BPOSPRBK.DB, either a
// table of up to five quantity breaks or one value applied as a
// percentage, a dollar amount or a flat price, with a rounding choice.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <bwps/message_names.h>
#include "bwps/editor_frame.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/masters.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/string_names.h"
#include "fx.h"

namespace bwps {
namespace {

// Field numbers of the form. Break i takes quantity field 5 + 2i and value field 6 + 2i, so the
// five breaks use fields 5 to 14 and kSingleValue follows them at 15.
enum Field {
    kCode = 1,
    kDescription,
    kType,
    kRounding,
    kFirstBreak,  // quantity of break 1; its value follows, then break 2 ...
    kSingleValue = 15
};
// QuantityField(5) would be 15, which is kSingleValue, so more breaks would need the fields
// renumbered.
constexpr int kBreaks = 5;

constexpr int kPriceBreakFunction = 132;
constexpr int kPriceBreakEntity = 12;

// The names follow the order of the letters 'Q', 'P', 'D', 'F' that RecordToScreen and TypeLetter
// pass to the choice helpers.
const char kTypeChoices[] = "\001Quantity,Percentage,Dollar,Flat Price";
// The names follow the order of 'O', 'P', 'N', 'D', '$' used by RecordToScreen and ScreenInto.
const char kRoundingChoices[] = "\002None,Penny,Nickel,Dime,Dollar";

// For example, break index 2 (the third row) gives quantity field 9 and value field 10.
constexpr int QuantityField(int i)
{
    return kFirstBreak + 2 * i;
}
constexpr int ValueField(int i)
{
    return kFirstBreak + 2 * i + 1;
}

class PriceBreakEditor : public EditorFrame {
public:
    explicit PriceBreakEditor(TagLookUp* caller) : EditorFrame(MakeSpec(), caller) {}

    // Remembers the type on entering the field, so that TypeExit can tell whether the choice
    // changed.
    int TypeEnter()
    {
        typeOnEntry_ = TypeLetter();
        return FX_GO_ON;
    }

    // On a change away from Quantity, the single value is blanked. For Dollar or Flat Price, the
    // rounding choice is also reset to choice 1. The break and single-value fields then change
    // which of them can be edited. Enter or Down from Dollar or Flat Price jumps straight to the
    // single value, past rounding and the read-only break rows.
    int TypeExit()
    {
        const char type = TypeLetter();
        if (type != typeOnEntry_) {
            typeOnEntry_ = type;
            if (type != 'Q') {
                FxFieldSet(Form(), kSingleValue, "");
                if (type == 'D' || type == 'F')
                    FxChoiceSet(Form(), kRounding, 1);
            }
            SwitchFieldsByType(type);
        }
        const int key = KeySlot();
        if ((type == 'D' || type == 'F') && (key == FX_KEY_ENTER || key == FX_KEY_DOWN)) {
            FxFocusField(Form(), kSingleValue);
            return FX_STAY_FOCUSED;
        }
        return FX_GO_ON;
    }

    // A zero quantity refuses only a forward exit by Enter or Down. Any other key leaves the row
    // empty. A nonzero quantity is checked against all breaks through BreaksInOrder.
    template <int I>
    int QuantityExit()
    {
        const int32_t quantity = ReadQuantity(QuantityField(I));
        if (quantity == 0) {
            const int key = KeySlot();
            if (key == FX_KEY_ENTER || key == FX_KEY_DOWN) {
                ShowMessage(bwps::msg::kZeroQuantity, MESSAGE_DEFAULT_CONTEXT);
                return FX_STAY;
            }
            return FX_GO_ON;
        }
        return BreaksInOrder() ? FX_GO_ON : FX_STAY;
    }

    // A percentage above 100 is refused: 150 keeps focus here. Up from a Dollar or Flat Price
    // value returns to the type field, the reverse of TypeExit's jump. CheckBeforeSave also calls
    // this.
    int SingleValueExit()
    {
        const char type = TypeLetter();
        if (type == 'P' && ReadNumber(kSingleValue) > 100.0) {
            ShowMessage(bwps::msg::kPercentTooLarge, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        if ((type == 'D' || type == 'F') && KeySlot() == FX_KEY_UP) {
            FxFocusField(Form(), kType);
            return FX_STAY_FOCUSED;
        }
        return FX_GO_ON;
    }

protected:
    // The editor works on the price-book file's PriceBreakRecord. It is audited as entity 12, and
    // when nested it uses function 132.
    static EditorSpec MakeSpec()
    {
        EditorSpec s = EditorSpecOf<PriceBreakRecord>(FileNo::PriceBook);
        s.screenName = "RSEditPriceBreaks";
        s.top = 3, s.left = 10, s.bottom = 18, s.right = 78;
        s.auditEntity = kPriceBreakEntity;
        s.nestedGroupFunction = kPriceBreakFunction;
        s.blankCodeMessage = bwps::msg::kPriceBreakCodeFirst;
        s.deleteQuestion = bwps::msg::kPriceBreakDeleteQuestion;
        s.workOnCallerRecord = true;
        return s;
    }

    // Fields are listed in field-number order with an empty terminator, so entry n - 1 is field n;
    // BindFields depends on that.
    std::span<const ScreenField> Template() const override
    {
        static constexpr std::array<ScreenField, 16> kFields{{
            bwps::Field(kCode, 1, 18, "%-5sC").Flags(FX_FIELD_UPPER).Prompt(str::kPriceBreakCode),
            bwps::Field(kDescription, 2, 18, "%-30s").Prompt(str::kPriceBreakDescription),
            bwps::Field(kType, 3, 18, "%-11sm").Choices(kTypeChoices).Prompt(str::kPriceBreakType),
            bwps::Field(kRounding, 4, 18, "%-7sm")
                .Choices(kRoundingChoices)
                .Prompt(str::kPriceBreakRounding),
            bwps::Field(QuantityField(0), 7, 18, "%8d").Prompt(str::kPriceBreakQuantity),
            bwps::Field(ValueField(0), 7, 34, "%11.3f").Prompt(str::kPriceBreakLevelValue),
            bwps::Field(QuantityField(1), 8, 18, "%8d").Prompt(str::kPriceBreakQuantity),
            bwps::Field(ValueField(1), 8, 34, "%11.3f").Prompt(str::kPriceBreakLevelValue),
            bwps::Field(QuantityField(2), 9, 18, "%8d").Prompt(str::kPriceBreakQuantity),
            bwps::Field(ValueField(2), 9, 34, "%11.3f").Prompt(str::kPriceBreakLevelValue),
            bwps::Field(QuantityField(3), 10, 18, "%8d").Prompt(str::kPriceBreakQuantity),
            bwps::Field(ValueField(3), 10, 34, "%11.3f").Prompt(str::kPriceBreakLevelValue),
            bwps::Field(QuantityField(4), 11, 18, "%8d").Prompt(str::kPriceBreakQuantity),
            bwps::Field(ValueField(4), 11, 34, "%11.3f").Prompt(str::kPriceBreakLevelValue),
            bwps::Field(kSingleValue, 13, 18, "%11.4f").Prompt(str::kPriceBreakValue),
            {},
        }};
        return kFields;
    }

    // Attaches the handlers by table index, field number minus one.
    void BindFields(ScreenField* table) override
    {
        table[kType - 1].entryHandler =
            EditorHandler<PriceBreakEditor, &PriceBreakEditor::TypeEnter>;
        table[kType - 1].exitHandler = EditorHandler<PriceBreakEditor, &PriceBreakEditor::TypeExit>;
        table[QuantityField(0) - 1].exitHandler =
            EditorHandler<PriceBreakEditor, &PriceBreakEditor::QuantityExit<0>>;
        table[QuantityField(1) - 1].exitHandler =
            EditorHandler<PriceBreakEditor, &PriceBreakEditor::QuantityExit<1>>;
        table[QuantityField(2) - 1].exitHandler =
            EditorHandler<PriceBreakEditor, &PriceBreakEditor::QuantityExit<2>>;
        table[QuantityField(3) - 1].exitHandler =
            EditorHandler<PriceBreakEditor, &PriceBreakEditor::QuantityExit<3>>;
        table[QuantityField(4) - 1].exitHandler =
            EditorHandler<PriceBreakEditor, &PriceBreakEditor::QuantityExit<4>>;
        table[kSingleValue - 1].exitHandler =
            EditorHandler<PriceBreakEditor, &PriceBreakEditor::SingleValueExit>;
    }

    // The new-list and edit-list keys are turned off for this editor.
    void BindKeys() override
    {
        SetKey(kKeyNewList, false);
        SetKey(kKeyEditList, false);
    }

    // Opened from another editor's record, a rule is edited, never deleted.
    void BindNestedKeys() override { FxSetKeyHandler(Form(), kKeyDelete, nullptr); }

    // The rows match Template: prompts on rows 1 to 4, column headings on row 6, breaks on rows 7
    // to 11 and the single value on row 13.
    void DrawTexts() override
    {
        static const char* const kPrompts[] = {"Code:", "Description:", "Type:", "Rounding:"};
        for (int i = 0; i < 4; ++i)
            FxWindowText(Window(), i + 1, 3, -1, kPrompts[i], 0);
        FxWindowText(Window(), 6, 18, -1, "Quantity", 0);
        FxWindowText(Window(), 6, 40, -1, "Value", 0);
        for (int i = 0; i < kBreaks; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "Break %d:", i + 1);
            FxWindowText(Window(), 7 + i, 3, -1, text, 0);
        }
        FxWindowText(Window(), 13, 3, -1, "Value:", 0);
    }

    // A cleared rule starts as a quantity table with rounding 'P' and every break zero.
    void ClearRecord() override
    {
        auto& r = Rule();
        std::memset(&r, 0, sizeof r);
        r.Rounding = 'P';
        r.Type = 'Q';
    }

    // Zero quantities and values show as blank fields. The single value shows only for
    // non-quantity types. Any unknown stored type is shown as Quantity. Setting typeOnEntry_ here
    // keeps the first TypeExit from treating the loaded type as a change.
    void RecordToScreen() override
    {
        const auto& r = Rule();
        char text[48];
        ShowText(kCode, r.Code);
        ShowText(kDescription, r.Description);
        const char type = KnownType(r.Type);
        SelectChoiceByValue(Form(), kType, type, 'Q', 'P', 'D', 'F', 0);
        SelectChoiceByValue(Form(), kRounding, r.Rounding, 'O', 'P', 'N', 'D', '$', 0);
        for (int i = 0; i < kBreaks; ++i) {
            int32_t quantity = 0;
            float value = 0.0f;
            // Each break's quantity and value are copied out with memcpy rather than read as typed
            // fields.
            std::memcpy(&quantity, reinterpret_cast<const char*>(&r.Breaks[i].Quantity),
                        sizeof quantity);
            std::memcpy(&value, reinterpret_cast<const char*>(&r.Breaks[i].Value), sizeof value);
            if (quantity != 0)
                std::snprintf(text, sizeof text, "%d", quantity);
            else
                text[0] = '\0';
            FxFieldSet(Form(), QuantityField(i), text);
            if (value != 0.0f)
                FxFormatAmount(value, text, 3);
            else
                text[0] = '\0';
            FxFieldSet(Form(), ValueField(i), text);
        }
        const double single = r.SingleValue;
        if (type != 'Q')
            FxFormatAmount(single, text, 4);
        else
            text[0] = '\0';
        FxFieldSet(Form(), kSingleValue, text);
        typeOnEntry_ = type;
        SwitchFieldsByType(type);
    }

    void ScreenToRecord() override { ScreenInto(Rule()); }

    // Only an FX_STAY answer from SingleValueExit blocks the save, and focus is then moved to the
    // single value.
    int CheckBeforeSave() override
    {
        // a table typed out of order and saved at once is refused as well
        if (TypeLetter() == 'Q' && !BreaksInOrder()) {
            FxFocusField(Form(), QuantityField(0));
            return FX_STAY_FOCUSED;
        }
        const int answer = SingleValueExit();
        if (answer == FX_STAY) {
            FxFocusField(Form(), kSingleValue);
            return FX_STAY_FOCUSED;
        }
        return FX_GO_ON;
    }

    // every field looks up the rules
    bool LooksUp(int) override { return true; }

    // The lookup lists rules through FlyPriceBreaks, starting from the typed code.
    int LookUp(int) override
    {
        return LookUpCode([](const char* start, uint16_t handle, void* record) {
            return FlyPriceBreaks(start, 1, handle, record, 5, 11, 13, 58, nullptr);
        });
    }

private:
    // Views the frame's record buffer as a price-break rule.
    PriceBreakRecord& Rule() { return *static_cast<PriceBreakRecord*>(Record()); }

    // Any other letter, including 0 when nothing is selected, counts as Quantity.
    static char KnownType(char type)
    {
        return type == 'P' || type == 'D' || type == 'F' ? type : 'Q';
    }

    char TypeLetter()
    {
        return KnownType(
            static_cast<char>(GetSelectedChoiceValue(Form(), kType, 'Q', 'P', 'D', 'F', 0)));
    }

    // Quantity makes fields 5 to 14 editable and the single value display-only; every other type
    // does the reverse.
    void SwitchFieldsByType(char type)
    {
        const bool table = type == 'Q';
        for (int f = QuantityField(0); f <= ValueField(kBreaks - 1); ++f)
            FxFieldSetDisplayOnly(Form(), f, table ? 0 : 1);
        FxFieldSetDisplayOnly(Form(), kSingleValue, table ? 1 : 0);
    }

    // Blank or unparsable text reads as 0.0, so an empty field counts as zero everywhere.
    double ReadNumber(int field)
    {
        double value = 0.0;
        if (FxParseNumber(FxFieldGet(Form(), field), 0, &value) != 0)
            return 0.0;
        return value;
    }

    // Values outside the int32 range, and NaN (both comparisons fail), read as 0. Others are cut
    // toward zero: 12.9 gives 12 and -3.7 gives -3.
    int32_t ReadQuantity(int field)
    {
        const double value = ReadNumber(field);
        if (!(value > -2147483648.0 && value < 2147483647.0))
            return 0;
        return static_cast<int32_t>(std::trunc(value));
    }

    // The code field is not written here. Description is zeroed first so the bytes after the text
    // are zero. Break rows are stored for every type, even when they are display-only.
    void ScreenInto(PriceBreakRecord& r)
    {
        std::memset(r.Description, 0, sizeof r.Description);
        std::snprintf(r.Description, sizeof r.Description, "%s", FxFieldGet(Form(), kDescription));
        r.Type = TypeLetter();
        char rounding = static_cast<char>(
            GetSelectedChoiceValue(Form(), kRounding, 'O', 'P', 'N', 'D', '$', 0));
        // An unexpected letter, or 0 from no selection, is stored as 'P', the same default
        // ClearRecord uses.
        if (std::strchr("OPND$", rounding) == nullptr || rounding == '\0')
            rounding = 'P';
        r.Rounding = rounding;
        for (int i = 0; i < kBreaks; ++i) {
            const int32_t quantity = ReadQuantity(QuantityField(i));
            const float value = static_cast<float>(ReadNumber(ValueField(i)));
            std::memcpy(reinterpret_cast<char*>(&r.Breaks[i].Quantity), &quantity, sizeof quantity);
            std::memcpy(reinterpret_cast<char*>(&r.Breaks[i].Value), &value, sizeof value);
        }
        // the single value counts only for the types that use it
        r.SingleValue = r.Type == 'Q' ? 0.0 : ReadNumber(kSingleValue);
    }

    // Every break before the last one in use asks for fewer than the next.
    bool BreaksInOrder()
    {
        // The check reads a copy, so a refused table leaves the editor's record unchanged.
        PriceBreakRecord copy = Rule();
        ScreenInto(copy);
        int32_t quantities[kBreaks];
        for (int i = 0; i < kBreaks; ++i)
            std::memcpy(&quantities[i], reinterpret_cast<const char*>(&copy.Breaks[i].Quantity),
                        sizeof(int32_t));
        // Trailing zero breaks are ignored, but a zero inside the table still counts. For example,
        // 10, 0, 30, 0, 0 stops at index 2 and fails because 0 ≤ 10. Equal steps also fail: 10,
        // 20, 20 is refused.
        int last = kBreaks - 1;
        while (last > 0 && quantities[last] == 0)
            --last;
        for (int i = 0; i < last; ++i)
            if (quantities[i + 1] <= quantities[i]) {
                ShowMessage(bwps::msg::kBreaksOutOfOrder, MESSAGE_DEFAULT_CONTEXT);
                return false;
            }
        return true;
    }

    // The type as last seen on entering the type field or loading a record.
    char typeOnEntry_ = 'Q';
};

// caller is null when the editor is opened on its own, and set when it is opened from a list
// lookup.
int EditPriceBreaks(TagLookUp* caller)
{
    PriceBreakEditor editor(caller);
    return editor.Run();
}

}  // namespace
}  // namespace bwps

extern "C" {

// The int argument is unused; the editor opens with no caller.
int RSEditPriceBreaks(int)
{
    return bwps::EditPriceBreaks(nullptr);
}

// The lookup pointer becomes the editor's caller.
BWPS_EXPORT int EditPriceBreaksFromList(void* lookup)
{
    return bwps::EditPriceBreaks(static_cast<TagLookUp*>(lookup));
}

}  // extern "C"

BWPS_ORDINAL(617, RSEditPriceBreaks);
