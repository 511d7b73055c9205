#pragma once
// The player over an installed VLC 4: one class for both video widgets. A 10 ms timer on the
// creating thread polls libvlc and turns what changed into events.
#include "players/event_handler_list.h"
#include "players/imedia_player2.h"
#include "players/state_event_tracker.h"

#include <memory>

class IVlcWidget;
class QTimer;

class PlayerVLC : public IMediaPlayer2
{
public:
    explicit PlayerVLC(std::unique_ptr<IVlcWidget> widget);
    ~PlayerVLC() override;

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
    void onTick();

    static constexpr int TickIntervalMs = 10;

    std::unique_ptr<IVlcWidget> m_widget;
    std::unique_ptr<QTimer> m_timer;
    EventHandlerList m_handlers;
    QString m_path;
    std::int64_t m_lastTimeMs = 0;
    std::int64_t m_rememberedLengthMs = 0; // 0: the host has not read a known length yet
    StateEventTracker m_states;            // what the previous tick saw
};
