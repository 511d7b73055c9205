// The editor controller: player events, forwarding to the platform (read back by the platform
// monitor in a second process), recording requests, motion path sizes, and the selection.
#include "editor_fixture.h"
#include "stand_in_player.h"

#include "editor/selection_controller.h"

#include "../../framework/tests/qt_application_fixture.h"

#include "sdk/platform_driver.h"
#include "sdk/telemetry_sender.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <thread>

using TestSupport::setSamples;

namespace {

// Stands in for the platform: remembers which sample indices were sent.
struct SentIndices : SDK::IPlatformDriver
{
    // Points at the fixture's vector. Members are destroyed in reverse order, so sent outlives the
    // graph that owns this driver.
    std::vector<int>* sent;
    explicit SentIndices(std::vector<int>* out) : sent(out) {}
    // Every index the controller forwards is appended in call order, and each send is reported as
    // successful.
    bool update(int index) override
    {
        sent->push_back(index);
        return true;
    }
    bool send() override { return true; }
    bool setFlag(std::uint8_t) override { return true; }
    bool rest(const std::vector<int>&) override { return false; }
};

// A player that raises its events from a thread of its own, as some modules do.
class ThreadedPlayer : public TestSupport::StandInPlayer
{
public:
    // Events are copied into the thread, and join returns only after every event has been raised
    // from that other thread.
    void raiseFromThread(const std::vector<Event>& events)
    {
        std::thread([this, events] {
            for (Event e : events)
                raise(e);
        }).join();
    }
};

// Adds time and position callbacks to the base log. Positions are cut to whole milliseconds and
// tagged by whether a seek caused them.
struct EventOrder : TestSupport::RecordingListener
{
    void onTimeChanged(std::int64_t ms) override { events.push_back("time " + std::to_string(ms)); }
    void onPlaybackPositionChanged(double ms, bool bySeek) override
    {
        events.push_back((bySeek ? "seek " : "position ") + std::to_string(int(ms)));
    }
};

class ControllerTest : public TestSupport::QtApplicationFixture
{
protected:
    // Each build replaces the graph and registers listener anew. The driver factory gives the
    // controller a SentIndices that writes into this fixture's sent.
    void build(std::unique_ptr<IMediaPlayer2> player, int mode)
    {
        graph = TestSupport::createEditor(std::move(player), mode, [this](SDK::ITrackStorage&) {
            return std::make_unique<SentIndices>(&sent);
        });
        controller().addListener(&listener);
    }
    // Skipped when a test never built a controller, as in the tests that use plain TEST.
    void TearDown() override
    {
        if (graph.controller)
            controller().removeListener(&listener);
    }
    EditorController& controller() { return *graph.controller; }

    std::vector<int> sent;
    EventOrder listener;
    TestSupport::EditorGraph graph;
};

} // namespace

// These cases trace nearest-index rounding with halves rounded up. 4/10 gives 0, 5/10 gives 1, and
// 15/10 gives 2. For negatives, -5/10 goes up to 0 while -6/10 gives -1. 33/20 is 1.65, which
// gives 2. An interval of 0 gives 0.
TEST(ControllerRounding, NearestSampleWithHalvesUp)
{
    const struct
    {
        std::int64_t ms;
        std::uint32_t interval;
        std::int64_t index;
    } cases[] = {{0, 10, 0},  {4, 10, 0},  {5, 10, 1},   {14, 10, 1}, {15, 10, 2},
                 {-4, 10, 0}, {-5, 10, 0}, {-6, 10, -1}, {33, 20, 2}, {7, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(EditorController::roundedIndex(c.ms, c.interval), c.index)
            << c.ms << "/" << c.interval;
}

// The path holds 300 samples over 3 s, so time 1234 gives sample 123. Time 4000 lies past the end
// and clamps to the last sample, 299. Once forwarding is off, time 2000 sends nothing.
TEST_F(ControllerTest, ForwardsTheSampleAtThePlayersTime)
{
    build(TestSupport::createHushPlayer(), MotionOnlyPlayerMode);
    controller().openVideo(QVariant::fromValue<qlonglong>(10000));
    controller().player().setCurrentTime(500);
    EXPECT_TRUE(sent.empty()) << "an empty motion path sends nothing";

    controller().newMotionPath({0}, 300);
    controller().player().setCurrentTime(1234);
    controller().player().setCurrentTime(4000); // past the 3 s path: its last sample
    controller().setForwardToPlatform(false);
    controller().player().setCurrentTime(2000);
    EXPECT_EQ(sent, std::vector<int>({123, 299}));

    // A seek is heard by listeners as "seek 100" but adds no index to sent.
    controller().seek(100);
    EXPECT_EQ(sent.size(), 2u) << "a seek itself sends nothing";
    EXPECT_EQ(listener.events.back(), "seek 100");
}

// The name includes the process id, so concurrent test runs use different names. The real driver
// and sender are used here, and the monitor process writes what it receives to a CSV file.
TEST_F(ControllerTest, PlatformMonitorReceivesTheSample)
{
    const std::string block =
        "EditorControllerTest_" + std::to_string(QCoreApplication::applicationPid());
    graph =
        TestSupport::createEditor(TestSupport::createHushPlayer(), MotionOnlyPlayerMode,
                                  [&block](SDK::ITrackStorage& storage) {
                                      return std::make_unique<SDK::PlatformDriver>(
                                          storage, std::make_unique<SDK::TelemetrySender>(block));
                                  });
    controller().openVideo(QVariant::fromValue<qlonglong>(10000));
    controller().newMotionPath({0}, 300);
    // Sample i holds i * 7, so sample 123 reads 861 and sample 299 reads 2093, the values checked
    // in the third CSV field.
    std::vector<int> ramp(300);
    for (int i = 0; i < 300; ++i)
        ramp[std::size_t(i)] = i * 7;
    setSamples(controller().storage(), 0, ramp);

    QTemporaryDir dir;
    const QString out = dir.filePath("positions.csv");
    QProcess monitor;
    monitor.start(PLATFORM_MONITOR_PATH,
                  {"--name", QString::fromStdString(block), "--out", out, "--seconds", "20"});
    ASSERT_TRUE(monitor.waitForStarted());
    // Trimming drops the trailing newline so the last line is never empty. A file the monitor has
    // not yet made gives an empty line.
    const auto lastLine = [&out] {
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        return lines.isEmpty() ? QByteArray() : lines.last();
    };
    // Until the monitor listens, records may go unseen: keep raising time events.
    const auto sees = [&](int timeMs, const char* value) {
        // Each poll sets the time again and pumps events for 20 ms. It succeeds on a nine-field
        // line with the expected value, and gives up after 10 s.
        return TestSupport::waitFor(
            [&] {
                controller().player().setCurrentTime(std::uint64_t(timeMs));
                TestSupport::spin(20);
                const QList<QByteArray> fields = lastLine().split(',');
                return fields.size() == 9 && fields[2] == value;
            },
            10000);
    };
    EXPECT_TRUE(sees(1234, "861")) << lastLine().toStdString();  // sample 123
    EXPECT_TRUE(sees(9000, "2093")) << lastLine().toStdString(); // the last, 299
    // Stopped and awaited for up to 5 s, so the monitor does not outlive the test.
    monitor.terminate();
    monitor.waitForFinished(5000);
}

TEST_F(ControllerTest, EventsFromAnotherThreadArriveInOrderOnThisThread)
{
    auto owned = std::make_unique<ThreadedPlayer>();
    ThreadedPlayer* player = owned.get();
    build(std::move(owned), MotionOnlyPlayerMode);
    player->m_length = 5000;
    player->m_time = 40;
    player->raiseFromThread({IMediaPlayer2::Loaded, IMediaPlayer2::Playing,
                             IMediaPlayer2::TimeChanged, IMediaPlayer2::Paused,
                             IMediaPlayer2::TimeChanged, IMediaPlayer2::Stopped,
                             IMediaPlayer2::EndReached, IMediaPlayer2::Error});
    // The log is still empty after join, so handling is deferred to this thread's event loop,
    // which waitFor pumps.
    EXPECT_TRUE(listener.events.empty()) << "nothing is handled on the player's thread";
    ASSERT_TRUE(TestSupport::waitFor([&] { return listener.events.size() >= 16; }));
    // Each TimeChanged gives "position 40" then "time 40". Paused, Stopped, EndReached and Error
    // are each preceded by a "stopping"/"stopped" pair before their own entry.
    EXPECT_EQ(listener.events,
              std::vector<std::string>({"loaded", "playing", "position 40", "time 40", "stopping",
                                        "stopped", "paused", "position 40", "time 40", "stopping",
                                        "stopped", "player stopped", "stopping", "stopped",
                                        "finished", "stopping", "stopped", "playback failed"}));
}

// Error answers a load, or after Loaded tells that the movie stopped part-way; which one it is
// decides whether the author is told the video cannot be opened or cannot be played.
TEST_F(ControllerTest, AnErrorFailsTheLoadItAnswersOrElseThePlayback)
{
    auto owned = std::make_unique<TestSupport::StandInPlayer>();
    TestSupport::StandInPlayer* player = owned.get();
    build(std::move(owned), VlcThreePlayerMode); // a mode that plays a movie
    // Raising the events on this thread gets them handled before the log is read, with no waiting.
    // Only load and playback outcomes are kept.
    const auto heard = [&](std::initializer_list<IMediaPlayer2::Event> events) {
        listener.events.clear();
        for (IMediaPlayer2::Event event : events)
            player->raise(event);
        std::vector<std::string> told;
        for (const std::string& event : listener.events)
            if (event == "load failed" || event == "loaded" || event == "playback failed")
                told.push_back(event);
        return told;
    };
    using Told = std::vector<std::string>;
    controller().openVideo(QStringLiteral("/films/a.mp4"));
    EXPECT_EQ(heard({IMediaPlayer2::Error}), Told{"load failed"});
    controller().openVideo(QStringLiteral("/films/b.mp4"));
    EXPECT_EQ(heard({IMediaPlayer2::Loaded, IMediaPlayer2::Playing, IMediaPlayer2::Error,
                     IMediaPlayer2::Error}),
              Told({"loaded", "playback failed", "playback failed"}));
    controller().openVideo(QStringLiteral("/films/c.mp4"));
    EXPECT_EQ(heard({IMediaPlayer2::Error}), Told{"load failed"}) << "a new load is answered anew";
}

// Tracks 0 and 6 exist but no input device does, so the record request is refused. It neither
// starts playback nor stops playback already running, no "starting" is heard, and no undo step is
// created.
TEST_F(ControllerTest, RecordWithoutDeviceIsRefused)
{
    build(TestSupport::createHushPlayer(), MotionOnlyPlayerMode);
    controller().openVideo(QVariant::fromValue<qlonglong>(10000));
    controller().newMotionPath({0, 6}, 1000);
    controller().toggleRecord(); // no device: nothing could record
    EXPECT_FALSE(controller().isPlaying()) << "the player stays as it was";
    EXPECT_FALSE(controller().isRecording());
    EXPECT_EQ(std::find(listener.events.begin(), listener.events.end(), "starting"),
              listener.events.end());
    controller().togglePlay();
    controller().toggleRecord();
    EXPECT_TRUE(controller().isPlaying());
    EXPECT_FALSE(controller().isRecording());
    EXPECT_EQ(std::find(listener.events.begin(), listener.events.end(), "starting"),
              listener.events.end());
    EXPECT_FALSE(controller().canUndo()) << "nothing was recorded";
}

// 1234 samples are judged to match a 12345 ms video, while 10 samples are not. An empty track list
// keeps tracks {0, 1}. Resizing to 2000 ms gives 200 samples, and the current time of 3000 resets
// to 0.
TEST_F(ControllerTest, MotionPathSizesFollowThePlayer)
{
    build(TestSupport::createHushPlayer(), MotionOnlyPlayerMode);
    controller().openVideo(QVariant::fromValue<qlonglong>(12345));
    EXPECT_EQ(controller().length(), 12345);
    controller().newMotionPath({0, 1}, 1234);
    EXPECT_TRUE(controller().motionPathMatchesVideo());
    EXPECT_FALSE(controller().isModified());
    controller().newMotionPath({}, 10);
    EXPECT_EQ(controller().trackIds(), std::vector<int>({0, 1})) << "no list: the same tracks";
    EXPECT_FALSE(controller().motionPathMatchesVideo());

    controller().player().setCurrentTime(3000);
    controller().resizeMotionPath(2000);
    EXPECT_EQ(controller().sampleCount(), 200u);
    EXPECT_EQ(controller().length(), 2000);
    EXPECT_EQ(controller().currentTime(), 0) << "3000 ms lies beyond the new end";
    controller().setTrackTypes({1, 6});
    EXPECT_EQ(controller().trackIds(), std::vector<int>({1, 6}));
}

// Runs outside the fixture, so it makes its own QCoreApplication. The 2 sets how close a press
// must be to grab an edge: a distance of 1 grabs it, 2 does not. A backward drag is stored with
// start before end.
TEST(SelectionController, DragsAndEdges)
{
    int argc = 1;
    char name[] = "t";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    SelectionController selection(2);
    QSignalSpy changed(&selection, &SelectionController::selectionChanged);
    selection.press(50);
    selection.move(20); // dragged backwards
    selection.release();
    EXPECT_EQ(selection.selection(), QPoint(20, 50));

    const struct
    {
        int press, move;
        QPoint expected;
    } cases[] = {
        {21, 10, QPoint(10, 50)}, // within 2 of the start: moves the start
        {49, 70, QPoint(20, 70)}, // within 2 of the end: moves the end
        {30, 40, QPoint(30, 40)}, // elsewhere: a new range
        {22, 30, QPoint(22, 30)}, // 2 away is not within: a new range
    };
    for (const auto& c : cases) {
        selection.setSelection(20, 50);
        selection.press(c.press);
        selection.move(c.move);
        selection.release();
        EXPECT_EQ(selection.selection(), c.expected) << c.press;
    }
    const int before = changed.count();
    selection.setSelection(22, 30);
    EXPECT_EQ(changed.count(), before) << "no change, no signal";
    selection.clear();
    EXPECT_EQ(selection.selection(), QPoint(0, 0));
}

// A late length of 4321 ms sizes an empty path to 432 samples in VLC mode only; the other mode
// leaves it at 0. The listener is removed at the end of each pass because the next build replaces
// the controller.
TEST_F(ControllerTest, ALateLengthSizesAnEmptyMotionPathInVlcModeOnly)
{
    for (int mode : {VlcThreePlayerMode, PlexaSoftwarePlayerMode}) {
        auto owned = std::make_unique<TestSupport::StandInPlayer>();
        TestSupport::StandInPlayer* player = owned.get();
        build(std::move(owned), mode);
        controller().newMotionPath({0}, 0);
        player->m_length = 4321;
        player->raise(IMediaPlayer2::LengthChanged);
        EXPECT_EQ(controller().sampleCount(), mode == VlcThreePlayerMode ? 432u : 0u) << mode;
        controller().newMotionPath({0}, 10);
        player->raise(IMediaPlayer2::Loaded);
        EXPECT_EQ(controller().sampleCount(), 10u) << "a motion path with samples keeps its size";
        controller().removeListener(&listener);
    }
}
