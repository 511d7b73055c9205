/*
 * Gives the same library functions through LoadLibraryW, GetModuleHandleExW, GetProcAddress and
 * FreeLibrary. A handle is an HMODULE cast to void*, and UTF-8 paths are converted to wide text
 * and back.
 */
#include "ostra/dynamic_library.h"

#include "ostra/wide_text.h"

#include <windows.h>

namespace Ostra {

void* openLibrary(const std::string& path, std::string& error, SymbolScope)
{
    // Every module's imports are its own here: the scope makes no difference.
    HMODULE library = LoadLibraryW(wideFromUtf8(path).c_str());
    if (!library)
        error = windowsErrorText(GetLastError());
    return reinterpret_cast<void*>(library);
}

void* loadedLibrary(const std::string& fileName)
{
    HMODULE library = nullptr;
    // Counted like an opening, so closeLibrary pairs with it.
    if (!GetModuleHandleExW(0, wideFromUtf8(fileName).c_str(), &library))
        return nullptr;
    return reinterpret_cast<void*>(library);
}

void* librarySymbol(void* library, const char* name)
{
    return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name))
                   : nullptr;
}

void closeLibrary(void* library)
{
    if (library)
        FreeLibrary(static_cast<HMODULE>(library));
}

std::string libraryFilePath(void* library)
{
    if (!library)
        return std::string();
    // Starts at MAX_PATH and doubles. A result equal to the buffer size means the name was cut
    // short, so only a shorter length is complete. For example, sizes go 260, then 520, and so on.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(static_cast<HMODULE>(library), &path[0], DWORD(path.size()));
        // A length of 0 means the call failed, and an empty path is returned.
        if (length == 0)
            return std::string();
        if (length < path.size()) {
            path.resize(length);
            return utf8FromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string moduleFileName(const std::string& baseName)
{
    return baseName + ".dll";
}

} // namespace Ostra
