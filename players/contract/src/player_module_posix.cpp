#include "players/player_module.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace {

// A module that exports its contract version must match ours; one without the export (built
// outside this tree) is taken on trust.
bool contractVersionMatches(void* module, const std::string& moduleFile, std::string& error)
{
    auto version = reinterpret_cast<PlayerContractVersionFunction>(
        ::dlsym(module, kPlayerContractVersionExport));
    if (!version)
        return true;
    const std::uint32_t moduleVersion = version();
    if (moduleVersion == kPlayerContractVersion)
        return true;
    error = moduleFile + " was built for player contract " + std::to_string(moduleVersion) +
            ", this host uses " + std::to_string(kPlayerContractVersion);
    return false;
}

} // namespace

PlayerFactoryFunction PlayerModule::resolveFactory(const std::string& moduleFile,
                                                   const std::string& exportName,
                                                   std::string& error)
{
    error.clear();
    if (moduleFile.empty()) {
        error = "empty module file name";
    } else if (void* module = ::dlopen(moduleFile.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        ::dlerror();
        if (contractVersionMatches(module, moduleFile, error)) {
            if (void* symbol = ::dlsym(module, exportName.c_str()))
                return reinterpret_cast<PlayerFactoryFunction>(symbol);
            error = "no export " + exportName + " in " + moduleFile;
        }
        ::dlclose(module);
    } else {
        const char* reason = ::dlerror();
        error = reason ? reason : "cannot open " + moduleFile;
    }
    qCritical("PlayerModule: %s", error.c_str());
    return nullptr;
}

std::string PlayerModule::fileName(const std::string& moduleName)
{
    return moduleName + ".so";
}
