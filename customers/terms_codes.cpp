// The terms-code editor: terms codes of BPOSTERM.DB, each a number of days
// or days of the month (99, shown "L", the month's last day) and a rate.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <bwps/message_names.h>
#include "bwps/editor_frame.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/options.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/string_names.h"
#include "fx.h"

namespace bwps {
namespace {

// Edits terms records through an EditorFrame form and its overrides, with a pick list on the code
// field only. The kind choice decides whether the day fields count days or name days of the month,
// and KindSwitch locks the third day and next-month fields unless the kind is Day of Month.
// CheckDay validates each day field as it is left, and CheckBeforeSave runs it again. ReadDay and
// ShowDay convert between the field text and the stored day, with 'L' and days 30 and 31 all
// stored as 99. The discount rate moves between record and form as a float copied byte by byte.
enum Field {
    kCode = 1,
    kDescription,
    kKind,
    kRate,
    kFirstDay,
    kSecondDay,
    kThirdDay,
    kFlag
};

constexpr int kTermsFunction = 133;
constexpr int kTermsDeleteRight = right::kTermsCodesDelete;
constexpr int kTermsEntity = 14;

// Option 1 is Number of Days (Mode 'N') and option 2 is Day of Month (Mode 'D'), which DayOfMonth
// tests.
const char kKindChoices[] = "\001Number of Days,Day of Month";
// Yes is option 1 and No is option 2. PutYesNoChoice and ReadYesNoChoice convert to and from the
// NextMonth letter.
const char kYesNoChoices[] = "\001Yes,No";

class TermsEditor : public EditorFrame {
public:
    explicit TermsEditor(TagLookUp* caller) : EditorFrame(MakeSpec(), caller) {}

    // Exit handler of the kind field, also run at the end of RecordToScreen. Under Day of Month
    // the third day and next-month fields become enterable; otherwise they are locked with the
    // values they show.
    int KindSwitch()
    {
        const bool days = DayOfMonth();
        FxFieldSetDisplayOnly(Form(), kThirdDay, days ? 0 : 1);
        FxFieldSetDisplayOnly(Form(), kFlag, days ? 0 : 1);
        return FX_GO_ON;
    }

    // Each day field gets its own instantiation, so each exit handler knows which field to check.
    template <int F>
    int DayCheck()
    {
        return CheckDay(F);
    }

protected:
    static EditorSpec MakeSpec()
    {
        EditorSpec s = EditorSpecOf<TagTermsRecord>(FileNo::Terms);
        s.screenName = "RSEditTermsCode";
        s.top = 3, s.left = 15, s.bottom = 13, s.right = 64;
        s.auditEntity = kTermsEntity;
        s.function = kTermsFunction;
        s.deleteRight = kTermsDeleteRight;
        s.blankCodeMessage = bwps::msg::kNoTerms;
        s.deleteQuestion = bwps::msg::kTermsCodeDeleteQuestion;
        s.workOnCallerRecord = true;
        return s;
    }

    std::span<const ScreenField> Template() const override
    {
        // Eight fields in Field order plus an empty closing entry, so BindFields reaches field n
        // at index n - 1.
        static constexpr std::array<ScreenField, 9> kFields{{
            bwps::Field(kCode, 1, 20, "%-5sC").Flags(FX_FIELD_UPPER).Prompt(str::kTermsCode),
            bwps::Field(kDescription, 2, 20, "%-17s").Prompt(str::kTermsDescription),
            bwps::Field(kKind, 3, 20, "%-14sm").Choices(kKindChoices).Prompt(str::kTermsCountsFrom),
            bwps::Field(kRate, 4, 20, "%7.3f").Prompt(str::kTermsDiscountRate),
            bwps::Field(kFirstDay, 5, 20, "%-3s").Flags(FX_FIELD_UPPER).Prompt(str::kTermsDays),
            bwps::Field(kSecondDay, 6, 20, "%-3s").Flags(FX_FIELD_UPPER).Prompt(str::kTermsDays),
            bwps::Field(kThirdDay, 7, 20, "%-3s").Flags(FX_FIELD_UPPER).Prompt(str::kTermsDays),
            bwps::Field(kFlag, 8, 20, "%-3sm").Choices(kYesNoChoices).Prompt(str::kTermsNextMonth),
            {},
        }};
        return kFields;
    }

    void BindFields(ScreenField* table) override
    {
        table[kKind - 1].exitHandler = EditorHandler<TermsEditor, &TermsEditor::KindSwitch>;
        table[kFirstDay - 1].exitHandler =
            EditorHandler<TermsEditor, &TermsEditor::DayCheck<kFirstDay>>;
        table[kSecondDay - 1].exitHandler =
            EditorHandler<TermsEditor, &TermsEditor::DayCheck<kSecondDay>>;
        table[kThirdDay - 1].exitHandler =
            EditorHandler<TermsEditor, &TermsEditor::DayCheck<kThirdDay>>;
    }

    void BindKeys() override { SetKey(kKeyNewList, false); }

    void DrawTexts() override
    {
        static const char* const kPrompts[] = {
            "Terms code:", "Description:", "Kind:",      "Rate:",
            "First day:",  "Second day:",  "Third day:", "Next month:"};
        // Labels go on rows 1 to 8 at column 3, and the fields start at column 20.
        for (int i = 0; i < 8; ++i)
            FxWindowText(Window(), i + 1, 3, -1, kPrompts[i], 0);
    }

    void ClearRecord() override
    {
        auto& r = Terms();
        // New terms count a number of days and do not roll into the next month, while the rate and
        // days start at zero.
        std::memset(&r, 0, sizeof r);
        r.Mode = 'N';
        r.NextMonth = 'N';
    }

    void RecordToScreen() override
    {
        const auto& r = Terms();
        char text[32];
        ShowText(kCode, r.Code);
        ShowText(kDescription, r.Description);
        // Any Mode other than 'D' shows Number of Days.
        SelectChoiceByValue(Form(), kKind, r.Mode == 'D' ? 'D' : 'N', 'N', 'D', 0);
        float rate = 0.0f;
        // The rate is copied out byte by byte before use and shown with three decimals.
        std::memcpy(&rate, &r.DiscountPercent, sizeof rate);
        FxFieldSet(Form(), kRate, FxFormatAmount(rate, text, 3));
        // Example: a DiscountDay of 99 shows "L" and 15 shows "15".
        ShowDay(kFirstDay, r.DiscountDay);
        ShowDay(kSecondDay, r.DueDay);
        ShowDay(kThirdDay, r.CutOffDay);
        PutYesNoChoice(Form(), kFlag, r.NextMonth);
        KindSwitch();
    }

    void ScreenToRecord() override
    {
        auto& r = Terms();
        std::memset(r.Description, 0, sizeof r.Description);
        // snprintf cuts a longer description to the field size less one and ends it with a zero
        // byte.
        std::snprintf(r.Description, sizeof r.Description, "%s", FxFieldGet(Form(), kDescription));
        r.Mode = static_cast<char>(GetSelectedChoiceValue(Form(), kKind, 'N', 'D', 0));
        // Any value other than 'D' is stored as 'N'.
        if (r.Mode != 'D')
            r.Mode = 'N';
        r.NextMonth = static_cast<char>(ReadYesNoChoice(Form(), kFlag));
        double rate = 0.0;
        // Text that cannot be parsed stores a rate of 0.
        if (FxParseNumber(FxFieldGet(Form(), kRate), 0, &rate) != 0)
            rate = 0.0;
        // Narrowed to float and copied in byte by byte, the reverse of RecordToScreen.
        const float stored = static_cast<float>(rate);
        std::memcpy(&r.DiscountPercent, &stored, sizeof stored);
        const bool days = r.Mode == 'D';
        // The day-of-month flag decides whether values above 29 become 99.
        r.DiscountDay = ReadDay(kFirstDay, days);
        r.DueDay = ReadDay(kSecondDay, days);
        r.CutOffDay = ReadDay(kThirdDay, days);
    }

    int CheckBeforeSave() override
    {
        // the third value counts only for days of the month: a value left
        // in it under Number of Days cannot be corrected there
        for (int f : {kFirstDay, kSecondDay, kThirdDay}) {
            if (f == kThirdDay && !DayOfMonth())
                continue;
            // Exit handlers run only when a field is left, so each value is checked again here,
            // and the first field that fails gets focus.
            if (CheckDay(f) != FX_GO_ON) {
                FxFocusField(Form(), f);
                return FX_STAY_FOCUSED;
            }
        }
        return FX_GO_ON;
    }

    // Only the code field has a lookup.
    bool LooksUp(int field) override { return field == kCode; }

    int LookUp(int) override
    {
        return LookUpCode([](const char* start, uint16_t handle, void* record) {
            // The list starts at the typed code with restore position 1, in a window at row 5,
            // column 10, 10 rows high and 58 wide.
            return FlyTerms(start, 1, handle, record, 5, 10, 10, 58, nullptr);
        });
    }

private:
    TagTermsRecord& Terms() { return *static_cast<TagTermsRecord*>(Record()); }

    // Option 2 is Day of Month.
    bool DayOfMonth() { return FxChoiceGet(Form(), kKind) == 2; }

    void ShowDay(int field, int16_t value)
    {
        char text[16];
        if (value == 99)
            std::snprintf(text, sizeof text, "L");
        else
            std::snprintf(text, sizeof text, "%d", value);
        FxFieldSet(Form(), field, text);
    }

    int16_t ReadDay(int field, bool dayOfMonth)
    {
        const char* text = FxFieldGet(Form(), field);
        // Only leading spaces are skipped, and atoi ignores any text after the leading digits.
        while (*text == ' ')
            ++text;
        // 'L' in either case gives 99 under either kind.
        if (*text == 'L' || *text == 'l')
            return 99;
        const int value = std::atoi(text);
        // Example: under Day of Month, "30" or "31" gives 99 and "15" gives 15. Under Number of
        // Days, "45" stays 45. Text with no leading digits gives 0.
        if (dayOfMonth && value > 29)
            return 99;
        return static_cast<int16_t>(value);
    }

    int CheckDay(int field)
    {
        std::string text = FxFieldGet(Form(), field);
        // Spaces are trimmed from both ends before checking.
        const size_t first = text.find_first_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        // For Number of Days every character must be a digit, so blank text passes and "L" is
        // refused.
        if (!DayOfMonth()) {
            // a number of days: digits only
            for (char c : text)
                if (!std::isdigit(static_cast<unsigned char>(c))) {
                    ShowMessage(bwps::msg::kDayValueHoldsDigitsOnly, MESSAGE_DEFAULT_CONTEXT);
                    return FX_STAY;
                }
            return FX_GO_ON;
        }
        // For Day of Month, text starting with 'L' or 'l' passes as the last day.
        if (!text.empty() && (text[0] == 'L' || text[0] == 'l'))
            return FX_GO_ON;
        // Only the first two characters must be digits, and atoi then reads the leading digits.
        // For example, "123" gives 123 and is refused as no such day.
        for (size_t i = 0; i < text.size() && i < 2; ++i)
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
                ShowMessage(bwps::msg::kDayValueHoldsDigitsOnly, MESSAGE_DEFAULT_CONTEXT);
                return FX_STAY;
            }
        const int value = std::atoi(text.c_str());
        // Blank text also reads as 0 and is refused here.
        if (value == 0) {
            ShowMessage(bwps::msg::kDayOfMonthCannotBe0, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        if (value > 31) {
            ShowMessage(bwps::msg::kNoSuchDay, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        // Example: "31" is rewritten to "L" in the field with a status note, and ReadDay stores it
        // as 99.
        if (value >= 30) {
            // not every month has it: the last day of the month, said so
            FxFieldSet(Form(), field, "L");
            FxShowStatusText("Day 30 or 31 is kept as L, the last day of each month.");
        }
        return FX_GO_ON;
    }
};

int EditTermsCode(TagLookUp* caller)
{
    // Builds an editor for the caller and returns the result of its Run.
    TermsEditor editor(caller);
    return editor.Run();
}

}  // namespace
}  // namespace bwps

extern "C" {

int RSEditTermsCode(int)
{
    // Standalone entry that ignores its int argument and passes no calling lookup.
    return bwps::EditTermsCode(nullptr);
}

int EditTermsCodeFromList(void* lookup)
{
    // The void pointer is taken to be the calling TagLookUp.
    return bwps::EditTermsCode(static_cast<TagLookUp*>(lookup));
}

}  // extern "C"

BWPS_ORDINAL(635, EditTermsCodeFromList);
