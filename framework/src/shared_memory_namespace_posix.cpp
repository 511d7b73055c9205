#include "ostra/shared_memory_namespace.h"

#include "ostra/log.h"

#include <cstdlib>

#include <unistd.h>

namespace Ostra {

std::string sharedMemoryNamespace()
{
    // Read once: every object of the process must land in the same namespace, and the log line
    // about a bad value is written only once.
    static const std::string prefix = [] {
        const std::string own = "u" + std::to_string(getuid()) + ".";
        const char* chosen = std::getenv(kSharedMemoryNamespaceVariable);
        if (!chosen)
            return own;
        if (!isValidSharedMemoryNamespace(chosen)) {
            logError("SharedMemory: %s=\"%s\" is not a valid namespace; using \"%s\"",
                     kSharedMemoryNamespaceVariable, chosen, own.c_str());
            return own;
        }
        return std::string(chosen);
    }();
    return prefix;
}

} // namespace Ostra
