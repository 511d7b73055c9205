// The recording loop on a hand-driven clock (ticks, gaps, the length limit, device failure,
// sync), the smoother and the hold filler.
#include "editor_fixture.h"

#include "editor/data_gaps_filler.h"
#include "editor/input_processors.h"
#include "editor/input_recorder_worker.h"

#include "../../framework/tests/qt_application_fixture.h"

namespace {

struct ScriptedDevice : IInputRecorderDevice
{
    bool ok = true;
    int x = 32767;
    int reads = 0;
    bool read(Ostra::JoystickData& data) override
    {
        ++reads;
        if (!ok)
            return false;
        data = Ostra::JoystickData{};
        for (int& axis : data.axes)
            axis = 32767;
        data.axes[0] = x;
        data.buttons[3] = true;
        return true;
    }
};

class RecorderWorkerTest : public TestSupport::QtApplicationFixture
{
protected:
    void SetUp() override
    {
        configuration.setRecord(0, {0, 1, 0}); // track 0 follows X as it is
        processors.setConfiguration(0, 0);     // no smoothing: samples show the routine's value
        configuration.setButtons({3, -1, -1, -1, -1, -1, -1, -1});
        storage = TestSupport::createEditorStorage(configuration, processors);
        storage->setSampleCount(1000);
        storage->createTrack(0);
        storage->createTrack(6);
        worker =
            std::make_unique<InputRecorderWorker>(*storage, device, [this] { return clockMs; });
        QObject::connect(worker.get(), &InputRecorderWorker::error, [this] { ++errors; });
    }

    std::vector<int> movement()
    {
        std::vector<int> samples;
        struct Copy : SDK::ITransformation
        {
            std::vector<int>* out;
            void transformMovement(std::vector<int>& s) const override { *out = s; }
            void transformTriggers(std::vector<unsigned char>&) const override {}
        } copy;
        copy.out = &samples;
        storage->applyTransformation(copy, 0);
        return samples;
    }

    TrackRoutineConfiguration configuration;
    MovementTrackInputProcessorProvider processors;
    std::unique_ptr<SDK::ITrackStorage> storage;
    ScriptedDevice device;
    std::int64_t clockMs = 0;
    std::unique_ptr<InputRecorderWorker> worker;
    int errors = 0;
};

} // namespace

TEST_F(RecorderWorkerTest, TicksWriteOnTheGridAndALateTickHoldsTheSkippedSamples)
{
    worker->prepare(100, 100000);
    worker->arm(); // last tick time = clock + one interval
    clockMs = 10;
    device.x = 32767 + 1000;
    ASSERT_TRUE(worker->tick(10));
    clockMs = 20;
    device.x = 32767 + 2000;
    ASSERT_TRUE(worker->tick(20));
    clockMs = 50; // three intervals late
    device.x = 32767 + 3000;
    ASSERT_TRUE(worker->tick(30));

    const auto samples = movement();
    EXPECT_EQ(samples[10], 1000);
    EXPECT_EQ(samples[11], 2000);
    EXPECT_EQ(samples[12], 2000) << "skipped sample holds the one before it";
    EXPECT_EQ(samples[13], 2000);
    EXPECT_EQ(samples[14], 3000);
    EXPECT_EQ(samples[15], 0);
    EXPECT_EQ(worker->currentIndex(), 14);
    EXPECT_EQ(errors, 0);
}

TEST_F(RecorderWorkerTest, NothingIsWrittenBeyondTheLengthButTheClockRuns)
{
    worker->prepare(100, 115);
    worker->arm();
    device.x = 32767 + 500;
    for (std::int64_t t : {10, 20, 30}) {
        clockMs = t;
        ASSERT_TRUE(worker->tick(t));
    }
    const auto samples = movement();
    EXPECT_EQ(samples[10], 500);
    EXPECT_EQ(samples[11], 500);
    EXPECT_EQ(samples[12], 0) << "120 ms is past the 115 ms limit";
    EXPECT_EQ(worker->currentIndex(), 12);
}

TEST_F(RecorderWorkerTest, DeviceFailureEndsTheLoopWithOneError)
{
    worker->prepare(0, 100000);
    worker->arm();
    clockMs = 10;
    ASSERT_TRUE(worker->tick(10));
    device.ok = false;
    clockMs = 20;
    EXPECT_FALSE(worker->tick(20));
    EXPECT_FALSE(worker->isRunning());
    EXPECT_EQ(errors, 1);
}

TEST_F(RecorderWorkerTest, SyncCarriesThePlayersTimeBackToTheLastTick)
{
    EXPECT_EQ(worker->sync(5000), 0) << "idle: the last correction";
    worker->prepare(1000, 100000);
    worker->arm();
    clockMs = 10;
    ASSERT_TRUE(worker->tick(10)); // position 1000 at tick time 10
    clockMs = 14;
    // The player says 1030 ms four ms after the tick: the recording was 26 ms behind.
    EXPECT_EQ(worker->sync(1030), 1000 - 1026);
    worker->setPosition(3000);
    clockMs = 20;
    ASSERT_TRUE(worker->tick(20));
    EXPECT_EQ(worker->currentIndex(), 301) << "a seek moves the recording position";
    worker->halt();
    EXPECT_EQ(worker->currentIndex(), -1);
    EXPECT_EQ(worker->sync(9999), 0);
}

TEST(InputLinealizer, AveragesTheInputWithTheSamplesBefore)
{
    const std::vector<int> history = {1000, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
    const struct
    {
        QVariant configuration;
        int index;
        int value;
        int expected;
    } cases[] = {
        {QVariant(), 3, 100, (100 + 20 + 10) / 10}, // position 0 never counts, still / 10
        {5, 11, 100, (100 + 100 + 90 + 80 + 70 + 60 + 50 + 40 + 30 + 20) / 10},
        {1, 5, -7, (-7 + 40) / 2},
        {0, 5, 123, 123},
        {-2, 5, 123, 123},
        {QString("x"), 3, 100, 13}, // not a number: the default of 5
        {2, 1, 9, 9 / 4},
    };
    for (const auto& c : cases) {
        MovementTrackInputLinealizer linealizer;
        linealizer.setConfiguration(c.configuration);
        EXPECT_EQ(linealizer.process(c.value, c.index, history), c.expected)
            << c.configuration.toString().toStdString() << " at " << c.index;
    }
}

TEST(InputProcessorProvider, ResetReturnsEveryProcessorToItsDefault)
{
    MovementTrackInputProcessorProvider provider;
    EXPECT_FALSE(provider.configuration(2).isValid());
    provider.setConfiguration(2, 9);
    EXPECT_EQ(provider.configuration(2).toInt(), 9);
    EXPECT_EQ(provider.processorFor(2), provider.processorFor(2));
    provider.reset();
    EXPECT_EQ(provider.configuration(2).toInt(), MovementTrackInputLinealizer::DefaultHalfWidth);
}

TEST(DataGapsFiller, HoldsTheFirstValueStrictlyInside)
{
    const struct
    {
        std::int64_t from, to;
        std::vector<int> expected;
    } cases[] = {
        {1, 4, {0, 1, 1, 1, 4, 5}},  {1, 2, {0, 1, 2, 3, 4, 5}},
        {3, 1, {0, 1, 2, 3, 4, 5}},  {2, 6, {0, 1, 2, 3, 4, 5}}, // end outside: nothing
        {-1, 3, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        DataGapsFiller filler;
        filler.setRange(c.from, c.to);
        std::vector<int> samples = {0, 1, 2, 3, 4, 5};
        filler.transformMovement(samples);
        EXPECT_EQ(samples, c.expected) << c.from << ".." << c.to;
        std::vector<unsigned char> triggers = {0, 1, 2, 3, 4, 5};
        filler.transformTriggers(triggers);
        EXPECT_EQ(std::vector<int>(triggers.begin(), triggers.end()), c.expected);
    }
}
