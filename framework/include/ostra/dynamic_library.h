#pragma once
// Loading shared libraries at run time: player modules, libvlc. A library handle is opaque
// (null: none).
#include <string>

namespace Ostra {

// Whether the symbols of a library serve the libraries loaded after it (a dependency they find
// by its plain name), or stay its own.
enum class SymbolScope
{
    Local,
    Global
};

// Opens the library at path; a bare file name is looked up the system's way. Null with the
// system's reason in error.
void* openLibrary(const std::string& path, std::string& error,
                  SymbolScope scope = SymbolScope::Local);

// The library of that file name when it is already loaded into this process (nothing is
// loaded); null otherwise. Close it with closeLibrary like any other.
void* loadedLibrary(const std::string& fileName);

// The address of name in the library; null when it lacks it.
void* librarySymbol(void* library, const char* name);

// Lets go of one opening of the library (a null library is ignored).
void closeLibrary(void* library);

// The file the library was loaded from, symbolic links resolved; empty when unknown.
std::string libraryFilePath(void* library);

// The file name of a loadable module called baseName ("Strand3_64.so"; "Strand3_64.dll" on
// Windows).
std::string moduleFileName(const std::string& baseName);

} // namespace Ostra
