#include "engine_test_support.h"
#include "rv_platform_driver.h"
#include "timer_watch_dog.h"

#include <cmath>
#include <limits>

using namespace EngineTest;

namespace {

TEST(RvPlatformDriverRecords, OnlyBelievablePlayingAtNormalSpeedDrives)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        std::uint8_t state;
        float rate;
        std::int64_t timeUs;
        bool drives;
    } cases[] = {
        {PlayerPlaying, 1.0f, 12000000, true},
        {PlayerPlaying, 1.0f, 0, true},
        {PlayerPlaying, 2.0f, 12000000, false},
        {PlayerPlaying, 0.999f, 12000000, false},
        {PlayerPlaying, nan, 12000000, false},
        {PlayerPlaying, 1.0f, -1, false},
        {PlayerPlaying, 1.0f, std::numeric_limits<std::int64_t>::max(), false},
        {PlayerPaused, 1.0f, 12000000, false},
        {PlayerPluginLoading, 1.0f, 0, false},
    };
    for (const auto& c : cases) {
        MediaData data = Publisher::record(1, c.state);
        data.rate = c.rate;
        data.time = c.timeUs;
        EXPECT_EQ(RvPlatformDriver::isPlayingAtNormalSpeed(data), c.drives)
            << int(c.state) << " " << c.rate << " " << c.timeUs;
    }
}

TEST(RvPlatformDriverRecords, NearestSampleFromTimeOffsetAndInterval)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double timeMs;
        double offsetMs;
        std::uint32_t intervalMs;
        bool sends;
        int index;
        double msToTurn;
    } cases[] = {
        {12000.0, 500.0, 10, true, 1250, 5.0},
        {12004.9, 500.0, 10, true, 1250, 0.1},
        {12005.0, 500.0, 10, true, 1251, 10.0}, // nearest, not the one before
        {12009.9, 500.0, 10, true, 1251, 5.1},
        {100.0, 0.0, 40, true, 3, 40.0},    // 2.5 intervals: the later sample
        {100.0, -150.0, 10, true, -5, 5.0}, // before the start: no track has that sample
        {12000.0, 0.0, 0, false, 0, 0.0},   // nothing loaded: never a division by zero
        {1e12, 0.0, 1, false, 0, 0.0},
        {0.0, inf, 10, false, 0, 0.0},
    };
    for (const auto& c : cases) {
        int index = 0;
        double msToTurn = -1;
        EXPECT_EQ(
            RvPlatformDriver::sampleIndexAt(c.timeMs, c.offsetMs, c.intervalMs, index, &msToTurn),
            c.sends)
            << c.timeMs << " " << c.offsetMs << " " << c.intervalMs;
        if (c.sends) {
            EXPECT_EQ(index, c.index) << c.timeMs << " " << c.offsetMs;
            EXPECT_NEAR(msToTurn, c.msToTurn, 1e-6) << c.timeMs << " " << c.offsetMs;
        }
    }
}

TEST(RvPlatformDriverRecords, BaseTimeComesFromTheRecordsOwnStampWhenBelievable)
{
    const std::uint64_t nowUs = 50000000000; // 50,000 s
    const struct
    {
        std::int64_t stampMs;
        std::uint64_t publishedUs;
    } cases[] = {
        {49999980, 49999980500}, // 20 ms ago: within its millisecond
        {50000000, nowUs},       // this millisecond: not later than now
        {50000002, nowUs},       // from the future: another clock
        {49990000 - 1, nowUs},   // older than ten seconds: stale
        {49990000, 49990000500}, {0, nowUs}, {-5, nowUs},
    };
    for (const auto& c : cases) {
        MediaData data;
        data.timestamp = c.stampMs;
        EXPECT_EQ(RvPlatformDriver::publishedAtUs(data, nowUs), c.publishedUs) << c.stampMs;
    }
}

class TimerWatchDogTest : public QtFixture
{
};

TEST_F(TimerWatchDogTest, ReportsOnceAfterSilenceAndRestarts)
{
    TimerWatchDog watchDog(100, 20);
    int timeouts = 0;
    QObject::connect(&watchDog, &IWatchDog::timeout, [&] { ++timeouts; });
    watchDog.start();
    ASSERT_TRUE(waitUntil([&] { return timeouts == 1; }));
    EXPECT_FALSE(watchDog.isRunning());
    runEventsFor(200);
    EXPECT_EQ(timeouts, 1);
    watchDog.start();
    ASSERT_TRUE(waitUntil([&] { return timeouts == 2; }));
}

} // namespace
