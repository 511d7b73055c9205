#include "ostra/shared_memory_namespace.h"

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

} // namespace Ostra
