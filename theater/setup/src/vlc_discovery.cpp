// The VLC of "SOFTWARE\\VideoLAN\\VLC" "InstallDir" when configured (its "plugins" folder
// inside), otherwise the system's libvlc, whose plug-ins sit where the system keeps them beside
// the core (ostra/vlc_files.h).
#include "vlc_discovery.h"

#include "ostra/vlc_files.h"
#include "vlc_locator.h"

#include <QFileInfo>
#include <QtDebug>

VlcDiscovery discoverVlcInstallation()
{
    VlcDiscovery found;
    const QString configured = configuredVlcDirectory();
    QString error;
    void* library = openLibVlc(configured, error);
    if (!library) {
        qCritical().noquote() << "libvlc was not found. Cannot discover installed version:"
                              << error;
        return found;
    }
    found.version = libVlcVersion(library);
    if (!configured.isEmpty()) {
        found.folder = configured;
    } else {
        const QString core = libVlcCorePath(library);
        if (!core.isEmpty())
            found.folder = QString::fromStdString(
                Ostra::vlcPluginParentFolder(QFileInfo(core).absolutePath().toStdString()));
    }
    closeLibVlc(library);
    return found;
}
