#include "vlc_locator.h"

#include "ostra/registry.h"

QString configuredVlcDirectory()
{
    std::string directory;
    if (!Ostra::Registry::readText(Ostra::RegistryRoot::LocalMachine, "SOFTWARE\\VideoLAN\\VLC",
                                   "InstallDir", directory))
        return QString();
    return QString::fromStdString(directory).trimmed();
}
