// The tracker on made-up verdicts over a soundtrack of 60 s that is silent from 20 s to 30 s:
// a lock that runs on with the clock and shrugs off a stray lock, a seek, a pause where the
// soundtrack has sound (and none where it is silent itself), the way back after a pause, and a
// lock that is lost and found again.
#include "soundsync/tracker.h"

#include <gtest/gtest.h>

using namespace SoundSync;

namespace {

constexpr double HeardMs = 3000;

Features soundtrack()
{
    Features f;
    const int frames = 60000 / FrameMs;
    for (int i = 0; i < frames; ++i) {
        const double ms = double(i) * FrameMs;
        f.bits.push_back(0);
        f.loudness.push_back(ms >= 20000 && ms < 30000 ? 0 : 160);
    }
    return f;
}

// Heard sound ending at `endMs` (monotonic) whose start lies at `movieMs` in the movie.
Observation locked(double endMs, double movieMs)
{
    Observation o;
    o.heardEndMs = endMs;
    o.heardMs = HeardMs;
    o.match.verdict = Match::Verdict::Locked;
    o.match.positionMs = movieMs;
    return o;
}

Observation heard(double endMs, Match::Verdict verdict, double silentTailMs = 0)
{
    Observation o;
    o.heardEndMs = endMs;
    o.heardMs = HeardMs;
    o.silentTailMs = silentTailMs;
    o.match.verdict = verdict;
    return o;
}

} // namespace

TEST(SoundTracker, ALockRunsOnWithTheClockAndAStrayLockDoesNotMoveIt)
{
    const Features f = soundtrack();
    Tracker t(f);
    EXPECT_EQ(t.state(), FollowState::Listening);
    EXPECT_FALSE(t.plan(4000, HeardMs).near);
    // Heard from 1000 to 4000 ms on the clock, from 5000 ms in the movie: movie = clock + 4000.
    t.observe(locked(4000, 5000));
    ASSERT_EQ(t.state(), FollowState::Playing);
    EXPECT_DOUBLE_EQ(t.positionMs(10000), 14000);
    t.observe(locked(4250, 5252));
    t.observe(locked(4500, 5499));
    t.observe(locked(4750, 5750 + 600)); // one lock somewhere else
    EXPECT_NEAR(t.positionMs(10000), 14000, 2);
    const SearchPlan plan = t.plan(5000, HeardMs);
    EXPECT_TRUE(plan.near);
    EXPECT_NEAR(double(plan.frame) * FrameMs, 2000 + 4000, FrameMs);
}

TEST(SoundTracker, TwoAgreeingLocksElsewhereAreASeek)
{
    const Features f = soundtrack();
    Tracker t(f);
    t.observe(locked(4000, 5000));
    t.observe(locked(4250, 40000));
    EXPECT_NEAR(t.positionMs(10000), 14000, 1) << "one lock is not a seek yet";
    t.observe(locked(4500, 40250));
    EXPECT_EQ(t.state(), FollowState::Playing);
    EXPECT_NEAR(t.positionMs(10000), 10000 + 40250 - 1500, 1);
}

TEST(SoundTracker, SilenceWhereTheSoundtrackHasSoundIsAPauseAndSoundBringsItBack)
{
    const Features f = soundtrack();
    struct Case
    {
        const char* what;
        double movieAtLockMs; // where the lock's heard sound started in the movie
        double silentTailMs;
        FollowState after;
    };
    for (const Case& c :
         {Case{"silence where the soundtrack plays", 5000, 300, FollowState::Paused},
          Case{"too short a silence", 5000, 200, FollowState::Playing},
          Case{"silence where the soundtrack is silent", 22000, 300, FollowState::Playing}}) {
        SCOPED_TRACE(c.what);
        Tracker t(f);
        t.observe(locked(4000, c.movieAtLockMs));
        t.observe(heard(4500, Match::Verdict::Locked, c.silentTailMs));
        EXPECT_EQ(t.state(), c.after);
        if (c.after == FollowState::Paused) {
            // Stopped at 4200 on the clock: 4200 + 4000 in the movie, and it stays there.
            EXPECT_NEAR(t.positionMs(4500), 8200, 1);
            EXPECT_NEAR(t.positionMs(9000), 8200, 1);
            // The heard sound still holds what played before the pause: it locks, but the
            // player stays paused while the end is silent.
            Observation before = locked(5000, 6000);
            before.silentTailMs = 800;
            t.observe(before);
            EXPECT_EQ(t.state(), FollowState::Paused);
            const SearchPlan plan = t.plan(12000, HeardMs);
            EXPECT_TRUE(plan.near) << "it starts again where it stopped";
            EXPECT_NEAR(double(plan.frame) * FrameMs, 8200 - HeardMs, FrameMs);
            t.observe(locked(12000, 8400));
            EXPECT_EQ(t.state(), FollowState::Playing);
            EXPECT_NEAR(t.positionMs(12000), 8400 + HeardMs, 1);
        }
    }
}

TEST(SoundTracker, NearMissesTurnToWholeSearchesThenLostAndAWholeLockFindsItAgain)
{
    const Features f = soundtrack();
    TrackerSettings settings;
    Tracker t(f, settings);
    t.observe(locked(4000, 5000));
    double clock = 4000;
    for (int miss = 1; miss <= settings.missesBeforeLost; ++miss) {
        clock += 250;
        t.observe(heard(clock, Match::Verdict::NoMatch));
        EXPECT_EQ(t.plan(clock, HeardMs).near, miss < settings.missesBeforeSearch) << miss;
        EXPECT_EQ(t.state(),
                  miss < settings.missesBeforeLost ? FollowState::Playing : FollowState::Lost)
            << miss;
    }
    // Silence says nothing: still lost.
    t.observe(heard(clock += 250, Match::Verdict::TooQuiet));
    EXPECT_EQ(t.state(), FollowState::Lost);
    t.observe(locked(clock += 250, 33000));
    EXPECT_EQ(t.state(), FollowState::Playing);
    EXPECT_NEAR(t.positionMs(clock), 33000 + HeardMs, 1);
}
