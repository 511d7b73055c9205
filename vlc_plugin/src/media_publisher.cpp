/*
 * Holds the plug-in's playback record and writes it into the shared block. Every public change
 * goes through change(), which takes the timed lock against one deadline and applies a lambda to
 * m_record. Unless told not to publish, it then stamps the record and writes it in the time the
 * deadline leaves. setItem only stores its values, which go out with the next publication. Once
 * close() has set m_closed, change() drops every later call.
 */
#include "media_publisher.h"

#include "uri_text.h"

#include "ostra/clock.h"
#include "ostra/log.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

std::string_view orEmpty(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

} // namespace

MediaPublisher::MediaPublisher(const std::string& blockName, std::uint32_t processId,
                               std::string_view playerName)
    : m_block(blockName, Ostra::CreateOrOpen)
{
    m_record.processId = processId;
    copyMediaText(m_record.playerName, playerName);
}

template <typename Change> void MediaPublisher::change(Change&& apply, bool publish)
{
    // One deadline for waiting on a concurrent publication and for the write itself.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPublishTimeoutMs);
    // A lock not had by the deadline loses this change, logged, rather than queuing it.
    std::unique_lock<Ostra::TimedMutex> lock(m_mutex, deadline);
    if (!lock.owns_lock()) {
        Ostra::logError("Failed to send data: record busy for %u ms", kPublishTimeoutMs);
        return;
    }
    // Checked under the lock, so a change racing close() either lands before the closing record or
    // not at all.
    if (m_closed)
        return;
    apply(m_record);
    if (!publish)
        return;
    // For example, 12 ms spent waiting for the lock leaves 38 of the 50 ms for the write; a
    // deadline already past passes 0.
    const auto leftMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    writeLocked(leftMs > 0 ? static_cast<std::uint32_t>(leftMs) : 0);
}

void MediaPublisher::writeLocked(std::uint32_t timeoutMs)
{
    // Derived from the previous stamp and the current clock, under the same lock as the write that
    // carries it.
    m_record.timestamp =
        nextMediaTimestamp(m_record.timestamp, static_cast<std::int64_t>(Ostra::now()));
    if (!m_block.write(m_record, timeoutMs))
        Ostra::logError("Failed to send data: %s", mediaDataText(m_record).c_str());
}

void MediaPublisher::announce()
{
    change([](MediaData& r) { r.state = PlayerPluginLoading; }, true);
}

void MediaPublisher::close()
{
    change(
        [this](MediaData& r) {
            r.state = PlayerPluginClosing;
            // Set inside the change, after change() checked it, so the closing record itself is
            // still written.
            m_closed = true;
        },
        true);
}

void MediaPublisher::setItem(std::int64_t durationUs, const char* name, const char* uri)
{
    // Fitted before change() so any allocation happens outside the lock.
    const std::string published = publishedUri(orEmpty(uri));
    bool newlyCut = false;
    change(
        [&](MediaData& r) {
            // Microseconds to milliseconds, truncating: 1999 us becomes 1 ms.
            r.duration = durationUs / 1000;
            copyMediaText(r.name, orEmpty(name));
            // VLC reports the same item several times: say it once per movie.
            if (!copyMediaTextMarkingCut(r.uri, published) && published != m_lastCutUri) {
                m_lastCutUri = published;
                newlyCut = true;
            }
        },
        false);
    // Logged after change() returns, so formatting and logging never hold the lock.
    if (newlyCut) {
        Ostra::logError(
            "Uri too long for the playback record (%zu bytes, at most %zu fit); Rivelle "
            "cannot find its motion path: %s",
            published.size(), kMediaDataTextSize - 1, published.c_str());
    }
}

void MediaPublisher::publishDuration(std::int64_t durationUs)
{
    change([durationUs](MediaData& r) { r.duration = durationUs / 1000; }, true);
}

void MediaPublisher::publishState(PlayerState state)
{
    change([state](MediaData& r) { r.state = state; }, true);
}

void MediaPublisher::publishRate(float rate)
{
    change([rate](MediaData& r) { r.rate = rate; }, true);
}

void MediaPublisher::publishTime(std::int64_t timeUs)
{
    change([timeUs](MediaData& r) { r.time = timeUs; }, true);
}

MediaData MediaPublisher::record() const
{
    std::lock_guard<Ostra::TimedMutex> lock(m_mutex);
    // A copy taken under the lock, never a record caught mid-change.
    return m_record;
}
