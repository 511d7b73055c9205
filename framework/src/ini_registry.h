#pragma once
// The INI form of registry values, shared by every backend that keeps them in files.
#include "ostra/registry.h"

#include <cstddef>

namespace Ostra {
namespace __Ostra_Private {

// Files over this size are not read as registries.
constexpr std::size_t MaxIniRegistryBytes = 1 << 20;

// Looks the value up in the text of one INI file; Missing when the section or name is absent.
RegistryValue parseIniRegistryValue(const std::string& text, const std::string& keyPath,
                                    const std::string& name);

} // namespace __Ostra_Private
} // namespace Ostra
