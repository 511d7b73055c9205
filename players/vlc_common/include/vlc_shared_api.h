#pragma once
// What libvlc 3 and 4 share: the functions both export under one name, opening a file as the
// media of a new player, and handing a player a native window to draw into. Templates over each
// generation's function table (vlc_api.h, vlc4_api.h), whose members used here have the same
// names and meaning.
#include "vlc_locator.h"
#include "vlc_options.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <vector>

// Resolves the functions both generations export into `api`. False, after the critical line
// naming the first missing function, when one is missing.
template <typename Api> bool resolveSharedVlcFunctions(void* library, Api& api)
{
    return resolveLibVlcFunction(library, "libvlc_new", api.new_) &&
           resolveLibVlcFunction(library, "libvlc_release", api.release) &&
           resolveLibVlcFunction(library, "libvlc_media_new_path", api.media_new_path) &&
           resolveLibVlcFunction(library, "libvlc_media_release", api.media_release) &&
           resolveLibVlcFunction(library, "libvlc_media_player_new_from_media",
                                 api.media_player_new_from_media) &&
           resolveLibVlcFunction(library, "libvlc_media_player_release",
                                 api.media_player_release) &&
           resolveLibVlcFunction(library, "libvlc_media_player_play", api.media_player_play) &&
           resolveLibVlcFunction(library, "libvlc_media_player_set_time",
                                 api.media_player_set_time) &&
           resolveLibVlcFunction(library, "libvlc_media_player_get_time",
                                 api.media_player_get_time) &&
           resolveLibVlcFunction(library, "libvlc_media_player_get_length",
                                 api.media_player_get_length) &&
           resolveLibVlcFunction(library, "libvlc_media_player_is_playing",
                                 api.media_player_is_playing) &&
           resolveLibVlcFunction(library, "libvlc_media_player_get_state",
                                 api.media_player_get_state) &&
           resolveLibVlcFunction(library, "libvlc_audio_get_volume", api.audio_get_volume) &&
           resolveLibVlcFunction(library, "libvlc_audio_set_volume", api.audio_set_volume) &&
           resolveLibVlcFunction(library, "libvlc_media_player_set_xwindow",
                                 api.media_player_set_window);
}

// A libvlc instance with vlcInstanceOptions(verbosity); null, logged, when libvlc cannot start.
template <typename Api> auto newVlcInstance(const Api& api, const char* verbosity)
{
    const std::vector<QByteArray> options = vlcInstanceOptions(verbosity);
    std::vector<const char*> arguments;
    for (const QByteArray& option : options)
        arguments.push_back(option.constData());
    auto* instance = api.new_(static_cast<int>(arguments.size()), arguments.data());
    if (!instance)
        qCritical("Unable to create VLC instance");
    return instance;
}

// The path as libvlc takes it.
inline QByteArray vlcNativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

// Opens `path` as `media` of a new `player`; both stay null, and the reason is logged, when the
// file cannot be opened. libvlc accepts any path and only fails later on its own threads, so a
// file that is not there is refused here for the caller to hear about it.
template <typename Api, typename Instance, typename Media, typename Player>
bool openVlcMedia(const Api& api, Instance* instance, const QString& path, Media*& media,
                  Player*& player)
{
    media = nullptr;
    player = nullptr;
    const QByteArray nativePath = vlcNativePath(path);
    if (QFileInfo(path).isFile())
        media = api.media_new_path(instance, nativePath.constData());
    if (!media) {
        qCritical("Unable to create media %s", nativePath.constData());
        return false;
    }
    player = api.media_player_new_from_media(media);
    if (!player) {
        qCritical("Unable to create media player");
        api.media_release(media);
        media = nullptr;
        return false;
    }
    return true;
}

// Hands a widget's native window to the player: `media_player_set_window` holds the platform's
// set_hwnd or set_xwindow, resolved by name.
template <typename Api, typename Player>
void setVlcVideoWindow(const Api& api, Player* player, quintptr window)
{
    using SetXWindow = void (*)(Player*, std::uint32_t);
    const auto setWindow = reinterpret_cast<SetXWindow>(api.media_player_set_window);
    setWindow(player, static_cast<std::uint32_t>(window));
}
