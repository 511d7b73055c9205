#pragma once
// The INI form of registry values, shared by every backend that keeps them in files.
#include "ostra/registry.h"

namespace Ostra {
namespace __Ostra_Private {

// Looks the value up in one INI file; Missing when the file, section or name is absent or the
// file cannot be read. Files over 1 MiB are not read.
RegistryValue readIniRegistryValue(const std::string& filePath, const std::string& keyPath,
                                   const std::string& name);

} // namespace __Ostra_Private
} // namespace Ostra
