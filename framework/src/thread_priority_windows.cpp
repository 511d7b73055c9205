#include "ostra/thread_priority.h"

#include <windows.h>

namespace Ostra {

const char* raiseCurrentThreadPriority()
{
    // The highest priority of the process's class; any user may set it.
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL))
        return "time critical";
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST))
        return "highest";
    return "normal";
}

void lowerCurrentThreadPriority()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

} // namespace Ostra
