#pragma once
// Finding, checking and opening the installed VLC 4.
#include "vlc4_api.h"

#include <QString>

// Finds VLC 4 (the folder and version configured under "Software\\VideoLAN\\VLC", else the
// system's libvlc 12 and the version it reports), warns when the version is not
// `requiredVersion`, opens it and resolves every function of Vlc4Api. Null, with a critical log
// line, when it cannot. The table lives for the rest of the process.
const Vlc4Api* loadVlc4(const QString& requiredVersion);

// Resolves the functions of an opened libvlc (vlc4_api.cpp). Null, after the
// critical line naming the first missing function, when one is missing.
const Vlc4Api* resolveVlc4Api(void* library);
