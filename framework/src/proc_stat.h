#pragma once
// Reading a Linux /proc/<pid>/stat line (kept apart so that the parser can be fuzzed).
#include <string_view>

namespace __Ostra_Private {

// The state letter (field 3) and the start time in clock ticks since boot (field 22). The
// command name (field 2) may hold any character, ')' and spaces included.
bool parseProcStat(std::string_view text, char& state, unsigned long long& startTicks);

} // namespace __Ostra_Private
