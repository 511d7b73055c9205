#pragma once
// The internal player behind the player contract: owns the video widget and the internal
// player, and turns the internal player's notifications into contract events on the GUI thread.
#include "internal_player.h"

#include "players/event_handler_list.h"
#include "players/imedia_player2.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>

class GLWidget;

class PlayerLibAV : public QObject, public IMediaPlayer2
{
public:
    PlayerLibAV(bool hardware, bool vr);
    ~PlayerLibAV() override;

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
    // The loaded movie's frames per second (the "PlayerFrameRate" export); 0 when unknown.
    double frameRate();
    int videoHeight() override;
    QWidget* videoWidget() override;
    void setRenderMode(RenderMode mode) override;
    RenderMode renderMode() override;
    void addEventHandler(const EventHandler& handler) override;
    FrameStatistics frameStatistics() override;

    class ListenerProxy : public IInternalPlayer::IListener
    {
    public:
        explicit ListenerProxy(PlayerLibAV& player) : m_player(player) { m_sinceTimeEvent.start(); }
        void onStateChanged(int state) override;
        void onTimeUpdate(std::int64_t timeMs) override;
        // A player being deleted reports nothing more.
        void close() { m_closed = true; }
        bool closed() const { return m_closed; }

    private:
        PlayerLibAV& m_player;
        std::mutex m_timeMutex; // the clock thread and a seek's completion both report
        QElapsedTimer m_sinceTimeEvent;
        std::int64_t m_lastReportedMs = 0;
        std::atomic<bool> m_closed{false};
    };

private:
    template <typename Operation> void guarded(Operation operation);
    void selectRenderMode(RenderMode mode);
    // Direct on the GUI thread, queued to it from the clock and decoder threads.
    void forwardEventToQtThread(Event event);
    void onEventFromInternalPlayer(Event event);

    ListenerProxy* m_proxy;
    EventHandlerList m_handlers;
    GLWidget* m_widget;
    IInternalPlayer* m_player;
    QString m_path;
};
