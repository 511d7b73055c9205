#include "ini_registry.h"

#include <cstdlib>

namespace Ostra {
namespace {

std::string registryFile(RegistryRoot root)
{
    if (const char* dir = std::getenv("ARVENKO_REGISTRY_DIR"); dir && *dir)
        return std::string(dir) + "/registry.ini";
    if (root == RegistryRoot::LocalMachine)
        return "/etc/arvenko/registry.ini";
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/Arvenko/registry.ini";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/Arvenko/registry.ini";
    return std::string();
}

} // namespace

RegistryValue Registry::read(RegistryRoot root, const std::string& keyPath, const std::string& name)
{
    const std::string file = registryFile(root);
    if (file.empty())
        return RegistryValue();
    return __Ostra_Private::readIniRegistryValue(file, keyPath, name);
}

} // namespace Ostra
