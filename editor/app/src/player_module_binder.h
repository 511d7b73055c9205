#pragma once
// Creates the player of a mode from its module file in the program's own folder, after the
// file has passed the signature check. The module stays loaded for the life of the process.
#include "module_signature.h"

#include "players/imedia_player2.h"

#include <QString>

class PlayerModuleBinder
{
public:
    PlayerModuleBinder(const QString& moduleFolder, ModuleSignatureCheck signatureCheck);

    // A new player the caller owns, or null (the reason is logged); its module's frame-rate
    // query in `frameRate` when asked (null when the module has none).
    IMediaPlayer2* createPlayer(int mode, PlayerFrameRateFunction* frameRate = nullptr) const;

    // Full path of a module file in the module folder.
    QString modulePath(const QString& moduleName) const;

private:
    QString m_moduleFolder;
    ModuleSignatureCheck m_signatureCheck;
};
