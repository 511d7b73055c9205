/*
 * Converts Ostra::processCpuMs for a process to seconds, giving -1 when that call fails.
 */
#include "cpu_time.h"

#include "ostra/process_info.h"

#include <cstdint>

namespace TestSupport {

double processCpuSeconds(unsigned processId)
{
    std::uint64_t cpuMs = 0;
    return Ostra::processCpuMs(processId, cpuMs) ? double(cpuMs) / 1000.0 : -1;
}

} // namespace TestSupport
