#pragma once
// The user's home and the XDG base folders below it (POSIX systems).
#include <string>

namespace __Ostra_Private {

std::string homeFolder();
// An XDG base folder: the variable when it holds an absolute path, else the default below home.
std::string xdgFolder(const char* variable, const char* defaultBelowHome);

} // namespace __Ostra_Private
