/*
 * Reads the calling thread's CPU clock and converts its seconds and nanoseconds to microseconds.
 */
#include "thread_cpu_time.h"

#include <time.h>

double threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}
