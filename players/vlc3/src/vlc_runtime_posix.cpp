/*
 * The POSIX variant of the same runtime. libvlc is reached through dlsym on the opened handle, and
 * dlclose lets go of a library that is unreadable, unresolved or unused. setVlcVideoWindow binds
 * the player to an X11 window through the set_xwindow entry, which the table stores untyped.
 */
#include "vlc_runtime.h"

#include <QtGlobal>

#include <dlfcn.h>

#include <map>

namespace {

// Stores the symbol cast to the table entry's own type and logs its name when it is missing. In
// the && chain below, the first missing name stops the resolve, so one name is logged.
template <typename Function> bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        qCritical("Failed to resolve %s", name);
    return function != nullptr;
}

} // namespace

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
    if (installation.version.isNotFound()) {
        ::dlclose(library);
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
    // A second load of the same handle returns the table already built, without resolving or
    // setting the plugin path again.
    if (auto known = tables.find(library); known != tables.end())
        return &known->second;
    if (!installation.directory.isEmpty())
        qputenv("VLC_PLUGIN_PATH", installation.directory.toLocal8Bit());

    VlcApi api{};
    // Short-circuits at the first missing symbol, leaving later entries null in a table that is
    // then discarded.
    const bool resolved =
        resolve(library, "libvlc_new", api.new_) &&
        resolve(library, "libvlc_media_player_stop", api.media_player_stop) &&
        resolve(library, "libvlc_media_player_pause", api.media_player_pause) &&
        resolve(library, "libvlc_media_player_release", api.media_player_release) &&
        resolve(library, "libvlc_media_new_path", api.media_new_path) &&
        resolve(library, "libvlc_media_player_new_from_media", api.media_player_new_from_media) &&
        resolve(library, "libvlc_media_release", api.media_release) &&
        resolve(library, "libvlc_media_player_play", api.media_player_play) &&
        resolve(library, "libvlc_media_player_set_time", api.media_player_set_time) &&
        resolve(library, "libvlc_media_player_get_length", api.media_player_get_length) &&
        resolve(library, "libvlc_audio_get_volume", api.audio_get_volume) &&
        resolve(library, "libvlc_audio_set_volume", api.audio_set_volume) &&
        resolve(library, "libvlc_media_player_is_playing", api.media_player_is_playing) &&
        resolve(library, "libvlc_media_player_get_state", api.media_player_get_state) &&
        resolve(library, "libvlc_release", api.release) &&
        resolve(library, "libvlc_media_player_get_time", api.media_player_get_time) &&
        resolve(library, "libvlc_media_player_set_xwindow", api.media_player_set_window) &&
        resolve(library, "libvlc_media_player_get_fps", api.media_player_get_fps) &&
        resolve(library, "libvlc_media_player_event_manager", api.media_player_event_manager) &&
        resolve(library, "libvlc_event_attach", api.event_attach) &&
        resolve(library, "libvlc_event_detach", api.event_detach);
    // Closing here and clearing the handle keeps closeVlc() from closing it a second time.
    if (!resolved) {
        ::dlclose(library);
        installation.library = nullptr;
        return nullptr;
    }
    return &tables.emplace(library, api).first->second;
}

void closeVlc(VlcInstallation& installation)
{
    // Tolerates an installation whose library discovery never opened, where the handle is null.
    if (installation.library)
        ::dlclose(installation.library);
    installation.library = nullptr;
}

void setVlcVideoWindow(const VlcApi& api, libvlc_media_player_t* player, WId window)
{
    // The table keeps this entry untyped because its signature differs per platform.
    const auto setXWindow =
        reinterpret_cast<decltype(&libvlc_media_player_set_xwindow)>(api.media_player_set_window);
    // The WId is narrowed to the 32-bit X window id that set_xwindow takes.
    setXWindow(player, static_cast<std::uint32_t>(window));
}
