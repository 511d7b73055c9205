#pragma once
// A player that does nothing, for tests and benchmarks that need a player the real modules cannot
// play (events from a thread of its own, a video by file name without a video library). Override
// what the case needs.
#include "players/imedia_player2.h"

#include <vector>

namespace TestSupport {

class StandInPlayer : public IMediaPlayer2
{
public:
    void play() override {}
    void pause() override {}
    void stop() override {}
    void setCurrentTime(std::uint64_t ms) override { m_time = std::int64_t(ms); }
    void setVolume(float) override {}
    void loadVideo(const QString&, std::int64_t) override {}
    std::int64_t currentTime() override { return m_time; }
    std::int64_t length() override { return m_length; }
    float volume() override { return 1; }
    QString videoFile() override { return {}; }
    bool isPlaying() override { return false; }
    bool isStopped() override { return true; }
    bool isPaused() override { return false; }
    int videoWidth() override { return 0; }
    int videoHeight() override { return 0; }
    QWidget* videoWidget() override { return nullptr; }
    void setRenderMode(RenderMode) override {}
    RenderMode renderMode() override { return Normal; }
    void addEventHandler(const EventHandler& handler) override { m_handlers.push_back(handler); }
    FrameStatistics frameStatistics() override { return {}; }

    void raise(Event event) const
    {
        for (const auto& handler : m_handlers)
            handler(event);
    }

    std::int64_t m_time = 0;
    std::int64_t m_length = 0;

private:
    std::vector<EventHandler> m_handlers;
};

} // namespace TestSupport
