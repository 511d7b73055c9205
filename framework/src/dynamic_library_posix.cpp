/*
 * Wraps dlopen, dlsym and dlclose behind opaque handles. openLibrary loads a library with every
 * symbol bound at once, and loadedLibrary only finds one that is already loaded. Each non-null
 * handle from either pairs with one closeLibrary, and the lookup, close and path calls accept
 * null.
 */
#include "ostra/dynamic_library.h"

#include <climits>
#include <cstdlib>

#include <dlfcn.h>
#include <link.h>

namespace Ostra {

void* openLibrary(const std::string& path, std::string& error, SymbolScope scope)
{
    void* library = ::dlopen(path.c_str(),
                             RTLD_NOW | (scope == SymbolScope::Global ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!library) {
        // dlerror can return null, so a generic reason is used instead.
        const char* reason = ::dlerror();
        error = reason ? reason : "cannot open " + path;
    }
    return library;
}

void* loadedLibrary(const std::string& fileName)
{
    // RTLD_NOLOAD returns null when the library is not loaded. Otherwise it raises the reference
    // count, so the handle must be closed.
    return ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

void* librarySymbol(void* library, const char* name)
{
    return library ? ::dlsym(library, name) : nullptr;
}

void closeLibrary(void* library)
{
    if (library)
        ::dlclose(library);
}

std::string libraryFilePath(void* library)
{
    link_map* map = nullptr;
    if (!library || ::dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return std::string();
    char resolved[PATH_MAX];
    // realpath resolves symbolic links and relative names to an absolute path, or gives an empty
    // string if it cannot.
    return ::realpath(map->l_name, resolved) ? std::string(resolved) : std::string();
}

std::string moduleFileName(const std::string& baseName)
{
    return baseName + ".so";
}

} // namespace Ostra
