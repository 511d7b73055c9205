#pragma once
// The player over an installed VLC 3: libvlc draws into QtVlcWidget, and a 10 ms timer on the
// creating thread polls libvlc's state and turns it into events.
#include "players/event_handler_list.h"
#include "players/imedia_player2.h"
#include "players/state_event_tracker.h"

#include <QElapsedTimer>
#include <QString>

class QTimer;
class QtVlcWidget;
struct VlcApi;

class PlayerVLC : public IMediaPlayer2
{
public:
    explicit PlayerVLC(const VlcApi& api);
    ~PlayerVLC() override;

    // False when libvlc could not start (the reason is logged).
    bool isUsable() const;

    void play() override;
    void pause() override;
    void stop() override;
    void setCurrentTime(std::uint64_t timeMs) override;
    void setVolume(float fraction) override;
    void loadVideo(const QString& source, std::int64_t lengthMs) override;
    std::int64_t currentTime() override;
    std::int64_t length() override;
    float volume() override;
    QString videoFile() override;
    bool isPlaying() override;
    bool isStopped() override;
    bool isPaused() override;
    int videoWidth() override;
    int videoHeight() override;
    QWidget* videoWidget() override;
    void setRenderMode(RenderMode mode) override;
    RenderMode renderMode() override;
    void addEventHandler(const EventHandler& handler) override;
    FrameStatistics frameStatistics() override;

private:
    // What the host asked for while the player was being re-armed, done once it is.
    enum class Pending
    {
        Nothing,
        Play,
        Stop,
        Pause, // asked while libvlc was still opening: it takes a pause only once playing
    };

    void onTick();
    void startRearm();
    void finishRearm();
    bool isRearming() const { return m_rearmClock.isValid(); }

    static constexpr int TickIntervalMs = 10;
    static constexpr qint64 RearmWaitLimitMs = 5000;
    static constexpr qint64 PauseTakeLimitMs = 2000; // a kept pause libvlc ignores is given up

    QtVlcWidget* m_widget;
    QTimer* m_timer;
    EventHandlerList m_handlers;
    QString m_path;
    std::int64_t m_lastTimeMs = 0;
    std::int64_t m_rememberedLengthMs = 0; // 0: the host has not read a known length yet
    StateEventTracker m_states;            // what the previous tick saw
    std::int64_t m_interpolationMs = 0;
    QElapsedTimer m_stopwatch;
    std::int64_t m_timeChangedAtMs = -1; // stopwatch instant of the last change of libvlc's time
    // Running from the end of the media until the player stands paused at its start again.
    QElapsedTimer m_rearmClock;
    Pending m_pending = Pending::Nothing;
    QElapsedTimer m_pauseSent;         // when a kept pause went to libvlc; invalid before
    std::int64_t m_pendingSeekMs = -1; // -1: none
};
