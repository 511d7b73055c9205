#pragma once
// Finding, checking and opening the installed VLC.
#include "vlc_api.h"
#include "vlc_locator.h"

#include <QString>

struct VlcInstallation
{
    VlcVersion version;      // 0.0.0.0 (64-bit) when nothing was found
    QString directory;       // empty: the system's own libvlc
    void* library = nullptr; // backend handle of the opened libvlc, if discovery opened it
};

// Finds the installation and reads its version; logs why when nothing is found.
VlcInstallation discoverVlc();

// Opens the libraries of a discovered installation and resolves every function of VlcApi.
// Logs the reason and returns null on failure. The table lives for the rest of the process.
const VlcApi* loadVlc(VlcInstallation& installation);

// Lets go of a discovered installation that will not be used (for example an unsupported one).
void closeVlc(VlcInstallation& installation);
