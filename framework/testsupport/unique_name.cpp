/*
 * Builds names from prefix, process id and a counter; the counter is atomic, so threads calling at
 * the same time still get different numbers.
 */
#include "ostra/process_info.h"
#include "peer_process.h"

#include <atomic>

namespace TestSupport {

std::string uniqueBlockName(const std::string& prefix)
{
    static std::atomic<int> counter{0};
    return prefix + "_" + std::to_string(Ostra::currentProcessId()) + "_" +
           std::to_string(counter++);
}

} // namespace TestSupport
