// Period history of a customer or vendor record: four slots of sales
// counts and amounts side by side, the change from slot 2 to slot 3 and its
// percentage worked out on screen. The fifth slot of every array is kept as
// it is.
#include <array>
#include <cstddef>

#include "bwps/ordinals.h"
#include "bwps/records/masters.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "bwps/string_names.h"
#include "session/ui/period_history_screen.h"

namespace bwps {
namespace {

// Only slots 0-3 are shown, filled and taken, so the record's fifth slot is never read or written
// here.
constexpr int kShownSlots = 4;
constexpr int kRows = 6;
constexpr int kBaseSlot = 2;   // the changes run from this slot
constexpr int kLaterSlot = 3;  // to this one
constexpr int kChangeAnswer = 0x20;

enum Row {
    kCountA = 1,
    kCountB,
    kAmountA,
    kAmountB,
    kAmountC,
    kBMinusC
};
enum Field {
    kChange = 25,
    kPercent = 31,
    kCode = 37,
    kName = 38
};

// Fields run six per slot: slot 0 uses 1-6 and slot 3 uses 19-24, so the change fields follow at
// 25-30, the percents at 31-36, then code 37 and name 38.
constexpr int SlotField(int slot, int row)
{
    return 6 * slot + row;
}

// Both tables: fields 1-23 carry the kind's prompt.
template <uint16_t Prompt>
constexpr std::array<ScreenField, 39> MakeTemplate()
{
    std::array<ScreenField, 39> t{};
    for (int slot = 0; slot < kShownSlots; ++slot) {
        for (int row = 1; row <= kRows; ++row) {
            const auto number = static_cast<uint8_t>(SlotField(slot, row));
            const auto r = static_cast<uint8_t>(row + 2);
            // Columns step 11 per slot from 12, and slot 3 is pushed 3 further: 12, 23, 34, 48.
            const auto c = static_cast<uint8_t>(12 + 11 * slot + (slot == kLaterSlot ? 3 : 0));
            // Rows 1-2 are counts. Amounts of slot 2 get two decimals in 12 columns; amounts of
            // the other slots get no decimals in 9 columns.
            FieldSpec f = row <= kCountB      ? bwps::Field(number, r, c, "%6ld")
                          : slot == kBaseSlot ? bwps::Field(number, r, c, "%12.2f")
                                              : bwps::Field(number, r, c, "%9.0f");
            // Row 6 is computed, so it is display only; every other slot field gets the kind's
            // prompt.
            if (row == kBMinusC)
                f.DisplayOnly();
            else
                f.Prompt(Prompt);
            // Field n is stored at index n-1, and the table is indexed by field number minus one
            // throughout.
            t[static_cast<size_t>(number - 1)] = f;
        }
    }
    for (int row = 1; row <= kRows; ++row) {
        const auto r = static_cast<uint8_t>(row + 2);
        const auto change = static_cast<uint8_t>(kChange + row - 1);
        const auto percent = static_cast<uint8_t>(kPercent + row - 1);
        // The change column uses the count format for rows 1-2 and the whole-amount format for
        // rows 3-6. The percent column always shows two decimals.
        t[change - 1] = row <= kCountB ? bwps::Field(change, r, 60, "%6ld").DisplayOnly()
                                       : bwps::Field(change, r, 60, "%9.0f").DisplayOnly();
        t[percent - 1] = bwps::Field(percent, r, 70, "%7.2f").DisplayOnly();
    }
    t[kCode - 1] = bwps::Field(kCode, 1, 12, "%-10sC").DisplayOnly();
    t[kName - 1] = bwps::Field(kName, 1, 24, "%-40s").DisplayOnly();
    return t;
}

constexpr auto kCustomerFields = MakeTemplate<str::kCustomerHistoryFigure>();
// The vendor's fields take the number no string has: the prompt line stays
// empty on them.
constexpr auto kVendorFields = MakeTemplate<kShownOnlyPrompt>();

class CustomerHistory : public PeriodHistoryScreen {
public:
    // The customer flag picks the file, the name and one number of the spec (21 or 19); the other
    // numbers are the same for both kinds.
    CustomerHistory(bool customer, Table& file, void* record)
        : PeriodHistoryScreen(
              HistorySpec<CustomerRecord>(customer ? FileNo::Customers : FileNo::Vendors,
                                          customer ? "RSEditCustHist" : "RSEditVendHist", 11, 1,
                                          customer ? 21 : 19, 79),
              file, record),
          customer_(customer)
    {
    }

protected:
    std::span<const ScreenField> Template() const override
    {
        return customer_ ? std::span<const ScreenField>(kCustomerFields)
                         : std::span<const ScreenField>(kVendorFields);
    }

    void BindFields(ScreenField* table) override
    {
        // Only the editable rows 1-5 get the exit handler, so leaving any of them recomputes the
        // totals; row 6 is display only.
        for (int slot = 0; slot < kShownSlots; ++slot)
            for (int row = kCountA; row <= kAmountC; ++row)
                table[SlotField(slot, row) - 1].exitHandler =
                    EditorHandler<CustomerHistory, &CustomerHistory::OnLeave>;
    }

    void DrawTexts() override
    {
        PeriodHistoryScreen::DrawTexts();
        // For a vendor, rows 5 and 6 are set to state 2 in every slot and in the change and
        // percent columns.
        if (!customer_) {
            // a vendor has no amount C and so no row 6
            for (int row : {kAmountC, kBMinusC}) {
                for (int slot = 0; slot < kShownSlots; ++slot)
                    FxFieldSetState(Form(), SlotField(slot, row), 2);
                FxFieldSetState(Form(), kChange + row - 1, 2);
                FxFieldSetState(Form(), kPercent + row - 1, 2);
            }
        }
        static const char* const kTexts[] = {"Sales",    "No amount", "Sales amt",
                                             "Payments", "Layaways",  "Net"};
        // A vendor labels only the first four rows, which are the ones it keeps in use.
        for (int row = 0; row < (customer_ ? kRows : kAmountB); ++row)
            FxWindowText(Window(), row + 3, 1, -1, kTexts[row], 0);
        struct Heading {
            int column;
            const char* text;
        };
        static constexpr Heading kHeadings[] = {{12, "Period 1"}, {23, "Period 2"},
                                                {36, "Period 3"}, {48, "Period 4"},
                                                {60, "Change"},   {70, "Change %"}};
        for (const Heading& h : kHeadings)
            FxWindowText(Window(), 2, h.column, -1, h.text, 0);
    }

    void Fill() override
    {
        const auto& r = Held<CustomerRecord>();
        ShowText(kCode, r.Code);
        ShowText(kName, r.Name);
        for (int slot = 0; slot < kShownSlots; ++slot) {
            PutCount(SlotField(slot, kCountA), r.Invoices[slot]);
            PutCount(SlotField(slot, kCountB), r.ZeroInvoices[slot]);
            PutNumber(SlotField(slot, kAmountA), r.Sales[slot]);
            PutNumber(SlotField(slot, kAmountB), r.Payments[slot]);
            // A vendor never shows Layaways, so amount C keeps what the template gives it.
            if (customer_)
                PutNumber(SlotField(slot, kAmountC), r.Layaways[slot]);
        }
        // Recomputing after loading makes row 6 and the change columns match the loaded values
        // before any edit.
        Recompute();
    }

    bool Take(void* record) override
    {
        // Both kinds are cast to CustomerRecord; a vendor's Layaways are left untouched.
        auto& r = *static_cast<CustomerRecord*>(record);
        for (int slot = 0; slot < kShownSlots; ++slot) {
            r.Invoices[slot] = Count(SlotField(slot, kCountA));
            r.ZeroInvoices[slot] = Count(SlotField(slot, kCountB));
            r.Sales[slot] = Amount(SlotField(slot, kAmountA));
            r.Payments[slot] = Amount(SlotField(slot, kAmountB));
            if (customer_)
                r.Layaways[slot] = Amount(SlotField(slot, kAmountC));
        }
        return true;
    }

private:
    double Value(int slot, int row)
    {
        const int field = SlotField(slot, row);
        // Counts are read as integers and widened to double, so counts and amounts share the same
        // arithmetic.
        return row <= kCountB ? static_cast<double>(Count(field)) : Amount(field);
    }

    // Row 6 of every slot, the changes of the shown rows and their percentages.
    void Recompute()
    {
        if (customer_)
            for (int slot = 0; slot < kShownSlots; ++slot)
                PutNumber(SlotField(slot, kBMinusC), Value(slot, kAmountB) - Value(slot, kAmountC));
        // A vendor stops at row 4 because it leaves rows 5 and 6 out of use.
        const int lastRow = customer_ ? kBMinusC : kAmountB;
        for (int row = kCountA; row <= lastRow; ++row) {
            const double base = Value(kBaseSlot, row);
            const double change = Change(Value(kLaterSlot, row), base);
            // Count rows truncate the change to int32_t, so a change of 2.0 shows as 2 and any
            // fraction is dropped.
            if (row <= kCountB)
                PutCount(kChange + row - 1, static_cast<int32_t>(change));
            else
                PutNumber(kChange + row - 1, change);
            PutNumber(kPercent + row - 1, Percent(change, base));
        }
    }

    int OnLeave()
    {
        // Every exit from an editable field recomputes all derived rows, then calls Keep, before
        // letting the cursor move on.
        Recompute();
        Keep();
        return FX_GO_ON;
    }

    bool customer_;
};

}  // namespace
}  // namespace bwps

extern "C" int RSEditCustHist(int fileNumber, uint16_t masterFile, void* master)
{
    // With no master record there is nothing to edit, and the fixed answer comes back at once.
    if (master == nullptr)
        return bwps::kChangeAnswer;
    // Any file number other than the customer file opens the vendor file.
    const bool customer = fileNumber == bwps::No(bwps::FileNo::Customers);
    bwps::Table file =
        bwps::Table::Lent(customer ? bwps::FileNo::Customers : bwps::FileNo::Vendors, masterFile);
    bwps::CustomerHistory screen(customer, file, master);
    // If RememberPosition fails, the screen is never shown and the same answer is returned as
    // after a change.
    if (!screen.RememberPosition())
        return bwps::kChangeAnswer;
    // A true result from Show yields kChangeAnswer, and false yields 0.
    return screen.Show() ? bwps::kChangeAnswer : 0;
}

BWPS_ORDINAL(603, RSEditCustHist);
