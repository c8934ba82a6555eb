/*
 * Holds the resets added by library parts in one list and runs them in order.
 */
#include "session/state_resets.h"

#include <vector>

namespace bwps::session {
namespace {

// A function-local static exists on first use, whatever the order of other files' initialisers.
std::vector<StateReset>& Resets()
{
    static std::vector<StateReset> resets;
    return resets;
}

}  // namespace

bool AddStateReset(StateReset reset)
{
    Resets().push_back(reset);
    return true;
}

void RunStateResets()
{
    for (const StateReset reset : Resets())
        reset();
}

}  // namespace bwps::session
