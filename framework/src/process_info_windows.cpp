// Windows: a process handle tells whether a process runs and when it started.
#include "ostra/clock.h"
#include "ostra/process_info.h"

#include <windows.h>

namespace Ostra {
namespace {

std::uint64_t fileTimeTicks(const FILETIME& time) // 100 ns units
{
    return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A handle to a process that still runs (an exited one whose handle someone keeps counts as
// gone); null otherwise.
HANDLE openRunning(std::uint32_t processId)
{
    if (processId == 0)
        return nullptr;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
    if (process && WaitForSingleObject(process, 0) != WAIT_TIMEOUT) {
        CloseHandle(process);
        return nullptr;
    }
    return process;
}

// The times the system keeps of a process (100 ns units): its start on the wall clock and the
// processor time it has used. Closes the handle; false for a null one.
bool processTimes(HANDLE process, std::uint64_t& createdTicks, std::uint64_t& cpuTicks)
{
    if (!process)
        return false;
    FILETIME created, exited, kernel, user;
    const bool known = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    createdTicks = fileTimeTicks(created);
    cpuTicks = fileTimeTicks(kernel) + fileTimeTicks(user);
    return known;
}

} // namespace

std::uint32_t currentProcessId()
{
    return GetCurrentProcessId();
}

bool processAlive(std::uint32_t processId)
{
    HANDLE process = openRunning(processId);
    if (process)
        CloseHandle(process);
    return process != nullptr;
}

bool processStartMs(std::uint32_t processId, std::uint64_t& startMs)
{
    std::uint64_t createdTicks = 0;
    std::uint64_t cpuTicks = 0;
    if (!processTimes(openRunning(processId), createdTicks, cpuTicks))
        return false;
    // The system gives the start on the wall clock: its age, taken from the monotonic clock's
    // present, places it on that clock; rounded up, which errs towards believing a writer.
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    const std::uint64_t nowTicks = fileTimeTicks(nowTime);
    const std::uint64_t ageMs =
        nowTicks > createdTicks ? (nowTicks - createdTicks + 9999u) / 10000u : 0;
    const std::uint64_t nowMs = Ostra::now();
    startMs = nowMs > ageMs ? nowMs - ageMs : 0;
    return true;
}

bool processCpuMs(std::uint32_t processId, std::uint64_t& cpuMs)
{
    std::uint64_t createdTicks = 0;
    std::uint64_t cpuTicks = 0;
    if (processId == 0 ||
        !processTimes(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId),
                      createdTicks, cpuTicks))
        return false;
    cpuMs = cpuTicks / 10000u;
    return true;
}

} // namespace Ostra
