#include "vlc4_loader.h"

#include "vlc_locator.h"
#include "vlc_shared_api.h"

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
    // libvlc 4's own calls beside the shared ones.
    const bool resolved =
        resolveSharedVlcFunctions(library, api) &&
        resolveLibVlcFunction(library, "libvlc_media_player_stop_async",
                              api.media_player_stop_async) &&
        resolveLibVlcFunction(library, "libvlc_video_set_output_callbacks",
                              api.video_set_output_callbacks) &&
        resolveLibVlcFunction(library, "libvlc_video_take_snapshot", api.video_take_snapshot);
    if (!resolved)
        return nullptr;
    api.media_player_set_pause = reinterpret_cast<decltype(api.media_player_set_pause)>(
        libVlcSymbol(library, "libvlc_media_player_set_pause"));
    if (!api.media_player_set_pause)
        qWarning("Failed to resolve libvlc_media_player_set_pause: pause is disabled");
    return &tables.emplace(library, api).first->second;
}
