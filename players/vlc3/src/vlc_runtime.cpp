/*
 * Finds the configured libvlc, reads its version and builds the function table for it. The table
 * is cached by library handle, so repeated loads of the same library share one table. The shared
 * resolver fills the common entries and this file adds libvlc 3's own. A failed resolve closes the
 * library and clears installation.library, so a later closeVlc() does not get that handle again.
 */
#include "vlc_runtime.h"

#include "vlc_locator.h"
#include "vlc_shared_api.h"

#include <QtGlobal>

#include <map>

VlcInstallation discoverVlc()
{
    VlcInstallation installation;
    installation.directory = configuredVlcDirectory();
    QString error;
    void* library = openLibVlc(installation.directory, error);
    if (!library) {
        qCritical("libvlc was not found. Cannot discover installed version: %s",
                  qUtf8Printable(error));
        return installation;
    }
    installation.version = libVlcVersion(library);
    // A library whose version cannot be read is closed here, so the returned installation holds a
    // handle only when a version was found.
    if (installation.version.isNotFound()) {
        closeLibVlc(library);
        return installation;
    }
    installation.library = library;
    return installation;
}

const VlcApi* loadVlc(VlcInstallation& installation)
{
    // One table per opened library, kept for the life of the process like the library itself.
    static std::map<void*, VlcApi> tables;
    void* library = installation.library;
    if (!library) {
        qCritical("Failed to load VLC dlls");
        return nullptr;
    }
    if (auto known = tables.find(library); known != tables.end())
        return &known->second;
    // Set before the table is handed out, so libvlc instances created afterwards look for plugins
    // in the configured directory.
    if (!installation.directory.isEmpty())
        qputenv("VLC_PLUGIN_PATH", installation.directory.toLocal8Bit());

    VlcApi api{};
    // libvlc 3's own calls beside the shared ones.
    const bool resolved =
        resolveSharedVlcFunctions(library, api) &&
        resolveLibVlcFunction(library, "libvlc_media_player_stop", api.media_player_stop) &&
        resolveLibVlcFunction(library, "libvlc_media_player_pause", api.media_player_pause) &&
        resolveLibVlcFunction(library, "libvlc_media_add_option", api.media_add_option) &&
        resolveLibVlcFunction(library, "libvlc_media_player_set_media",
                              api.media_player_set_media) &&
        resolveLibVlcFunction(library, "libvlc_media_player_get_fps", api.media_player_get_fps) &&
        resolveLibVlcFunction(library, "libvlc_media_player_event_manager",
                              api.media_player_event_manager) &&
        resolveLibVlcFunction(library, "libvlc_event_attach", api.event_attach) &&
        resolveLibVlcFunction(library, "libvlc_event_detach", api.event_detach);
    if (!resolved) {
        closeLibVlc(library);
        installation.library = nullptr;
        return nullptr;
    }
    // std::map keeps element addresses stable, so the returned pointer stays valid as more
    // libraries are added.
    return &tables.emplace(library, api).first->second;
}

void closeVlc(VlcInstallation& installation)
{
    closeLibVlc(installation.library);
    installation.library = nullptr;
}
