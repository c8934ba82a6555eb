// The tax-code editor and the tax history screens. A tax code carries the
// rate of a sale; an interfaced store splits it over up to eight ledger
// accounts with a rate each plus a further account, a stand-alone store
// keeps one rate. Each code keeps four arrays of period totals.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/accounts.h"
#include "bwps/records/general.h"
#include "bwps/records/masters.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/stored_text.h"
#include "bwps/string_names.h"
#include "customers/period_history.h"
#include "fx.h"
#include "recman.h"

namespace bwps {
namespace {

// Declared ahead because HistoryKey calls it before its definition.
int RunTaxHistory(const Table& taxes, int selector, TaxRecord* tax, const TagPeriods* periods);

constexpr int kTaxFunction = 134;
// Rights the frame checks before a delete, an add or a change.
constexpr int kTaxDeleteRight = right::kTaxCodesDelete;
constexpr int kTaxAddRight = right::kTaxCodesOpenAndAdd;
constexpr int kTaxChangeRight = right::kTaxCodesChange;
constexpr int kTaxEntity = 15;

// The number of ledger account rows on the interfaced screen.
constexpr int kEntries = 8;
enum Field {
    kCode = 1,
    kDescription,
    kFlag,
    kFirstAccount,
    kTotal = 28,
    kFurtherAccount,
    kFurtherName,
    kFurtherRate
};
// It shares number 4 with the first account field; which one applies depends on which of the two
// templates is in use.
constexpr int kPlainRate = 4;  // the rate of the stand-alone screen
// Each account row takes three consecutive field numbers. k = 0 gives account 4, name 5 and rate
// 6; k = 7 gives 25, 26 and 27. kTotal follows at 28, and the further account row takes 29 to 31.
constexpr int AccountField(int k)
{
    return kFirstAccount + 3 * k;
}
constexpr int NameField(int k)
{
    return AccountField(k) + 1;
}
constexpr int RateField(int k)
{
    return AccountField(k) + 2;
}

// Choices for the flag field. Choice 1 is read back as 'Y' and any other choice as 'N'.
const char kYesNo[] = "\001Yes,No";
// The first account of a stand-alone code.
const char kPlainAccount[] = "21042     ";

// Text that does not parse gives 0.0, the same as an empty rate. ShowTotal and EntryAccepted treat
// that value as no rate.
double ParseRate(const char* text)
{
    double value = 0.0;
    if (FxParseNumber(text, 0, &value) != 0)
        return 0.0;
    return value;
}

// A period value of the record (the record is packed: values are copied).
double HistoryValue(const TaxRecord& r, int array, int period)
{
    double value = 0.0;
    // The four arrays of 26 doubles lie end to end. Array 1, period 3 is double number 29, at byte
    // offset 232 from History.
    const auto* base = reinterpret_cast<const uint8_t*>(&r) + offsetof(TaxRecord, History);
    std::memcpy(&value, base + sizeof(double) * static_cast<size_t>(array * 26 + period),
                sizeof value);
    return value;
}

// Uses the same layout as HistoryValue and writes through memcpy, so no aligned access to the
// packed record is needed.
void SetHistoryValue(TaxRecord& r, int array, int period, double value)
{
    auto* base = reinterpret_cast<uint8_t*>(&r) + offsetof(TaxRecord, History);
    std::memcpy(base + sizeof(double) * static_cast<size_t>(array * 26 + period), &value,
                sizeof value);
}

// Formats with three decimals, as the rate fields' %8.3f format expects.
std::string RateText(double rate)
{
    char text[32];
    return FxFormatAmount(rate, text, 3);
}

class TaxEditor : public EditorFrame {
public:
    TaxEditor(TagLookUp* caller, bool interfaced)
        : EditorFrame(MakeSpec(interfaced), caller), interfaced_(interfaced)
    {
    }

    // Exit handler shared by all account fields. The field right after (number + 1) is cleared
    // when the account is blank, gets the ledger description when the account is found, and the
    // cursor stays when it is not found.
    int AccountLeft()
    {
        const int field = Form()->currentField;
        const std::string account = bwps::text::FieldTrim(FxFieldGet(Form(), field), 64);
        if (account.empty()) {
            FxFieldSet(Form(), field + 1, "");
            return FX_GO_ON;
        }
        TagAccount found{};
        if (!ValidateAccountNo(accounts_, account.c_str(), &found)) {
            ShowMessage(bwps::msg::kAccountMissing, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        FxFieldSet(Form(), field + 1,
                   bwps::text::FieldTrim(found.Description, sizeof found.Description).c_str());
        return FX_GO_ON;
    }

    // The total is recomputed each time any of the eight rate fields is left.
    int RateLeft()
    {
        ShowTotal();
        return FX_GO_ON;
    }

    // The history key uses selector 1, so it shows arrays 0 and 2.
    int HistoryKey()
    {
        return SaveThenShowHistory(*this, [this] {
            RunTaxHistory(File(), 1, static_cast<TaxRecord*>(Record()), &periods_);
        });
    }

protected:
    // The two screens differ only in screen name and window. Rights, function, audit entity,
    // messages and the caller-record flag are shared.
    static EditorSpec MakeSpec(bool interfaced)
    {
        EditorSpec s = EditorSpecOf<TaxRecord>(FileNo::TaxTable);
        if (interfaced) {
            s.screenName = "RSEditTaxCode";
            s.top = 3, s.left = 15, s.bottom = 20, s.right = 66;
        } else {
            s.screenName = "RSEditNoIntfTax";
            s.top = 9, s.left = 26, s.bottom = 14, s.right = 53;
        }
        s.auditEntity = kTaxEntity;
        s.function = kTaxFunction;
        s.deleteRight = kTaxDeleteRight;
        s.addRight = kTaxAddRight;
        s.changeRight = kTaxChangeRight;
        s.blankCodeMessage = bwps::msg::kNoTax;
        s.deleteQuestion = bwps::msg::kTaxCodeDeleteQuestion;
        s.workOnCallerRecord = true;
        return s;
    }

    std::span<const ScreenField> Template() const override
    {
        // Built once, at first use. Each field sits at index number - 1, so entries 0 to 30 hold
        // fields 1 to 31 and entry 31 stays empty as the end of the table.
        static const std::array<ScreenField, 32> kInterfaced = [] {
            std::array<ScreenField, 32> t{};
            t[0] = bwps::Field(kCode, 1, 16, "%-5sC").Flags(FX_FIELD_UPPER).Prompt(str::kTaxCode);
            t[1] = bwps::Field(kDescription, 2, 16, "%-12s").Prompt(str::kTaxDescription);
            t[2] = bwps::Field(kFlag, 3, 16, "%-3sm").Choices(kYesNo).Prompt(str::kTaxOption);
            for (int k = 0; k < kEntries; ++k) {
                // The account rows fill screen rows 5 to 12. The total is on row 13 and the
                // further account on row 15.
                const auto row = static_cast<uint8_t>(5 + k);
                t[static_cast<size_t>(AccountField(k) - 1)] =
                    bwps::Field(static_cast<uint8_t>(AccountField(k)), row, 2, "%-10sC")
                        .Flags(FX_FIELD_UPPER)
                        .Prompt(str::kTaxAccount);
                t[static_cast<size_t>(NameField(k) - 1)] =
                    bwps::Field(static_cast<uint8_t>(NameField(k)), row, 14, "%-25s")
                        .DisplayOnly()
                        .Flags(FX_FIELD_SKIP);
                t[static_cast<size_t>(RateField(k) - 1)] =
                    bwps::Field(static_cast<uint8_t>(RateField(k)), row, 40, "%8.3f")
                        .Prompt(str::kTaxRate);
            }
            t[kTotal - 1] = bwps::Field(kTotal, 13, 40, "%8.3f").DisplayOnly().Flags(FX_FIELD_SKIP);
            t[kFurtherAccount - 1] = bwps::Field(kFurtherAccount, 15, 2, "%-10sC")
                                         .Flags(FX_FIELD_UPPER)
                                         .Prompt(str::kFurtherTaxAccount);
            t[kFurtherName - 1] =
                bwps::Field(kFurtherName, 15, 14, "%-25s").DisplayOnly().Flags(FX_FIELD_SKIP);
            t[kFurtherRate - 1] = bwps::Field(kFurtherRate, 15, 40, "%8.3f").Prompt(str::kTaxRate);
            return t;
        }();
        // the stand-alone form keeps its rate in field 4; field 3 is not shown
        static constexpr std::array<ScreenField, 5> kPlain{{
            bwps::Field(kCode, 1, 14, "%-5sC").Flags(FX_FIELD_UPPER).Prompt(str::kTaxCode),
            bwps::Field(kDescription, 2, 14, "%-12s").Prompt(str::kTaxDescription),
            bwps::Field(kFlag, 0, 0, "%-1s").DisplayOnly().Flags(FX_FIELD_SKIP),
            bwps::Field(kPlainRate, 3, 14, "%8.3f").Prompt(str::kFurtherTaxRate),
            {},
        }};
        if (interfaced_)
            return kInterfaced;
        return kPlain;
    }

    // Only the interfaced template has account and rate fields to bind; the stand-alone form gets
    // no exit handlers.
    void BindFields(ScreenField* table) override
    {
        if (!interfaced_)
            return;
        for (int k = 0; k < kEntries; ++k) {
            table[AccountField(k) - 1].exitHandler =
                EditorHandler<TaxEditor, &TaxEditor::AccountLeft>;
            table[RateField(k) - 1].exitHandler = EditorHandler<TaxEditor, &TaxEditor::RateLeft>;
        }
        // The further account shares the account handler, but its rate field gets none, and
        // ShowTotal never reads it.
        table[kFurtherAccount - 1].exitHandler = EditorHandler<TaxEditor, &TaxEditor::AccountLeft>;
    }

    void BindKeys() override
    {
        // A nested editor gets no history key.
        if (!Nested())
            FxSetKeyHandler(Form(), kKeyHistory, EditorHandler<TaxEditor, &TaxEditor::HistoryKey>);
    }

    bool Prepare() override
    {
        // Without the interface record the editor does not start; EntryAccepted compares accounts
        // against it.
        if (ReadGeneralRecord(0, 0, sizeof interface_, GENERAL_KEY_INTERFACE, &interface_) != 0)
            return false;
        // Zeroed first, so a failed periods read, whose result is ignored, leaves zeros.
        std::memset(&periods_, 0, sizeof periods_);
        ReadGeneralRecord(0, 0, sizeof periods_, GENERAL_KEY_PERIODS, &periods_);
        // The accounts table stays open for the editor's run. Validation, display and the account
        // lookup all use it.
        const Status s = accounts_.Open(FileNo::Accounts);
        if (!s.Ok()) {
            s.Report();
            return false;
        }
        return true;
    }

    void DrawTexts() override
    {
        FxWindowText(Window(), 1, 2, -1, "Tax code:", 0);
        FxWindowText(Window(), 2, 2, -1, "Description:", 0);
        if (interfaced_) {
            FxWindowText(Window(), 3, 2, -1, "Flag:", 0);
            // over the eight ledger accounts and their rates
            FxWindowText(Window(), 4, 2, -1, "Account", 0);
            FxWindowText(Window(), 4, 14, -1, "Name", 0);
            FxWindowText(Window(), 4, 42, -1, "Rate %", 0);
            FxWindowText(Window(), 13, 2, -1, "Total rate:", 0);
            FxWindowText(Window(), 14, 2, -1, "Further account", 0);
        } else {
            FxWindowText(Window(), 3, 2, -1, "Rate:", 0);
        }
    }

    void ClearRecord() override
    {
        auto& r = Tax();
        std::memset(&r, 0, sizeof r);
        // A new code starts with its flag set to No.
        r.Flag = 'N';
    }

    void RecordToScreen() override
    {
        const auto& r = Tax();
        FxFieldSet(Form(), kCode, bwps::text::FieldTrim(r.Code, sizeof r.Code).c_str());
        FxFieldSet(Form(), kDescription,
                   bwps::text::FieldTrim(r.Description, sizeof r.Description).c_str());
        // Rates are stored as float and widened for formatting.
        const float total = r.TotalRate;
        if (!interfaced_) {
            FxFieldSet(Form(), kPlainRate, RateText(total).c_str());
            return;
        }
        // A flag of 'Y' selects choice 1; any other byte shows choice 2.
        FxChoiceSet(Form(), kFlag, r.Flag == 'Y' ? 1 : 2);
        FxFieldSet(Form(), kTotal, RateText(total).c_str());
        for (int k = 0; k < kEntries; ++k) {
            const auto& e = r.Entries[k];
            const float rate = e.Rate;
            ShowAccount(AccountField(k), bwps::text::FieldTrim(e.Account, sizeof e.Account),
                        RateField(k), rate);
        }
        const float further = r.FurtherRate;
        ShowAccount(kFurtherAccount,
                    bwps::text::FieldTrim(r.FurtherAccount, sizeof r.FurtherAccount), kFurtherRate,
                    further);
    }

    void ScreenToRecord() override
    {
        auto& r = Tax();
        bwps::text::PutStoredAt(bwps::FileNo::TaxTable, &r, offsetof(TaxRecord, Description),
                                sizeof r.Description, FxFieldGet(Form(), kDescription));
        if (!interfaced_) {
            // The stand-alone rate becomes both the total and entry 0's rate, and entry 0 gets the
            // fixed account kPlainAccount. The other entries are not changed.
            const float rate = static_cast<float>(ParseRate(FxFieldGet(Form(), kPlainRate)));
            r.TotalRate = rate;
            r.Entries[0].Rate = rate;
            bwps::text::Put(r.Entries[0].Account, kPlainAccount);
            return;
        }
        r.Flag = FxChoiceGet(Form(), kFlag) == 1 ? 'Y' : 'N';
        // Recomputed first, so the stored total is the sum of the eight rates now on the form. For
        // example, 5.000 and 2.500 are stored as 7.5.
        ShowTotal();
        r.TotalRate = static_cast<float>(ParseRate(FxFieldGet(Form(), kTotal)));
        for (int k = 0; k < kEntries; ++k) {
            r.Entries[k].Rate = static_cast<float>(ParseRate(FxFieldGet(Form(), RateField(k))));
            bwps::text::Put(r.Entries[k].Account,
                            bwps::text::FieldTrim(FxFieldGet(Form(), AccountField(k)), 64));
        }
        const float further = static_cast<float>(ParseRate(FxFieldGet(Form(), kFurtherRate)));
        r.FurtherRate = further;
        // FurtherRateCopy receives the same value as FurtherRate.
        r.FurtherRateCopy = further;
        bwps::text::Put(r.FurtherAccount,
                        bwps::text::FieldTrim(FxFieldGet(Form(), kFurtherAccount), 64));
    }

    // Entries are checked in row order, and the first refused one gets the focus. At least one of
    // the eight rows must hold an accepted account, and the further account is required.
    int CheckBeforeSave() override
    {
        if (!interfaced_)
            return FX_GO_ON;
        int counted = 0;
        for (int k = 0; k < kEntries; ++k) {
            bool count = false;
            if (!EntryAccepted(AccountField(k), RateField(k), &count))
                return Refuse(AccountField(k));
            counted += count ? 1 : 0;
        }
        // Eight blank rows, all with zero rates, are refused on the first account field.
        if (counted == 0) {
            ShowMessage(bwps::msg::kNoAccount, MESSAGE_DEFAULT_CONTEXT);
            return Refuse(AccountField(0));
        }
        bool further = false;
        if (!EntryAccepted(kFurtherAccount, kFurtherRate, &further))
            return Refuse(kFurtherAccount);
        if (!further) {
            ShowMessage(bwps::msg::kNoAccount, MESSAGE_DEFAULT_CONTEXT);
            return Refuse(kFurtherAccount);
        }
        return FX_GO_ON;
    }

    int CheckBeforeDelete() override
    {
        const auto& r = Tax();
        bool history = false;
        // Four arrays of 26 periods are scanned. A single non-zero value is enough to ask before
        // deleting.
        for (int a = 0; a < 4; ++a)
            for (int p = 0; p < 26; ++p)
                history = history || HistoryValue(r, a, p) != 0.0;
        if (!history)
            return FX_GO_ON;
        return AskDeleteWithTotals(bwps::msg::kHistoryPresent);
    }

    // the code, and the accounts of an interfaced company
    bool LooksUp(int field) override
    {
        return field == kCode || (interfaced_ && IsAccountField(field));
    }

    int LookUp(int field) override
    {
        // The code lookup ignores the typed text and lists tax codes from the start.
        if (field == kCode)
            return LookUpCode([](const char*, uint16_t handle, void* record) {
                return FlyTaxes(nullptr, 0, handle, record, 5, 28, 8, 38, nullptr);
            });
        TagAccount picked{};
        // A cancelled pick keeps the cursor in place. A pick sets both the account field and its
        // name field, field + 1.
        if (!FlyAccount(nullptr, 0, accounts_.Handle(), &picked, 5, 12, 13, 54, nullptr, 0))
            return FX_STAY;
        FxFieldSet(Form(), field,
                   bwps::text::FieldTrim(picked.Number, sizeof picked.Number).c_str());
        FxFieldSet(Form(), field + 1,
                   bwps::text::FieldTrim(picked.Description, sizeof picked.Description).c_str());
        return FX_LOOKUP_SET;
    }

private:
    static constexpr int kKeyHistory = FX_KEY_SHIFT_F3;

    TaxRecord& Tax() { return *static_cast<TaxRecord*>(Record()); }

    // The account fields are 4, 7, ..., 25 and 29. Field 7 gives (7 - 4) % 3 = 0 and counts; field
    // 8 does not.
    static bool IsAccountField(int field)
    {
        return field == kFurtherAccount ||
               (field >= kFirstAccount && field < kTotal && (field - kFirstAccount) % 3 == 0);
    }

    // Moves the focus to the refused field and keeps the form open.
    int Refuse(int field)
    {
        FxFocusField(Form(), field);
        return FX_STAY_FOCUSED;
    }

    void ShowAccount(int accountField, const std::string& account, int rateField, double rate)
    {
        // A blank account clears its name and rate fields too, whatever rate the record holds.
        if (account.empty()) {
            FxFieldSet(Form(), accountField, "");
            FxFieldSet(Form(), accountField + 1, "");
            FxFieldSet(Form(), rateField, "");
            return;
        }
        // A zero rate is shown empty.
        FxFieldSet(Form(), rateField, rate == 0.0 ? "" : RateText(rate).c_str());
        FxFieldSet(Form(), accountField, account.c_str());
        TagAccount found{};
        // An account missing from the ledger is shown with an empty name; it is refused only at
        // save.
        const bool known = ValidateAccountNo(accounts_, account.c_str(), &found) != 0;
        FxFieldSet(Form(), accountField + 1,
                   known
                       ? bwps::text::FieldTrim(found.Description, sizeof found.Description).c_str()
                       : "");
    }

    // The sum of the eight rates into the total; zero rates show empty.
    void ShowTotal()
    {
        double sum = 0.0;
        for (int k = 0; k < kEntries; ++k) {
            const double rate = ParseRate(FxFieldGet(Form(), RateField(k)));
            // Zero or unparsable rates are blanked on the form and add 0 to the sum.
            if (rate == 0.0)
                FxFieldSet(Form(), RateField(k), "");
            sum += rate;
        }
        FxFieldSet(Form(), kTotal, RateText(sum).c_str());
    }

    // One account entry at save: false when refused (the message shown);
    // *counted when it holds an accepted account.
    bool EntryAccepted(int accountField, int rateField, bool* counted)
    {
        *counted = false;
        const std::string account = bwps::text::FieldTrim(FxFieldGet(Form(), accountField), 64);
        // A blank account is accepted only with a zero rate, and it is then not counted.
        if (account.empty()) {
            if (ParseRate(FxFieldGet(Form(), rateField)) != 0.0) {
                ShowMessage(bwps::msg::kBlankAccount, MESSAGE_DEFAULT_CONTEXT);
                return false;
            }
            return true;
        }
        TagAccount found{};
        if (!ValidateAccountNo(accounts_, account.c_str(), &found)) {
            ShowMessage(bwps::msg::kAccountMissing, MESSAGE_DEFAULT_CONTEXT);
            return false;
        }
        // Accounts of kind 'G' are refused.
        if (found.Kind == 'G') {
            ShowMessage(bwps::msg::kGeneralAccount, MESSAGE_DEFAULT_CONTEXT);
            return false;
        }
        // Compares the trimmed account with an 11-byte account text stored at the given byte
        // offset of the interface record.
        const auto same = [&](int offset) {
            const char* stored = reinterpret_cast<const char*>(&interface_) + offset;
            return bwps::text::FieldTrim(stored, 11) == account;
        };
        // Each pair is an offset into the interface record and the message shown on a match. An
        // account equal to the text at offset 39 shows kCompanyAccount.
        const int messages[][2] = {{28, bwps::msg::kSalesAccount},
                                   {39, bwps::msg::kCompanyAccount},
                                   {50, bwps::msg::kReturnsAccount}};
        for (const auto& m : messages)
            if (same(m[0])) {
                ShowMessage(m[1], MESSAGE_DEFAULT_CONTEXT);
                return false;
            }
        // An account reported as a difference account is refused as well.
        if (IsDifferenceAccount(account.c_str()) != 0) {
            ShowMessage(bwps::msg::kAccountDifferenceAccount, MESSAGE_DEFAULT_CONTEXT);
            return false;
        }
        *counted = true;
        return true;
    }

    bool interfaced_;
    TagInterfaceRecord interface_{};
    TagPeriods periods_{};
    Table accounts_;
};

int EditTaxCode(TagLookUp* caller)
{
    // The accounting interface setting is read at each start and decides which screen runs.
    TaxEditor editor(caller, IsInterfacedToAccounting() != 0);
    return editor.Run();
}

// ---- The history screens

int RunTaxHistory(const Table& taxes, int selector, TaxRecord* tax, const TagPeriods* periods)
{
    // the selector shows arrays 0 and 2, or 1 and 3
    const int first = selector != 0 ? 0 : 1;
    const int second = selector != 0 ? 2 : 3;
    PeriodHistory h = PeriodHistoryOf(taxes, tax, periods);
    // The screen name follows the same selector: any non-zero value acts like 1.
    h.screenName = selector != 0 ? "RSEditTaxHistory" : "RSEditPTaxHistory";
    h.bottom = 20;
    h.nameField = bwps::Field(2, 1, 10, "%-10s").DisplayOnly().Flags(FX_FIELD_SKIP);
    h.code = bwps::text::FieldTrim(tax->Code, sizeof tax->Code);
    h.name = bwps::text::FieldTrim(tax->Description, sizeof tax->Description);
    // array 0 takes the sales' taxable amounts, array 1 their tax
    h.headings =
        selector != 0
            ? std::array<const char*, 4>{"Taxable", "Second", "Prior taxable", "Prior second"}
            : std::array<const char*, 4>{"Tax", "Second", "Prior tax", "Prior second"};
    // b picks the second array. With selector 1 and b set, values come from array 2; with selector
    // 0, from array 3.
    h.value = [first, second](const void* record, bool b, int period) {
        return HistoryValue(*static_cast<const TaxRecord*>(record), b ? second : first, period);
    };
    h.setValue = [first, second](void* record, bool b, int period, double value) {
        SetHistoryValue(*static_cast<TaxRecord*>(record), b ? second : first, period, value);
    };
    return RunPeriodHistory(h);
}

}  // namespace
}  // namespace bwps

extern "C" {

int RSEditTaxCode(int)
{
    return bwps::EditTaxCode(nullptr);
}

int EditTaxCodeFromList(void* lookup)
{
    return bwps::EditTaxCode(static_cast<TagLookUp*>(lookup));
}

// Exported entry point. A null tax record returns 0 without a screen, and the caller's open tax
// file handle is used as given.
int RSEditTaxHistory(uint16_t taxFile, int selector, void* tax, const void* periods)
{
    if (tax == nullptr)
        return 0;
    const bwps::Table taxes = bwps::Table::Lent(bwps::FileNo::TaxTable, taxFile);
    return bwps::RunTaxHistory(taxes, selector, static_cast<TaxRecord*>(tax),
                               static_cast<const TagPeriods*>(periods));
}

}  // extern "C"

// The numbers under which these entry points are exported.
BWPS_ORDINAL(636, RSEditTaxHistory);
BWPS_ORDINAL(637, EditTaxCodeFromList);
