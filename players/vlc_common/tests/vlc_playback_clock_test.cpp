// The playback time between libvlc's coarse steps: carried on while playing, held by a pause,
// never ahead of or behind libvlc when it steps.
#include "vlc_playback_clock.h"

#include <gtest/gtest.h>

namespace {

struct Look
{
    std::int64_t nowMs;     // stopwatch
    std::int64_t vlcTimeMs; // what libvlc reports
    bool playing;
    std::int64_t expectedMs; // currentTime() right after this tick, libvlc unchanged
};

void walk(VlcPlaybackClock& clock, const std::vector<Look>& looks)
{
    for (const Look& look : looks) {
        clock.tick(look.vlcTimeMs, look.playing, look.nowMs);
        EXPECT_EQ(clock.currentTime(look.vlcTimeMs), look.expectedMs) << "at " << look.nowMs;
    }
}

TEST(VlcPlaybackClock, CarriesTheTimeOnBetweenStepsAndHoldsItWhilePaused)
{
    VlcPlaybackClock clock;
    walk(clock, {
                    {0, 0, true, 0},      // at the start it waits for libvlc's first step
                    {10, 0, true, 0},     // ... without running on from the open
                    {20, 250, true, 250}, // a step
                    {30, 250, true, 260}, // carried on by the stopwatch
                    {120, 250, true, 350},
                    {130, 380, true, 380}, // the next step replaces the carried time
                    {140, 380, false, 380},
                    // Paused: libvlc may stay on an older step; the position reached is held.
                    {500, 380, false, 380},
                    // Playing again: nothing is carried until libvlc's next step.
                    {510, 380, true, 380},
                    {600, 380, true, 380},
                    {610, 420, true, 420},
                    {640, 420, true, 450},
                });
}

TEST(VlcPlaybackClock, NewerLibVlcTimeIsTakenAsItIs)
{
    VlcPlaybackClock clock;
    clock.tick(1000, true, 0);
    clock.tick(1000, true, 90); // carried to 1090
    // libvlc stepped since the tick: its time already covers the carried offset.
    EXPECT_EQ(clock.currentTime(1100), 1100);
    EXPECT_EQ(clock.currentTime(1000), 1090);
}

TEST(VlcPlaybackClock, RestartForgetsTheOffsetAndWaitsForAStep)
{
    VlcPlaybackClock clock;
    clock.tick(2000, true, 0);
    clock.tick(2000, true, 80);
    ASSERT_EQ(clock.currentTime(2000), 2080);

    clock.restart(0); // a new file
    EXPECT_EQ(clock.lastTimeMs(), 0);
    EXPECT_EQ(clock.currentTime(0), 0);
    EXPECT_FALSE(clock.tick(0, true, 200)) << "no step yet";
    EXPECT_EQ(clock.currentTime(0), 0) << "ran on from before the restart";
    EXPECT_TRUE(clock.tick(40, true, 210));
}

} // namespace
