#pragma once
// Turns the matcher's verdicts on what is heard, one every quarter second or so, into what the
// player is doing: playing at a position that runs on with the clock, paused, or not found. It
// reads no clock and no sound itself: each observation carries when its sound played (on the
// monotonic clock, the recording's latency already taken off), so it runs the same in tests.
#include "soundsync/matcher.h"

namespace SoundSync {

enum class FollowState
{
    Listening, // no lock yet
    Playing,   // the position runs on with the clock
    Paused,    // the sound stopped where the soundtrack has sound
    Lost,      // it was locked, and no search has found the sound for a while
};

struct Observation
{
    double heardEndMs = 0;   // monotonic time when the last heard sample played
    double heardMs = 0;      // how long the heard sound is (it ended at heardEndMs)
    double silentTailMs = 0; // how long the end of the heard sound has been below silence
    Match match;             // the matcher on the heard sound (near or whole, as planned)
};

struct SearchPlan
{
    bool near = false;      // false: the whole soundtrack
    std::int64_t frame = 0; // with near: where the heard sound should start
    std::int64_t radiusFrames = 0;
};

struct TrackerSettings
{
    double nearRadiusMs = 1000; // a near search looks this far either side
    int offsets = 5;            // the median of this many last offsets is the position
    double sameOffsetMs = 80;   // a lock this close to the position agrees with it
    double pauseAfterMs = 250;  // heard silence this long where the soundtrack has sound
    int missesBeforeSearch = 2; // near searches that find nothing before a whole one
    int missesBeforeLost = 12;  // ... and before the lock counts as lost
};

class Tracker
{
public:
    Tracker(const Features& soundtrack, TrackerSettings settings = {});

    // What to search for the heard sound that ends at `heardEndMs` and lasts `heardMs`.
    SearchPlan plan(double heardEndMs, double heardMs) const;
    void observe(const Observation& observation);

    FollowState state() const { return m_state; }
    // The movie's position at monotonic time `nowMs` (while Paused, where it stopped).
    double positionMs(double nowMs) const;

private:
    void lockAt(double offsetMs);
    bool soundtrackHasSound(double fromMs, double toMs) const;
    double offsetMs() const;

    const Features& m_soundtrack;
    TrackerSettings m_settings;
    FollowState m_state = FollowState::Listening;
    std::vector<double> m_offsets; // movie ms - monotonic ms of the last locks
    double m_pausedAtMs = 0;
    double m_candidateMs = 0; // a lock away from the position, waiting for a second one
    bool m_haveCandidate = false;
    int m_misses = 0;
};

} // namespace SoundSync
