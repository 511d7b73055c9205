/*
 * Reads processor time on Windows from the kernel and user times that GetProcessTimes and
 * GetThreadTimes report, both counted in 100-nanosecond ticks; a failed query gives 0.
 */
#include "cpu_time.h"

#include <cstdint>

#include <windows.h>

namespace TestSupport {

namespace {

double ticks(const FILETIME& time) // 100 ns units
{
    // Joins the two 32-bit halves into one 64-bit tick count.
    return double((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

} // namespace

double cpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    // Ten million ticks make a second: 2e7 kernel ticks plus 3e7 user ticks give 5 seconds.
    return (ticks(kernel) + ticks(user)) / 1e7;
}

double threadCpuMicroseconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    // Ten ticks make a microsecond.
    return (ticks(kernel) + ticks(user)) / 10.0;
}

} // namespace TestSupport
