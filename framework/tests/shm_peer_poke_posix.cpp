/*
 * Opens the named POSIX shared memory object read-write with shm_open and stores one 'x' at offset
 * 0, taking no guard.
 */
#include "shm_peer_poke.h"

#include "ostra/shared_memory_namespace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

bool pokeObject(const std::string& name)
{
    const std::string path = "/" + Ostra::sharedMemoryNamespace() + name;
    const int fd = shm_open(path.c_str(), O_RDWR, 0);
    if (fd < 0)
        return false;
    // Success means pwrite stored exactly one byte; the descriptor is closed either way.
    const bool written = pwrite(fd, "x", 1, 0) == 1;
    close(fd);
    return written;
}
