// The tender list that the interface settings open on the tender field. The
// customers folder, which keeps the tenders' editor, sets it as the library
// loads; without it the field's lookup picks nothing.
#pragma once

#include <cstdint>

namespace bwps::setup {

struct TenderListEntries {
    // A lookup over the tenders (see LookupTender): non-zero when one was
    // picked into `record`.
    int (*lookup)(const char* startText, int restorePosition, uint16_t handle, void* record,
                  uint16_t row, uint16_t column, uint16_t height, uint16_t width,
                  int (*editor)(void*));
    // The tenders' editor run from the list's F8 and F9.
    int (*editFromList)(void* lookup);
};
bool SetTenderListEntries(const TenderListEntries& entries);

}  // namespace bwps::setup
