/*
 * Reads the VLC install folder and version text from the machine-scope registry key
 * "SOFTWARE\\VideoLAN\\VLC", trimming both.
 */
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

bool configuredVlcVersion(QString& version)
{
    std::string text;
    // When the value cannot be read, `version` is left as the caller passed it.
    if (!Ostra::Registry::readText(Ostra::RegistryRoot::LocalMachine, "SOFTWARE\\VideoLAN\\VLC",
                                   "Version", text))
        return false;
    version = QString::fromStdString(text).trimmed();
    return true;
}
