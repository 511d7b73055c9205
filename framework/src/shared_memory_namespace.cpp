#include "ostra/shared_memory_namespace.h"

#include "kernel_objects.h"
#include "ostra/log.h"

#include <cstdlib>

namespace Ostra {

bool isValidSharedMemoryNamespace(const std::string& prefix)
{
    constexpr std::size_t kMaxLength = 64;
    if (prefix.size() > kMaxLength)
        return false;
    for (const char c : prefix) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

bool isReadableByOthers(const std::string& blockName)
{
    return blockName == kBlockReadableByOthers;
}

std::string sharedMemoryNamespace()
{
    // Read once: every object of the process must land in the same namespace, and the log line
    // about a bad value is written only once.
    static const std::string prefix = [] {
        const std::string own = __Ostra_Private::defaultSharedMemoryNamespace();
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
