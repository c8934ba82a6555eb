// State a part of the library keeps between calls and forgets when the
// session is reset (BWPSResetSession: a second session in the same process
// starts as the first did). Each part adds its reset where its state lives,
// so the session needs to know none of them.
#pragma once

namespace bwps::session {

using StateReset = void (*)();

// Adds the reset; the answer (true) lets a namespace-scope initialiser add
// it when the library is loaded.
bool AddStateReset(StateReset reset);

// Runs every reset added, in the order they were added.
void RunStateResets();

}  // namespace bwps::session
