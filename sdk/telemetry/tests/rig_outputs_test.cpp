/*
 * Drives RigOutputs against loopback peers: a pseudo-terminal stands in for the serial device and
 * a UDP receiver for the network rig. Each test fills RigOutputSettings and constructs RigOutputs,
 * which reports setup problems into a vector. It then calls send once per record and waitIdle
 * before reading the counts, because serial writing finishes after send returns. Expected bytes
 * come from encoding the same record with RigOutputFormat. FakeClock replaces the time source, so
 * the retry timing of a lost line can be stepped by hand.
 */
#include "sdk/rig_outputs.h"

#include "loopback_peers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

using SDK::RigOutputs;
using SDK::RigOutputSettings;

// Each record differs from its neighbours, so lost or reordered output shows. For n = 2,
// downUpMovement is 74 − 32768 = −32694, rearFrontMovement is −2 and triggers is 2. Triggers keep
// only the low 8 bits, so n = 300 gives 44.
SDK::TelemetryRecord recordNumber(int n)
{
    SDK::TelemetryRecord record{};
    record.downUpMovement = float(n * 37 % 65536 - 32768);
    record.rearFrontMovement = float(-n);
    record.triggers = std::uint8_t(n);
    return record;
}

// The reference bytes for a record; a format that fails to parse fails the test here with the
// parser's text.
std::string encoded(const std::string& text, const SDK::TelemetryRecord& record)
{
    SDK::RigOutputFormat format;
    SDK::RigFormatError error;
    EXPECT_TRUE(SDK::RigOutputFormat::parse(text, format, error)) << error.text();
    std::uint8_t out[SDK::kMaxRigRecordBytes];
    return std::string(reinterpret_cast<const char*>(out), format.encode(record, out));
}

// Starts at 1,000,000 ms and moves only when a test changes ms. The clock captures this, so the
// FakeClock must outlive the RigOutputs it is given to.
struct FakeClock
{
    std::uint64_t ms = 1000000;
    RigOutputs::Clock clock()
    {
        return [this] { return ms; };
    }
};

TEST(RigOutputsTest, BothOutputsGetEveryRecordInOrder)
{
    TestSupport::PseudoTerminal line;
    TestSupport::UdpReceiver receiver;
    RigOutputSettings settings;
    settings.udp.enabled = true;
    settings.udp.port = receiver.port();
    settings.udp.format = "{0:i16le}{5:i16be}{t:u8}";
    settings.serial.enabled = true;
    settings.serial.device = line.device();
    settings.serial.baud = 115200;
    settings.serial.format = "A{0:u8}B{5:d}C{t:x}\\n";
    std::vector<std::string> problems;
    RigOutputs outputs(settings, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();

    std::string expectedLine;
    // One datagram is awaited per send before the next send, so each datagram must be exactly one
    // encoded record, in order.
    for (int n = 0; n < 300; ++n) {
        outputs.send(recordNumber(n));
        expectedLine += encoded(settings.serial.format, recordNumber(n));
        std::string datagram;
        ASSERT_TRUE(receiver.receive(datagram, 1000)) << n;
        EXPECT_EQ(datagram, encoded(settings.udp.format, recordNumber(n))) << n;
    }
    // The serial bytes of all 300 records are read as one run and compared with the concatenation
    // of their encodings.
    EXPECT_EQ(line.read(expectedLine.size(), 2000), expectedLine);
    // Counts are read only after waitIdle, once the outputs have finished with every record.
    ASSERT_TRUE(outputs.waitIdle(2000));
    EXPECT_EQ(outputs.udpCounts().sent, 300u);
    EXPECT_EQ(outputs.serialCounts().sent, 300u);
    EXPECT_EQ(outputs.serialCounts().dropped, 0u);
}

// Nobody reads the line: sends never wait, the records that find no room are counted, and what
// the rig reads afterwards is whole records in order, never a part of one.
TEST(RigOutputsTest, AFullLineDropsWholeRecordsWithoutWaiting)
{
    TestSupport::PseudoTerminal line;
    RigOutputSettings settings;
    settings.serial.enabled = true;
    settings.serial.device = line.device();
    settings.serial.format = "<{0:d5}|{1:x}|" + std::string(40, '.') + ">";
    std::vector<std::string> problems;
    RigOutputs outputs(settings, problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    const int count = 20000; // about a megabyte: far more than a terminal's buffer
    std::vector<std::string> sent;
    for (int n = 0; n < count; ++n) {
        outputs.send(recordNumber(n));
        sent.push_back(encoded(settings.serial.format, recordNumber(n)));
    }
    ASSERT_TRUE(outputs.waitIdle(5000));
    const SDK::RigOutputCounts counts = outputs.serialCounts();
    // Every record is either sent or dropped, none left uncounted, and the unread line forced at
    // least one drop.
    EXPECT_EQ(counts.sent + counts.dropped, std::uint64_t(count));
    EXPECT_GT(counts.dropped, 0u);

    // A record the line took in part is finished before the next one starts.
    std::string got = line.read(1, 1000);
    // This record goes out after one byte was read, so it is the last one the walk below expects,
    // and it must arrive whole.
    outputs.send(recordNumber(count));
    ASSERT_TRUE(outputs.waitIdle(1000));
    sent.push_back(encoded(settings.serial.format, recordNumber(count)));
    got += line.read(sent.back().size(), 1000);
    std::size_t next = 0;
    std::size_t records = 0;
    // Walks the bytes read: at each offset it skips forward through sent until a record matches
    // there whole. Skipped records were dropped, and next never goes back, so the order is checked
    // as well.
    for (std::size_t at = 0; at < got.size(); ++records) {
        while (next < sent.size() && got.compare(at, sent[next].size(), sent[next]) != 0)
            ++next;
        ASSERT_LT(next, sent.size()) << "no whole record at byte " << at;
        at += sent[next++].size();
    }
    EXPECT_GT(records, 0u);
    // At most the records counted as sent plus the final one can appear.
    EXPECT_LE(records, counts.sent + 1);
    EXPECT_EQ(got.substr(got.size() - sent.back().size()), sent.back());
}

// A line that goes away is dropped from, tried again only every few seconds, and taken up again
// once the device is back.
TEST(RigOutputsTest, ALineThatGoesAwayIsOpenedAgainLater)
{
    // The device path is a symlink in a fresh folder, so the test can point the same path at a new
    // pseudo-terminal to play a replug.
    char folder[] = "/tmp/rig_outputs_test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string device = std::string(folder) + "/ttyRig";
    auto line = std::make_unique<TestSupport::PseudoTerminal>();
    ASSERT_EQ(symlink(line->device().c_str(), device.c_str()), 0);

    FakeClock time;
    RigOutputSettings settings;
    settings.serial.enabled = true;
    settings.serial.device = device;
    settings.serial.format = "{t:u8}";
    std::vector<std::string> problems;
    RigOutputs outputs(settings, problems, time.clock());
    ASSERT_TRUE(problems.empty()) << problems.front();
    // Waiting after each send settles the counts before they are checked.
    const auto send = [&](int n) {
        outputs.send(recordNumber(n));
        ASSERT_TRUE(outputs.waitIdle(1000));
    };
    send(1);
    EXPECT_EQ(line->read(1, 1000), "\x01");

    line->close(); // unplugged
    send(2);
    send(3);
    // Records 2 and 3 find the line closed and are dropped; the clock has not moved since.
    EXPECT_EQ(outputs.serialCounts().dropped, 2u);

    auto replugged = std::make_unique<TestSupport::PseudoTerminal>();
    unlink(device.c_str());
    ASSERT_EQ(symlink(replugged->device().c_str(), device.c_str()), 0);
    // One millisecond short of kSerialRetryMs, record 4 is dropped without a new open. At the full
    // interval, record 5 opens the new terminal. Totals: sent 1, 5 and 6, dropped 2, 3 and 4.
    time.ms += RigOutputs::kSerialRetryMs - 1;
    send(4); // not yet tried again
    time.ms += 1;
    send(5);
    send(6);
    EXPECT_EQ(replugged->read(2, 1000), "\x05\x06");
    EXPECT_EQ(outputs.serialCounts().sent, 3u);
    EXPECT_EQ(outputs.serialCounts().dropped, 3u);
    unlink(device.c_str());
    rmdir(folder);
}

TEST(RigOutputsTest, ProblemsAreNamedAndBadOutputsLeftOut)
{
    RigOutputSettings settings;
    settings.udp.enabled = true;
    settings.udp.format = "{0:u8"; // not closed
    settings.serial.enabled = true;
    settings.serial.device = "/nonexistent/ttyRig";
    std::vector<std::string> problems;
    RigOutputs outputs(settings, problems);
    // Problems come UDP first, then serial; the UDP message is "Rig output: UDP format, " followed
    // by RigFormatError::text().
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "Rig output: UDP format, character 1: the placeholder is not closed "
                           "with '}'");
    EXPECT_NE(problems[1].find("/nonexistent/ttyRig"), std::string::npos) << problems[1];
    outputs.send(recordNumber(1)); // the line is still away: dropped, tried later
    ASSERT_TRUE(outputs.waitIdle(1000));
    EXPECT_EQ(outputs.serialCounts().dropped, 1u);
    // The UDP output with the bad format was left out, so nothing went out on it.
    EXPECT_EQ(outputs.udpCounts().sent, 0u);

    RigOutputSettings off; // the defaults: nothing on, nothing said
    std::vector<std::string> none;
    EXPECT_TRUE(RigOutputs(off, none).empty());
    EXPECT_TRUE(none.empty());
}

} // namespace
