#include "kernel_objects.h"

#include <unistd.h>

namespace __Ostra_Private {

// /dev/shm is one for the whole machine: each user gets a prefix of their own.
std::string defaultSharedMemoryNamespace()
{
    return "u" + std::to_string(getuid()) + ".";
}

} // namespace __Ostra_Private
