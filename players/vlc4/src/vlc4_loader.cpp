/*
 * Opens libvlc either from the configured directory or from the system. It then settles the
 * version: the configured value, or the major.minor.patch that the library reports. A version
 * other than the required one is only logged. For a configured directory it exports
 * VLC_PLUGIN_PATH before resolving the function table. Any library opened here is closed again
 * when the version cannot be read or resolution fails.
 */
#include "vlc4_loader.h"

#include "vlc_locator.h"

#include <QtGlobal>

namespace {

// Opens the configured installation, or the system's libvlc when none is configured; `version`
// is the configured value or the one libvlc reports. Null when there is nothing to open.
void* openInstallation(const QString& directory, QString& version)
{
    QString error;
    if (!directory.isEmpty()) {
        // A configured directory needs a readable, non-empty version before anything is opened.
        if (!configuredVlcVersion(version) || version.isEmpty()) {
            qCritical("VLC installation version cannot be read");
            return nullptr;
        }
        void* library = openLibVlc(directory, error, VlcGeneration::Vlc4);
        if (!library) {
            qCritical("Failed to load VLC dlls");
            qWarning("Strand4: %s", qUtf8Printable(error));
        }
        return library;
    }
    void* library = openLibVlc(QString(), error, VlcGeneration::Vlc4);
    if (!library) {
        qCritical("VLC installation direction has not been found");
        return nullptr;
    }
    const VlcVersion found = libVlcVersion(library);
    if (found.isNotFound()) {
        qCritical("VLC installation version cannot be read");
        closeLibVlc(library);
        return nullptr;
    }
    // For example, major 4, minor 0 and patch 0 give "4.0.0".
    version = QStringLiteral("%1.%2.%3").arg(found.major).arg(found.minor).arg(found.patch);
    return library;
}

} // namespace

const Vlc4Api* loadVlc4(const QString& requiredVersion)
{
    const QString directory = configuredVlcDirectory();
    QString version;
    void* library = openInstallation(directory, version);
    if (!library)
        return nullptr;
    // A mismatch does not stop loading.
    if (version != requiredVersion)
        qCritical("VLC version is not supported");
    if (!directory.isEmpty())
        qputenv("VLC_PLUGIN_PATH", directory.toLocal8Bit());
    const Vlc4Api* api = resolveVlc4Api(library);
    // resolveVlc4Api caches a table only on success, so nothing refers to the closed handle.
    if (!api)
        closeLibVlc(library);
    return api;
}
