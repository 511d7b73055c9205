#include "engine_test_support.h"
#include "media_data_receiver.h"

#include "ostra/worker_thread.h"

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
    explicit ReceiverProbe(IMediaDataReceiver& receiver)
    {
        QObject::connect(&receiver, &IMediaDataReceiver::dataSourceLaunched,
                         [this](QString name) { events.push_back("launched:" + name.toStdString()); });
        QObject::connect(&receiver, &IMediaDataReceiver::dataReceived, [this](MediaData data) {
            events.push_back("data:" + std::to_string(data.processId));
        });
        QObject::connect(&receiver, &IMediaDataReceiver::closingDataSource,
                         [this] { events.push_back("closing"); });
    }
    std::vector<std::string> events;
};

TEST(MediaDataReceiverSources, CurrentSourceAndHandOver)
{
    using Steps = std::vector<std::pair<std::uint32_t, std::uint8_t>>;
    const struct
    {
        const char* name;
        Steps steps;
        std::vector<std::string> expected;
    } cases[] = {
        {"announced", {{1, PlayerPluginLoading}, {1, PlayerPlaying}, {1, PlayerPluginClosing}},
         {"launched:P1", "data:1", "data:1", "closing"}},
        {"joined unannounced", {{1, PlayerPlaying}}, {"launched:P1", "data:1"}},
        {"second waits for the first",
         {{1, PlayerPlaying}, {2, PlayerPluginLoading}, {2, PlayerPlaying}, {1, PlayerPluginClosing},
          {2, PlayerPaused}, {2, PlayerPluginClosing}},
         {"launched:P1", "data:1", "launched:P2", "data:2", "closing"}},
        {"a waiting source that leaves changes nothing",
         {{1, PlayerPlaying}, {2, PlayerPlaying}, {2, PlayerPluginClosing}, {1, PlayerPaused}},
         {"launched:P1", "data:1", "data:1"}},
        {"closing from an unknown source with none left", {{7, PlayerPluginClosing}}, {"closing"}},
    };
    for (const auto& c : cases) {
        MediaDataReceiver receiver("unused");
        ReceiverProbe probe(receiver);
        for (const auto& step : c.steps) {
            const std::string name = "P" + std::to_string(step.first);
            receiver.processRecord(Publisher::record(step.first, step.second, name.c_str()));
        }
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
    runEventsFor(50); // the receiver finds no block yet and polls
    Publisher publisher(blocks.names.mediaData);
    publisher.publish(Publisher::record(9, PlayerPluginLoading, "VLC"));
    ASSERT_TRUE(waitUntil([&] { return probe.events.size() == 2; }));
    EXPECT_EQ(probe.events[0], "launched:VLC");
    EXPECT_TRUE(thread->worker()->isRunning());
    Ostra::Stopwatch clock;
    thread.reset();
    EXPECT_LT(clock.elapsedMs(), 900u) << "stopping interrupts the wait";
}

TEST_F(MediaDataReceiverTest, StopBeforeExecDoesNotBlockTheThread)
{
    UniqueBlocks blocks;
    auto thread = std::make_unique<Ostra::WorkerThreadEx<IMediaDataReceiver>>(
        new MediaDataReceiver(blocks.names.mediaData));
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
    EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the thread never ended";
}

} // namespace
