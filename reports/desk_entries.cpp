// Sets the desk tools that the session's global keys and record notes open.
#include "bwps/desk_tools.h"
#include "bwps/screens.h"
#include "session/ui/upper_entries.h"

namespace {
const bool kDeskToolsSet =
    bwps::session::SetDeskToolEntries({ShowCalculator, Version, RunTextEditor});
}  // namespace
