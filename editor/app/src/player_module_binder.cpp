/*
 * Turns a player mode into a player. It looks up the mode's row, builds the full path of its
 * module in the module folder, and has the signature check open and verify that file. It then
 * resolves the factory export from the ModuleFile the check left open and calls the factory. Each
 * failing step logs why and returns null.
 */
#include "player_module_binder.h"
#include "editor/player_modes.h"
#include "module_log_codes.h"

#include "ostra/log.h"
#include "players/player_module.h"

#include <QDir>

PlayerModuleBinder::PlayerModuleBinder(const QString& moduleFolder,
                                       ModuleSignatureCheck signatureCheck)
    : m_moduleFolder(moduleFolder), m_signatureCheck(std::move(signatureCheck))
{
}

QString PlayerModuleBinder::modulePath(const QString& moduleName) const
{
    return QDir(m_moduleFolder)
        .filePath(QString::fromStdString(PlayerModule::fileName(moduleName.toStdString())));
}

IMediaPlayer2* PlayerModuleBinder::createPlayer(int mode, PlayerFrameRateFunction* frameRate) const
{
    const PlayerModeInfo* info = playerModeInfo(mode);
    if (!info) {
        Ostra::logError("PlayerModuleBinder: no player mode %d", mode);
        return nullptr;
    }
    // An empty module name in the table is logged with the loader's code before any path is built.
    const QString moduleName = QLatin1String(info->moduleName);
    if (moduleName.isEmpty()) {
        Ostra::logErrorCode(ModuleLoaderEmptyName);
        return nullptr;
    }
    // Always a full path: the library search path must never pick some other file of that name.
    const std::string file = QDir::toNativeSeparators(modulePath(moduleName)).toStdString();
    // The very file that was checked is loaded, not whatever the path names a moment later.
    ModuleFile module;
    if (m_signatureCheck.check(file, module) != ModuleSignatureResult::Trusted) {
        Ostra::logWrite(Ostra::LogLevel::Error, "GEC:%d, X:%s", ModuleNotLoadable, file.c_str());
        return nullptr;
    }
    std::string error;
    // resolve works on the file the check opened, and `error` carries the reason when no factory
    // is found.
    const PlayerModuleExports exports = PlayerModule::resolve(module, info->factoryExport, error);
    if (!exports.factory) {
        Ostra::logError("PlayerModuleBinder: %s", error.c_str());
        return nullptr;
    }
    // This is written only when the caller asked, even if the factory below then makes no player.
    if (frameRate)
        *frameRate = exports.frameRate;
    // A null player from the factory is logged but still returned as null.
    IMediaPlayer2* player = exports.factory();
    if (!player)
        Ostra::logError("PlayerModuleBinder: %s of %s made no player", info->factoryExport,
                        file.c_str());
    return player;
}
