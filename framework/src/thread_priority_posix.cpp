#include "ostra/thread_priority.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Ostra {

const char* raiseCurrentThreadPriority()
{
    // Real-time round robin where the process may (root, or an RLIMIT_RTPRIO grant) ...
    const int maximum = sched_get_priority_max(SCHED_RR);
    struct rlimit limit = {};
    const bool privileged = geteuid() == 0;
    int priority = maximum;
    if (!privileged && getrlimit(RLIMIT_RTPRIO, &limit) == 0)
        priority = limit.rlim_cur < rlim_t(maximum) ? int(limit.rlim_cur) : maximum;
    if (priority > 0) {
        sched_param parameter = {};
        parameter.sched_priority = priority;
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &parameter) == 0)
            return "real-time round robin";
    }
    // ... otherwise the lowest nice value this thread may take.
    const pid_t thread = pid_t(syscall(SYS_gettid));
    for (int nice = -20; nice < 0; ++nice) {
        if (setpriority(PRIO_PROCESS, id_t(thread), nice) == 0)
            return "raised nice value";
    }
    return "normal";
}

void lowerCurrentThreadPriority()
{
    // Ten nice steps below: the scheduler no longer lets it preempt a normal thread that woke
    // it, and it still gets a core within microseconds on a machine that is not saturated.
    const pid_t thread = pid_t(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(thread));
    if (errno == 0)
        setpriority(PRIO_PROCESS, id_t(thread), nice + 10 > 19 ? 19 : nice + 10);
}

} // namespace Ostra
