// The recording loop on a hand-driven clock (ticks, gaps, the length limit, a device that goes
// away, sync, halts), stopping the recorder's thread in every phase of its start and when it
// hangs, the smoother and the hold filler.
#include "editor_fixture.h"

#include "editor/data_gaps_filler.h"
#include "editor/input_processors.h"
#include "editor/input_recorder.h"
#include "editor/input_recorder_worker.h"

#include "../../framework/tests/qt_application_fixture.h"

#include "log_fixture.h"
#include "ostra/joystick.h"
#include "ostra/log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

TEST_F(RecorderWorkerTest, WhileTheDeviceIsAwayTheClockRunsAndNothingIsWritten)
{
    worker->prepare(100, 100000);
    worker->arm();
    device.x = 32767 + 700;
    const auto tickAt = [this](std::int64_t ms) {
        clockMs = ms;
        return worker->tick(ms);
    };
    ASSERT_TRUE(tickAt(10));
    device.ok = false; // unplugged
    for (std::int64_t ms : {20, 30, 60})
        ASSERT_TRUE(tickAt(ms)) << "the recording goes on";
    EXPECT_EQ(worker->currentIndex(), 15);
    device.ok = true; // plugged back
    device.x = 32767 + 900;
    ASSERT_TRUE(tickAt(70));
    ASSERT_TRUE(tickAt(80));

    const auto samples = movement();
    EXPECT_EQ(samples[10], 700);
    for (int i = 11; i <= 15; ++i)
        EXPECT_EQ(samples[i], 0) << "nothing written or held at " << i;
    EXPECT_EQ(samples[16], 900);
    EXPECT_EQ(samples[17], 900);
    EXPECT_EQ(worker->currentIndex(), 17);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(worker->isRunning());
}

TEST_F(RecorderWorkerTest, AHaltBeforeOrAfterArmEndsTheLoop)
{
    for (const bool haltFirst : {true, false}) {
        worker->prepare(100, 100000);
        if (haltFirst)
            worker->halt(); // the stop came before the thread got to arm
        worker->arm();
        if (!haltFirst) {
            clockMs += 10;
            ASSERT_TRUE(worker->tick(clockMs));
            worker->halt();
        }
        clockMs += 10;
        EXPECT_FALSE(worker->tick(clockMs)) << haltFirst;
        EXPECT_FALSE(worker->isRunning()) << haltFirst;
        EXPECT_EQ(worker->currentIndex(), -1) << haltFirst;
    }
    // The thread's own start after a halt ends at once, without reading the device.
    worker->prepare(0, 100000);
    worker->halt();
    const int reads = device.reads;
    worker->onStart();
    EXPECT_EQ(device.reads, reads);
    EXPECT_EQ(errors, 0);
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

namespace {

// A joystick back-end for the recorder's own thread: answers at once, or, with a gate, blocks in
// its read until the gate opens (a driver that hangs).
struct Gate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
    std::atomic<int> reads{0};
};

class GatedJoystick : public Ostra::IJoystickImpl
{
public:
    explicit GatedJoystick(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
    bool open(bool, bool) override { return true; }
    bool close() override { return true; }
    int buttonCount() override { return 8; }
    bool read(Ostra::JoystickData& data) override
    {
        m_gate->entered = true;
        std::unique_lock<std::mutex> lock(m_gate->mutex);
        m_gate->opened.wait(lock, [this] { return m_gate->open; });
        m_gate->left = true;
        ++m_gate->reads;
        data = Ostra::JoystickData{};
        return true;
    }

private:
    std::shared_ptr<Gate> m_gate;
};

Ostra::Joystick* gatedJoystick(std::shared_ptr<Gate> gate)
{
    return new Ostra::Joystick(std::make_unique<GatedJoystick>(std::move(gate)), "gated");
}

} // namespace

TEST_F(RecorderWorkerTest, StopBeforeDuringAndAfterArmAlwaysEndsTheRecording)
{
    InputRecorder recorder(*storage);
    auto gate = std::make_shared<Gate>();
    recorder.setDevice(gatedJoystick(gate));
    Ostra::Joystick* joystick = recorder.device();
    struct Counter : IRecorderListener
    {
        int started = 0;
        int stopped = 0;
        void recordingStarted() override { ++started; }
        void recordingStopped() override { ++stopped; }
    } counter;
    recorder.addListener(&counter);
    constexpr int cycles = 3000;
    for (int i = 0; i < cycles; ++i) {
        const int reads = gate->reads;
        recorder.start(0, 100000);
        ASSERT_TRUE(recorder.isRecording());
        switch (i % 3) {
        case 0: // at once: usually before the thread has armed
            break;
        case 1: // while the thread starts
            for (int k = 0; k < i % 50; ++k)
                std::this_thread::yield();
            break;
        default: { // once it ticks (the read at the start, then the first tick's)
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (gate->reads < reads + 2 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            ASSERT_GE(gate->reads, reads + 2) << "cycle " << i << ": the recording never ticked";
            break;
        }
        }
        recorder.stop();
        ASSERT_FALSE(recorder.isRecording()) << "cycle " << i;
        ASSERT_EQ(recorder.currentIndex(), -1) << "cycle " << i;
        if (recorder.device() != joystick) {
            // A thread too slow to end on a loaded machine was left behind in the middle of a
            // read: the recorder holds a fresh device (of no use here), so the gate goes back in.
            recorder.setDevice(gatedJoystick(gate));
            joystick = recorder.device();
        }
    }
    EXPECT_EQ(counter.started, cycles);
    EXPECT_EQ(counter.stopped, cycles);
    recorder.removeListener(&counter);
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, 0);
}

TEST_F(RecorderWorkerTest, AThreadStuckInTheDeviceIsLeftBehindAndTouchesNothingFreed)
{
    TestSupport::TemporaryLogHome home;
    Ostra::createLog("recorder_test");
    auto gate = std::make_shared<Gate>();
    gate->open = false;
    auto recorder = std::make_unique<InputRecorder>(*storage);
    recorder->setDevice(gatedJoystick(gate));
    recorder->start(0, 100000);
    ASSERT_TRUE(TestSupport::waitFor([&] { return gate->entered.load(); }));

    recorder->stop(); // returns although the thread hangs in the device
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->currentIndex(), -1);
    EXPECT_TRUE(recorder->hasDevice()) << "the device is opened afresh for the next recording";

    // Everything the thread knew goes away before it comes back.
    recorder.reset();
    storage.reset();
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    ASSERT_TRUE(TestSupport::waitFor([&] { return gate->left.load(); }));
    TestSupport::spin(50); // the thread runs to its end (sanitizers see any use of freed memory)

    Ostra::destroyLog();
    EXPECT_NE(home.contents(home.logPath("recorder_test"))
                  .find("the recording thread did not end within 100 ms"),
              std::string::npos);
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
