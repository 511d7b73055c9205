#pragma once
// What the players over VLC 3 and VLC 4 share: the media path, the remembered length, the clock
// between libvlc's coarse time steps, the state events, and a 10 ms timer on the creating thread
// that polls libvlc through the module's IVlcWidget. A module adds its own tick and whatever its
// libvlc generation needs beyond that.
#include "ivlc_widget.h"
#include "players/event_handler_list.h"
#include "players/imedia_player2.h"
#include "players/state_event_tracker.h"
#include "vlc_playback_clock.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <vector>

class QTimer;

class VlcPlayerBase : public IMediaPlayer2
{
public:
    ~VlcPlayerBase() override;

    // False when libvlc could not start (the reason is logged).
    bool isUsable() const { return m_widget->hasInstance(); }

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

protected:
    explicit VlcPlayerBase(std::unique_ptr<IVlcWidget> widget);

    // Called every TickIntervalMs on the creating thread.
    virtual void onTick() = 0;
    // loadVideo drops what the module kept of the previous file before opening the next.
    virtual void forgetMedia() {}
    // Events a successful load sends after Loaded and LengthChanged.
    virtual void announceLoad() {}

    // Carries the clock on by one look at libvlc; true when libvlc's time moved.
    bool tickClock(bool playing);
    void restartClock() { m_clock.restart(m_widget->time()); }
    std::int64_t lastVlcTimeMs() const { return m_clock.lastTimeMs(); }
    // LengthChanged on every tick until the host has read a known length of the current file.
    void announceUnreadLength();
    // The state events since the previous call.
    std::vector<Event> stateEvents();
    void emitEvent(Event event) { m_handlers.emitEvent(event); }

    static constexpr int TickIntervalMs = 10;

private:
    std::unique_ptr<IVlcWidget> m_widget;
    std::unique_ptr<QTimer> m_timer;
    EventHandlerList m_handlers;
    QString m_path;
    std::int64_t m_rememberedLengthMs = 0; // 0: the host has not read a known length yet
    StateEventTracker m_states;            // what the previous tick saw
    VlcPlaybackClock m_clock;
    QElapsedTimer m_stopwatch;
};
