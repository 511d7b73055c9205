#include "vlc4_loader.h"

#include "vlc_locator.h"

#include <QtGlobal>

#include <map>

const Vlc4Api* resolveVlc4Api(void* library)
{
    // One table per opened library, kept for the life of the process like the library itself
    // (opening the same file again gives the same handle).
    static std::map<void*, Vlc4Api> tables;
    if (auto known = tables.find(library); known != tables.end())
        return &known->second;

    Vlc4Api api{};
    const bool resolved =
        resolveLibVlcFunction(library, "libvlc_new", api.new_) &&
        resolveLibVlcFunction(library, "libvlc_media_player_stop_async",
                              api.media_player_stop_async) &&
        resolveLibVlcFunction(library, "libvlc_media_player_release", api.media_player_release) &&
        resolveLibVlcFunction(library, "libvlc_media_new_path", api.media_new_path) &&
        resolveLibVlcFunction(library, "libvlc_media_player_new_from_media",
                              api.media_player_new_from_media) &&
        resolveLibVlcFunction(library, "libvlc_media_release", api.media_release) &&
        resolveLibVlcFunction(library, "libvlc_video_set_output_callbacks",
                              api.video_set_output_callbacks) &&
        resolveLibVlcFunction(library, "libvlc_media_player_play", api.media_player_play) &&
        resolveLibVlcFunction(library, "libvlc_media_player_set_time", api.media_player_set_time) &&
        resolveLibVlcFunction(library, "libvlc_media_player_get_length",
                              api.media_player_get_length) &&
        resolveLibVlcFunction(library, "libvlc_audio_get_volume", api.audio_get_volume) &&
        resolveLibVlcFunction(library, "libvlc_audio_set_volume", api.audio_set_volume) &&
        resolveLibVlcFunction(library, "libvlc_media_player_is_playing",
                              api.media_player_is_playing) &&
        resolveLibVlcFunction(library, "libvlc_media_player_get_state",
                              api.media_player_get_state) &&
        resolveLibVlcFunction(library, "libvlc_release", api.release) &&
        resolveLibVlcFunction(library, "libvlc_media_player_get_time", api.media_player_get_time) &&
        resolveLibVlcFunction(library, "libvlc_media_player_set_xwindow",
                              api.media_player_set_window) &&
        resolveLibVlcFunction(library, "libvlc_video_take_snapshot", api.video_take_snapshot);
    if (!resolved)
        return nullptr;
    api.media_player_set_pause = reinterpret_cast<decltype(api.media_player_set_pause)>(
        libVlcSymbol(library, "libvlc_media_player_set_pause"));
    if (!api.media_player_set_pause)
        qWarning("Failed to resolve libvlc_media_player_set_pause: pause is disabled");
    return &tables.emplace(library, api).first->second;
}
