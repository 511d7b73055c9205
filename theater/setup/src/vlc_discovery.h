#pragma once
// Where the installed VLC is and which version it is, for installing the plug-in.
#include "vlc_version.h"

#include <QString>

struct VlcDiscovery
{
    VlcVersion version; // 0.0.0.0 (64-bit) when nothing was found
    QString folder;     // the folder holding VLC's "plugins", empty when unknown
};

VlcDiscovery discoverVlcInstallation();
