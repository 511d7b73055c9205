#pragma once
// Gives the calling thread the highest scheduling priority the process is allowed to use.

namespace Ostra {

// Returns a short description of what was granted, for the log.
const char* raiseCurrentThreadPriority();

// Gives the calling thread a priority below the normal one: a helper that a time-critical thread
// wakes runs when that thread has let go of its core instead of taking it from it.
void lowerCurrentThreadPriority();

} // namespace Ostra
