#include "engine_test_support.h"
#include "rv_platform_driver.h"
#include "sdk/set_track_data_transformation.h"
#include "sdk/shaping_settings.h"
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

// What reaches the seat: every step of the shaping stage with the time it covers and the moment
// it went out. Sends go nowhere.
class RecordingPlatform : public SDK::IPlatformDriver
{
public:
    struct Step
    {
        std::uint64_t atUs;
        double elapsedS;
        float position; // of track 0
    };

    struct Log
    {
        std::mutex mutex;
        std::vector<Step> steps;
        std::atomic<int> sends{0}; // of the record as it stands, outside the steps
    };

    RecordingPlatform(SDK::ITelemetryUpdater& updater, Log& log)
        : m_inner(updater, std::make_unique<NoSender>()), m_log(log)
    {
    }
    bool update(int sampleIndex) override { return m_inner.update(sampleIndex); }
    bool send() override
    {
        ++m_log.sends;
        return m_inner.send();
    }
    bool setFlag(std::uint8_t flag) override { return m_inner.setFlag(flag); }
    bool rest(const std::vector<int>& trackIds) override { return m_inner.rest(trackIds); }
    void setShaping(const SDK::ShapingSettings& settings) override { m_inner.setShaping(settings); }
    bool step(int sampleIndex, double elapsedS) override
    {
        return note(m_inner.step(sampleIndex, elapsedS), elapsedS);
    }
    bool stepToRest(double elapsedS) override
    {
        return note(m_inner.stepToRest(elapsedS), elapsedS);
    }
    bool stepTo(const SDK::TelemetryRecord& target, double elapsedS) override
    {
        return note(m_inner.stepTo(target, elapsedS), elapsedS);
    }
    bool brake(double elapsedS) override { return note(m_inner.brake(elapsedS), elapsedS); }
    bool isMoving() const override { return m_inner.isMoving(); }
    void holdShaping() override { m_inner.holdShaping(); }
    void setAxisAdjustments(const SDK::AxisAdjustments& adjustments) override
    {
        m_inner.setAxisAdjustments(adjustments);
    }

private:
    struct NoSender : SDK::ITelemetrySender
    {
        bool send(const SDK::TelemetryRecord&) override { return true; }
    };
    bool note(bool result, double elapsedS)
    {
        std::lock_guard<std::mutex> lock(m_log.mutex);
        m_log.steps.push_back({Ostra::now(true), elapsedS, m_inner.record().downUpMovement});
        return result;
    }

    SDK::PlatformDriver m_inner;
    Log& m_log;
};

// Every step within the speed limit and within the acceleration limit of the step before; where
// nothing went out for longer than RvPlatformDriver::kStandstillAfterUs the seat stood, so the
// step before must have been able to stop there and the one after must start from standstill.
// The seat starts standing at 0. Returns the first fault, empty when there is none.
std::string checkLimits(const std::vector<RecordingPlatform::Step>& steps,
                        const SDK::AxisLimits& limits)
{
    double position = 0;
    double speed = 0;
    double lastElapsedS = 0;
    std::uint64_t lastUs = 0;
    const auto fault = [&](std::size_t i, const char* what, double value) {
        return "step " + std::to_string(i) + ": " + what + " " + std::to_string(value) +
               " (position " + std::to_string(steps[i].position) + ", speed before " +
               std::to_string(speed) + ")";
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const RecordingPlatform::Step& step = steps[i];
        if (step.elapsedS <= 0) {
            if (double(step.position) != position)
                return fault(i, "moved in no time to", step.position);
            continue;
        }
        // Positions go out as floats: allow their rounding.
        const double slack = 0.01 / step.elapsedS + (lastElapsedS > 0 ? 0.01 / lastElapsedS : 0);
        const double next = (double(step.position) - position) / step.elapsedS;
        if (std::fabs(next) > limits.maxSpeed + slack)
            return fault(i, "speed", next);
        const bool stood = lastUs != 0 && step.atUs - lastUs > RvPlatformDriver::kStandstillAfterUs;
        if (stood && std::fabs(speed) > limits.maxAcceleration * lastElapsedS + slack)
            return fault(i, "stopped dead from speed", speed);
        const double change = std::fabs(next - (stood ? 0.0 : speed));
        if (change > limits.maxAcceleration * step.elapsedS + slack)
            return fault(i, "speed change", change);
        position = step.position;
        speed = next;
        lastElapsedS = step.elapsedS;
        lastUs = step.atUs;
    }
    return {};
}

// A motion path of 1000 s whose track 0 stands at value all the time.
std::unique_ptr<SDK::TrackStorageBare> pathStandingAt(int value)
{
    auto storage = SDK::createBareTrackStorage();
    storage->setInterval(10);
    storage->setSampleCount(100000);
    storage->createTrack(0);
    storage->applyTransformation(
        SDK::SetTrackDataTransformation(std::vector<int>(100000, value), {}), 0);
    return storage;
}

SDK::ShapingSettings shapingOnEveryAxis(const SDK::AxisLimits& limits)
{
    SDK::ShapingSettings shaping;
    shaping.enabled = true;
    shaping.limits.axes.fill(limits);
    return shaping;
}

// A ramp cut short (pause, another speed, stop with return to rest, the player closing, a
// motion path load) at its start, at full speed and while braking, then taken up again: no step
// of any transition breaks the limits.
TEST(RvPlatformDriverShaping, InterruptedRampsKeepTheLimits)
{
    const SDK::AxisLimits gentle = kShapingPresets[0].limits;
    SDK::ShapingSettings shaping = shapingOnEveryAxis(gentle);
    shaping.returnToRest = true;
    // From 0 to 8000: about 0.4 s speeding up, 0.15 s at 15000 /s, 0.4 s braking.
    auto storage = pathStandingAt(8000);

    using Interrupt = std::function<void(RvPlatformDriver&, MediaData)>;
    const auto withRecord = [](std::uint8_t state, float rate) -> Interrupt {
        return [state, rate](RvPlatformDriver& driver, MediaData record) {
            record.state = state;
            record.rate = rate;
            driver.onDataChanged(record);
        };
    };
    const std::vector<std::pair<const char*, Interrupt>> interrupts = {
        {"pause", withRecord(PlayerPaused, 1.0f)},
        {"rate", withRecord(PlayerPlaying, 2.0f)},
        {"stop", withRecord(PlayerStopped, 1.0f)},
        {"close", [](RvPlatformDriver& driver, MediaData) { driver.onSourceEnded(); }},
        {"load", [](RvPlatformDriver& driver, MediaData) { driver.disableDriver(); }},
    };
    for (const auto& [name, interrupt] : interrupts) {
        for (std::uint32_t atMs : {30u, 450u, 700u}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(atMs) + " ms");
            RecordingPlatform::Log log;
            {
                RvPlatformDriver driver(*storage,
                                        std::make_unique<RecordingPlatform>(*storage, log));
                driver.setShaping(shaping);
                Ostra::Stopwatch movie;
                const auto playing = [&movie] {
                    MediaData record;
                    record.state = PlayerPlaying;
                    record.time = std::int64_t(movie.elapsedUs());
                    return record;
                };
                driver.onDataChanged(playing());
                movie.sleep(atMs);
                interrupt(driver, playing());
                movie.sleep(200);
                driver.enableDriver(); // after a load; otherwise changes nothing
                driver.onDataChanged(playing());
                movie.sleep(150);
                withRecord(PlayerPaused, 1.0f)(driver, playing());
            } // waits for the seat to stand
            ASSERT_GT(log.steps.size(), 10u);
            EXPECT_EQ(checkLimits(log.steps, gentle), "");
        }
    }
}

// A trim changed while the seat follows the path reaches it at the next passes, as a ramp under
// the limits: the trim is applied before shaping.
TEST(RvPlatformDriverShaping, ATrimChangedWhilePlayingKeepsTheLimits)
{
    const SDK::AxisLimits gentle = kShapingPresets[0].limits;
    const SDK::ShapingSettings shaping = shapingOnEveryAxis(gentle);
    auto storage = pathStandingAt(8000);
    RecordingPlatform::Log log;
    {
        RvPlatformDriver driver(*storage, std::make_unique<RecordingPlatform>(*storage, log));
        driver.setShaping(shaping);
        Ostra::Stopwatch movie;
        MediaData record;
        record.state = PlayerPlaying;
        driver.onDataChanged(record);
        movie.sleep(1200); // the seat stands at 8000
        SDK::AxisAdjustments inverted;
        inverted.axes[0].invert = true;
        driver.setAxisAdjustments(inverted);
        movie.sleep(2000);
        record.state = PlayerPaused;
        record.time = std::int64_t(movie.elapsedUs());
        driver.onDataChanged(record);
    }
    ASSERT_GT(log.steps.size(), 100u);
    EXPECT_EQ(checkLimits(log.steps, gentle), "");
    EXPECT_EQ(log.steps.back().position, -8000.0f);
}

// Records that flip between playing and paused as fast as a writer can publish them restart the
// sender each time: the seat still gets at most about 200 positions a second.
TEST(RvPlatformDriverShaping, AFloodOfRecordsDoesNotFloodTheSeat)
{
    auto storage = SDK::createBareTrackStorage();
    storage->setSampleCount(1000);
    storage->createTrack(0);
    storage->applyTransformation(SDK::SetTrackDataTransformation(std::vector<int>(1000, 100), {}),
                                 0);
    RecordingPlatform::Log log;
    {
        RvPlatformDriver driver(*storage, std::make_unique<RecordingPlatform>(*storage, log));
        Ostra::Stopwatch flood;
        for (std::int64_t record = 0; flood.elapsedMs() < 1000; ++record) {
            MediaData data;
            data.state = record % 2 == 0 ? PlayerPlaying : PlayerPaused;
            data.time = record * 10;
            driver.onDataChanged(data);
        }
    }
    const std::size_t positions = log.steps.size() + std::size_t(log.sends.load());
    EXPECT_GT(positions, 0u);
    EXPECT_LE(positions, 220u);
}

std::size_t stepCount(RecordingPlatform::Log& log)
{
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.steps.size();
}

// Waits until the last position sent on track 0 is value.
bool reaches(RecordingPlatform::Log& log, float value, std::uint32_t timeoutMs = 3000)
{
    Ostra::Stopwatch clock;
    while (clock.elapsedMs() < timeoutMs) {
        {
            std::lock_guard<std::mutex> lock(log.mutex);
            if (!log.steps.empty() && log.steps.back().position == value)
                return true;
        }
        clock.sleep(5);
    }
    return false;
}

// Parked in the middle of a ramp while the player plays on, seeks, stops and plays again: the
// seat reaches rest under the limits and no record of the player moves it from there; un-parked
// while the movie plays, it follows the movie again, still under the limits.
TEST(RvPlatformDriverPark, ParkedSeatGoesToRestUnderTheLimitsAndStaysWhateverThePlayerDoes)
{
    const SDK::AxisLimits gentle = kShapingPresets[0].limits;
    const SDK::ShapingSettings shaping = shapingOnEveryAxis(gentle);
    auto storage = pathStandingAt(8000);
    RecordingPlatform::Log log;
    std::size_t unparkedAt = 0;
    {
        RvPlatformDriver driver(*storage, std::make_unique<RecordingPlatform>(*storage, log));
        driver.setShaping(shaping);
        Ostra::Stopwatch movie;
        const auto record = [&movie](std::uint8_t state) {
            MediaData data;
            data.state = state;
            data.time = std::int64_t(movie.elapsedUs()) + 60000000 * (state == PlayerStopped);
            return data;
        };
        driver.onDataChanged(record(PlayerPlaying));
        movie.sleep(450); // at full speed towards 8000
        driver.setParked(true);
        EXPECT_FALSE(driver.moveByHand(SDK::TelemetryRecord{})) << "parked: no hand";
        for (int i = 0; i < 80; ++i) {
            driver.onDataChanged(record(i % 20 == 7 ? PlayerStopped : PlayerPlaying));
            movie.sleep(20);
        }
        ASSERT_TRUE(reaches(log, 0.0f, 100)) << "1.6 s after parking the seat is not at rest";
        unparkedAt = stepCount(log);
        driver.setParked(false);
        movie.sleep(300);
        driver.onDataChanged(record(PlayerPaused));
    }
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_EQ(checkLimits(log.steps, gentle), "");
    ASSERT_GT(log.steps.size(), unparkedAt + 5);
    std::size_t firstRest = 0;
    while (firstRest < unparkedAt && log.steps[firstRest].position != 0.0f)
        ++firstRest;
    for (std::size_t i = firstRest; i < unparkedAt; ++i)
        ASSERT_EQ(log.steps[i].position, 0.0f) << "parked seat moved at step " << i;
    EXPECT_GT(log.steps.back().position, 500.0f) << "un-parked, the playing movie leads again";
}

// The hand (the settings' test page) moves the seat only while no movie plays and the seat is
// not parked; a movie that starts playing takes over, and letting go returns to rest.
TEST(RvPlatformDriverPark, HandMovesTheSeatOnlyWhileNoMoviePlays)
{
    auto storage = pathStandingAt(8000);
    RecordingPlatform::Log log;
    RvPlatformDriver driver(*storage, std::make_unique<RecordingPlatform>(*storage, log));
    MediaData record;
    record.time = 5000000;
    const auto send = [&](std::uint8_t state) {
        record.state = state;
        record.time += 1000; // a new record each time
        driver.onDataChanged(record);
    };
    SDK::TelemetryRecord hand{};
    hand.downUpMovement = 3000.0f;

    send(PlayerPaused);
    ASSERT_TRUE(driver.moveByHand(hand));
    ASSERT_TRUE(reaches(log, 3000.0f));
    driver.releaseHand();
    ASSERT_TRUE(reaches(log, 0.0f)) << "letting go returns to rest";

    send(PlayerPlaying);
    ASSERT_TRUE(reaches(log, 8000.0f));
    EXPECT_FALSE(driver.moveByHand(hand)) << "a playing movie leads";
    send(PlayerPaused);

    ASSERT_TRUE(driver.moveByHand(hand));
    ASSERT_TRUE(reaches(log, 3000.0f));
    send(PlayerPlaying);
    ASSERT_TRUE(reaches(log, 8000.0f)) << "a movie that starts takes over from the hand";
    driver.releaseHand(); // the hand has already gone: nothing to let go
    Ostra::Stopwatch().sleep(50);
    EXPECT_TRUE(reaches(log, 8000.0f, 10));
    send(PlayerPaused);

    driver.setParked(true);
    ASSERT_TRUE(reaches(log, 0.0f));
    EXPECT_FALSE(driver.moveByHand(hand)) << "parked: no hand";
    const std::size_t parked = stepCount(log);
    send(PlayerPlaying);
    Ostra::Stopwatch().sleep(100);
    EXPECT_EQ(stepCount(log), parked) << "the parked seat got positions of a playing movie";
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
