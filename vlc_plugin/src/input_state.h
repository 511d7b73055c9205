#pragma once
// How VLC 3's input states turn into the published PlayerState. Plain values, no VLC headers,
// so the rules are testable without a running VLC.
#include "media/media_data.h"

#include <cstdint>
#include <optional>

// VLC 3's input states ("state" variable of an input).
enum class VlcInputState : std::int64_t
{
    Init = 0,
    Opening = 1,
    Playing = 2,
    Pause = 3,
    End = 4,
    Error = 5
};

// What the input reported when it ended: its last time and its length (microseconds, 0 when
// the length is unknown).
struct InputEnd
{
    std::int64_t timeUs = 0;
    std::int64_t lengthUs = 0;
};

// VLC 3 ends an input the same way whether the user stopped it or it ran out of media: both
// end in the end state. Only how far it got tells them apart. At a natural end the input's
// time has reached its length (VLC reports the demuxer's time, which runs ahead of playback by
// the caching delay, so it is at the end before the output has drained); a stop leaves it
// short. A stop within this margin of the end counts as the end, and so does an input of
// unknown length.
constexpr std::int64_t kEndMarginUs = 1000000;

PlayerState endState(const InputEnd& end);

// The state to publish for a read of the input's "state" variable: nullopt leaves the
// published state unchanged (a value this version does not know). A failed read is unknown.
std::optional<PlayerState> publishedState(bool readOk, std::int64_t vlcState, const InputEnd& end);
