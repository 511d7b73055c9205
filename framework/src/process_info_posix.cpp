// Linux: /proc/<pid>/stat tells whether a process runs and when it started.
#include "ostra/process_info.h"

#include "proc_stat.h"

#include <cstdio>
#include <ctime>
#include <string>

#include <unistd.h>

namespace Ostra {

namespace {

// The process's state letter, processor time and start time (clock ticks) from /proc/<pid>/stat.
bool readStat(std::uint32_t processId, __Ostra_Private::ProcStat& stat)
{
    if (processId == 0)
        return false;
    const std::string path = "/proc/" + std::to_string(processId) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return false;
    char text[1024];
    const std::size_t length = std::fread(text, 1, sizeof(text), file);
    std::fclose(file);
    return __Ostra_Private::parseProcStat(std::string_view(text, length), stat);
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

std::uint32_t currentProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

bool processAlive(std::uint32_t processId)
{
    __Ostra_Private::ProcStat stat;
    return readStat(processId, stat) && running(stat.state);
}

bool processStartMs(std::uint32_t processId, std::uint64_t& startMs)
{
    __Ostra_Private::ProcStat stat;
    if (!readStat(processId, stat) || !running(stat.state))
        return false;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return false;
    const unsigned long long ticks = stat.startTicks;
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

bool processCpuMs(std::uint32_t processId, std::uint64_t& cpuMs)
{
    __Ostra_Private::ProcStat stat;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!readStat(processId, stat) || ticksPerSecond <= 0)
        return false;
    cpuMs = stat.cpuTicks * 1000u / std::uint64_t(ticksPerSecond);
    return true;
}

} // namespace Ostra

namespace __Ostra_Private {

namespace {

// The decimal number at the start of text; false when there is none or it exceeds 64 bits.
bool parseCount(std::string_view text, unsigned long long& value)
{
    value = 0;
    std::size_t digits = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        const unsigned long long digit = static_cast<unsigned long long>(text[digits] - '0');
        if (value > (~0ull - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return digits > 0;
}

} // namespace

bool parseProcStat(std::string_view text, ProcStat& stat)
{
    // The fields after the command name begin behind the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos || close + 2 >= text.size() || text[close + 1] != ' ')
        return false;
    std::string_view rest = text.substr(close + 2);
    ProcStat parsed;
    parsed.state = rest[0];
    unsigned long long userTicks = 0;
    unsigned long long systemTicks = 0;
    for (int field = 3; field < 22; ++field) { // skip fields 3..21, reading 14 and 15 on the way
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos)
            return false;
        rest.remove_prefix(space + 1);
        if ((field == 13 && !parseCount(rest, userTicks)) ||
            (field == 14 && !parseCount(rest, systemTicks)))
            return false;
    }
    if (!parseCount(rest, parsed.startTicks))
        return false; // none, or no process started that late
    parsed.cpuTicks = userTicks + systemTicks;
    stat = parsed;
    return true;
}

} // namespace __Ostra_Private
