/*
 * Opens the named file mapping for write access, maps one byte of it and stores 'x' there.
 */
#include "shm_peer_poke.h"

#include "ostra/shared_memory_namespace.h"

#include <windows.h>

bool pokeObject(const std::string& name)
{
    const std::string full = Ostra::sharedMemoryNamespace() + name;
    const std::wstring wide(full.begin(), full.end()); // test names are ASCII
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, wide.c_str());
    if (!mapping)
        return false;
    // A mapping that refuses FILE_MAP_WRITE leaves view null, so the function returns false once
    // the handle is closed.
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 1);
    if (view) {
        *static_cast<volatile char*>(view) = 'x';
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return view != nullptr;
}
