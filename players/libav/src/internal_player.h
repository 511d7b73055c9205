#pragma once
// The internal player: state machine, playback clock, frame and audio pools, the media source
// with its decoder thread, the sound output and the render modes.
#include "audio_player.h"
#include "movie_decoder.h"
#include "playback_clock.h"
#include "render_view.h"
#include "video_frame.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class MediaSource;

enum class InternalPlayerState : std::int32_t
{
    Idle = 0,
    Loading = 1,
    Ready = 2,
    Failed = 3,
    Playing = 4,
    Paused = 5,
    EndReached = 6,
    Stopped = 7,
    Seeking = 8,
};

class IInternalPlayer
{
public:
    enum Mode : std::int32_t
    {
        Normal = 0,
        VR = 1,
        Mode2 = 2,
        Mode3 = 3
    };

    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void onStateChanged(int state) = 0;
        virtual void onTimeUpdate(std::int64_t timeMs) = 0;
    };

    virtual ~IInternalPlayer() = default;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void loadVideo(const std::string& path) = 0;
    virtual bool isPlaying() = 0;
    virtual Mode mode() = 0;
    virtual void setMode(Mode mode) = 0;
    virtual int volume() = 0;
    virtual std::int64_t length() = 0;
    virtual std::int64_t currentTime() = 0;
    virtual void setVolume(int percent) = 0;
    virtual void setCurrentTime(std::uint64_t timeMs) = 0;
    virtual int videoWidth() = 0;
    virtual int videoHeight() = 0;
    virtual void reserved15() = 0;
    virtual void reserved16() = 0;
    virtual bool reserved17() = 0;
    virtual std::int64_t videoDecoderRate() = 0;
    virtual std::int64_t audioDecoderRate() = 0;
    // The loaded movie's frames per second; 0 when unknown or nothing is loaded.
    virtual double frameRate() = 0;
};

// Makes the render mode object for a mode, or null for a mode without one.
using RenderModeFactory =
    std::function<AbstractMode*(IInternalPlayer::Mode, CurrentFrameSlot&, AbstractInputHandler*)>;

class InternalPlayer : public IInternalPlayer
{
public:
    InternalPlayer(IListener* listener, IRenderView* view, AbstractInputHandler* input,
                   bool hardware, bool vr, RenderModeFactory modeFactory);
    ~InternalPlayer() override;

    void play() override;
    void stop() override;
    void pause() override;
    void loadVideo(const std::string& path) override;
    bool isPlaying() override;
    Mode mode() override;
    void setMode(Mode mode) override;
    int volume() override;
    std::int64_t length() override;
    std::int64_t currentTime() override;
    void setVolume(int percent) override;
    void setCurrentTime(std::uint64_t timeMs) override;
    int videoWidth() override;
    int videoHeight() override;
    void reserved15() override {}
    void reserved16() override {}
    bool reserved17() override { return false; }
    std::int64_t videoDecoderRate() override;
    std::int64_t audioDecoderRate() override;
    double frameRate() override;

    InternalPlayerState state();

private:
    // Sets the state and then announces it: every operation does its work first, so a handler
    // that calls back into the player finds it in the state it was told.
    void setState(InternalPlayerState state);
    void runClock();
    void reportPosition(std::int64_t timeMs);
    // The end of the media: rewinds the pipeline for the next play and announces EndReached.
    void reachEnd();
    // Runs on the clock thread once the decoder has positioned itself for the latest seek.
    void finishSeek();
    // False when the picture cannot be held (too large, out of memory).
    bool finalizeVideoLoading();
    AbstractMode* modeObject(Mode mode);
    void releaseFrames();
    // The decoder, the source and every frame gone; the clock at 0 without a length.
    void dropMedia();

    IListener* m_listener;
    IRenderView* m_view;
    AbstractInputHandler* m_input;
    std::unique_ptr<MediaSource> m_source;
    std::unique_ptr<MovieDecoder> m_decoder;
    PlayerRings m_rings;
    std::unique_ptr<IAudioPlayer> m_audio;
    PlaybackClock m_clock;
    CurrentFrameSlot m_currentFrame;

    std::mutex m_stateMutex;
    InternalPlayerState m_state = InternalPlayerState::Idle;
    // While Seeking: the state the seek ends in. Transport calls made during a seek change it
    // (play, pause) instead of being lost.
    InternalPlayerState m_stateAfterSeek = InternalPlayerState::Idle;

    // Seeks are numbered; only the completion of the latest one ends the Seeking state, so
    // quick seeks land on the last target. The completion (decoder thread) only records its
    // number and wakes the clock thread, which finishes the seek under the pipeline lock.
    std::uint64_t m_seekRequested = 0; // pipeline lock
    std::atomic<std::uint64_t> m_seekCompleted{0};
    std::chrono::steady_clock::time_point m_seekStarted;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_seekArrived = false; // under m_wakeMutex
    // Held while the pipeline (source and decoder) is rebuilt or driven, so the clock thread
    // never reaches for a decoder that is being replaced.
    std::recursive_mutex m_pipelineMutex;

    std::atomic<int> m_mode;
    std::unique_ptr<IVideoFrameBuilder> m_builder;
    std::map<int, AbstractMode*> m_modes;
    RenderModeFactory m_modeFactory;
    bool m_hardware;
    int m_volumePercent = 0;
    bool m_silentLogged = false; // "No sound output" is said once per player

    std::atomic<bool> m_quit{false};
    std::thread m_clockThread;
};
