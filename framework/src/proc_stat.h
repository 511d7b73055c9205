#pragma once
// Reading a Linux /proc/<pid>/stat line (kept apart so that the parser can be fuzzed).
#include <string_view>

namespace __Ostra_Private {

struct ProcStat
{
    char state = 0;                    // field 3
    unsigned long long cpuTicks = 0;   // user and system time, fields 14 and 15
    unsigned long long startTicks = 0; // since boot, field 22
};

// The command name (field 2) may hold any character, ')' and spaces included. Times are in clock
// ticks.
bool parseProcStat(std::string_view text, ProcStat& stat);

} // namespace __Ostra_Private
