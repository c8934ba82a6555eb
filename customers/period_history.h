// The screen of a record's period totals, kept by the salesperson and the
// tax-code editors: thirteen periods in four columns (array A and array B
// of the current year, then of the prior year), a total under each column
// kept up as values change, and F10 writing the values into the record
// through the caller's open file (on the record the file stands on: a
// change made at another station meanwhile is a conflict, not overwritten).
#ifndef BWPS_CUSTOMERS_PERIOD_HISTORY_H
#define BWPS_CUSTOMERS_PERIOD_HISTORY_H

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "bwps/editor_frame.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "bwps/table.h"
#include "fx.h"

namespace bwps {

struct PeriodHistory {
    const char* screenName = "";
    int bottom = 20;          // the window's last row
    ScreenField nameField{};  // field 2: the name beside the code
    std::string code, name;   // shown at the top
    // over the columns: A and B of the current year, then of the prior year
    std::array<const char*, 4> headings{"", "", "", ""};
    const Table* file = nullptr;  // the caller's open file, standing on the record
    void* record = nullptr;       // the caller's record: rewritten after a save
    size_t recordLength = 0;
    size_t codeOffset = 0, codeLength = 0;  // key 0 of the record
    const TagPeriods* periods = nullptr;    // the periods open for entry
    // A value of array B (second) or A, period 0-25 (13 and on: the prior
    // year), as shown and as stored.
    std::function<double(const void* record, bool second, int period)> value;
    std::function<void(void* record, bool second, int period, double value)> setValue;
};

// The screen over a record with its code in key 0, the file standing on it.
template <class Record>
PeriodHistory PeriodHistoryOf(const Table& file, Record* record, const TagPeriods* periods)
{
    PeriodHistory h;
    h.file = &file;
    h.record = record;
    h.recordLength = sizeof(Record);
    h.codeOffset = offsetof(Record, Code);
    h.codeLength = sizeof record->Code;
    h.periods = periods;
    return h;
}

// 1 after a save, else FX_STAY as the screen closed; 0 when it could not be
// set up.
int RunPeriodHistory(const PeriodHistory& history);

// The history key of an editor: the record saved first (nothing without a
// code), then the screen shown over it. The answer of the save.
int SaveThenShowHistory(EditorFrame& editor, const std::function<void()>& show);

// The delete check of a record that holds period totals: the question
// asked, FX_GO_ON to delete.
int AskDeleteWithTotals(int message);

}  // namespace bwps

#endif
