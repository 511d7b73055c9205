// How late VLC's sound output plays, from the blocks the plug-in's audio filter sees.
#include "sound_lag.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr std::int64_t kBlockUs = 20000;
constexpr std::int64_t kOutputUs = 1000000; // what the output holds

// Writes blocks of kBlockUs, each written kOutputUs before VLC wants it heard and heard lagUs
// later than that.
struct Output
{
    SoundLagMeter meter;
    std::int64_t writtenAtUs = 0;

    void play(int blocks, std::int64_t lagUs)
    {
        for (int i = 0; i < blocks; ++i, writtenAtUs += kBlockUs)
            meter.onBlock(writtenAtUs + kOutputUs, writtenAtUs, kOutputUs + lagUs);
    }
};

TEST(SoundLagMeterTest, KnownOnlyAfterEnoughBlocksSinceAFlush)
{
    Output output;
    EXPECT_EQ(output.meter.lagUs(0), std::nullopt);
    // The first block after a flush is left out: VLC may still fill silence before it.
    output.meter.onBlock(kOutputUs, 0, kOutputUs + 500000);
    output.writtenAtUs += kBlockUs;
    output.play(int(SoundLagMeter::kBlocks) - 1, -60000);
    EXPECT_EQ(output.meter.lagUs(0), std::nullopt);
    output.play(1, -60000);
    EXPECT_EQ(output.meter.lagUs(0), -60000);

    output.meter.reset();
    EXPECT_EQ(output.meter.lagUs(output.writtenAtUs), std::nullopt);
    output.play(int(SoundLagMeter::kBlocks) + 1, 8000);
    EXPECT_EQ(output.meter.lagUs(output.writtenAtUs), 8000);
}

// While VLC resamples an offset away, what it writes now is heard only a second later: the lag
// is that of the blocks heard by then, and before the first is heard, of the first ones.
TEST(SoundLagMeterTest, ALagCountsFromWhenItsBlockIsHeard)
{
    Output output;
    output.play(1 + 50, -60000); // written from 0 to 1 s, heard from 1 s to 2 s
    output.play(50, -30000);     // heard from 2 s on
    struct Case
    {
        std::int64_t nowUs;
        std::int64_t lagUs;
    };
    for (const Case& c : std::vector<Case>{
             {0, -60000},        // nothing heard yet: the first ones
             {900000, -60000},   // still nothing
             {1500000, -60000},  // the first ones
             {2000000, -60000},  // one of the last five heard is -30000 (at 1.99 s)
             {2040000, -30000},  // three of them
             {99000000, -30000}, // all heard
         })
        EXPECT_EQ(output.meter.lagUs(c.nowUs), c.lagUs) << c.nowUs;
}

TEST(SoundLagMeterTest, SingleBadReadingsDoNotMoveTheLag)
{
    Output output;
    output.play(1 + 3, -20000);
    // One block that waited on the server and readings no output could mean.
    output.meter.onBlock(output.writtenAtUs + kOutputUs, output.writtenAtUs, kOutputUs + 90000);
    output.meter.onBlock(0, 0, -5);
    output.meter.onBlock(0, 0, SoundLagMeter::kMaxLagUs + 1);
    output.meter.onBlock(SoundLagMeter::kMaxLagUs + 1, 0, 0);
    output.writtenAtUs += kBlockUs;
    output.play(1, -22000);
    EXPECT_EQ(output.meter.lagUs(99000000), -20000);
}

// The first block after a flush tells when VLC's clock starts at the seek's target, also while
// the output cannot say its delay yet.
TEST(SoundLagMeterTest, TheFirstBlockAfterAFlushIsKeptUntilTheNext)
{
    SoundLagMeter meter;
    EXPECT_EQ(meter.firstBlockDueUs(), std::nullopt);
    meter.onWritten(5000000);
    meter.onWritten(5021000);
    EXPECT_EQ(meter.firstBlockDueUs(), 5000000);
    meter.reset();
    EXPECT_EQ(meter.firstBlockDueUs(), std::nullopt);
    meter.onWritten(9000000);
    EXPECT_EQ(meter.firstBlockDueUs(), 9000000);
}

} // namespace
