#include "media/media_data.h"
#include "sdk/telemetry_sender.h"

#include "ostra/shared_memory.h"

#include "peer_process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using TestSupport::PeerProcess;

std::vector<std::string> splitCsv(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ','))
        fields.push_back(field);
    return fields;
}

TEST(PlatformMonitorTest, WaitsForTheBlockAndPrintsOneLinePerRecord)
{
    const std::string name = TestSupport::uniqueBlockName("platform_monitor_test");
    PeerProcess monitor(PLATFORM_MONITOR_PATH, {"--count", "2", "--name", name});
    {
        SDK::TelemetrySender sender(name); // the block appears after the monitor started
        SDK::TelemetryRecord record{};
        record.flag = 1;
        record.downUpMovement = 1000;
        record.rearFrontMovement = -32768;
        record.triggers = 0x81;
        ASSERT_TRUE(sender.send(record));
        const std::vector<std::string> first = splitCsv(monitor.readLine());
        ASSERT_EQ(first.size(), 9u);
        EXPECT_NE(first[0].find('.'), std::string::npos);
        EXPECT_EQ(first[0].size() - first[0].find('.'), 4u); // three decimals
        EXPECT_EQ(std::vector<std::string>(first.begin() + 1, first.end()),
                  (std::vector<std::string>{"1", "1000", "0", "0", "0", "0", "-32768", "129"}));

        record.leftRightHorizontalRotation = 2.5f;
        ASSERT_TRUE(sender.send(record));
        const std::vector<std::string> second = splitCsv(monitor.readLine());
        ASSERT_EQ(second.size(), 9u);
        EXPECT_EQ(second[5], "2.5"); // track 3
        EXPECT_GE(std::stod(second[0]), std::stod(first[0]));
    }
    EXPECT_EQ(monitor.wait(), 0); // stops after --count records
    Ostra::CoreSharedMemory::removeNamed(name);
}

TEST(PlayerSimTest, PublishesASessionFromLoadingToClosing)
{
    const std::string name = TestSupport::uniqueBlockName("player_sim_test");
    Ostra::SharedMemory<MediaData> block(name, Ostra::CreateOrOpen);
    // A slow reader only sees the latest record, so every state the test looks for is held for
    // a while (the paused one for 500 ms).
    PeerProcess player(PLAYER_SIM_PATH,
                       {"--name", name, "open", "file:///films/film.mkv", "60000", "wait", "100",
                        "play", "wait", "800", "pause", "wait", "500", "close"});
    std::vector<MediaData> records;
    for (;;) {
        MediaData data;
        ASSERT_EQ(block.waitAndRead(data, nullptr, 10000), Ostra::WaitResult::DataRead);
        records.push_back(data);
        if (data.state == PlayerPluginClosing)
            break;
    }
    EXPECT_EQ(player.wait(), 0);
    Ostra::CoreSharedMemory::removeNamed(name);

    const MediaData& last = records.back();
    // The records sit packed one after another: fields are compared as copies, never bound by
    // reference (a reference to an unaligned field is undefined).
    EXPECT_EQ(std::uint32_t(last.processId), std::uint32_t(player.pid()));
    EXPECT_EQ(mediaText(last.playerName), "player_sim");
    EXPECT_EQ(mediaText(last.uri), "file:///films/film.mkv");
    EXPECT_EQ(mediaText(last.name), "film.mkv");
    EXPECT_EQ(std::int64_t(last.duration), 60000);
    // About 800 ms of playing; the pause froze the time.
    EXPECT_GE(std::int64_t(last.time), 800000);
    EXPECT_LT(std::int64_t(last.time), 60000000);

    std::vector<std::int64_t> playingTimes;
    bool pausedSeen = false;
    for (const MediaData& data : records) {
        if (data.state == PlayerPlaying)
            playingTimes.push_back(std::int64_t(data.time)); // a copy: the field is unaligned
        pausedSeen = pausedSeen || data.state == PlayerPaused;
    }
    EXPECT_TRUE(pausedSeen);
    ASSERT_GE(playingTimes.size(), 2u); // the play step and the periodic records
    for (std::size_t i = 1; i < playingTimes.size(); ++i)
        EXPECT_GT(playingTimes[i], playingTimes[i - 1]);
}

TEST(PlayerSimTest, RefusesBadStepsBeforePublishing)
{
    const std::string name = TestSupport::uniqueBlockName("player_sim_bad");
    for (const std::vector<std::string>& steps :
         {std::vector<std::string>{"open", "x"}, {"jump"}, {"wait", "-5"}, {"rate", "fast"}}) {
        std::vector<std::string> arguments{"--name", name};
        arguments.insert(arguments.end(), steps.begin(), steps.end());
        PeerProcess player(PLAYER_SIM_PATH, arguments);
        EXPECT_EQ(player.wait(), 2) << steps.front();
    }
    Ostra::SharedMemory<MediaData> block(name, Ostra::OpenRead);
    EXPECT_FALSE(block.ensureOpen()) << "a refused step list published nothing";
}

// The bytes the platform manager and Rivelle read, offset by offset as docs/shared-memory.md
// lists them: little-endian, packed, the same from every compiler and platform.
TEST(RecordLayoutTest, BlocksHoldTheDocumentedBytes)
{
    const std::string position = TestSupport::uniqueBlockName("layout_position");
    SDK::TelemetrySender sender(position);
    SDK::TelemetryRecord record{};
    record.flag = 1;
    record.leftRightHorizontalRotation = 1.0f;
    record.rearFrontRotation = 2.0f;
    record.leftRightRotation = -2.0f;
    record.leftRightMovement = 0.5f;
    record.downUpMovement = 1000.0f;
    record.rearFrontMovement = -32768.0f;
    record.triggers = 0x81;
    ASSERT_TRUE(sender.send(record));
    Ostra::BaseSharedMemory positionBytes(position, Ostra::OpenRead, 26);
    std::vector<unsigned char> bytes(26);
    ASSERT_TRUE(positionBytes.peek(bytes.data(), 26, 50));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x01,                   // flag
                                                 0x00, 0x00, 0x80, 0x3F, // track 3: 1.0
                                                 0x00, 0x00, 0x00, 0x40, // track 1: 2.0
                                                 0x00, 0x00, 0x00, 0xC0, // track 2: -2.0
                                                 0x00, 0x00, 0x00, 0x3F, // track 4: 0.5
                                                 0x00, 0x00, 0x7A, 0x44, // track 0: 1000.0
                                                 0x00, 0x00, 0x00, 0xC7, // track 5: -32768.0
                                                 0x81}));                // triggers
    Ostra::CoreSharedMemory::removeNamed(position);

    // The playback record as another program (player_sim) publishes it.
    const std::string playback = TestSupport::uniqueBlockName("layout_playback");
    Ostra::BaseSharedMemory block(playback, Ostra::CreateOrOpen, 813);
    PeerProcess player(PLAYER_SIM_PATH,
                       {"--name", playback, "open", "file:///f.mkv", "60000", "pause", "close"});
    ASSERT_EQ(player.wait(), 0);
    std::vector<unsigned char> data(813);
    ASSERT_TRUE(block.peek(data.data(), 813, 50));
    Ostra::CoreSharedMemory::removeNamed(playback);
    const auto number = [&](std::size_t offset, std::size_t size) {
        std::uint64_t value = 0;
        for (std::size_t i = size; i-- > 0;)
            value = value << 8 | data[offset + i];
        return value;
    };
    EXPECT_EQ(number(0, 4), 0x3F800000u);     // rate 1.0
    EXPECT_EQ(number(4, 8), 60000u);          // duration, ms
    EXPECT_EQ(number(12, 8), 0u);             // time, us
    EXPECT_EQ(data[20], PlayerPluginClosing); // state: its last record
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[21])), "f.mkv");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[281])), "file:///f.mkv");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[541])), "player_sim");
    EXPECT_GT(number(801, 8), 0u);                          // timestamp, ms
    EXPECT_EQ(number(809, 4), std::uint64_t(player.pid())); // process id
}

} // namespace
