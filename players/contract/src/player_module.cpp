/*
 * Loads a player module library, turns it away when its exported contract version differs from the
 * host's, and returns its factory together with the optional frame-rate query. Both resolve
 * overloads lead into loadExports. The path overload loads the path it was given. The ModuleFile
 * overload loads through the open file's loadPath and uses its path in messages. Every failure
 * fills error, logs it through qCritical and returns empty exports. On success the library handle
 * is never closed, and each resolveFactory only takes the factory out of resolve.
 */
#include "players/player_module.h"

#include "ostra/dynamic_library.h"

#include <QtGlobal>

namespace {

// A module that exports its contract version must match ours; one without the export (built
// outside this tree) is taken on trust.
bool contractVersionMatches(void* module, const std::string& moduleFile, std::string& error)
{
    // A module without this export gives null here and passes the check. When the export is
    // present, it is called before any factory is looked up.
    auto version = reinterpret_cast<PlayerContractVersionFunction>(
        Ostra::librarySymbol(module, kPlayerContractVersionExport));
    if (!version)
        return true;
    const std::uint32_t moduleVersion = version();
    if (moduleVersion == kPlayerContractVersion)
        return true;
    error = moduleFile + " was built for player contract " + std::to_string(moduleVersion) +
            ", this host uses " + std::to_string(kPlayerContractVersion);
    return false;
}

// Loads the library at loadPath (moduleFile names it in messages) and finds the export, and the
// optional ones beside it.
PlayerModuleExports loadExports(const std::string& loadPath, const std::string& moduleFile,
                                const std::string& exportName, std::string& error)
{
    // Cleared first so that a caller reusing the string sees only this call's reason. An empty
    // name is refused before the loader is ever asked.
    error.clear();
    if (moduleFile.empty()) {
        error = "empty module file name";
    } else if (void* module = Ostra::openLibrary(loadPath, error)) {
        // On a mismatch, error already holds the reason, so control falls through to the close
        // below.
        if (contractVersionMatches(module, moduleFile, error)) {
            if (void* symbol = Ostra::librarySymbol(module, exportName.c_str())) {
                PlayerModuleExports exports;
                exports.factory = reinterpret_cast<PlayerFactoryFunction>(symbol);
                // Null when the module lacks the export; reportedFrameRate treats a null query as
                // an unknown rate.
                exports.frameRate = reinterpret_cast<PlayerFrameRateFunction>(
                    Ostra::librarySymbol(module, kPlayerFrameRateExport));
                return exports;
            }
            error = "no export " + exportName + " in " + moduleFile;
        }
        // Reached only on failure, either a version mismatch or a missing factory, so a rejected
        // module's handle is released.
        Ostra::closeLibrary(module);
    }
    qCritical("PlayerModule: %s", error.c_str());
    return {};
}

} // namespace

PlayerFactoryFunction PlayerModule::resolveFactory(const std::string& moduleFile,
                                                   const std::string& exportName,
                                                   std::string& error)
{
    return resolve(moduleFile, exportName, error).factory;
}

PlayerFactoryFunction PlayerModule::resolveFactory(ModuleFile& moduleFile,
                                                   const std::string& exportName,
                                                   std::string& error)
{
    return resolve(moduleFile, exportName, error).factory;
}

PlayerModuleExports PlayerModule::resolve(const std::string& moduleFile,
                                          const std::string& exportName, std::string& error)
{
    // The same string serves as both the load path and the name used in messages.
    return loadExports(moduleFile, moduleFile, exportName, error);
}

PlayerModuleExports PlayerModule::resolve(ModuleFile& moduleFile, const std::string& exportName,
                                          std::string& error)
{
    // Refused before anything is loaded, and logged the same way as the other failures.
    if (!moduleFile.isOpen()) {
        error = moduleFile.path() + " is not open";
        qCritical("PlayerModule: %s", error.c_str());
        return {};
    }
    // The loader opens the file this process already holds open, whatever the path names now.
    const PlayerModuleExports exports =
        loadExports(moduleFile.loadPath(), moduleFile.path(), exportName, error);
    // Only a successful load ties the open file to the module; on failure the ModuleFile is left
    // untouched.
    if (exports.factory)
        moduleFile.keepOpenForLoadedModule();
    return exports;
}

std::string PlayerModule::fileName(const std::string& moduleName)
{
    return Ostra::moduleFileName(moduleName);
}
