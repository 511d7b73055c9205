#include "kernel_objects.h"

namespace __Ostra_Private {

// Names without a "Global\" or "Local\" prefix already live in the logon session's namespace,
// which is what the platform manager opens: the names stay as they are.
std::string defaultSharedMemoryNamespace()
{
    return std::string();
}

} // namespace __Ostra_Private
