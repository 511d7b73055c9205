#pragma once
// Where a program keeps files for its user that it can always make again.
#include <string>

namespace Ostra {

// The user's cache folder, without a trailing separator: $XDG_CACHE_HOME when it holds an
// absolute path, else ~/.cache; on Windows the local application data folder (%LOCALAPPDATA%).
// A program keeps its files in a folder of its own below it.
std::string userCacheFolder();

} // namespace Ostra
