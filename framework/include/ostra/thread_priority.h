#pragma once
// Gives the calling thread the highest scheduling priority the process is allowed to use.

namespace Ostra {

// Returns a short description of what was granted, for the log.
const char* raiseCurrentThreadPriority();

} // namespace Ostra
