// Period history of a product or a service: four periods of quantities and
// amounts, corrected on screen, with the change from the third period to
// the fourth worked out as differences and percentages.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/ordinals.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "session/ui/period_history_screen.h"

namespace bwps {
namespace {

// Key code that only the service screen releases, in BindKeys, after the base class has bound its
// keys.
constexpr int kKeyF2 = FX_KEY_F2;
constexpr int kPeriods = 4;
// Value both entry points return in place of 0: when the record is null, when RememberPosition
// fails, and, for products, when Show returns true.
constexpr int kChangeAnswer = 0x20;

// ---- products

// Columns of a product period: the record's array behind each, and whether
// it is a quantity (in the first or second unit).
constexpr int kProductColumns = 6;
// Record array behind each screen column, indexed by column. Columns 1 and 2 swap the record's
// arrays: the Amount column reads Runs[2] and Quantity 2 reads Runs[1]. Fill and Take both map
// through this table, so the two directions always agree.
constexpr int kColumnArray[kProductColumns] = {0, 2, 1, 3, 4, 5};
// These start numbers equal ProductField(4, 0) = 25 and ProductField(5, 0) = 31, so kProductChange
// + column addresses the template's Change row and kProductPercent + column its Change % row.
enum ProductField {
    kProductChange = 25,   // 25-30: period 4 minus period 3
    kProductPercent = 31,  // 31-36: that change in percent of period 3
};

// Gives the 1-based field number for a row and a column. Rows 0-3 are the periods and rows 4-5 the
// change rows. For example, period 2, column 3 gives 6*2 + 3 + 1 = 16. Callers subtract 1 to index
// the field table.
constexpr int ProductField(int period, int column)
{
    return 6 * period + column + 1;
}

// Builds one field per index of the sequence at compile time, then appends an empty ScreenField as
// the 37th entry, which closes the table.
template <std::size_t... I>
constexpr std::array<ScreenField, 37> ProductTemplate(std::index_sequence<I...>)
{
    // 36 fields: rows of periods 1-4, the change and its percentage
    constexpr auto field = [](int index) -> ScreenField {
        // Index 0-35 is split into a row and a column. Period 0 lands on screen row 3 and the
        // change rows on rows 7 and 8. Column 5 sits at 13 + 55 = 68.
        const int period = index / 6, column = index % 6;
        const auto row = static_cast<uint8_t>(period + 3);
        const auto col = static_cast<uint8_t>(13 + 11 * column);
        const auto number = static_cast<uint8_t>(index + 1);
        // Rows 4 and 5 (Change and Change %) are display-only, because PutChange writes them.
        if (period == 4)
            return bwps::Field(number, row, col, "%9.0f").DisplayOnly();
        if (period == 5)
            return bwps::Field(number, row, col, "%7.2f").DisplayOnly();
        // Columns 0 and 2 are the quantity columns that ColumnPack scales; they get the formats
        // ending in F.
        const bool quantity = column == 0 || column == 2;
        // Only the third period (index 2) shows four-decimal quantities and two-decimal amounts;
        // the other periods show whole numbers.
        if (period == 2) {
            auto f = quantity ? bwps::Field(number, row, col, "%11.4fF")
                              : bwps::Field(number, row, col, "%10.2f");
            // Net (column 5) is display-only in every period, because ColumnSix computes it.
            return column == 5 ? f.DisplayOnly() : f;
        }
        auto f = quantity ? bwps::Field(number, row, col, "%8.0fF")
                          : bwps::Field(number, row, col, "%9.0f");
        return column == 5 ? f.DisplayOnly() : f;
    };
    return {{field(static_cast<int>(I))..., ScreenField{}}};
}

constexpr auto kProductFields = ProductTemplate(std::make_index_sequence<36>{});

class ProductHistory : public PeriodHistoryScreen {
public:
    ProductHistory(Table& products, void* record)
        : PeriodHistoryScreen(
              HistorySpec<TagProduct>(FileNo::Products, "RSEditProdHist", 10, 1, 19, 79), products,
              record)
    {
    }

protected:
    std::span<const ScreenField> Template() const override { return kProductFields; }

    // Periods 1-2 get handlers only on Amount 2 and Amount 3, which feed their own Net. Periods
    // 3-4 also get handlers on columns 0-2, because every late column feeds a change row.
    void BindFields(ScreenField* table) override
    {
        for (int period = 0; period < kPeriods; ++period) {
            for (int column : {3, 4})
                table[ProductField(period, column) - 1].exitHandler =
                    period < 2 ? EditorHandler<ProductHistory, &ProductHistory::OnEarlyAmount>
                               : EditorHandler<ProductHistory, &ProductHistory::OnLateAmount>;
            if (period >= 2)
                for (int column : {0, 1, 2})
                    table[ProductField(period, column) - 1].exitHandler =
                        EditorHandler<ProductHistory, &ProductHistory::OnQuantities>;
        }
    }

    void DrawTexts() override
    {
        // The base texts are drawn first, then the row and column labels.
        PeriodHistoryScreen::DrawTexts();
        static const char* const kRows[] = {"Period 1", "Period 2", "Period 3",
                                            "Period 4", "Change",   "Change %"};
        // Labels go on screen rows 3-8, the same rows the template gives the fields (period + 3).
        for (int i = 0; i < 6; ++i)
            FxWindowText(Window(), i + 3, 2, -1, kRows[i], 0);
        // over each column; the last is the fourth less the fifth
        static const char* const kColumns[] = {"Quantity", "Amount",   "Quantity 2",
                                               "Amount 2", "Amount 3", "Net"};
        // Headings go on row 2, one position right of each field column (13 + 11*column).
        for (int column = 0; column < kProductColumns; ++column)
            FxWindowText(Window(), 2, 14 + 11 * column, -1, kColumns[column], 0);
    }

    void Fill() override
    {
        // Fill reads the held record, while Take writes into the record it is passed.
        const auto& r = Held<TagProduct>();
        for (int period = 0; period < kPeriods; ++period)
            for (int column = 0; column < kProductColumns; ++column) {
                const double value = r.Runs[kColumnArray[column]][period];
                PutNumber(ProductField(period, column), value, ColumnPack(column));
            }
        // Net is recomputed from the screen rather than shown as stored. This runs after every
        // field is filled, because ColumnSix and the change code read their inputs back from the
        // fields.
        ColumnSix(0);
        ColumnSix(1);
        // The result is ignored here. A failed quantity read still shows the message and moves
        // focus.
        QuantityChanges();
        LateAmountChanges();
    }

    // Reads all 24 editable fields back in period order. At the first field GetNumber rejects, it
    // shows the message, focuses that field and returns false. The periods and columns already
    // read stay stored in the record.
    bool Take(void* record) override
    {
        auto& r = *static_cast<TagProduct*>(record);
        for (int period = 0; period < kPeriods; ++period)
            for (int column = 0; column < kProductColumns; ++column) {
                const int field = ProductField(period, column);
                double value = 0.0;
                if (!GetNumber(field, &value, ColumnPack(column))) {
                    Refuse(field);
                    return false;
                }
                r.Runs[kColumnArray[column]][period] = value;
            }
        return true;
    }

private:
    // Returns the scale passed to GetNumber and PutNumber: Pack of the first or second unit factor
    // for columns 0 and 2, and 1 for every other column.
    int ColumnPack(int column)
    {
        const auto& r = Held<TagProduct>();
        if (column == 0)
            return Pack(r.UnitFactor);
        if (column == 2)
            return Pack(static_cast<int>(r.SecondUnitFactor));
        return 1;
    }

    void Refuse(int field)
    {
        ShowMessage(bwps::msg::kBadQuantity, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(Form(), field);
    }

    // Column 6 of a period: column 4 minus column 5.
    void ColumnSix(int period)
    {
        // Example: for period 0, Amount 2 = 500 and Amount 3 = 120 put 380 into field 6.
        PutNumber(ProductField(period, 5),
                  Amount(ProductField(period, 3)) - Amount(ProductField(period, 4)));
    }

    // Writes the change of one column into field 25 + column and its percentage of base into field
    // 31 + column.
    void PutChange(int column, double later, double base)
    {
        const double change = Change(later, base);
        PutNumber(kProductChange + column, change);
        PutNumber(kProductPercent + column, Percent(change, base));
    }

    // Columns 1-3 of periods 3 and 4; quantities in whole units.
    bool QuantityChanges()
    {
        // Both quantities are read with the column's pack and divided by it before the change is
        // taken. With a pack of 12, read values of 240 and 300 give a change worked out on 20 and
        // 25.
        for (int column : {0, 2}) {
            const int pack = ColumnPack(column);
            double base = 0.0, later = 0.0;
            if (!GetNumber(ProductField(2, column), &base, pack)) {
                Refuse(ProductField(2, column));
                return false;
            }
            if (!GetNumber(ProductField(3, column), &later, pack)) {
                Refuse(ProductField(3, column));
                return false;
            }
            PutChange(column, later / pack, base / pack);
        }
        // The Amount column needs no pack, so it goes through Amount directly.
        PutChange(1, Amount(ProductField(3, 1)), Amount(ProductField(2, 1)));
        return true;
    }

    // Columns 4-6 of periods 3 and 4.
    void LateAmountChanges()
    {
        // The Nets of periods 3 and 4 are recomputed first, so the column 5 change uses fresh
        // values.
        ColumnSix(2);
        ColumnSix(3);
        for (int column : {3, 4, 5})
            PutChange(column, Amount(ProductField(3, column)), Amount(ProductField(2, column)));
    }

    // Bound only to fields 4, 5, 10 and 11. Field 6 or lower means period 1, anything above means
    // period 2.
    int OnEarlyAmount()
    {
        ColumnSix(Form()->currentField <= 6 ? 0 : 1);
        Keep();
        return FX_GO_ON;
    }
    int OnLateAmount()
    {
        LateAmountChanges();
        Keep();
        return FX_GO_ON;
    }
    int OnQuantities()
    {
        // On a bad quantity, focus stays on the field instead of moving on.
        const bool ok = QuantityChanges();
        Keep();
        return ok ? FX_GO_ON : FX_STAY_FOCUSED;
    }
};

// ---- services

enum ServiceField {
    // The derived fields sit on screen rows 8 (change) and 9 (percent). Row 7 is left blank.
    kServiceQuantityChange = 9,
    kServiceAmountChange = 10,
    kServiceQuantityPercent = 11,
    kServiceAmountPercent = 12,
};

// Quantity and amount alternate by period: period 0 uses fields 1 and 2, and period 3 uses fields
// 7 and 8.
constexpr int QuantityField(int period)
{
    return 2 * period + 1;
}
constexpr int AmountField(int period)
{
    return 2 * period + 2;
}

// Rows 3-6 hold the periods. Only the third period has four-decimal quantities and a wider amount
// field. The empty entry ends the table.
constexpr std::array<ScreenField, 13> kServiceFields{{
    bwps::Field(1, 3, 13, "%8.0fF"),
    bwps::Field(2, 3, 26, "%9.0f"),
    bwps::Field(3, 4, 13, "%8.0fF"),
    bwps::Field(4, 4, 26, "%9.0f"),
    bwps::Field(5, 5, 13, "%11.4fF"),
    bwps::Field(6, 5, 26, "%12.2f"),
    bwps::Field(7, 6, 13, "%8.0fF"),
    bwps::Field(8, 6, 26, "%9.0f"),
    bwps::Field(9, 8, 13, "%8.0f").DisplayOnly(),
    bwps::Field(10, 8, 26, "%9.0f").DisplayOnly(),
    bwps::Field(11, 9, 13, "%7.2f").DisplayOnly(),
    bwps::Field(12, 9, 26, "%7.2f").DisplayOnly(),
    {},
}};

class ServiceHistory : public PeriodHistoryScreen {
public:
    ServiceHistory(Table& services, void* record)
        : PeriodHistoryScreen(
              HistorySpec<ServiceRecord>(FileNo::Services, "RSEditServHist", 7, 0, 19, 78),
              services, record)
    {
    }

protected:
    std::span<const ScreenField> Template() const override { return kServiceFields; }

    void BindFields(ScreenField* table) override
    {
        // Covers fields 5-8, the quantity and amount of periods 3 and 4, which are the only inputs
        // to the change rows.
        for (int field = QuantityField(2); field <= AmountField(3); ++field)
            table[field - 1].exitHandler = EditorHandler<ServiceHistory, &ServiceHistory::OnLate>;
    }

    void BindKeys() override
    {
        PeriodHistoryScreen::BindKeys();
        FxReleaseKey(Form(), kKeyF2);
    }

    void DrawTexts() override
    {
        PeriodHistoryScreen::DrawTexts();
        static const char* const kRows[] = {"Period 1", "Period 2", "Period 3", "Period 4",
                                            "",         "Change",   "Change %"};
        // The empty label keeps row 7 blank, matching the gap in the field table.
        for (int i = 0; i < 7; ++i)
            if (kRows[i][0] != '\0')
                FxWindowText(Window(), i + 3, 2, -1, kRows[i], 0);
        FxWindowText(Window(), 2, 14, -1, "Quantity", 0);
        FxWindowText(Window(), 2, 29, -1, "Amount", 0);
    }

    void Fill() override
    {
        const auto& r = Held<ServiceRecord>();
        // The record's arrays are indexed period + 1, so indexes 1-4 show on screen and index 0 is
        // not touched by this screen.
        const int pack = Pack(r.UnitFactor);
        for (int period = 0; period < kPeriods; ++period) {
            PutNumber(QuantityField(period), r.Quantities[period + 1], pack);
            PutNumber(AmountField(period), r.Amounts[period + 1]);
        }
        // The result is ignored; a bad quantity only shows the message.
        Changes();
    }

    bool Take(void* record) override
    {
        auto& r = *static_cast<ServiceRecord*>(record);
        // The pack comes from the target record, while Fill takes it from the held record.
        const int pack = Pack(r.UnitFactor);
        for (int period = 0; period < kPeriods; ++period) {
            double quantity = 0.0;
            // Only quantities are checked. An amount is taken through Amount without a failure
            // path. Periods stored before a failure stay stored.
            if (!GetNumber(QuantityField(period), &quantity, pack)) {
                Refuse(QuantityField(period));
                return false;
            }
            r.Quantities[period + 1] = quantity;
            r.Amounts[period + 1] = Amount(AmountField(period));
        }
        return true;
    }

private:
    void Refuse(int field)
    {
        ShowMessage(bwps::msg::kBadQuantity, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(Form(), field);
    }

    bool Changes()
    {
        const int pack = Pack(Held<ServiceRecord>().UnitFactor);
        double base = 0.0, later = 0.0;
        if (!GetNumber(QuantityField(2), &base, pack)) {
            Refuse(QuantityField(2));
            return false;
        }
        if (!GetNumber(QuantityField(3), &later, pack)) {
            Refuse(QuantityField(3));
            return false;
        }
        // Example: with a pack of 10, base 50 and later 80 give a change worked out on 5 and 8,
        // and a percentage of base 5.
        const double units = Change(later / pack, base / pack);
        PutNumber(kServiceQuantityChange, units);
        PutNumber(kServiceQuantityPercent, Percent(units, base / pack));
        const double amountBase = Amount(AmountField(2));
        const double amount = Change(Amount(AmountField(3)), amountBase);
        PutNumber(kServiceAmountChange, amount);
        PutNumber(kServiceAmountPercent, Percent(amount, amountBase));
        return true;
    }

    int OnLate()
    {
        const bool ok = Changes();
        Keep();
        return ok ? FX_GO_ON : FX_STAY_FOCUSED;
    }
};

}  // namespace
}  // namespace bwps

extern "C" {

// Exported entry point. A null product returns at once without a screen. The file handle is lent
// to a Table for the screen's lifetime. If the screen cannot remember its position, it is not
// shown.
int RSEditProdHist(uint16_t productFile, void* product)
{
    if (product == nullptr)
        return bwps::kChangeAnswer;
    bwps::Table products = bwps::Table::Lent(bwps::FileNo::Products, productFile);
    bwps::ProductHistory screen(products, product);
    if (!screen.RememberPosition())
        return bwps::kChangeAnswer;
    return screen.Show() ? bwps::kChangeAnswer : 0;
}

int RSEditServHist(uint16_t serviceFile, void* service)
{
    if (service == nullptr)
        return bwps::kChangeAnswer;
    bwps::Table services = bwps::Table::Lent(bwps::FileNo::Services, serviceFile);
    bwps::ServiceHistory screen(services, service);
    if (!screen.RememberPosition())
        return bwps::kChangeAnswer;
    // The service entry point ignores Show's result and returns 0 whenever the screen was shown.
    screen.Show();
    return 0;
}

}  // extern "C"

// Exports each entry point under a fixed ordinal.
BWPS_ORDINAL(620, RSEditProdHist);
BWPS_ORDINAL(632, RSEditServHist);
