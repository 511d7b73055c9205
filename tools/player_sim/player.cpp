/*
 * Keeps a media-player record in m_data and writes it to a shared block through publish() after
 * each change. Playback time is held in microseconds and moved forward by advance() from the
 * monotonic clock, scaled by the rate, only while playing; each step calls advance() first so time
 * already played is counted under the old state.
 */
#include "player.h"

#include "ostra/process_info.h"

#include <cstdio>

namespace {
// While playing, wait() republishes the record after every full 250 ms step.
constexpr std::uint32_t kPlayingRecordIntervalMs = 250;
// How long a write or lock waits for the block's guard.
constexpr std::uint32_t kWriteTimeoutMs = 50;
} // namespace

SimulatedPlayer::SimulatedPlayer(const std::string& blockName)
    : m_block(blockName, Ostra::CreateOrOpen)
{
    m_data.state = PlayerPluginLoading;
    m_data.processId = Ostra::currentProcessId();
    copyMediaText(m_data.playerName, "player_sim");
    publish();
}

SimulatedPlayer::~SimulatedPlayer()
{
    // Destruction publishes the closing record unless close() already did.
    close();
}

void SimulatedPlayer::open(const std::string& uri, std::int64_t durationMs)
{
    copyMediaText(m_data.uri, uri);
    const std::size_t slash = uri.find_last_of('/');
    copyMediaText(m_data.name, slash == std::string::npos ? uri : uri.substr(slash + 1));
    m_data.duration = durationMs;
    m_data.time = 0;
    m_data.state = PlayerOpening;
    publish();
}

void SimulatedPlayer::play()
{
    advance();
    m_data.state = PlayerPlaying;
    // Starting the clock here keeps paused or stopped time out of the next advance.
    m_lastAdvanceUs = Ostra::now(true);
    publish();
}

void SimulatedPlayer::pause()
{
    advance();
    m_data.state = PlayerPaused;
    publish();
}

void SimulatedPlayer::stop()
{
    advance();
    m_data.state = PlayerStopped;
    publish();
}

void SimulatedPlayer::seek(std::int64_t ms)
{
    advance();
    // seek takes milliseconds; the record's time is in microseconds, like advance's clock.
    m_data.time = ms * 1000;
    publish();
}

void SimulatedPlayer::setRate(float rate)
{
    advance();
    m_data.rate = rate;
    publish();
}

void SimulatedPlayer::wait(std::uint32_t ms)
{
    Ostra::Stopwatch stopwatch;
    for (;;) {
        const std::uint64_t elapsed = stopwatch.elapsedMs();
        if (elapsed >= ms)
            break;
        // When not playing, time cannot move, so the rest is slept in one go; an end reached
        // inside advance() also lands here on the next round.
        if (m_data.state != PlayerPlaying) {
            stopwatch.sleep(std::uint32_t(ms - elapsed));
            break;
        }
        const std::uint32_t step =
            std::uint32_t(std::min<std::uint64_t>(kPlayingRecordIntervalMs, ms - elapsed));
        stopwatch.sleep(step);
        advance();
        // A shorter last step, such as the final 100 ms of wait 600, advances time without
        // publishing.
        if (step == kPlayingRecordIntervalMs)
            publish();
    }
    advance();
}

bool SimulatedPlayer::hang(std::uint32_t ms)
{
    // Holding the guard makes timed writes to the block fail meanwhile; false when it cannot be
    // taken within 50 ms.
    if (!m_block.lock(kWriteTimeoutMs))
        return false;
    std::printf("hanging\n");
    std::fflush(stdout);
    Ostra::Stopwatch().sleep(ms);
    m_block.unlock();
    return true;
}

void SimulatedPlayer::close()
{
    if (m_closed)
        return;
    advance();
    m_data.state = PlayerPluginClosing;
    publish();
    m_closed = true;
}

void SimulatedPlayer::advance()
{
    if (m_data.state != PlayerPlaying)
        return;
    const std::uint64_t nowUs = Ostra::now(true);
    m_data.time += static_cast<std::int64_t>(double(nowUs - m_lastAdvanceUs) * double(m_data.rate));
    m_lastAdvanceUs = nowUs;
    // Time past the duration is clamped to it and the state becomes PlayerEnd, published at once;
    // a duration of 0 never ends.
    if (m_data.duration > 0 && m_data.time >= m_data.duration * 1000) {
        m_data.time = m_data.duration * 1000;
        m_data.state = PlayerEnd;
        publish();
    }
}

void SimulatedPlayer::publish()
{
    m_data.timestamp =
        nextMediaTimestamp(m_data.timestamp, static_cast<std::int64_t>(Ostra::now()));
    const std::string text = mediaDataText(m_data);
    if (m_block.write(m_data, kWriteTimeoutMs))
        std::printf("%s\n", text.c_str());
    else
        std::fprintf(stderr, "Failed to send data: %s\n", text.c_str());
    std::fflush(stdout);
}
