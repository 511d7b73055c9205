#pragma once
// The plug-in's copy of the playback record and its publication into the shared memory block.
// VLC calls in from several of its threads; every change and the write that follows it happen
// under one lock, so a record never mixes two changes and is never sent half updated. Nothing
// here waits longer than kPublishTimeoutMs in total, and nothing allocates unless a write fails
// or a new item comes (its URI is fitted into the record outside the lock).
#include "media/media_data.h"
#include "ostra/shared_memory.h"

#include "ostra/timed_mutex.h"
#include <cstdint>

#include <mutex>
#include <string>
#include <string_view>

class MediaPublisher
{
public:
    static constexpr std::uint32_t kPublishTimeoutMs = 50;

    // playerName is what Rivelle shows as the connected player.
    MediaPublisher(const std::string& blockName, std::uint32_t processId,
                   std::string_view playerName = "VLC");

    // State 8 with processId and the player name: the first record of this source.
    void announce();
    // State 9, the last record of this source; changes and publications after it are ignored,
    // so a late event from VLC cannot bring the source back once it has said goodbye.
    void close();

    // The current item: kept for the next publication, nothing is sent. Null texts become empty.
    // A URI too long for the record is published with its non-ASCII characters unescaped, and
    // when that is still too long, cut, marked as cut and logged.
    void setItem(std::int64_t durationUs, const char* name, const char* uri);
    void publishDuration(std::int64_t durationUs);
    void publishState(PlayerState state);
    void publishRate(float rate);
    void publishTime(std::int64_t timeUs);

    // The last record the publisher held (for tests and the log).
    MediaData record() const;

private:
    template <typename Change> void change(Change&& apply, bool publish);
    void writeLocked(std::uint32_t timeoutMs);

    mutable Ostra::TimedMutex m_mutex;
    MediaData m_record;
    bool m_closed = false;
    std::string m_lastCutUri; // the last URI logged as cut
    Ostra::SharedMemory<MediaData> m_block;
};
