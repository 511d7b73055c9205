/*
 * Reads processor time on POSIX systems: resource usage for the whole process, and the thread CPU
 * clock for the calling thread.
 */
#include "cpu_time.h"

#include <sys/resource.h>
#include <time.h>

namespace TestSupport {

double cpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // The microsecond parts may add up past one million; dividing their sum still gives the right
    // total.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

} // namespace TestSupport
