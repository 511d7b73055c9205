#pragma once
// What the log file needs from the operating system.
#include "ostra/log.h"

#include <cstdio>
#include <string>

namespace __Ostra_Private {

struct LocalTime
{
    int year, month, day, hour, minute, second, millisecond;
};

LocalTime localTimeNow();
unsigned long processId();
std::string knownFolder(Ostra::LogFolder folder); // without a trailing separator
std::FILE* openShared(const std::string& path, bool truncate);
std::string executableVersion(); // "a.b.c.d"

} // namespace __Ostra_Private
