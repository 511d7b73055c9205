#pragma once
// What the editor's windows hear from the controller.
#include "editor/effect_manager.h"
#include "editor/recorder.h"

#include <cstdint>

class IMediaPlayerListener
{
public:
    virtual ~IMediaPlayerListener() = default;
    virtual void onPlayRequested() {}
    virtual void onPlaying() {}
    virtual void onPauseRequested() {}
    virtual void onPaused() {}
    virtual void onStopRequested() {}
    virtual void onStopped() {}
    virtual void onFinished() {}
    // The movie stopped part-way: the player found it unplayable after it had loaded.
    virtual void onPlaybackFailed() {}
    virtual void onVideoLoaded(bool /*success*/) {}
    virtual void onTimeChanged(std::int64_t /*ms*/) {}
};

class IEditorControllerListener : public IMediaPlayerListener,
                                  public IRecorderListener,
                                  public IEffectManagerListener
{
public:
    virtual void onPlaybackPositionChanged(double /*ms*/, bool /*bySeek*/) {}
    virtual void onTrackStorageLoaded(bool /*success*/) {}
    virtual void onTrackStorageWritten(bool /*success*/) {}
};
