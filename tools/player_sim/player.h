#pragma once
// A pretend media player that publishes its playback record the way the VLC plug-in does.
#include "media/media_data.h"
#include "ostra/clock.h"
#include "ostra/shared_memory.h"

#include <string>

class SimulatedPlayer
{
public:
    explicit SimulatedPlayer(const std::string& blockName);
    ~SimulatedPlayer(); // publishes the closing record unless close() did

    void open(const std::string& uri, std::int64_t durationMs);
    void play();
    void pause();
    void stop();
    void seek(std::int64_t ms);
    void setRate(float rate);
    void wait(std::uint32_t ms); // playing: a record every 250 ms, as VLC 3 sends them
    bool hang(std::uint32_t ms); // holds the block's guard for ms, like a writer that hangs
    void close();

private:
    void advance(); // brings the time up to now while playing
    void publish();

    Ostra::SharedMemory<MediaData> m_block;
    MediaData m_data;
    std::uint64_t m_lastAdvanceUs = 0;
    bool m_closed = false;
};
