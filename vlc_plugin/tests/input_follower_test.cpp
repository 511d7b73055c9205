// What the plug-in publishes while VLC 3 buffers, seeks and delays its sound, without VLC.
#include "input_follower.h"

#include "ostra/shared_memory.h"
#include "peer_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr std::int64_t kPlaying = 2;
constexpr std::int64_t kPause = 3;

class InputFollowerTest : public ::testing::Test
{
protected:
    void TearDown() override { Ostra::CoreSharedMemory::removeNamed(m_name); }

    struct Step
    {
        const char* what;
        std::function<void(VlcInputFollower&)> apply;
        std::uint8_t state;
        std::int64_t timeUs;
        bool sends = true; // false: nothing goes out
    };
    void run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            MediaData record;
            m_reader.waitAndRead(record, nullptr, 0); // take what earlier steps wrote
            step.apply(m_follower);
            const bool sent =
                m_reader.waitAndRead(record, nullptr, 20) == Ostra::WaitResult::DataRead;
            EXPECT_EQ(sent, step.sends) << step.what;
            EXPECT_EQ(m_publisher.record().state, step.state) << step.what;
            EXPECT_EQ(+m_publisher.record().time, step.timeUs) << step.what;
        }
    }

    std::string m_name = TestSupport::uniqueBlockName("vlc_plugin_follower");
    MediaPublisher m_publisher{m_name, 4242};
    Ostra::SharedMemory<MediaData> m_reader{m_name, Ostra::OpenRead};
    VlcInputFollower m_follower{m_publisher};
};

// VLC 3 says "playing" as soon as the input is open, while it still fills its buffers and its
// clock stands: the seat starts with the clock, not before it; after a seek, a stall or a pause
// it waits where the clock stopped.
TEST_F(InputFollowerTest, TheSeatWaitsWhileVlcBuffers)
{
    m_follower.onInput(false);
    run({
        {"time at opening", [](auto& f) { f.onTime(0, 1000); }, PlayerUnknown, 0},
        {"playing, buffering", [](auto& f) { f.onState(true, kPlaying, {}, 0); }, PlayerOpening, 0},
        {"half full", [](auto& f) { f.onCache(0.5, 2000); }, PlayerOpening, 0, false},
        {"full: the clock starts", [](auto& f) { f.onCache(1.0, 3000); }, PlayerPlaying, 0},
        {"clock", [](auto& f) { f.onTime(250000, 253000); }, PlayerPlaying, 250000},
        {"seek target", [](auto& f) { f.onTime(12000000, 400000); }, PlayerPlaying, 12000000},
        {"buffering again", [](auto& f) { f.onCache(0.0, 400400); }, PlayerPaused, 12000400},
        {"full again", [](auto& f) { f.onCache(1.0, 405000); }, PlayerPlaying, 12000400},
        {"full twice", [](auto& f) { f.onCache(1.0, 406000); }, PlayerPlaying, 12000400, false},
        // A stall long after the last time: the clock is not run on for more than a second.
        {"clock", [](auto& f) { f.onTime(13000000, 1000000); }, PlayerPlaying, 13000000},
        {"stall", [](auto& f) { f.onCache(0.2, 9000000); }, PlayerPaused, 14000000},
        {"paused by the user", [](auto& f) { f.onState(true, kPause, {}, 0); }, PlayerPaused,
         14000000},
        {"full while paused", [](auto& f) { f.onCache(1.0, 9100000); }, PlayerPaused, 14000000,
         false},
        {"resumed", [](auto& f) { f.onState(true, kPlaying, {}, 0); }, PlayerPlaying, 14000000},
        // VLC sends no time as the user pauses: the pause holds where the clock got to.
        {"clock", [](auto& f) { f.onTime(14500000, 10000000); }, PlayerPlaying, 14500000},
        {"paused while running", [](auto& f) { f.onState(true, kPause, {}, 10200000); },
         PlayerPaused, 14700000},
        {"resumed there", [](auto& f) { f.onState(true, kPlaying, {}, 11000000); }, PlayerPlaying,
         14700000},
    });
}

// An input that reports no buffering levels starts with the first time that moves; one that
// reports them waits for a full buffer, also when a seek's target comes after the level fell.
// An input that ran before the plug-in followed it has its buffers full.
TEST_F(InputFollowerTest, BufferingEndsWithAFullLevelOrWithoutLevelsAMovingClock)
{
    m_follower.onInput(false);
    run({
        {"playing, buffering", [](auto& f) { f.onState(true, kPlaying, {}, 0); }, PlayerOpening, 0},
        {"time 0 again", [](auto& f) { f.onTime(0, 2000); }, PlayerOpening, 0},
        {"the clock moves", [](auto& f) { f.onTime(220000, 250000); }, PlayerPlaying, 220000},
    });
    m_follower.onInput(false);
    run({
        {"playing, buffering", [](auto& f) { f.onState(true, kPlaying, {}, 0); }, PlayerOpening,
         220000},
        {"odd level", [](auto& f) { f.onCache(std::numeric_limits<double>::quiet_NaN(), 1000); },
         PlayerOpening, 220000, false},
        {"a time", [](auto& f) { f.onTime(5000000, 2000); }, PlayerOpening, 5000000},
        {"full", [](auto& f) { f.onCache(1.0, 3000); }, PlayerPlaying, 5000000},
    });
    m_follower.onInput(true);
    run({{"running input", [](auto& f) { f.onState(true, kPlaying, {}, 0); }, PlayerPlaying,
          5000000}});
}

// VLC plays the sound "audio-delay" after its clock: the record carries what the rider hears.
TEST_F(InputFollowerTest, TheSoundsDelayCountsOnlyWithASound)
{
    m_follower.onInput(true);
    m_follower.onState(true, kPlaying, {}, 0);
    run({
        {"no sound yet", [](auto& f) { f.onAudioDelay(150000); }, PlayerPlaying, 0, false},
        {"no sound: the clock", [](auto& f) { f.onTime(1000000, 1); }, PlayerPlaying, 1000000},
        // The delay waits for the next time: the last one with a new stamp would set the
        // seat back.
        {"a sound", [](auto& f) { f.onSound(true); }, PlayerPlaying, 1000000, false},
        {"delayed", [](auto& f) { f.onTime(1250000, 2); }, PlayerPlaying, 1100000},
        {"sound ahead", [](auto& f) { f.onAudioDelay(-50000); }, PlayerPlaying, 1100000, false},
        {"early", [](auto& f) { f.onTime(1500000, 3); }, PlayerPlaying, 1550000},
        {"before the sound begins",
         [](auto& f) {
             f.onAudioDelay(300000);
             f.onTime(100000, 4);
         },
         PlayerPlaying, 0},
    });
    // The next input starts without the last one's sound and delay.
    m_follower.onInput(true);
    m_follower.onState(true, kPlaying, {}, 0);
    run({{"next input", [](auto& f) { f.onTime(500000, 5); }, PlayerPlaying, 500000}});
}

// VLC's sound output plays off its clock (after a seek by tens of milliseconds): the record
// carries the sound the rider hears. A lag that moves a lot goes out at once, with the clock run
// on to that moment; small moves and moves while the clock stands wait for the next time.
TEST_F(InputFollowerTest, TheSoundOutputsLagCountsWithASound)
{
    m_follower.onInput(true);
    m_follower.onState(true, kPlaying, {}, 0);
    run({
        {"no sound: no lag",
         [](auto& f) {
             f.onSoundLag(-60000, 1000);
             f.onTime(1000000, 1000);
         },
         PlayerPlaying, 1000000},
        {"a sound",
         [](auto& f) {
             f.onSound(true);
             f.onTime(1250000, 251000);
         },
         PlayerPlaying, 1310000},
        {"a small move waits", [](auto& f) { f.onSoundLag(-58000, 300000); }, PlayerPlaying,
         1310000, false},
        {"next time", [](auto& f) { f.onTime(1500000, 501000); }, PlayerPlaying, 1558000},
        {"a seek's new lag at once", [](auto& f) { f.onSoundLag(-20000, 601000); }, PlayerPlaying,
         1620000},
        {"not known: the last holds", [](auto& f) { f.onSoundLag(std::nullopt, 650000); },
         PlayerPlaying, 1620000, false},
        {"with the delay",
         [](auto& f) {
             f.onAudioDelay(100000);
             f.onTime(2000000, 1001000);
         },
         PlayerPlaying, 1920000},
        {"paused", [](auto& f) { f.onState(true, kPause, {}, 1101000); }, PlayerPaused, 2020000},
        {"a move while paused waits", [](auto& f) { f.onSoundLag(-80000, 1200000); }, PlayerPaused,
         2020000, false},
        {"resumed", [](auto& f) { f.onState(true, kPlaying, {}, 1300000); }, PlayerPlaying,
         2020000},
        // The clock runs on from where it started again, not across the pause or buffering.
        {"a move after the resume", [](auto& f) { f.onSoundLag(-20000, 1350000); }, PlayerPlaying,
         2070000},
        {"next time", [](auto& f) { f.onTime(2200000, 1400000); }, PlayerPlaying, 2120000},
        {"seek target", [](auto& f) { f.onTime(12000000, 1500000); }, PlayerPlaying, 11920000},
        {"buffering", [](auto& f) { f.onCache(0.0, 1500100); }, PlayerPaused, 11920100},
        {"full 400 ms later", [](auto& f) { f.onCache(1.0, 1900000); }, PlayerPaused, 11920100,
         false},
        {"the sound starts", [](auto& f) { f.onSoundStart(2022000, 1920000); }, PlayerPlaying,
         11920100},
        {"the output's new lag", [](auto& f) { f.onSoundLag(-60000, 1950000); }, PlayerPlaying,
         11990100},
    });
    // The next input starts without the last one's lag.
    m_follower.onInput(true);
    m_follower.onState(true, kPlaying, {}, 0);
    run({{"next input",
          [](auto& f) {
              f.onSound(true);
              f.onTime(500000, 1500000);
          },
          PlayerPlaying, 500000}});
}

// After a seek VLC's clock and sound start tens of milliseconds after its buffers are full: the
// seat holds where the seek left it until the first block after the flush is due, and then
// runs on from that date; it never starts before the sound, and never goes back.
TEST_F(InputFollowerTest, AfterASeekTheSeatStartsWithTheSound)
{
    constexpr std::uint64_t kFullUs = 2000000; // the buffers are full
    constexpr std::int64_t kDelayUs = 100000;
    struct Case
    {
        const char* what;
        bool hasSound;
        std::vector<Step> steps;
    };
    std::optional<std::uint64_t> askAt;
    const auto start = [&askAt](std::optional<std::int64_t> dueUs, std::uint64_t nowUs) {
        return
            [&askAt, dueUs, nowUs](VlcInputFollower& f) { askAt = f.onSoundStart(dueUs, nowUs); };
    };
    const auto full = [](VlcInputFollower& f) { f.onCache(1.0, kFullUs); };
    // Held at 12 s less the delay; "due" dates carry the delay as VLC's blocks do.
    const std::int64_t heldUs = 12000000 - kDelayUs;
    constexpr std::int64_t kIntoBlockUs = VlcInputFollower::kTargetIntoFirstBlockUs;
    const std::int64_t dueUs = std::int64_t(kFullUs) + 25000 + kDelayUs + kIntoBlockUs;
    for (const Case& c : std::vector<Case>{
             {"due later: asked again then",
              true,
              {{"full", full, PlayerPaused, heldUs, false},
               {"no block yet", start(std::nullopt, kFullUs + 1000), PlayerPaused, heldUs, false},
               {"due in 15 ms", start(dueUs, kFullUs + 10000), PlayerPaused, heldUs, false},
               {"due now", start(dueUs, kFullUs + 25000), PlayerPlaying, heldUs},
               {"asked on", start(dueUs, kFullUs + 45000), PlayerPlaying, heldUs, false}}},
             {"seen late: run on from the date",
              true,
              {{"full", full, PlayerPaused, heldUs, false},
               {"due 5 ms ago", start(dueUs, kFullUs + 30000), PlayerPlaying, heldUs + 5000}}},
             {"no block: the clock from the full buffers",
              true,
              {{"full", full, PlayerPaused, heldUs, false},
               {"still none", start(std::nullopt, kFullUs + 59000), PlayerPaused, heldUs, false},
               {"none in time", start(std::nullopt, kFullUs + 61000), PlayerPlaying,
                heldUs + 61000}}},
             {"a block from before a stall: at once",
              true,
              {{"full", full, PlayerPaused, heldUs, false},
               {"old block", start(std::int64_t(kFullUs) - 3000000, kFullUs + 2000), PlayerPlaying,
                heldUs + 2000}}},
             {"VLC's clock moves first",
              true,
              {{"full", full, PlayerPaused, heldUs, false},
               {"moving time", [](auto& f) { f.onTime(12010000, kFullUs + 12000); }, PlayerPlaying,
                12010000 - kDelayUs},
               {"the block comes late", start(dueUs, kFullUs + 30000), PlayerPlaying,
                12010000 - kDelayUs, false}}},
             {"paused before the sound: resumed at once",
              true,
              {{"full", full, PlayerPaused, heldUs, false},
               {"paused", [](auto& f) { f.onState(true, kPause, {}, kFullUs + 5000); },
                PlayerPaused, heldUs},
               {"resumed", [](auto& f) { f.onState(true, kPlaying, {}, kFullUs + 900000); },
                PlayerPlaying, heldUs},
               {"nothing awaited", start(dueUs, kFullUs + 900000), PlayerPlaying, heldUs, false}}},
             {"without a sound the clock starts as the buffers fill",
              false,
              {{"full", full, PlayerPlaying, 12000000},
               {"nothing awaited", start(dueUs, kFullUs + 30000), PlayerPlaying, 12000000, false}}},
         }) {
        SCOPED_TRACE(c.what);
        m_follower.onInput(true);
        m_follower.onState(true, kPlaying, {}, 0);
        m_follower.onSound(c.hasSound);
        m_follower.onAudioDelay(kDelayUs);
        m_follower.onTime(11000000, kFullUs - 1000000);
        m_follower.onTime(12000000, kFullUs - 400000); // the seek's target
        m_follower.onCache(0.0, kFullUs - 400000);
        run(c.steps);
    }
    // The next ask after the due date is then; nothing is awaited once the seat moves.
    m_follower.onInput(true);
    m_follower.onState(true, kPlaying, {}, 0);
    m_follower.onSound(true);
    m_follower.onTime(12000000, kFullUs - 400000);
    m_follower.onCache(0.0, kFullUs - 400000);
    m_follower.onCache(1.0, kFullUs);
    EXPECT_EQ(m_follower.onSoundStart(std::nullopt, kFullUs + 1000),
              kFullUs + 1000 + VlcInputFollower::kSoundStartPollUs);
    const std::int64_t blockDueUs = std::int64_t(kFullUs) + 25000 + kIntoBlockUs;
    EXPECT_EQ(m_follower.onSoundStart(blockDueUs, kFullUs + 2000), kFullUs + 25000);
    EXPECT_EQ(m_follower.onSoundStart(blockDueUs, kFullUs + 25000), std::nullopt);
}

// At the start of a movie the output gives its lag before the sound begins: the clock starts as
// the buffers fill, as it always did.
TEST_F(InputFollowerTest, AMoviesStartAwaitsNoSound)
{
    m_follower.onInput(false);
    m_follower.onSound(true);
    run({
        {"playing, buffering", [](auto& f) { f.onState(true, kPlaying, {}, 0); }, PlayerOpening, 0},
        {"time", [](auto& f) { f.onTime(0, 1000); }, PlayerOpening, 0},
        {"full", [](auto& f) { f.onCache(1.0, 3000); }, PlayerPlaying, 0},
    });
    EXPECT_EQ(m_follower.onSoundStart(40000, 4000), std::nullopt);
}

} // namespace
