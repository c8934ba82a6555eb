// The tender list that the interface settings open on the tender field. The
// customers folder, which keeps the tenders' editor, sets it as the library
// loads; without it the field's lookup picks nothing.
#pragma once

#include "bwps/editor_frame.h"
#include "bwps/lookups.h"

namespace bwps::setup {

struct TenderListEntries {
    // A lookup over the tenders: non-zero when one was picked.
    decltype(&LookupTender) lookup;
    // The tenders' editor run from the list's F8 and F9.
    decltype(&EditTendersFromList) editFromList;
};
bool SetTenderListEntries(const TenderListEntries& entries);

}  // namespace bwps::setup
