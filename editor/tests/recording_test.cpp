// Recording end to end, headless: an SDL virtual joystick driven by script, the timekeeping
// player module, the real recorder thread and the controller.
#include "editor_fixture.h"

#include "virtual_joystick.h"

#include "../../framework/tests/qt_application_fixture.h"

#include "editor/recording_worker.h"

#include "ostra/joystick.h"
#include "ostra/worker_thread.h"
#include "sdk/motion_path_file.h"
#include "sdk/routine_providers.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

using TestSupport::VirtualJoystick;

namespace {

QString identifierOf(const QString& name)
{
    for (const auto& entry : Ostra::Joystick::devices()) {
        if (entry.second == name)
            return entry.first;
    }
    return {};
}

class RecordingTest : public TestSupport::QtApplicationFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stick.ok());
        auto player = TestSupport::createHushPlayer();
        ASSERT_TRUE(player);
        // The sticks' virtual device must already exist here; `stick` is declared before `graph`,
        // so it is built first and outlives the editor when the fixture is torn down.
        graph = TestSupport::createEditor(std::move(player), MotionOnlyPlayerMode);
        // Track 0 mirrored with a dead zone and smoothed over 2 x 2; track 1 straight.
        graph.configuration->setRecord(0, {0, -1, 1000});
        graph.configuration->setRecord(1, {1, 1, 0});
        graph.configuration->setButtons({2, -1, -1, -1, -1, -1, -1, -1});
        controller().addListener(&listener);
        controller().openVideo(QVariant::fromValue<qlonglong>(lengthMs));
        // Tracks 0 and 1 take movement and track 6 is read back as the trigger channels; lengthMs
        // / 10 gives 2000 samples, one per 10 ms, so a sample index is the player's milliseconds
        // divided by ten.
        controller().newMotionPath({0, 1, 6}, std::uint32_t(lengthMs / 10));
        graph.processors->setConfiguration(0, 2); // a new motion path resets them
        graph.processors->setConfiguration(1, 0);
        // The recorder opens the virtual stick through the identifier that its name maps to in the
        // device list.
        controller().recorder().setDevice(new Ostra::Joystick(identifierOf("Recorder Stick")));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { controller().removeListener(&listener); }

    EditorController& controller() { return *graph.controller; }

    // Reads back a track's whole sample vector by applying a transformation that only copies;
    // trigger bytes are widened to int, so movement and trigger tracks can be compared the same
    // way.
    std::vector<int> samples(int track)
    {
        std::vector<int> out;
        struct Copy : SDK::ITransformation
        {
            std::vector<int>* out;
            void transformMovement(std::vector<int>& s) const override { *out = s; }
            void transformTriggers(std::vector<unsigned char>& s) const override
            {
                out->assign(s.begin(), s.end());
            }
        } copy;
        copy.out = &out;
        controller().storage().applyTransformation(copy, track);
        return out;
    }

    // Writes the current storage as a native motion path into the temporary directory and returns
    // its bytes, so undo and redo can be checked byte for byte.
    QByteArray saved(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(SDK::writeNativeMotionPath(path.toStdString(), controller().storage()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Waiting until the recorder is past sample 5 means its thread is already ticking and writing
    // before the test moves the stick or measures anything.
    void startRecording()
    {
        controller().toggleRecord();
        ASSERT_TRUE(
            TestSupport::waitFor([this] { return controller().recorder().currentIndex() > 5; }));
    }

    static constexpr std::int64_t lengthMs = 20000;
    VirtualJoystick stick{VirtualJoystick::Kind::Joystick, "Recorder Stick"};
    TestSupport::EditorGraph graph;
    TestSupport::RecordingListener listener;
    QTemporaryDir dir;
};

} // namespace

TEST_F(RecordingTest, SamplesFollowTheStickThroughTheRoutinesAndUndoIsByteForByte)
{
    const QByteArray before = saved("before.sph");
    stick.setAxis(0, 12000);
    stick.setAxis(1, -20000);
    stick.setButton(2, true);
    startRecording();
    EXPECT_TRUE(controller().isRecording());
    EXPECT_TRUE(controller().isPlaying());
    TestSupport::spin(300);
    stick.setAxis(0, -30000);
    stick.setAxis(1, 5000);
    stick.setButton(2, false);
    TestSupport::spin(700);
    controller().toggleRecord(); // stops the recording, and the player with it
    ASSERT_TRUE(TestSupport::waitFor([this] { return !controller().isPlaying(); }));
    EXPECT_FALSE(controller().isRecording());
    EXPECT_TRUE(controller().canUndo());

    // Maps an SDL axis onto the device's 0..65535 range, centred on 32767: -32768 gives 32767 -
    // 32767 = 0, and 32767 gives 32767 + 32768 = 65535.
    const auto raw = [](Sint16 v) {
        return v <= 0 ? 32767 + v * 32767 / 32768 : 32767 + v * 32768 / 32767;
    };
    // The expected routine outputs for the stick's final position: track 0 with dead zone 1000 and
    // direction -1, track 1 with no dead zone and direction 1.
    const int x = SDK::axisRoutineValue(raw(-30000), 1000, -1);
    const int y = SDK::axisRoutineValue(raw(5000), 0, 1);
    const auto track0 = samples(0);
    const auto track1 = samples(1);
    const auto triggers = samples(6);
    // The last non-zero sample of track 1 marks where the recording ended; past sample 40 means at
    // least 400 ms were written.
    int last = 0;
    for (int i = 1; i < int(track1.size()); ++i) {
        if (track1[i] != 0)
            last = i;
    }
    ASSERT_GT(last, 40);
    EXPECT_EQ(track1[last], y) << "no smoothing on track 1";
    EXPECT_EQ(triggers[last], 0);
    // Button 2 was held from the start, so some sample before the end must show trigger channel 0
    // high.
    int firstHigh = 0;
    for (int i = 1; i < last; ++i) {
        if (triggers[i] == 1 && firstHigh == 0)
            firstHigh = i;
    }
    EXPECT_GT(firstHigh, 0) << "button 2 drove trigger channel 0";
    // Track 0 is the mirrored, dead-zoned value averaged with the three samples before it; a
    // sample a late tick held equals the one before it.
    int checked = 0;
    // Starting at 5 keeps i - 3 inside the recording; samples equal to the one before on both
    // tracks are skipped, whether a late tick held them or the input did not change.
    for (int i = 5; i <= last; ++i) {
        if (track1[i] == track1[i - 1] && track0[i] == track0[i - 1])
            continue;
        const int input = track1[i] == y ? x : SDK::axisRoutineValue(raw(12000), 1000, -1);
        EXPECT_EQ(track0[i], (input + track0[i - 1] + track0[i - 2] + track0[i - 3]) / 4) << i;
        ++checked;
    }
    // More than 20 checked samples show that the average was actually exercised, not just skipped.
    EXPECT_GT(checked, 20);
    // After 700 ms of steady input the running average has settled close to x.
    EXPECT_NEAR(track0[last], x, 100);

    const QByteArray after = saved("after.sph");
    ASSERT_NE(before, after);
    controller().undo();
    EXPECT_EQ(saved("undone.sph"), before);
    controller().redo();
    EXPECT_EQ(saved("redone.sph"), after);
}

TEST_F(RecordingTest, TheSecondOfTwinSticksUnpluggedAndPluggedBackIsRecordedOnward)
{
    // Both twins share the same name, counts and the same last argument, so only the device list's
    // numbering tells them apart.
    const auto twin = [] {
        return std::make_unique<VirtualJoystick>(VirtualJoystick::Kind::Joystick, "Twin Stick", 8,
                                                 32, 0x7800);
    };
    auto first = twin();
    auto second = twin();
    first->setAxis(1, -30000); // never recorded: the second twin is chosen
    second->setAxis(1, 10000);
    // An empty identifier would mean the second twin is not listed under that name, and the
    // recorder would open nothing useful.
    const QString identifier = identifierOf("Twin Stick #2");
    ASSERT_FALSE(identifier.isEmpty());
    controller().recorder().setDevice(new Ostra::Joystick(identifier));
    // Only the non-negative branch of the axis mapping is needed here, with no dead zone and
    // direction 1.
    const auto value = [](Sint16 v) {
        return SDK::axisRoutineValue(32767 + v * 32768 / 32767, 0, 1);
    };

    startRecording();
    TestSupport::spin(100);
    second.reset(); // unplugged
    TestSupport::spin(200);
    EXPECT_TRUE(controller().isRecording()) << "the recording goes on without the stick";
    // A sample wholly inside the time away: the current one is written until the position moves
    // on, and may still take the stick plugged back below.
    const std::int64_t away = controller().recorder().currentIndex() - 1;
    second = twin(); // plugged back
    second->setAxis(1, 20000);
    // More than five samples with the new value show that the recorder reopened the plugged-back
    // stick and writes from it again.
    ASSERT_TRUE(TestSupport::waitFor([&] {
        const auto track1 = samples(1);
        return std::count(track1.begin(), track1.end(), value(20000)) > 5;
    }));
    controller().toggleRecord();
    ASSERT_TRUE(TestSupport::waitFor([this] { return !controller().isRecording(); }));
    EXPECT_EQ(listener.errors, 0);

    const auto track1 = samples(1);
    EXPECT_EQ(std::count(track1.begin(), track1.end(), value(-30000)), 0);
    EXPECT_GT(std::count(track1.begin(), track1.end(), value(10000)), 5);
    EXPECT_EQ(track1[std::size_t(away)], 0) << "nothing written while the stick was away";
    int firstAfter = 0;
    // The search starts at the sample inside the time away, so the first new value must come
    // strictly after it.
    for (int i = int(away); i < int(track1.size()) && firstAfter == 0; ++i) {
        if (track1[i] == value(20000))
            firstAfter = i;
    }
    EXPECT_GT(firstAfter, away);
    EXPECT_TRUE(controller().canUndo()) << "what was recorded is one undo step";
}

TEST_F(RecordingTest, SeekWhileRecordingMovesTheRecordingPosition)
{
    stick.setAxis(1, 10000);
    startRecording();
    // A seek to 15000 ms moves the position to about sample 1500; staying below 1600 shows that it
    // jumped there, not that it ran on from the start.
    controller().seek(15000);
    ASSERT_TRUE(
        TestSupport::waitFor([this] { return controller().recorder().currentIndex() >= 1510; }));
    EXPECT_LT(controller().recorder().currentIndex(), 1600);
    controller().toggleRecord();
    const auto track1 = samples(1);
    EXPECT_NE(track1[1505], 0);
    EXPECT_EQ(track1[1000], 0) << "the time in between was skipped, not filled";
}

TEST_F(RecordingTest, StartWithoutDeviceOnlyAnnouncesIt)
{
    // With no device, start only announces "starting": no thread runs and "started" never follows.
    controller().recorder().setDevice(nullptr);
    controller().recorder().start(0, 1000);
    EXPECT_FALSE(controller().isRecording());
    ASSERT_FALSE(listener.events.empty());
    EXPECT_EQ(listener.events.back(), "starting");
    EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), "started"), 0);
}

TEST_F(RecordingTest, PreviewWorkerHandsOutTheLiveState)
{
    stick.setAxis(3, 32767);
    stick.setButton(5, true);
    // The preview worker owns its own joystick on a separate thread, apart from the editor's
    // recorder.
    Ostra::WorkerThread<RecordingWorker> thread(
        new RecordingWorker(std::make_unique<Ostra::Joystick>(identifierOf("Recorder Stick"))));
    std::vector<Ostra::JoystickData> states;
    // The direct connection runs the lambda on the worker's thread; states is read only after
    // wait() has joined that thread.
    QObject::connect(
        thread.worker(), &RecordingWorker::dataRecorded, thread.worker(),
        [&states](Ostra::JoystickData data) { states.push_back(data); }, Qt::DirectConnection);
    QObject::connect(thread.thread(), &QThread::started, thread.worker(), &RecordingWorker::run);
    thread.start();
    ASSERT_TRUE(TestSupport::waitFor([&] { return thread.worker()->isRunning(); }));
    TestSupport::spin(100);
    thread.worker()->stop();
    thread.thread()->quit();
    ASSERT_TRUE(thread.thread()->wait(5000));
    ASSERT_GT(states.size(), 3u);
    // About 100 ms at one state per 10 ms gives roughly ten, so 3..20 allows for start and stop
    // latency.
    EXPECT_LT(states.size(), 20u) << "one state per 10 ms";
    // Axis 3 was set to 32767, which the mapping turns into 32767 + 32768 = 65535.
    EXPECT_EQ(states.back().axes[3], 65535);
    EXPECT_TRUE(states.back().buttons[5]);
}
