/*
 * True only when the process runs and started at or before timestampMs, which a later process
 * reusing the id cannot.
 */
#include "ostra/process_info.h"

namespace Ostra {

bool writerAlive(std::uint32_t processId, std::int64_t timestampMs)
{
    std::uint64_t startMs = 0;
    if (processId == 0 || !processStartMs(processId, startMs))
        return false;
    return timestampMs >= 0 && startMs <= std::uint64_t(timestampMs);
}

} // namespace Ostra
