// The rig outputs behind the real sender, with player_sim playing a movie: the UDP socket and the
// serial line get exactly the records the position block got, in order.
#include "engine_test_support.h"

#include "loopback_peers.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <sstream>

using namespace EngineTest;

namespace {

class RigOutputsEngineTest : public QtFixture
{
};

TEST_F(RigOutputsEngineTest, OutputsGetTheRecordsTheBlockGotInOrder)
{
    UniqueBlocks blocks;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString uri = QStringLiteral("file://") + folder.path() + QStringLiteral("/Clip.mp4");
    ASSERT_TRUE(writeIndexedMotionPath(folder.filePath(QStringLiteral("Clip.sph")), 12000));
    auto storage = SDK::createBareTrackStorage();
    RecordingContext context;
    Publisher blockMaker(blocks.names.mediaData); // the playback block exists before the engine
    TelemetryReader reader(blocks.names.telemetry);
    auto engine = ControlEngineFactory(blocks.names).create(&context, *storage);
    engine->start();

    // Track 0 holds the sample index: the outputs write it as it is.
    TestSupport::UdpReceiver receiver;
    TestSupport::PseudoTerminal line;
    SDK::RigOutputSettings settings;
    settings.udp.enabled = true;
    settings.udp.port = receiver.port();
    settings.udp.format = "{0:i32le:-32768-32768}";
    settings.serial.enabled = true;
    settings.serial.device = line.device();
    settings.serial.format = "{0:d}\\n";
    std::vector<std::string> problems;
    engine->setRigOutputs(std::make_unique<SDK::RigOutputs>(settings, problems));
    ASSERT_TRUE(problems.empty()) << problems.front();

    QProcess player;
    player.start(QStringLiteral(PLAYER_SIM_PATH),
                 {QStringLiteral("--name"), QString::fromStdString(blocks.names.mediaData),
                  QStringLiteral("open"), uri, QStringLiteral("120500"), QStringLiteral("seek"),
                  QStringLiteral("20000"), QStringLiteral("play"), QStringLiteral("wait"),
                  QStringLiteral("800"), QStringLiteral("pause"), QStringLiteral("close")});
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return context.closings == 1; }, 20000));
    ASSERT_TRUE(player.state() == QProcess::NotRunning || player.waitForFinished(5000));
    ASSERT_TRUE(reader.waitQuiet());

    std::vector<int> udp;
    std::string datagram;
    while (receiver.receive(datagram, 300)) {
        ASSERT_EQ(datagram.size(), 4u);
        std::int32_t value = 0;
        std::memcpy(&value, datagram.data(), 4);
        udp.push_back(value);
    }
    std::vector<int> serial;
    std::istringstream lines(line.read(1, 1000));
    for (int value = 0; lines >> value;)
        serial.push_back(value);
    EXPECT_EQ(serial, udp);
    ASSERT_GE(udp.size(), 40u) << "about 80 records in 800 ms";

    // The block's reader sees only the latest record of each wake, so what it saw is a part of
    // what the outputs got, in the same order, ending on the same record.
    const std::vector<TelemetryReader::Entry> block = reader.entries();
    ASSERT_FALSE(block.empty());
    std::size_t next = 0;
    for (const auto& entry : block) {
        const int value = int(entry.record.downUpMovement);
        while (next < udp.size() && udp[next] != value)
            ++next;
        ASSERT_LT(next, udp.size()) << "the block got " << value << " that no output got";
        ++next;
    }
    EXPECT_EQ(next, udp.size()) << "the outputs got records after the block's last";
    engine.reset();
}

} // namespace
