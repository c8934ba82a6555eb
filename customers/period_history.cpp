/*
 * Runs the period-totals screen over a caller's record. The record's 52 stored values (arrays A
 * and B, periods 0-25) are read through the caller's value function into 52 entry fields, laid out
 * as 13 rows by 4 columns, with a display-only total under each column. Entry and exit handlers on
 * every value field keep that column's total in step by adding only the change made in the field.
 * The save key writes every field into a copy of the record through setValue and updates the file
 * on key 0. Only after that succeeds is the copy put back into the caller's record. The handlers
 * reach the screen through gHistory, which RunPeriodHistory sets for the run and restores
 * afterwards.
 */
#include "customers/period_history.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bwps/messages.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace bwps {
namespace {

constexpr int kPeriodsShown = 13;
constexpr int kFirstValue = 3;
// Fields 3 to 54 hold the values column by column, 13 to a column; fields 55 to 58 hold the four
// column totals in the same column order.
constexpr int kFirstTotal = kFirstValue + 4 * kPeriodsShown;  // 55
constexpr int kAmountWidth = 12;                              // "%12.2f"

// Everything one run of the screen needs; table is indexed by field number minus one, so field 1
// (the code) sits at index 0 and the last total, field 58, at index 57.
struct HistoryScreen {
    FxContext fx{};
    FxForm form{};
    FxWindow window{};
    std::array<ScreenField, 59> table{};
    const PeriodHistory* history = nullptr;
    std::string entered;
    int answer = 0;
};

// The screen being run, for the key and field handlers that receive only a void pointer; a nested
// run saves and restores it.
HistoryScreen* gHistory = nullptr;

double Number(const char* text)
{
    double value = 0;
    // Text that does not parse counts as zero, both when a total is adjusted and when the value is
    // saved.
    if (FxParseNumber(text, 0, &value) != 0)
        value = 0;
    return value;
}

// Column c (0-3) of field f: A current, B current, A prior, B prior.
int ColumnOf(int field)
{
    return (field - kFirstValue) / kPeriodsShown;
}
int RowOf(int field)
{
    return (field - kFirstValue) % kPeriodsShown;
}
bool SecondOf(int field)
{
    return ColumnOf(field) % 2 != 0;
}
int PeriodOf(int field)
{
    // Worked example: field 45 gives column (45 - 3) / 13 = 3 and row 42 % 13 = 3, so it is array
    // B of the prior year, period 3 + 13 = 16.
    return RowOf(field) + (ColumnOf(field) >= 2 ? kPeriodsShown : 0);
}

int HistoryValueEntered(void*)
{
    // The field's text as it stood on entry, so that the exit handler can add just the change to
    // the total.
    gHistory->entered = FxFieldGet(&gHistory->form, gHistory->form.currentField);
    return FX_GO_ON;
}

int HistoryValueLeft(void*)
{
    HistoryScreen& h = *gHistory;
    const int field = h.form.currentField;
    const double now = Number(FxFieldGet(&h.form, field));
    const double before = Number(h.entered.c_str());
    const int total = kFirstTotal + ColumnOf(field);
    char text[32];
    // The total moves by the difference: a total of 100.00, with the field entered as 10.00 and
    // left as 25.00, becomes 115.00; totals are never summed afresh while the screen runs.
    const double sum = Number(FxFieldGet(&h.form, total)) + (now - before);
    FxFieldSet(&h.form, total, FxFormatAmount(sum, text, 2));
    // Taking the new text as the base means a second exit without a fresh entry adds nothing.
    h.entered = FxFieldGet(&h.form, field);
    return FX_GO_ON;
}

int HistorySave(void*)
{
    HistoryScreen& h = *gHistory;
    const PeriodHistory& p = *h.history;
    // The values are written into a copy, so a failed write leaves the caller's record as it was.
    std::vector<uint8_t> work(static_cast<const uint8_t*>(p.record),
                              static_cast<const uint8_t*>(p.record) + p.recordLength);
    // Every value field is stored, the rows locked for closed periods included; those still hold
    // the values loaded from the record.
    for (int f = kFirstValue; f < kFirstTotal; ++f)
        p.setValue(work.data(), SecondOf(f), PeriodOf(f), Number(FxFieldGet(&h.form, f)));
    Table file;
    // Borrows the caller's already open file, which stands on the record being updated.
    file.Borrow(p.file->File(), *p.file);
    KeyBuffer key;
    // The key is the record's code bytes taken from the updated copy, at the offset and length the
    // caller gave.
    std::memcpy(key.bytes, work.data() + p.codeOffset, p.codeLength);
    const Status s = file.Write(B_UPDATE, work.data(), static_cast<int>(work.size()), &key);
    if (!s.Ok()) {
        s.Report();
        return s.Is(B_CONFLICT) || s.Is(B_DUPLICATE_KEY) ? FX_RECORD_DONE : FX_STAY;
    }
    // Only after a successful write is the caller's record brought in line with the file; answer
    // then makes RunPeriodHistory return 1.
    std::memcpy(p.record, work.data(), work.size());
    h.answer = 1;
    return FX_LEAVE;
}

// Over each column its heading, ending where its amounts end; the period
// numbers down the left and the totals' row named.
void DrawHeadings(FxWindow& window, const PeriodHistory& history)
{
    for (int c = 0; c < 4; ++c) {
        const char* text = history.headings[static_cast<size_t>(c)];
        // Each heading is right-aligned on the end of its 12-wide amount column, which starts at
        // 10 + 16c: a 9-character heading over column 1 starts at 26 + 12 - 9 = 29.
        const int column = 10 + 16 * c + kAmountWidth - static_cast<int>(std::strlen(text));
        FxWindowText(&window, 2, column, -1, text, 0);
    }
    FxWindowText(&window, 2, 2, -1, "Period", 0);
    char number[8];
    for (int row = 0; row < kPeriodsShown; ++row) {
        // Period numbers 1 to 13 go beside rows 3 to 15; the totals row is row 17.
        std::snprintf(number, sizeof number, "%5d", row + 1);
        FxWindowText(&window, 3 + row, 2, -1, number, 0);
    }
    FxWindowText(&window, 17, 2, -1, "Totals", 0);
}

}  // namespace

int RunPeriodHistory(const PeriodHistory& history)
{
    HistoryScreen h;
    h.history = &history;
    h.table[0] = bwps::Field(1, 1, 2, "%-5sC").DisplayOnly().Flags(FX_FIELD_SKIP);
    h.table[1] = history.nameField;
    for (int f = kFirstValue; f < kFirstTotal + 4; ++f) {
        // Value fields take their column and row from their field number; the four totals, fields
        // 55 to 58, sit on row 17 under columns 0 to 3.
        const int column = f < kFirstTotal ? ColumnOf(f) : f - kFirstTotal;
        const auto row = static_cast<uint8_t>(f < kFirstTotal ? 3 + RowOf(f) : 17);
        auto spec = bwps::Field(static_cast<uint8_t>(f), row,
                                static_cast<uint8_t>(10 + 16 * column), "%12.2f");
        if (f < kFirstTotal)
            spec.Entry(HistoryValueEntered).Exit(HistoryValueLeft);
        else
            spec.DisplayOnly().Flags(FX_FIELD_SKIP);
        h.table[static_cast<size_t>(f - 1)] = spec;
    }
    HistoryScreen* outer = gHistory;
    gHistory = &h;
    FxAppBegin(&h.fx);
    int result = 0;
    // The form load counts as done when nonzero and the window creation when zero; if either
    // fails, nothing is shown and the result stays 0.
    if (FxFormLoad(&h.form, h.table.data(), 1) != 0 &&
        FxWindowCreate(&h.window, 2, 1, history.bottom, 78, 1, 0, ' ', nullptr) == 0) {
        FxWindowSetName(&h.window, history.screenName);
        SetupStandardScreen(&h.form, 0, 0);
        FxSetKeyHandler(&h.form, kKeySave, HistorySave);
        FxWindowAttachForm(&h.window, &h.form, 0);
        DrawHeadings(h.window, history);
        FxFieldSet(&h.form, 1, history.code.c_str());
        FxFieldSet(&h.form, 2, history.name.c_str());
        const TagPeriods* periods = history.periods;
        // A period count that is missing, zero or above 13 opens all thirteen rows; otherwise the
        // rows from count on are shown but locked.
        const int count =
            periods != nullptr && periods->Count > 0 && periods->Count <= kPeriodsShown
                ? periods->Count
                : kPeriodsShown;
        double totals[4] = {};
        char text[32];
        for (int f = kFirstValue; f < kFirstTotal; ++f) {
            const double value = history.value(history.record, SecondOf(f), PeriodOf(f));
            // The starting totals include the locked rows, so each total is the sum of all
            // thirteen periods of its column.
            totals[ColumnOf(f)] += value;
            FxFieldSet(&h.form, f, FxFormatAmount(value, text, 2));
            if (RowOf(f) >= count)
                FxFieldSetDisplayOnly(&h.form, f, 1);
        }
        for (int c = 0; c < 4; ++c)
            FxFieldSet(&h.form, kFirstTotal + c, FxFormatAmount(totals[c], text, 2));
        FxAppRun(&h.fx, 1);
        // answer is set only by a successful save, so any other way out of the screen gives
        // FX_STAY.
        result = h.answer != 0 ? 1 : FX_STAY;
        FxWindowClose(&h.window, 1);
    }
    FxAppEnd(&h.fx);
    gHistory = outer;
    return result;
}

int SaveThenShowHistory(EditorFrame& editor, const std::function<void()>& show)
{
    // A record with an empty screen code is neither saved nor shown: FX_STAY is returned.
    if (editor.ScreenCode().empty())
        return FX_STAY;
    const int saved = editor.Save();
    // Any answer from the save other than FX_RECORD_DONE or FX_LEAVE is passed back, and the
    // history is not shown.
    if (saved != FX_RECORD_DONE && saved != FX_LEAVE)
        return saved;
    show();
    return saved;
}

int AskDeleteWithTotals(int message)
{
    // Continue (1) is the preselected choice; any other answer, such as Cancel, gives FX_STAY and
    // the record is kept.
    int choice = 1;
    AskMessage(message, MESSAGE_DEFAULT_CONTEXT, &choice, "\001 Continue,Cancel",
               LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0, 0);
    return choice == 1 ? FX_GO_ON : FX_STAY;
}

}  // namespace bwps
