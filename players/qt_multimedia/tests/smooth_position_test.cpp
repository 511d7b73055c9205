// The smoothed position against a scripted framework: reports at chosen instants, the position
// read every 10 ms in between.
#include "smooth_position.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Plays `durationMs` of a running clock from `fromMs`, reading every 10 ms; `report` gives the
// framework's answer at each read (or -1 for none). Returns the positions read.
std::vector<std::int64_t> readEvery10Ms(SmoothPosition& position, std::int64_t fromMs,
                                        std::int64_t durationMs,
                                        const std::function<std::int64_t(std::int64_t)>& report)
{
    std::vector<std::int64_t> read;
    for (std::int64_t now = fromMs; now <= fromMs + durationMs; now += 10) {
        const std::int64_t reported = report(now);
        if (reported >= 0)
            position.observe(reported, now);
        read.push_back(position.positionAt(now));
    }
    return read;
}

void expectNoBackwardStep(const std::vector<std::int64_t>& read)
{
    for (std::size_t i = 1; i < read.size(); ++i)
        ASSERT_GE(read[i], read[i - 1]) << "step " << i;
}

TEST(SmoothPosition, FollowsTheClockBetweenCoarseOrJitteryReports)
{
    // The true position is now - 1000.
    const struct
    {
        const char* name;
        std::function<std::int64_t(std::int64_t)> report;
        std::int64_t expectedOffsetMs; // where the reads should lie against the truth
        std::int64_t toleranceMs;
        bool stepsByTheClock;        // every read moves on by exactly 10 ms
        std::size_t settledFromRead; // the first read at which all of that holds
    } cases[] = {
        // Updated every 250 ms only, the same value repeated in between: the position waits for
        // the first update to know the framework is moving, then runs with the clock.
        {"coarse", [](std::int64_t now) { return (now - 1000) / 250 * 250; }, 0, 0, true, 26},
        // Fresh every read but off by up to 15 ms either way.
        {"jittery", [](std::int64_t now) { return now - 1000 + ((now / 10) % 3 - 1) * 15; }, 0, 30,
         false, 2},
        // Late by a steady 40 ms: the position follows the reports, not the clock.
        {"late", [](std::int64_t now) { return now - 1040; }, -40, 0, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmoothPosition position;
        position.jumpTo(0, 1000);
        position.setRunning(true, 1000);
        const std::vector<std::int64_t> read = readEvery10Ms(position, 1000, 3000, c.report);
        expectNoBackwardStep(read);
        for (std::size_t i = c.settledFromRead; i < read.size(); ++i) {
            const std::int64_t truth = static_cast<std::int64_t>(i) * 10;
            EXPECT_NEAR(read[i], truth + c.expectedOffsetMs, c.toleranceMs) << "read " << i;
            if (c.stepsByTheClock) {
                EXPECT_EQ(read[i] - read[i - 1], 10) << "read " << i;
            }
        }
    }
}

TEST(SmoothPosition, WaitsForAFrameworkThatStartsLateOrStalls)
{
    SmoothPosition position;
    position.jumpTo(0, 0);
    position.setRunning(true, 0);
    // Playing, but the sound output takes 600 ms to start: the time stays at the start.
    std::vector<std::int64_t> read = readEvery10Ms(
        position, 0, 1500, [](std::int64_t now) { return std::max<std::int64_t>(0, now - 600); });
    expectNoBackwardStep(read);
    EXPECT_EQ(read[59], 0);
    EXPECT_NEAR(read[100], 400, 10);
    EXPECT_NEAR(read.back(), 900, 10);

    // Then it stalls at 1000 for a second: carried on by MaxCarryMs at most, then held.
    read = readEvery10Ms(position, 1510, 1500, [](std::int64_t now) {
        return now < 1600 ? now - 600 : (now < 2600 ? 1000 : now - 1600);
    });
    expectNoBackwardStep(read);
    EXPECT_EQ(read[80], 1000 + SmoothPosition::MaxCarryMs);
    EXPECT_NEAR(read.back(), 1400, 10) << "back on the framework's line";
}

TEST(SmoothPosition, AReportBehindHoldsThePositionInsteadOfSteppingBack)
{
    SmoothPosition position;
    position.jumpTo(5000, 0);
    position.setRunning(true, 0);
    position.observe(5001, 1);
    EXPECT_EQ(position.positionAt(100), 5100);
    position.observe(5060, 100); // 40 ms behind what was handed out
    EXPECT_EQ(position.positionAt(110), 5100);
    EXPECT_EQ(position.positionAt(140), 5100);
    EXPECT_EQ(position.positionAt(150), 5110); // caught up with the report's line
}

TEST(SmoothPosition, StaleReportsAfterAJumpAreIgnoredButARealJumpIsTaken)
{
    SmoothPosition position;
    position.jumpTo(0, 0);
    position.setRunning(true, 0);
    position.observe(500, 500);
    position.jumpTo(20000, 500); // a seek: the only leap allowed, backward or forward
    EXPECT_EQ(position.positionAt(500), 20000);
    // The framework still answers with its old position for a while: not taken, and not taken
    // as a sign that it plays on from the new position either.
    for (std::int64_t now = 510; now < 700; now += 10)
        position.observe(now, now);
    EXPECT_EQ(position.positionAt(700), 20000);

    // Then it really is elsewhere, further on, and keeps moving there: taken once it lasts.
    std::int64_t now = 700;
    for (; now < 700 + SmoothPosition::JumpConfirmMs + 20; now += 10)
        position.observe(now - 700 + 30000, now);
    EXPECT_NEAR(position.positionAt(now), 30000 + SmoothPosition::JumpConfirmMs + 10, 10);
}

// Whatever the framework reports while playing on its own, the time handed out never steps
// back, never runs faster than the clock (beyond a small slack), and stops at the length.
TEST(SmoothPosition, NeverStepsBackNorOutrunsRealTimeNorPassesTheLength)
{
    const struct
    {
        const char* name;
        std::int64_t lengthMs;
        std::function<std::int64_t(std::int64_t)> report; // at now, playing since now = 0
        std::int64_t expectedLastMs;
        std::int64_t toleranceMs;
    } cases[] = {
        // Racing through a damaged file at twice the speed: held to the clock.
        {"twice as fast", 60000, [](std::int64_t now) { return 2 * now; }, 2060, 0},
        // Falling far back on its own and staying there: carried on until that has lasted, then
        // held until the reports pass the time handed out.
        {"falls far back", 60000, [](std::int64_t now) { return now < 1000 ? now : now - 900; },
         1000 + SmoothPosition::JumpConfirmMs - 10, 10},
        // A one-frame clip: the framework stops at 40 ms; nothing is carried on past the end.
        {"one frame", 40, [](std::int64_t now) { return std::min<std::int64_t>(now, 40); }, 40, 0},
        // Reports beyond the length it announced are still taken as they come.
        {"longer than announced", 1000, [](std::int64_t now) { return now; }, 2000, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmoothPosition position;
        position.setLengthMs(c.lengthMs);
        position.jumpTo(0, 0);
        position.setRunning(true, 0);
        const std::vector<std::int64_t> read = readEvery10Ms(position, 0, 2000, c.report);
        expectNoBackwardStep(read);
        // Real time counts from the first report that moves (the second read).
        std::size_t ahead = 1;
        while (ahead < read.size() &&
               read[ahead] - read[1] <=
                   static_cast<std::int64_t>(ahead - 1) * 10 + SmoothPosition::RealTimeSlackMs)
            ++ahead;
        EXPECT_EQ(ahead, read.size()) << "ahead of real time from read " << ahead;
        EXPECT_NEAR(read.back(), c.expectedLastMs, c.toleranceMs);
    }
}

TEST(SmoothPosition, PauseFreezesAndResumeContinuesWithoutAStep)
{
    SmoothPosition position;
    position.jumpTo(0, 0);
    position.setRunning(true, 0);
    for (std::int64_t now = 0; now <= 300; now += 10)
        position.observe(now, now);
    EXPECT_EQ(position.positionAt(300), 300);
    position.setRunning(false, 305);
    position.observe(298, 310); // the framework settles a little earlier than handed out
    EXPECT_EQ(position.positionAt(2000), 300);
    position.setRunning(true, 3000);
    EXPECT_EQ(position.positionAt(3000), 300);
    position.observe(310, 3010); // moving again
    EXPECT_EQ(position.positionAt(3100), 400);

    // A seek while paused holds the new position, also against the framework's later answers.
    position.setRunning(false, 3100);
    position.jumpTo(1500, 3200);
    position.observe(1500, 3210);
    EXPECT_EQ(position.positionAt(5000), 1500);
}

} // namespace
