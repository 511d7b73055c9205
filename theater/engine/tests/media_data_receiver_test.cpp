/*
 * Tests the media data receiver in two ways. A table-driven test feeds records straight into
 * processRecord and compares the signals it emits. The fixture tests run the receiver on a worker
 * thread against a real shared block. ReceiverProbe turns each signal into a text tag, so a whole
 * run compares as one vector. The threaded tests check that the thread ends promptly in three
 * situations: while it waits on the block, while another process holds the guard, and when the
 * stop comes before start.
 */
#include "engine_test_support.h"
#include "media_data_receiver.h"

#include "ostra/worker_thread.h"
#include "peer_process.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace EngineTest;

namespace {

// What the receiver reported, as text: "launched:NAME", "data:PID", "closing".
class ReceiverProbe
{
public:
    // Each connected signal appends one tag in emission order, so an expected vector catches
    // missing, extra or reordered signals alike.
    explicit ReceiverProbe(IMediaDataReceiver& receiver)
    {
        QObject::connect(&receiver, &IMediaDataReceiver::dataSourceLaunched, [this](QString name) {
            events.push_back("launched:" + name.toStdString());
        });
        QObject::connect(&receiver, &IMediaDataReceiver::dataReceived, [this](MediaData data) {
            events.push_back("data:" + std::to_string(data.processId));
        });
        QObject::connect(&receiver, &IMediaDataReceiver::closingDataSource,
                         [this] { events.push_back("closing"); });
        QObject::connect(&receiver, &IMediaDataReceiver::currentSourceEnded,
                         [this] { events.push_back("ended"); });
    }
    std::vector<std::string> events;
};

TEST(MediaDataReceiverSources, CurrentSourceAndHandOver)
{
    // A step {0, N} lets process N die, {0, 0} makes the receiver look for gone sources; ids from
    // 100 on belong to writers that were gone before their record was read.
    using Steps = std::vector<std::pair<std::uint32_t, std::uint8_t>>;
    // Every case gets a fresh receiver and an empty died list, so no source carries over from one
    // case to the next.
    const struct
    {
        const char* name;
        Steps steps;
        std::vector<std::string> expected;
    } cases[] = {
        {"announced",
         {{1, PlayerPluginLoading}, {1, PlayerPlaying}, {1, PlayerPluginClosing}},
         {"launched:P1", "data:1", "data:1", "ended", "closing"}},
        {"joined unannounced", {{1, PlayerPlaying}}, {"launched:P1", "data:1"}},
        {"second waits for the first",
         {{1, PlayerPlaying},
          {2, PlayerPluginLoading},
          {2, PlayerPlaying},
          {1, PlayerPluginClosing},
          {2, PlayerPaused},
          {2, PlayerPluginClosing}},
         {"launched:P1", "data:1", "ended", "launched:P2", "data:2", "ended", "closing"}},
        {"a waiting source that leaves changes nothing",
         {{1, PlayerPlaying}, {2, PlayerPlaying}, {2, PlayerPluginClosing}, {1, PlayerPaused}},
         {"launched:P1", "data:1", "data:1"}},
        {"closing from an unknown source with none left", {{7, PlayerPluginClosing}}, {"closing"}},
        {"records of gone writers are ignored, closing or not",
         {{100, PlayerPlaying},
          {101, PlayerPluginClosing},
          {100, PlayerPaused},
          {1, PlayerPlaying}},
         {"launched:P1", "data:1"}},
        {"the current writer dies: the next takes over",
         {{1, PlayerPlaying},
          {2, PlayerPlaying},
          {3, PlayerPlaying},
          {0, 1},
          {0, 0},
          {2, PlayerPaused}},
         {"launched:P1", "data:1", "ended", "launched:P2", "data:2"}},
        {"a waiting writer dies: nothing changes",
         {{1, PlayerPlaying}, {2, PlayerPlaying}, {0, 2}, {0, 0}},
         {"launched:P1", "data:1"}},
        {"the last writer dies",
         {{1, PlayerPlaying}, {0, 1}, {0, 0}, {0, 0}},
         {"launched:P1", "data:1", "ended", "closing"}},
        {"a closing record that comes after its writer died still withdraws it",
         {{1, PlayerPlaying}, {2, PlayerPlaying}, {0, 1}, {1, PlayerPluginClosing}},
         {"launched:P1", "data:1", "ended", "launched:P2"}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> died;
        // The liveness callback ignores its second argument and calls a process alive only if its
        // id is below 100 and it is not in died; after step {0, 1}, process 1 counts as gone, but
        // the receiver acts on that only at the next forgetGoneSources.
        MediaDataReceiver receiver("unused", nullptr, [&died](std::uint32_t pid, std::int64_t) {
            return pid < 100 && std::find(died.begin(), died.end(), pid) == died.end();
        });
        ReceiverProbe probe(receiver);
        for (const auto& step : c.steps) {
            // A zero id marks a control step rather than a record.
            if (step.first == 0) {
                if (step.second != 0)
                    died.push_back(step.second);
                else
                    receiver.forgetGoneSources();
                continue;
            }
            const std::string name = "P" + std::to_string(step.first);
            // Naming each source after its id makes the launched tag show which source took over,
            // e.g. id 2 gives "launched:P2".
            receiver.processRecord(Publisher::record(step.first, step.second, name.c_str()));
        }
        // The case name is streamed so a failure points at its row.
        EXPECT_EQ(probe.events, c.expected) << c.name;
    }
}

class MediaDataReceiverTest : public QtFixture
{
};

TEST_F(MediaDataReceiverTest, ReadsTheBlockInItsThreadAndStopsPromptly)
{
    UniqueBlocks blocks;
    auto thread = std::make_unique<Ostra::WorkerThreadEx<IMediaDataReceiver>>(
        new MediaDataReceiver(blocks.names.mediaData));
    ReceiverProbe probe(*thread->worker());
    thread->start();
    // The block is created only after start, so the receiver runs first through the path where no
    // block exists yet.
    runEventsFor(50); // the receiver finds no block yet and polls
    Publisher publisher(blocks.names.mediaData);
    // Using the test's own pid gives the record a live writer.
    publisher.publish(Publisher::record(std::uint32_t(getpid()), PlayerPluginLoading, "VLC"));
    // A loading record yields two tags, launched then data, as in the "announced" case.
    ASSERT_TRUE(waitUntil([&] { return probe.events.size() == 2; }));
    EXPECT_EQ(probe.events[0], "launched:VLC");
    EXPECT_TRUE(thread->worker()->isRunning());
    Ostra::Stopwatch clock;
    // Destroying the worker thread stops it; the 900 ms bound shows the stop interrupts the
    // receiver's infinite wait rather than outlasting it.
    thread.reset();
    EXPECT_LT(clock.elapsedMs(), 900u) << "stopping interrupts the wait";
}

TEST_F(MediaDataReceiverTest, StopsPromptlyWhileAnotherProcessHoldsTheGuard)
{
    UniqueBlocks blocks;
    Publisher publisher(blocks.names.mediaData);
    publisher.publish(Publisher::record(std::uint32_t(getpid()), PlayerPluginLoading, "VLC"));
    // A hung writer (or any local user) holds the guard over a signalled record.
    TestSupport::PeerProcess holder(SHM_PEER_PATH, {"hold", blocks.names.mediaData});
    // Waiting for "held" makes sure the guard is taken before the receiver starts.
    ASSERT_EQ(holder.readLine(), "held");

    auto thread = std::make_unique<Ostra::WorkerThreadEx<IMediaDataReceiver>>(
        new MediaDataReceiver(blocks.names.mediaData));
    ReceiverProbe probe(*thread->worker());
    thread->start();
    runEventsFor(300);
    // With the guard held, the receiver cannot read the signalled record, so 300 ms of events
    // produce no tags.
    EXPECT_TRUE(probe.events.empty());
    Ostra::Stopwatch clock;
    thread->worker()->stopAsync();
    const bool stopped = waitUntil([&] { return !thread->worker()->isRunning(); }, 2000);
    const std::uint64_t stopMs = clock.elapsedMs();
    // The guard is released only after the stop time is measured, so the release cannot shorten
    // the measured stop.
    holder.closeInput(); // lets a receiver that missed the stop go on
    EXPECT_TRUE(stopped);
    EXPECT_LT(stopMs, 100u) << "the stop waited for the guard";
    thread.reset();
}

TEST_F(MediaDataReceiverTest, StopBeforeExecDoesNotBlockTheThread)
{
    UniqueBlocks blocks;
    auto thread = std::make_unique<Ostra::WorkerThreadEx<IMediaDataReceiver>>(
        new MediaDataReceiver(blocks.names.mediaData));
    // Stopping before start requires the request to survive until the thread's loop begins.
    thread->worker()->stopAsync();
    thread->start();
    // The teardown runs on a helper thread, so that a teardown that waits for ever (exec()
    // forgetting the early stop) fails here instead of at ctest's time-out.
    auto owned = std::make_shared<decltype(thread)>(std::move(thread));
    auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    std::thread([owned, stopped] {
        owned->reset();
        stopped->set_value();
    }).detach();
    // Five seconds is the limit before the teardown counts as hung.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the thread never ended";
}

} // namespace
