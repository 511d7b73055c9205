// The mpv C plug-in: follows the player through observed properties and events and publishes
// its playback state for Rivelle. mpv runs this entry on a thread of its own and destroys the
// handle once it returns; no exception may unwind into mpv.
#include "media_publisher.h"
#include "mpv_follower.h"
#include "rivelle_launcher.h"

#include "arvenko_version.h"
#include "ostra/log.h"
#include "ostra/process_info.h"

#include <memory>
#include <string>

#include <mpv/client.h>

namespace {

constexpr const char* kLogName = "Rivelle_mpv_Plugin";
constexpr int kLogLevelDebug = 3;
constexpr const char* kPlayerName = "mpv";

// What each observed property is, by the reply id it is observed with.
enum Observed : std::uint64_t
{
    TimePos = 1,
    AudioPts,
    Pause,
    Speed,
    Duration,
    Path,
};

std::string workingDirectory(mpv_handle* handle)
{
    char* text = mpv_get_property_string(handle, "working-directory");
    std::string folder = text ? text : "";
    mpv_free(text);
    return folder;
}

void observe(mpv_handle* handle)
{
    mpv_observe_property(handle, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, AudioPts, "audio-pts", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, Pause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(handle, Speed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, Path, "path", MPV_FORMAT_STRING);
}

void onPropertyChange(MpvFollower& follower, const mpv_event& event)
{
    const auto& property = *static_cast<const mpv_event_property*>(event.data);
    // A property without a value (no file loaded, no sound) changes nothing but the path and
    // the clock.
    if (property.format == MPV_FORMAT_NONE) {
        if (event.reply_userdata == Path)
            follower.onPath(std::string());
        if (event.reply_userdata == AudioPts)
            follower.onAudioTimeGone();
        return;
    }
    switch (event.reply_userdata) {
    case TimePos:
        follower.onTime(*static_cast<const double*>(property.data));
        break;
    case AudioPts:
        follower.onAudioTime(*static_cast<const double*>(property.data));
        break;
    case Pause:
        follower.onPause(*static_cast<const int*>(property.data) != 0);
        break;
    case Speed:
        follower.onSpeed(*static_cast<const double*>(property.data));
        break;
    case Duration:
        follower.onDuration(*static_cast<const double*>(property.data));
        break;
    case Path:
        follower.onPath(*static_cast<const char* const*>(property.data));
        break;
    default:
        break;
    }
}

// False once mpv shuts down.
bool dispatch(MpvFollower& follower, const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_SHUTDOWN:
        Ostra::logDebug("Shutdown");
        follower.onShutdown();
        return false;
    case MPV_EVENT_START_FILE:
        follower.onStartFile();
        break;
    case MPV_EVENT_END_FILE:
        follower.onEndFile(
            static_cast<MpvEndReason>(static_cast<const mpv_event_end_file*>(event.data)->reason));
        break;
    case MPV_EVENT_SEEK:
        follower.onSeek();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        follower.onPlaybackRestart();
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        onPropertyChange(follower, event);
        break;
    case MPV_EVENT_QUEUE_OVERFLOW:
        Ostra::logError("mpv dropped events: the plug-in fell behind");
        break;
    default:
        break;
    }
    return true;
}

int follow(mpv_handle* handle)
{
    Ostra::logDebug("Open (version %s)", ARVENKO_VERSION_TEXT);
    MediaPublisher publisher(kMediaDataBlockName, Ostra::currentProcessId(), kPlayerName);
    publisher.announce();
    MpvFollower follower(publisher, workingDirectory(handle));
    observe(handle);
    bool launched = false;
    for (;;) {
        // mpv waits for the plug-in's first look at its events before it plays: Rivelle is
        // started after that, never in the player's way.
        const mpv_event* event = mpv_wait_event(handle, launched ? -1.0 : 0.0);
        if (!dispatch(follower, *event))
            break;
        if (!launched) {
            launched = true;
            launchRivelle();
        }
    }
    Ostra::logDebug("Close");
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int mpv_open_cplugin(mpv_handle* handle)
{
    try {
        Ostra::createLog(kLogName).setLevel(kLogLevelDebug);
    } catch (...) {
        return -1;
    }
    int result = -1;
    try {
        result = follow(handle);
    } catch (...) {
        Ostra::logError("The plug-in stopped on an unexpected error");
    }
    try {
        Ostra::destroyLog();
    } catch (...) {
    }
    return result;
}
