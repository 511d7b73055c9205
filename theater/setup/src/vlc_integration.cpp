/*
 * Finds the installed VLC, works out where the bundled control plug-in comes from and where it
 * goes, copies it in with elevation once any running VLC is closed, and adds it to VLC's
 * configuration. installPlugin drives the steps in order: discovery gives the version,
 * vlcPluginSourcePath picks the build for that major version under the Rivelle installation,
 * vlcPluginDestinationPath places it in the discovered folder's plugins/misc, and
 * updateVlcConfiguration runs last. vlcIntegrationState and integrationStateText turn the same
 * checks into a state and its display text.
 */
#include "rivelle/vlc_integration.h"

#include "plugin_files.h"
#include "rivelle/vlc_configuration.h"
#include "vlc_discovery.h"

#include "ostra/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

// The same file name is used in the installation's PlayerPlugins/VLC<major> folder and in VLC's
// plugins/misc folder.
const char* const VlcPluginFileName = "libarvenko_control_plugin.so";

bool isVlcRunning()
{
    return Ostra::QtProcess::isProcessRunning(QStringLiteral("vlc"));
}

VlcVersion discoverInstalledVlc()
{
    return discoverVlcInstallation().version;
}

QString vlcPluginSourcePath(const VlcVersion& vlc)
{
    // Only majors 2 and 3 have a build in the installation; any other version yields an empty
    // path, which callers treat as a missing source.
    if (vlc.major != 2 && vlc.major != 3)
        return QString();
    const QString folder = rivelleInstallationFolder();
    if (folder.isEmpty())
        return QString();
    // For VLC 3.0.x this gives <installation>/PlayerPlugins/VLC3/libarvenko_control_plugin.so.
    return QDir(folder).filePath(QStringLiteral("PlayerPlugins/VLC%1/%2")
                                     .arg(vlc.major)
                                     .arg(QLatin1String(VlcPluginFileName)));
}

QString vlcPluginDestinationPath(const VlcVersion& vlc)
{
    // Discovery runs again here instead of trusting the caller's version. A bitness mismatch
    // between the two yields an empty path rather than a place in a VLC of the other bitness.
    const VlcDiscovery found = discoverVlcInstallation();
    if (found.folder.isEmpty() || found.version.is64Bit != vlc.is64Bit)
        return QString();
    return QDir(found.folder)
        .filePath(QStringLiteral("plugins/misc/") + QLatin1String(VlcPluginFileName));
}

bool isPluginInstalled(const VlcVersion& vlc)
{
    const QString source = vlcPluginSourcePath(vlc);
    // With no source file, the check logs the path and reports true.
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        qCritical().noquote()
            << QStringLiteral("Source vlc plugin is not available: [%1]").arg(source);
        return true;
    }
    const QString destination = vlcPluginDestinationPath(vlc);
    // Installed means the destination exists and holds the same bytes as the source; an empty
    // destination counts as not installed.
    return !destination.isEmpty() && sameContent(source, destination);
}

InstallResult installPlugin(const AskToCloseVlc& askToCloseVlc, const IsVlcRunning& vlcRunning)
{
    const VlcVersion vlc = discoverInstalledVlc();
    if (!isSupportedVlcVersion(vlc))
        return InstallResult::UnsupportedVersion;

    const QString source = vlcPluginSourcePath(vlc);
    const QString destination = vlcPluginDestinationPath(vlc);
    const bool sourceMissing = source.isEmpty() || !QFileInfo(source).isFile();
    if (sourceMissing)
        qCritical().noquote()
            << QStringLiteral("Source vlc plugin is not available: [%1]").arg(source);
    // The copy is skipped when the destination already matches the source, so a repeated install
    // only re-runs the configuration update.
    if (!sourceMissing && !(QFileInfo(destination).isFile() && sameContent(source, destination))) {
        // Each round asks the user to close VLC and then checks again. A null checker skips the
        // wait, while a null or refusing asker cancels the install before anything is copied.
        while (vlcRunning && vlcRunning()) {
            if (!askToCloseVlc || !askToCloseVlc())
                return InstallResult::Cancelled;
        }
        // This is checked only after the wait, so a missing VLC folder is reported as an error
        // rather than a cancellation.
        if (destination.isEmpty()) {
            qCritical("Destination plugin directory is empty");
            return InstallResult::Error;
        }
        if (!Ostra::QtProcess::copyFileElevated(source, destination)) {
            qCritical("Failed to copy vlc plugin");
            // The extra message tells a missing plugins/misc folder apart from other copy
            // failures.
            const QString folder = QFileInfo(destination).absolutePath();
            if (!QFileInfo(folder).isDir())
                qCritical().noquote()
                    << QStringLiteral("Destination plugin directory [%1] does not exist!")
                           .arg(folder);
            return InstallResult::Error;
        }
    }
    // This runs even when the copy was skipped or the source was missing, so every call that
    // passes the version check updates the configuration.
    if (!updateVlcConfiguration()) {
        qCritical("Failed to update vlc configuration file");
        return InstallResult::Error;
    }
    return InstallResult::Success;
}

IntegrationState vlcIntegrationState(const VlcVersion& vlc, bool playerConnected)
{
    // The checks run in order of precedence: no VLC, then an unsupported version, then a missing
    // plug-in or configuration entry. Only after those does playerConnected choose between running
    // and not running.
    if (vlc.isNotFound())
        return IntegrationState::VlcNotInstalled;
    if (!isSupportedVlcVersion(vlc))
        return IntegrationState::VersionNotSupported;
    if (!isPluginInstalled(vlc) || !isVlcConfigured())
        return IntegrationState::PluginNotInstalled;
    return playerConnected ? IntegrationState::Running : IntegrationState::NotRunning;
}

QString integrationStateText(IntegrationState state, const VlcVersion& vlc)
{
    switch (state) {
    case IntegrationState::NotRunning:
        return QObject::tr("Not running");
    case IntegrationState::Running:
        return QObject::tr("Running");
    case IntegrationState::PluginNotInstalled:
        return QObject::tr("<b>Plugin is not installed</b>");
    case IntegrationState::VlcNotInstalled:
        return QObject::tr("<b>VLC is not installed</b>");
    case IntegrationState::VersionNotSupported:
        return QObject::tr("<b>VLC %1 is not supported</b>").arg(vlcVersionText(vlc));
    }
    // This is reached only for a value outside the listed enum cases.
    return QStringLiteral("---");
}

QStringList supportedVlcVersionTexts()
{
    QStringList texts;
    // Each listed version comes first, followed by one entry for releases the list does not name.
    for (const VlcVersion& version : listedVlcVersions())
        texts << vlcVersionText(version);
    // This build also takes the later patch releases distributions update VLC to.
    texts << QObject::tr("later 3.0.x releases (x64)");
    return texts;
}
