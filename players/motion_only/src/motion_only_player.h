#pragma once
// A player without media of its own: it keeps time over the length the host gives to loadVideo,
// so motion paths can be recorded and played without a movie.
#include "players/event_handler_list.h"
#include "players/imedia_player2.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class MotionOnlyPlayer : public QObject, public IMediaPlayer2
{
public:
    MotionOnlyPlayer();
    ~MotionOnlyPlayer() override;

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
    enum class State
    {
        Idle,
        Ready,
        Playing,
        Paused,
        EndReached,
        Stopped
    };

    std::int64_t clockNow() const;
    void onTick();
    void setState(State state, Event event);

    static constexpr int TickIntervalMs = 10;

    QTimer m_ticker;
    EventHandlerList m_handlers;
    QString m_path;
    State m_state = State::Idle;
    std::int64_t m_lengthMs = 0;
    std::int64_t m_clockBaseMs = 0; // position when the clock last started or was set
    QElapsedTimer m_clockRunning;   // valid while playing
    int m_volumePercent = 100;
};
