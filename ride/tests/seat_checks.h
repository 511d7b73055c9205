#pragma once
// What the ride tests judge the seat by: the position records seen in a time window, whether the
// seat moved, and how far each sample lay from the player's clock. The motion path is a ramp
// (track 0 holds each sample's index), so every position record tells which sample went out.
#include "ride_support.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Ride {

using Playback = Seen<MediaData>;
using Position = Seen<SDK::TelemetryRecord>;

constexpr std::uint64_t kSettleUs = 300000; // how long a change may take to reach the seat
constexpr int kSampleMs = 10;

double percentile(std::vector<double> values, double p);

// Whether a process runs (or is a zombie); also for processes of another user.
bool processAlive(pid_t pid);
// Waits up to timeoutMs for the process to end; true when it has.
bool waitForExit(pid_t pid, int timeoutMs = 10000);

// One player's records in the order they came, taken one after the other.
class PlayerRecords
{
public:
    explicit PlayerRecords(const PlaybackObserver& observer) : m_observer(observer) {}
    // Records of this process from now on (earlier ones stay taken).
    void follow(std::uint32_t playerPid) { m_playerPid = playerPid; }
    // The first record of the player after the last one taken that satisfies the predicate.
    std::optional<Playback> waitFor(const std::function<bool(const MediaData&)>& predicate,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    const PlaybackObserver& m_observer;
    std::uint32_t m_playerPid = 0;
    std::size_t m_next = 0;
};

bool playingAtNormalRate(const MediaData& r);

// Position records seen in [fromUs, toUs).
std::vector<Position> between(const std::vector<Position>& records, std::uint64_t fromUs,
                              std::uint64_t toUs);

// The first record from fromUs on whose track 0 leaves the value before it for anything but
// rest (0).
std::optional<Position> firstMove(const std::vector<Position>& records, std::uint64_t fromUs);

// Still: track 0 keeps its value, or goes to rest (0) when a movie's motion path is dropped.
bool stillIn(const std::vector<Position>& records);

// "ms:track0" of each record, ms counted from fromUs.
std::string describe(const std::vector<Position>& records, std::uint64_t fromUs);

// When the player wrote the record, on the same monotonic clock (us): nothing can react before
// that.
std::uint64_t writtenUs(const Playback& p);

// How far each sample sent in [fromUs, toUs) lies from the player's time, extrapolated from the
// latest playing record seen before it was sent (ms; positive is ahead of the movie).
std::vector<double> sampleErrorsMs(const std::vector<Position>& positions,
                                   const std::vector<Playback>& playback, std::uint64_t fromUs,
                                   std::uint64_t toUs);

// The moments of a whole ride (records as the player stamped them, us), from play to quit: a
// movie with a ramp motion path played, paused, resumed, sought to 6 s, played faster and at
// normal speed again, stopped; then a movie without a motion path played until plainEndUs.
struct RideMarks
{
    std::uint32_t playerPid = 0;
    std::uint64_t playedUs = 0; // the first playing record
    // Rivelle starts on the first playing record after its motion path has loaded: when the load
    // was seen only after playedUs, the first playing record after loadSeenUs counts.
    bool loadedBeforePlay = true;
    std::uint64_t loadSeenUs = 0;
    std::uint64_t pausedUs = 0;
    std::uint64_t resumedUs = 0;
    std::uint64_t soughtUs = 0;
    std::uint64_t fasterUs = 0;
    std::uint64_t normalUs = 0;
    std::uint64_t stoppedUs = 0;
    std::uint64_t plainUs = 0;
    std::uint64_t plainEndUs = 0;
};

// Judges the seat over a whole ride (gtest expectations): motion starts within kSettleUs of play
// and of resuming; still while paused, at another rate and once stopped; at rest through the
// movie without a motion path; the seek reaches the seat; the samples follow the movie; the
// player's last record is the closing one.
void expectSeatFollowedTheRide(const PositionRecorder& positionRecorder,
                               const PlaybackObserver& observer, const RideMarks& marks);

// Median and 90th percentile of |error| of the samples in the windows, printed; false (with a
// reason) when too few samples went out or they lie too far from the movie.
struct SampleErrors
{
    std::size_t count = 0;
    double medianMs = 0;
    double p90AbsoluteMs = 0;
};
SampleErrors sampleErrors(const std::vector<Position>& positions,
                          const std::vector<Playback>& playback,
                          const std::vector<std::pair<std::uint64_t, std::uint64_t>>& windows);

} // namespace Ride
