// Linux: /proc/<pid>/stat tells whether a process runs and when it started.
#include "ostra/process_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

namespace Ostra {

namespace {

// The process's state letter and start time (clock ticks since boot) from /proc/<pid>/stat.
bool readStat(std::uint32_t processId, char& state, unsigned long long& startTicks)
{
    if (processId == 0)
        return false;
    const std::string path = "/proc/" + std::to_string(processId) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return false;
    char text[1024];
    const std::size_t length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // The command name (field 2) may hold spaces and parentheses: the fields after it begin
    // behind the last ')'.
    const char* rest = std::strrchr(text, ')');
    if (!rest || rest[1] != ' ' || rest[2] == '\0')
        return false;
    state = rest[2];
    // rest + 2 is field 3 (state); the start time is field 22.
    const char* field = rest + 2;
    for (int index = 3; index < 22; ++index) {
        field = std::strchr(field, ' ');
        if (!field)
            return false;
        ++field;
    }
    char* end = nullptr;
    startTicks = std::strtoull(field, &end, 10);
    return end != field;
}

bool running(char state)
{
    return state != 'Z' && state != 'X' && state != 'x';
}

std::uint64_t clockMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
}

} // namespace

bool processAlive(std::uint32_t processId)
{
    char state = 0;
    unsigned long long ticks = 0;
    return readStat(processId, state, ticks) && running(state);
}

bool processStartMs(std::uint32_t processId, std::uint64_t& startMs)
{
    char state = 0;
    unsigned long long ticks = 0;
    if (!readStat(processId, state, ticks) || !running(state))
        return false;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return false;
    // The kernel counts the start from boot including suspended time; now() leaves suspended
    // time out. Moving by today's difference can only place the start earlier than it was,
    // which errs towards believing a writer.
    const std::uint64_t sinceBootMs = ticks * 1000u / std::uint64_t(ticksPerSecond);
    const std::uint64_t bootMs = clockMs(CLOCK_BOOTTIME);
    const std::uint64_t monotonicMs = clockMs(CLOCK_MONOTONIC);
    const std::uint64_t suspendedMs = bootMs > monotonicMs ? bootMs - monotonicMs : 0;
    startMs = sinceBootMs > suspendedMs ? sinceBootMs - suspendedMs : 0;
    return true;
}

} // namespace Ostra
