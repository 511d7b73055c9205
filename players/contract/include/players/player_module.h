#pragma once
// Host side of the contract: open a player module file and find one of its factory exports.
#include "players/imedia_player2.h"
#include "players/module_file.h"

#include <string>

// What a host takes from a module file: the factory, and the optional frame-rate query (null
// when the module has none).
struct PlayerModuleExports
{
    PlayerFactoryFunction factory = nullptr;
    PlayerFrameRateFunction frameRate = nullptr;
};

class PlayerModule
{
public:
    // The module file is opened once and stays loaded for the life of the process (players and
    // their widgets may outlive any single owner). Returns null and fills `error` when the file
    // cannot be opened or lacks the export; the reason is also logged.
    static PlayerFactoryFunction resolveFactory(const std::string& moduleFile,
                                                const std::string& exportName, std::string& error);
    // The same for a file already opened (and checked) by the host: loads that very file, not
    // whatever its path names now. On success the module keeps the open file.
    static PlayerFactoryFunction resolveFactory(ModuleFile& moduleFile,
                                                const std::string& exportName, std::string& error);

    // The factory as above, and the module's optional exports beside it.
    static PlayerModuleExports resolve(const std::string& moduleFile, const std::string& exportName,
                                       std::string& error);
    static PlayerModuleExports resolve(ModuleFile& moduleFile, const std::string& exportName,
                                       std::string& error);

    // The module file name: the module name plus the system's suffix ("Strand3_64" ->
    // "Strand3_64.so"; "Strand3_64.dll" on Windows).
    static std::string fileName(const std::string& moduleName);
};
