#include "player_libav.h"

#include "players/module_export.h"

PLAYER_MODULE_EXPORT IMediaPlayer2* CreateSw()
{
    return new PlayerLibAV(false, false);
}

PLAYER_MODULE_EXPORT IMediaPlayer2* CreateHw()
{
    return new PlayerLibAV(true, false);
}

PLAYER_MODULE_EXPORT IMediaPlayer2* CreateHwVr()
{
    return new PlayerLibAV(true, true);
}
