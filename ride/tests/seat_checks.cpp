/*
 * Checks a ride's seat position records against the player's playback records. Each position
 * record carries the local time it was seen and the sample index on track 0. Each playback record
 * carries the player's millisecond stamp, state, rate and movie time. between, firstMove, stillIn
 * and sampleErrorsMs each slice or judge the position list, and expectSeatFollowedTheRide combines
 * them over the windows set by RideMarks. PlayerRecords::waitFor keeps its cursor across calls, so
 * each record is handed out at most once.
 */
#include "seat_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

namespace Ride {

namespace {

// A record whose track 0 leaves the value before it for anything but rest (0).
bool moves(const std::vector<Position>& records, std::size_t i)
{
    // Index 0 has no predecessor and so never counts as a move; a step to 0 does not count either,
    // so a dropped motion path reads as still.
    const float value = records[i].record.downUpMovement;
    return i > 0 && value != records[i - 1].record.downUpMovement && value != 0.0f;
}

} // namespace

double percentile(std::vector<double> values, double p)
{
    // An empty list gives 0, which callers such as sampleErrors pass on unchanged.
    if (values.empty())
        return 0;
    // The vector is taken by value, so sorting leaves the caller's copy untouched.
    std::sort(values.begin(), values.end());
    // Nearest rank, rounded: with 5 values and p = 0.9, 0.9 * 4 + 0.5 = 4.1 gives index 4. The min
    // keeps p above 1 in range.
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

bool processAlive(pid_t pid)
{
    // Signal 0 only tests for existence. EPERM means the process exists but belongs to another
    // user. A pid of 0 or below would address process groups, so it is refused.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

bool waitForExit(pid_t pid, int timeoutMs)
{
    // Time is counted in 50 ms steps rather than measured, so the real wait can run longer than
    // timeoutMs.
    for (int waitedMs = 0; processAlive(pid) && waitedMs < timeoutMs; waitedMs += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !processAlive(pid);
}

std::optional<Playback>
PlayerRecords::waitFor(const std::function<bool(const MediaData&)>& predicate,
                       std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        // A fresh snapshot on each poll; m_next indexes into it, which relies on the observer's
        // list only growing.
        const std::vector<Playback> records = m_observer.records();
        // Records of other processes, and those failing the predicate, are passed over for good,
        // because m_next moves past them.
        for (; m_next < records.size(); ++m_next) {
            if (records[m_next].record.processId == m_playerPid &&
                predicate(records[m_next].record))
                return records[m_next++];
        }
        // The do-while makes at least one pass, even with a zero timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool playingAtNormalRate(const MediaData& r)
{
    // The rate must equal 1.0 exactly, so any other rate counts as not playing normally.
    return r.state == PlayerPlaying && r.rate == 1.0f;
}

std::vector<Position> between(const std::vector<Position>& records, std::uint64_t fromUs,
                              std::uint64_t toUs)
{
    std::vector<Position> found;
    for (const Position& p : records)
        if (p.localUs >= fromUs && p.localUs < toUs)
            found.push_back(p);
    return found;
}

std::optional<Position> firstMove(const std::vector<Position>& records, std::uint64_t fromUs)
{
    // The loop starts at 1 because moves needs a predecessor, which may lie before fromUs; a
    // change landing exactly at fromUs still counts.
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i].localUs >= fromUs && moves(records, i))
            return records[i];
    return std::nullopt;
}

std::string describe(const std::vector<Position>& records, std::uint64_t fromUs)
{
    std::string text;
    for (const Position& p : records)
        text += std::to_string((std::int64_t(p.localUs) - std::int64_t(fromUs)) / 1000) + ":" +
                std::to_string(int(p.record.downUpMovement)) + " ";
    return text;
}

std::uint64_t writtenUs(const Playback& p)
{
    // The player's stamp is in whole milliseconds; multiplying by 1000 puts it on the microsecond
    // scale of localUs.
    return std::uint64_t(p.record.timestamp) * 1000;
}

bool stillIn(const std::vector<Position>& records)
{
    // An empty or one-record window counts as still.
    for (std::size_t i = 1; i < records.size(); ++i)
        if (moves(records, i))
            return false;
    return true;
}

std::vector<double> sampleErrorsMs(const std::vector<Position>& positions,
                                   const std::vector<Playback>& playback, std::uint64_t fromUs,
                                   std::uint64_t toUs)
{
    std::vector<double> errors;
    for (const Position& p : between(positions, fromUs, toUs)) {
        const Playback* latest = nullptr;
        // Linear scan per position; the last matching record in list order wins.
        for (const Playback& r : playback)
            if (writtenUs(r) <= p.localUs && playingAtNormalRate(r.record))
                latest = &r;
        // Positions sent before any normal-rate playing record have nothing to compare with and
        // are dropped.
        if (!latest)
            continue;
        // record.time is taken as microseconds. For example, time 5,000,000 (5000 ms) written 2 ms
        // before the position gives movieMs 5002; track 0 at 500 then gives 500.5 * 10 = 5005 ms,
        // an error of +3.
        const double movieMs = double(latest->record.time) / 1000.0 +
                               (double(p.localUs) - double(writtenUs(*latest))) / 1000.0;
        // A sample covers [index, index + 1) * 10 ms: its middle stands for it.
        errors.push_back((double(p.record.downUpMovement) + 0.5) * kSampleMs - movieMs);
    }
    return errors;
}

SampleErrors sampleErrors(const std::vector<Position>& positions,
                          const std::vector<Playback>& playback,
                          const std::vector<std::pair<std::uint64_t, std::uint64_t>>& windows)
{
    std::vector<double> errors;
    for (const auto& [from, to] : windows) {
        // Each window starts kSettleUs late, so the transition after play or resume is not counted
        // as error.
        const std::vector<double> part = sampleErrorsMs(positions, playback, from + kSettleUs, to);
        errors.insert(errors.end(), part.begin(), part.end());
    }
    std::vector<double> absolute(errors.size());
    std::transform(errors.begin(), errors.end(), absolute.begin(),
                   [](double e) { return std::fabs(e); });
    // The median of the signed errors shows a steady lead or lag; the p90 of the absolute errors
    // shows the spread.
    SampleErrors result{errors.size(), percentile(errors, 0.5), percentile(absolute, 0.9)};
    std::printf("samples %zu: median error %.1f ms, p90 |error| %.1f ms\n", result.count,
                result.medianMs, result.p90AbsoluteMs);
    return result;
}

void expectSeatFollowedTheRide(const PositionRecorder& positionRecorder,
                               const PlaybackObserver& observer, const RideMarks& marks)
{
    const std::vector<Position> positions = positionRecorder.records();
    const std::vector<Playback> playback = observer.records();
    std::uint64_t playUs = marks.playedUs;
    // When the load was seen only after play, playUs becomes the first normal-rate playing record
    // of this player written at or after loadSeenUs; if there is none, it stays at playedUs.
    if (!marks.loadedBeforePlay) {
        for (const Playback& r : playback)
            if (r.record.processId == marks.playerPid && playingAtNormalRate(r.record) &&
                writtenUs(r) >= marks.loadSeenUs) {
                playUs = writtenUs(r);
                break;
            }
    }
    for (const std::uint64_t startUs : {playUs, marks.resumedUs}) {
        const auto moved = firstMove(positions, startUs);
        ASSERT_TRUE(moved) << "no motion after play";
        // firstMove only returns records at or after startUs, so the delay is never negative.
        EXPECT_LE(std::int64_t(moved->localUs) - std::int64_t(startUs), std::int64_t(kSettleUs))
            << "motion started late: "
            << describe(between(positions, startUs, moved->localUs + 1), startUs);
    }
    // The player stamps its records in whole milliseconds, and a few records within one
    // millisecond push a stamp ahead of the clock: the seat may answer a record a little before
    // its stamp.
    constexpr std::uint64_t kStampSlackUs = 3000;
    // Paused, playing at another rate, and stopped before the plain movie: each window drops its
    // first kSettleUs and its last kStampSlackUs.
    for (const auto& [from, to] :
         {std::pair{marks.pausedUs, marks.resumedUs}, std::pair{marks.fasterUs, marks.normalUs},
          std::pair{marks.stoppedUs, marks.plainUs}}) {
        const std::vector<Position> window =
            between(positions, from + kSettleUs, to - kStampSlackUs);
        EXPECT_TRUE(stillIn(window))
            << "the seat moved while it should stand still: " << describe(window, from);
    }
    // The second movie has no motion path: nothing moves and everything stays at rest.
    for (const Position& p : between(positions, marks.plainUs + kSettleUs, marks.plainEndUs)) {
        const SDK::TelemetryRecord& r = p.record;
        // All seven fields must be zero, not just track 0.
        EXPECT_TRUE(r.downUpMovement == 0 && r.rearFrontRotation == 0 && r.leftRightRotation == 0 &&
                    r.leftRightHorizontalRotation == 0 && r.leftRightMovement == 0 &&
                    r.rearFrontMovement == 0 && r.triggers == 0);
    }
    // The seek to 6 s reached the seat.
    const std::vector<Position> afterSeek =
        between(positions, marks.soughtUs + kSettleUs, marks.fasterUs);
    ASSERT_FALSE(afterSeek.empty());
    // Six seconds of 10 ms samples is index 600, so the first record after the seek must be at
    // least there.
    EXPECT_GE(+afterSeek.front().record.downUpMovement, 600.0f);

    // The samples follow the movie. A player's own clock may be coarse and the machine may
    // pause, so only the bulk is held to a bound; the benches give the real figures.
    const SampleErrors errors = sampleErrors(positions, playback,
                                             {{playUs, marks.pausedUs},
                                              {marks.resumedUs, marks.fasterUs},
                                              {marks.normalUs, marks.stoppedUs}});
    // 300 samples is 3 s of 10 ms samples across the three windows.
    ASSERT_GE(errors.count, 300u) << "too few samples sent while playing";
    EXPECT_LE(std::fabs(errors.medianMs), 30.0);
    EXPECT_LE(errors.p90AbsoluteMs, 100.0);

    std::optional<Playback> last;
    // Keeps the last record of the ride's player in list order.
    for (const Playback& r : playback)
        if (r.record.processId == marks.playerPid)
            last = r;
    ASSERT_TRUE(last);
    EXPECT_EQ(last->record.state, PlayerPluginClosing) << "the player's last word";
}

} // namespace Ride
