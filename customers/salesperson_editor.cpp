// The salesperson editor (BPOSSPER.DB) and the screen of a salesperson's
// period totals.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/param_string.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/records/periods.h"
#include "bwps/salespersons.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "customers/period_history.h"
#include "fx.h"

namespace bwps {
namespace {

int RunHistory(const Table& people, SalespersonRecord* person, const TagPeriods* periods);

enum Field {
    kCode = 1,
    kName,
    kSecondLine,
    kShortCode,
    kSecondCode,
    kRate,
    kSecondRate
};

constexpr int kSalespersonListFunction = 135;
constexpr int kSalespersonEntity = 10;
// F8 is bound to NoAction, which returns FX_STAY, so pressing it leaves the cursor where it is and
// does nothing else.
constexpr int kKeyNoAction = FX_KEY_F8;
constexpr int kKeyHistory = FX_KEY_SHIFT_F3;
constexpr int32_t kEditorFilled = 0x4100;  // a new record as the caller filled it

// The session of this build has no read-only mode.
constexpr bool ReadOnly()
{
    // Always false here, so BindKeys always binds the history key.
    return false;
}

using text::Put;

// Returns 0 both for a real zero and for text that does not parse; "abc" gives 0.
double Number(const char* text)
{
    double value = 0;
    if (FxParseNumber(text, 0, &value) != 0)
        value = 0;
    return value;
}

class SalespersonEditor : public EditorFrame {
public:
    explicit SalespersonEditor(TagLookUp* caller) : EditorFrame(MakeSpec(), caller) {}

    // The RunHistory call is wrapped in a lambda and handed to SaveThenShowHistory; the period
    // screen's own result is dropped, and the key returns what SaveThenShowHistory returns.
    int HistoryKey()
    {
        return SaveThenShowHistory(*this, [this] {
            RunHistory(File(), static_cast<SalespersonRecord*>(Record()), &periods_);
        });
    }

    int NoAction() { return FX_STAY; }

protected:
    static EditorSpec MakeSpec()
    {
        // Starts from the defaults for the salesperson record and file, then sets the window,
        // audit entity, nested list function, menu, messages and the flag to work on the caller's
        // record.
        EditorSpec s = EditorSpecOf<SalespersonRecord>(FileNo::Salespersons);
        s.screenName = "RSEditSPerNoTrack";
        s.top = 4, s.left = 10, s.bottom = 12, s.right = 69;
        s.auditEntity = kSalespersonEntity;
        s.nestedGroupFunction = kSalespersonListFunction;
        s.blankCodeMessage = bwps::msg::kNoCode;
        s.deleteQuestion = bwps::msg::kDeleteSalesperson;
        s.menu = 334;
        s.workOnCallerRecord = true;
        return s;
    }

    std::span<const ScreenField> Template() const override
    {
        // Seven fields at column 16 on rows 1 to 7, one per Field value, plus an empty entry that
        // ends the table. The rate keeps three decimals and the second rate two, as RecordToScreen
        // formats them.
        static constexpr std::array<ScreenField, 8> kFields{{
            bwps::Field(kCode, 1, 16, "%-5sC").Flags(FX_FIELD_UPPER).Prompt(str::kSalespersonCode),
            bwps::Field(kName, 2, 16, "%-40s").Prompt(str::kSalespersonName),
            bwps::Field(kSecondLine, 3, 16, "%-40s").Prompt(str::kSalespersonNameNote),
            bwps::Field(kShortCode, 4, 16, "%-5s").Prompt(str::kSalespersonShortCode),
            bwps::Field(kSecondCode, 5, 16, "%-5s").Prompt(str::kSalespersonSecondShortCode),
            bwps::Field(kRate, 6, 16, "%6.3fu").Prompt(str::kSalespersonRate),
            bwps::Field(kSecondRate, 7, 16, "%12.2f").Prompt(str::kSalespersonSecondRate),
            {},
        }};
        return kFields;
    }

    bool Prepare() override
    {
        // periods_ is zeroed first, so a failed read of the general periods record leaves zeros
        // and not old data; the read's result is not checked.
        std::memset(&periods_, 0, sizeof periods_);
        ReadGeneralRecord(0, 0, sizeof periods_, GENERAL_KEY_PERIODS, &periods_);
        // A caller that filled a new record keeps what it filled.
        filled_.reset();
        TagLookUp* caller = Caller();
        // Every pointer must be set and the caller's record must be at least one full salesperson
        // record long before anything is read from it.
        if (caller != nullptr && caller->WorkArea != nullptr && caller->Data != nullptr &&
            caller->Data->Record != nullptr &&
            caller->Data->RecordLength >= sizeof(SalespersonRecord)) {
            int32_t word = 0;
            // The first four bytes of the caller's work area carry a mode word; memcpy reads it
            // without assuming alignment.
            std::memcpy(&word, caller->WorkArea, sizeof word);
            // Only the filled mode keeps a copy. The kEditorEdit word set by
            // EditSalespersonByParams does not match, so that record is not copied here.
            if (word == kEditorFilled) {
                filled_ = std::make_unique<SalespersonRecord>();
                std::memcpy(filled_.get(), caller->Data->Record, sizeof(SalespersonRecord));
            }
        }
        return true;
    }

    void BindKeys() override
    {
        FxSetKeyHandler(Form(), kKeyNoAction,
                        EditorHandler<SalespersonEditor, &SalespersonEditor::NoAction>);
        if (!ReadOnly())
            FxSetKeyHandler(Form(), kKeyHistory,
                            EditorHandler<SalespersonEditor, &SalespersonEditor::HistoryKey>);
    }

    void DrawTexts() override
    {
        static const char* const kPrompts[] = {
            "Salesperson:", "Name:", "", "Short code:", "Second code:", "Rate:", "Second rate:"};
        // Prompt i goes on row i + 1 at column 2, the same row as its template field. The empty
        // third prompt leaves the second name line without a label.
        for (int i = 0; i < 7; ++i)
            if (kPrompts[i][0] != '\0')
                FxWindowText(Window(), i + 1, 2, -1, kPrompts[i], 0);
    }

    void ClearRecord() override
    {
        auto& r = Person();
        // The caller's record is used for one new record only: filled_ is released after the copy,
        // so later new records start blank.
        if (filled_ != nullptr) {
            std::memcpy(&r, filled_.get(), sizeof r);
            filled_.reset();
            return;
        }
        std::memset(&r, 0, sizeof r);
        // A blank record is all zeros except Flags, where every byte is 'Y'.
        std::memset(r.Flags, 'Y', sizeof r.Flags);
    }

    void RecordToScreen() override
    {
        auto& r = Person();
        // A terminator is written into the record's own last ShortCode byte before display, so the
        // text shown ends inside the field.
        r.ShortCode[sizeof r.ShortCode - 1] = '\0';
        // Each text field is trimmed of its trailing padding before it goes on the form.
        FxFieldSet(Form(), kCode, bwps::text::FieldTrimRight(r.Code, sizeof r.Code).c_str());
        FxFieldSet(Form(), kName, bwps::text::FieldTrimRight(r.Name, sizeof r.Name).c_str());
        FxFieldSet(Form(), kSecondLine,
                   bwps::text::FieldTrimRight(r.SecondLine, sizeof r.SecondLine).c_str());
        FxFieldSet(Form(), kShortCode,
                   bwps::text::FieldTrimRight(r.ShortCode, sizeof r.ShortCode).c_str());
        FxFieldSet(Form(), kSecondCode,
                   bwps::text::FieldTrimRight(r.SecondCode, sizeof r.SecondCode).c_str());
        char text[48];
        // The rate is shown with three decimals and the second rate with two, matching their field
        // formats.
        FxFieldSet(Form(), kRate, FxFormatAmount(r.Rate, text, 3));
        FxFieldSet(Form(), kSecondRate, FxFormatAmount(r.SecondRate, text, 2));
    }

    void ScreenToRecord() override
    {
        auto& r = Person();
        Put(r.Name, sizeof r.Name, FxFieldGet(Form(), kName));
        Put(r.SecondLine, sizeof r.SecondLine, FxFieldGet(Form(), kSecondLine));
        Put(r.ShortCode, sizeof r.ShortCode, FxFieldGet(Form(), kShortCode));
        Put(r.SecondCode, sizeof r.SecondCode, FxFieldGet(Form(), kSecondCode));
        // A rate that does not parse is stored as 0.
        r.Rate = Number(FxFieldGet(Form(), kRate));
        r.SecondRate = Number(FxFieldGet(Form(), kSecondRate));
    }

    int CheckBeforeDelete() override
    {
        const auto& r = Person();
        bool totals = false;
        // Both arrays are scanned over 2 * kSalespersonPeriods entries. A single non-zero sale or
        // total is enough to ask before deleting.
        for (int i = 0; i < 2 * kSalespersonPeriods; ++i) {
            double sales = r.Sales[i], second = r.Totals[i];
            totals = totals || FxIsZeroAmount(&sales) == 0 || FxIsZeroAmount(&second) == 0;
        }
        // A salesperson whose totals are all zero is deleted without the extra question.
        if (!totals)
            return FX_GO_ON;
        return AskDeleteWithTotals(bwps::msg::kTotalsPresent);
    }

    bool LooksUp(int field) override { return field == kCode; }

    int LookUp(int) override
    {
        // The list of salespersons starts from the text typed in the code field.
        return LookUpCode([](const char* start, uint16_t handle, void* record) {
            return FlySalespersons(start, 0, handle, record, 5, 13, 13, 54, nullptr);
        });
    }

    void AfterNewRecord() override
    {
        // Once a new record starts, the delete key and both list keys are turned off.
        SetKey(kKeyDelete, false);
        SetKey(kKeyNewList, false);
        SetKey(kKeyEditList, false);
    }

private:
    // Views the frame's record buffer as a salesperson record. It is valid only while the frame
    // holds a record of that type.
    SalespersonRecord& Person() { return *static_cast<SalespersonRecord*>(Record()); }

    TagPeriods periods_{};
    // Holds the caller's filled record from Prepare until ClearRecord uses it once; it is empty
    // otherwise.
    std::unique_ptr<SalespersonRecord> filled_;
};

int EditSalesperson(TagLookUp* caller)
{
    // The editor lives for a single run, and the result of that run is returned.
    SalespersonEditor editor(caller);
    return editor.Run();
}

// ---- The period totals of one salesperson

int RunHistory(const Table& people, SalespersonRecord* person, const TagPeriods* periods)
{
    // Starts from the shared period-history settings for this file, record and periods, then
    // overrides the screen name, window bottom, name field, code and name.
    PeriodHistory h = PeriodHistoryOf(people, person, periods);
    h.screenName = "RSEditSPHistory";
    h.bottom = 21;
    // The name is shown display-only on row 1 at column 10 and is skipped by the cursor.
    h.nameField = bwps::Field(2, 1, 10, "%-40s").DisplayOnly().Flags(FX_FIELD_SKIP);
    h.code = bwps::text::FieldTrimRight(person->Code, sizeof person->Code);
    h.name = bwps::text::FieldTrimRight(person->Name, sizeof person->Name);
    // array A holds the sales, array B the second totals
    h.headings = {"Sales", "Second", "Prior sales", "Prior second"};
    // second selects Totals, otherwise Sales, at the given period index. FxIsZeroAmount gets the
    // local copy, so the record itself is not touched here.
    h.value = [](const void* record, bool second, int period) {
        const auto& r = *static_cast<const SalespersonRecord*>(record);
        double value = second ? r.Totals[period] : r.Sales[period];
        FxIsZeroAmount(&value);
        return value;
    };
    // Writes an edited value back into the matching array of the record: Totals when second is
    // set, Sales otherwise.
    h.setValue = [](void* record, bool second, int period, double value) {
        auto& r = *static_cast<SalespersonRecord*>(record);
        if (second)
            r.Totals[period] = value;
        else
            r.Sales[period] = value;
    };
    return RunPeriodHistory(h);
}

}  // namespace
}  // namespace bwps

using namespace bwps;

extern "C" {

// Exported entry point. The untyped argument is taken as the caller's lookup and is passed on
// unchanged.
int RSEditSPerNoTrack(void* lookup)
{
    return EditSalesperson(static_cast<TagLookUp*>(lookup));
}

int EditSalespersonByParams(const char* text)
{
    // A null or empty parameter opens the editor with no caller and no starting record.
    if (text == nullptr || text[0] == '\0') {
        EditSalesperson(nullptr);
        return 0;
    }
    // Sized to the Code field, so the parameter value is cut to fit it.
    char value[sizeof(SalespersonRecord::Code)] = {};
    CParamString params(text, static_cast<int32_t>(std::strlen(text)));
    params.GetValue(value, sizeof value);
    Table file;
    Status s = file.Open(FileNo::Salespersons);
    SalespersonRecord person{};
    if (s.Ok()) {
        KeyBuffer key;
        const std::string code = bwps::text::FieldTrimRight(value, sizeof value);
        // At most sizeof Code - 1 bytes of the trimmed code go into the key. With a six-byte Code,
        // "ABCDEFG" becomes "ABCDE".
        std::memcpy(key.bytes, code.data(), std::min(code.size(), sizeof person.Code - 1));
        s = file.Get(B_GET_EQUAL, key, person);
    }
    // A failed open or a code not found reports the status and returns 0 without opening the
    // editor.
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    // The editor starts on the record read here, loaded again from the file.
    TagLookUpData data{};
    // The lookup data points at the open file's handle and at this local copy of the record; both
    // live until EditSalesperson returns.
    data.Handle = file.Handle();
    data.RecordLength = sizeof person;
    data.Record = &person;
    uint8_t work[32] = {};
    // The work area carries kEditorEdit, not kEditorFilled, so Prepare keeps no filled copy of
    // this record.
    const int32_t word = kEditorEdit;
    std::memcpy(work, &word, sizeof word);
    TagLookUp lookup{};
    lookup.Data = &data;
    lookup.WorkArea = work;
    EditSalesperson(&lookup);
    // Always returns 0, whatever the editor returned.
    return 0;
}

int RSEditSPHistory(uint16_t handle, void* record, const void* periods)
{
    // With no record there is no screen, and 0 is returned.
    if (record == nullptr)
        return 0;
    // The table is built from the caller's handle instead of opening the file again.
    const bwps::Table people = bwps::Table::Lent(FileNo::Salespersons, handle);
    return RunHistory(people, static_cast<SalespersonRecord*>(record),
                      static_cast<const TagPeriods*>(periods));
}

}  // extern "C"

// The numbers under which these entry points are exported.
BWPS_ORDINAL(628, RSEditSPerNoTrack);
BWPS_ORDINAL(629, RSEditSPHistory);
BWPS_ORDINAL(5000, EditSalespersonByParams);
