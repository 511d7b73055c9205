/*
 * Tests the platform driver against a shared memory block that is read back as the platform
 * manager reads it: zeros from a new driver, track samples copied into fields, rest, shaping ramps
 * under speed and acceleration limits, and trims applied before shaping. Each test's drivers write
 * through a TelemetrySender into one named block, and the fixture's reader takes the last record
 * from it. Failure cases hold the block's guard from a peer process or give the block the wrong
 * size, and check that the log gets one line per problem.
 */
#include "sdk/platform_driver.h"
#include "sdk/set_track_data_transformation.h"
#include "sdk/telemetry_sender.h"
#include "sdk/track_storage_bare.h"

#include "ostra/log.h"
#include "ostra/shared_memory.h"

#include "log_fixture.h"
#include "peer_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using SDK::TelemetryRecord;

// The platform manager's side: reads the 26 bytes as they are in the block.
class PlatformDriverTest : public ::testing::Test
{
protected:
    ~PlatformDriverTest() override { Ostra::CoreSharedMemory::removeNamed(m_name); }

    std::unique_ptr<SDK::IPlatformDriver> driver()
    {
        // Every driver made here writes the block that m_reader reads, so the last record any of
        // them sent is what lastRecord sees.
        return std::make_unique<SDK::PlatformDriver>(
            *m_storage, std::make_unique<SDK::TelemetrySender>(m_name));
    }
    TelemetryRecord lastRecord()
    {
        TelemetryRecord record;
        // The record is filled with a nonzero byte first, so a field the read does not fill can
        // never pass as zero.
        std::memset(&record, 0xEE, sizeof record);
        EXPECT_EQ(m_reader.waitAndRead(record, nullptr, 1000), Ostra::WaitResult::DataRead);
        return record;
    }
    void setTrack(int trackId, std::vector<int> movement, std::vector<unsigned char> triggers = {})
    {
        // A track is created on first use; later calls replace the data of the existing track.
        if (!m_storage->hasTrack(trackId))
            m_storage->createTrack(trackId);
        m_storage->applyTransformation(SDK::SetTrackDataTransformation(movement, triggers),
                                       trackId);
    }

    // This is declared before m_reader, which is built from it, because members start in
    // declaration order.
    const std::string m_name = TestSupport::uniqueBlockName("sdk_telemetry_test");
    std::unique_ptr<SDK::TrackStorageBare> m_storage = SDK::createBareTrackStorage();
    Ostra::SharedMemory<TelemetryRecord> m_reader{m_name, Ostra::CreateOrOpen};
};

bool isZero(const TelemetryRecord& record)
{
    const TelemetryRecord zero{};
    return std::memcmp(&record, &zero, sizeof record) == 0;
}

TEST_F(PlatformDriverTest, NewDriverSendsZeroBytes)
{
    auto platform = driver();
    ASSERT_TRUE(platform->send());
    EXPECT_TRUE(isZero(lastRecord()));
}

TEST_F(PlatformDriverTest, UpdateWritesEachTrackIntoItsFieldAndKeepsTheRest)
{
    m_storage->setSampleCount(10);
    setTrack(3, std::vector<int>(10, -7));
    auto platform = driver();
    ASSERT_TRUE(platform->update(2));

    // Index 5 of track 0 is 1000, its only nonzero sample; track 3 still holds -7 from update(2)
    // because it is disabled before its new zeros could be read.
    setTrack(0, {0, 0, 0, 0, 0, 1000, 0, 0, 0, 0});
    setTrack(3, std::vector<int>(10, 0));
    m_storage->setTrackEnabled(3, false); // disabled: keeps -7
    ASSERT_TRUE(platform->update(5));
    const TelemetryRecord record = lastRecord();
    unsigned char bytes[26];
    // The record is read as raw bytes to check the layout: flag at byte 0, track 3's float at byte
    // 1 and track 0's float at byte 17.
    std::memcpy(bytes, &record, sizeof bytes);
    float downUp = 0;
    float horizontal = 0;
    std::memcpy(&downUp, bytes + 17, 4);
    std::memcpy(&horizontal, bytes + 1, 4);
    EXPECT_EQ(downUp, 1000.0f);
    EXPECT_EQ(horizontal, -7.0f);
    EXPECT_EQ(bytes[0], 0);

    // Beyond the tracks (or before them) nothing changes.
    for (int index : {10, 1000, -1}) {
        // Index 10 equals the sample count, so it is past the end, like 1000, and -1 is before the
        // start.
        ASSERT_TRUE(platform->update(index));
        const TelemetryRecord again = lastRecord();
        EXPECT_EQ(std::memcmp(&again, &record, sizeof record), 0) << index;
    }
}

TEST_F(PlatformDriverTest, FlagSurvivesUpdatesButNotAnEmptyStorage)
{
    m_storage->setSampleCount(3);
    setTrack(6, {}, {0, 0x05, 0});
    auto platform = driver();
    // setFlag sends at once; later updates keep the flag while copying the trigger byte 0x05 from
    // sample 1 of track 6.
    ASSERT_TRUE(platform->setFlag(1));
    EXPECT_EQ(lastRecord().flag, 1);
    ASSERT_TRUE(platform->update(1));
    TelemetryRecord record = lastRecord();
    EXPECT_EQ(record.flag, 1);
    EXPECT_EQ(record.triggers, 0x05);

    // With track 6 gone the storage has no tracks, and the next update clears the flag as well.
    m_storage->removeTrack(6);
    ASSERT_TRUE(platform->update(1));
    EXPECT_TRUE(isZero(lastRecord()));
}

TEST_F(PlatformDriverTest, RestZeroesOnlyTheNamedFields)
{
    m_storage->setSampleCount(2);
    // Track id N holds 100 + N at sample 1, so each field shows which track fed it: 0 downUp, 1
    // rearFrontRotation, 2 leftRightRotation, 3 leftRightHorizontalRotation, 4 leftRightMovement,
    // 5 rearFrontMovement, 6 triggers.
    for (int id = 0; id <= 5; ++id)
        setTrack(id, {0, 100 + id});
    setTrack(6, {}, {0, 0x03});
    auto platform = driver();
    ASSERT_TRUE(platform->setFlag(1));
    ASSERT_TRUE(platform->update(1));

    // Ids 7 and -1 name no field and change nothing; the call is true because ids 1, 4 and 6 were
    // not yet at rest.
    EXPECT_TRUE(platform->rest({1, 4, 6, 7, -1}));
    EXPECT_FALSE(platform->rest({1, 4, 6})) << "already at rest";
    ASSERT_TRUE(platform->send());
    const TelemetryRecord record = lastRecord();
    EXPECT_EQ(record.flag, 1);
    EXPECT_EQ(float(record.downUpMovement), 100.0f);
    EXPECT_EQ(float(record.rearFrontRotation), 0.0f);
    EXPECT_EQ(float(record.leftRightRotation), 102.0f);
    EXPECT_EQ(float(record.leftRightHorizontalRotation), 103.0f);
    EXPECT_EQ(float(record.leftRightMovement), 0.0f);
    EXPECT_EQ(float(record.rearFrontMovement), 105.0f);
    EXPECT_EQ(record.triggers, 0);
}

// Shaping off sends what update sends, byte for byte; on, a jump in the path becomes a ramp,
// a rested field follows it, and the seat can be brought back to rest.
TEST_F(PlatformDriverTest, ShapingRampsJumpsAndReturnsToRest)
{
    m_storage->setSampleCount(3);
    setTrack(0, {0, 10, 20000});
    setTrack(1, {0, -7, -7});
    setTrack(6, {}, {0, 0x01, 0x02});
    SDK::PlatformDriver plain(*m_storage, std::make_unique<SDK::TelemetrySender>(m_name));
    SDK::PlatformDriver off(*m_storage, std::make_unique<SDK::TelemetrySender>(m_name));
    off.setShaping(SDK::ShapingSettings{}); // off: the default
    for (int index : {1, 2, 0, 2}) {
        plain.update(index);
        off.step(index, 0.01);
        EXPECT_EQ(std::memcmp(&plain.record(), &off.record(), sizeof(TelemetryRecord)), 0) << index;
    }

    SDK::ShapingSettings settings;
    settings.enabled = true;
    settings.limits.axes.fill(SDK::AxisLimits{20000, 100000});
    SDK::PlatformDriver shaped(*m_storage, std::make_unique<SDK::TelemetrySender>(m_name));
    shaped.setShaping(settings);
    ASSERT_TRUE(shaped.step(1, 0.01)); // within the limits: as it is
    EXPECT_EQ(float(lastRecord().downUpMovement), 10.0f);
    ASSERT_TRUE(shaped.step(2, 0.01)); // 19990 in 10 ms: no
    TelemetryRecord record = lastRecord();
    EXPECT_GT(float(record.downUpMovement), 10.0f);
    // With dt 0.01, the speed limit allows at most 20000 × 0.01 = 200 of movement, so the field
    // ends above 10 and at most at 210.
    EXPECT_LE(float(record.downUpMovement), 10.0f + 20000 * 0.01f);
    EXPECT_EQ(record.triggers, 0x02);
    EXPECT_EQ(float(record.rearFrontRotation), -7.0f);

    m_storage->removeTrack(1); // as when a new path lacks the track
    EXPECT_FALSE(shaped.rest({1})) << "nothing to send at once: the next steps take it there";
    // Covering about 19990 at 20000 per second takes at least 100 passes of 10 ms, so 300 leaves
    // room for the acceleration ramps; on the way, the removed track's field must reach 0.
    int passes = 0;
    while (shaped.record().downUpMovement != 20000.0f && passes < 300)
        shaped.step(2, 0.01), ++passes;
    EXPECT_EQ(float(shaped.record().rearFrontRotation), 0.0f);
    EXPECT_LT(passes, 300);

    passes = 0;
    // stepToRest reports true once the seat is at rest; the last record sent must then be all
    // zeros, flag and triggers too.
    while (!shaped.stepToRest(0.01) && passes < 300)
        ++passes;
    EXPECT_LT(passes, 300);
    EXPECT_TRUE(isZero(lastRecord()));
}

// The per-axis trim: the defaults leave every record byte for byte as it was; a trim applies
// to the path's samples before shaping, so the limits hold, and never to a field the path
// leaves alone (trimming it again each pass would flip or drift it).
TEST_F(PlatformDriverTest, AxisTrimLeavesDefaultsAloneAndKeepsTheShapingLimits)
{
    m_storage->setSampleCount(4);
    setTrack(0, {0, 10, 20000, -32768});
    setTrack(2, {-5, 0, 7, 32768});
    setTrack(6, {}, {0, 0x01, 0x02, 0x80});
    SDK::ShapingSettings shaping;
    shaping.enabled = true;
    shaping.limits.axes.fill(SDK::AxisLimits{20000, 100000});
    // With the default trim, the trimmed driver must match the plain one byte for byte, both
    // unshaped and shaped, through jumps and a repeated index.
    for (bool shaped : {false, true}) {
        SDK::PlatformDriver plain(*m_storage, std::make_unique<SDK::TelemetrySender>(m_name));
        SDK::PlatformDriver trimmed(*m_storage, std::make_unique<SDK::TelemetrySender>(m_name));
        if (shaped) {
            plain.setShaping(shaping);
            trimmed.setShaping(shaping);
        }
        trimmed.setAxisAdjustments(SDK::AxisAdjustments{});
        for (int index : {1, 2, 0, 3, 3, 2}) {
            plain.step(index, 0.01);
            trimmed.step(index, 0.01);
            EXPECT_EQ(std::memcmp(&plain.record(), &trimmed.record(), sizeof(TelemetryRecord)), 0)
                << index << (shaped ? " shaped" : "");
        }
    }

    SDK::AxisAdjustments trim;
    trim.axes[0] = {true, 50, 1000};   // path 20000 -> -9000
    trim.axes[1] = {true, 100, 3000};  // no track 1: its field stays 0
    trim.axes[2] = {false, 100, 5000}; // 32768 + 5000 is kept within the travel
    SDK::PlatformDriver driver(*m_storage, std::make_unique<SDK::TelemetrySender>(m_name));
    driver.setAxisAdjustments(trim);
    // Track 0 at index 2: 20000 turned is -20000, at 50 % it is -10000, and plus 1000 it is -9000.
    // Track 2 at index 2: 7 + 5000 = 5007.
    driver.update(2);
    EXPECT_EQ(float(driver.record().downUpMovement), -9000.0f);
    EXPECT_EQ(float(driver.record().leftRightRotation), 5007.0f);
    EXPECT_EQ(float(driver.record().triggers), 0x02);
    // Index 3 is used twice to show the result does not drift: -32768 turned is 32768, halved is
    // 16384, and plus 1000 gives 17384; track 2's 32768 + 5000 is held to 32768.
    driver.update(3);
    driver.update(3);
    EXPECT_EQ(float(driver.record().downUpMovement), 17384.0f);
    EXPECT_EQ(float(driver.record().leftRightRotation), 32768.0f);
    EXPECT_EQ(float(driver.record().rearFrontRotation), 0.0f);

    driver.setShaping(shaping);
    double previous = driver.record().downUpMovement;
    // The first pass's change in speed is measured from zero, so the ramp must start from
    // standstill.
    double previousSpeed = 0;
    int passes = 0;
    // Going from 17384 to -9000 is 26384 of travel, which takes at least about 132 passes at 20000
    // per second.
    for (; driver.record().downUpMovement != -9000.0f && passes < 300; ++passes) {
        driver.step(2, 0.01); // from 17384 to -9000: a ramp
        const double speed = (driver.record().downUpMovement - previous) / 0.01;
        EXPECT_LE(std::abs(speed), 20000 * 1.0001) << passes;
        EXPECT_LE(std::abs(speed - previousSpeed) / 0.01, 100000 * 1.0001) << passes;
        previous = driver.record().downUpMovement;
        previousSpeed = speed;
    }
    EXPECT_LT(passes, 300);
    EXPECT_EQ(float(driver.record().rearFrontRotation), 0.0f);
}

// A position asked by hand (park, the test page): without shaping it goes out at once, with
// shaping as a ramp under the limits; the flag byte is the driver's, not the target's.
TEST_F(PlatformDriverTest, StepToTakesAPositionAtOnceOrUnderTheLimits)
{
    TelemetryRecord target{};
    target.flag = 0x55;
    target.downUpMovement = 12000.0f;
    target.rearFrontRotation = -3000.0f;
    target.triggers = 0x81;

    SDK::PlatformDriver plain(*m_storage, std::make_unique<SDK::TelemetrySender>(m_name));
    plain.setFlag(0x02);
    // Without shaping, the target goes out whole at once, except the flag, which stays the
    // driver's 0x02 rather than the target's 0x55.
    EXPECT_TRUE(plain.stepTo(target, 0.01));
    TelemetryRecord sent = lastRecord();
    EXPECT_EQ(sent.flag, 0x02);
    EXPECT_EQ(float(sent.downUpMovement), 12000.0f);
    EXPECT_EQ(float(sent.rearFrontRotation), -3000.0f);
    EXPECT_EQ(sent.triggers, 0x81);

    SDK::ShapingSettings settings;
    settings.enabled = true;
    settings.limits.axes.fill(SDK::AxisLimits{20000, 100000});
    SDK::PlatformDriver shaped(*m_storage, std::make_unique<SDK::TelemetrySender>(m_name));
    shaped.setShaping(settings);
    // With shaping, the first step is partial and returns false, since 12000 lies more than one
    // step of at most 200 away.
    EXPECT_FALSE(shaped.stepTo(target, 0.01));
    sent = lastRecord();
    EXPECT_GT(float(sent.downUpMovement), 0.0f);
    EXPECT_LE(float(sent.downUpMovement), 20000 * 0.01f);
    int passes = 0;
    while (!shaped.stepTo(target, 0.01) && passes < 300)
        ++passes;
    EXPECT_LT(passes, 300);
    EXPECT_EQ(float(lastRecord().downUpMovement), 12000.0f);
    passes = 0;
    // The shaped driver never set a flag, so after ramping back to an empty target the record is
    // all zeros.
    while (!shaped.stepTo(TelemetryRecord{}, 0.01) && passes < 300)
        ++passes;
    EXPECT_TRUE(isZero(lastRecord()));
}

TEST_F(PlatformDriverTest, RecordIsDroppedAndLoggedWhenTheGuardStaysBusy)
{
    TestSupport::TemporaryLogHome home;
    Ostra::createLog("telemetry_test");
    auto platform = driver();
    // The peer process takes the block's guard and answers "held"; while it holds the guard, the
    // write cannot get it within its timeout and setFlag fails.
    TestSupport::PeerProcess holder(SHM_PEER_PATH, {"hold", m_name});
    ASSERT_EQ(holder.readLine(), "held");
    EXPECT_FALSE(platform->setFlag(9));
    holder.closeInput();
    holder.wait();
    Ostra::destroyLog();
    EXPECT_NE(home.contents(home.logPath("telemetry_test")).find(" E: GEC:1005\n"),
              std::string::npos);
    TelemetryRecord record{};
    // Once the peer has let go, the block still holds zeros: the failed write left nothing behind.
    ASSERT_TRUE(m_reader.read(record, nullptr, 50));
    EXPECT_TRUE(isZero(record));
}

// A block of the wrong size fails every send (a hundred a second while a movie plays): the log
// gets one line per problem, not one per send.
TEST(TelemetrySenderTest, RepeatedFailuresAreLoggedOnce)
{
    TestSupport::TemporaryLogHome home;
    Ostra::createLog("telemetry_flood_test");
    const std::string name = TestSupport::uniqueBlockName("sdk_telemetry_small");
    {
        // The 4-byte block exists before the sender opens it, so the sender finds the wrong size.
        Ostra::BaseSharedMemory small(name, Ostra::CreateOrOpen, 4);
        SDK::TelemetrySender sender(name);
        for (int i = 0; i < 200; ++i)
            EXPECT_FALSE(sender.send(TelemetryRecord{}));
    }
    Ostra::CoreSharedMemory::removeNamed(name);
    Ostra::destroyLog();
    const std::string log = home.contents(home.logPath("telemetry_flood_test"));
    const auto count = [&log](const std::string& text) {
        std::size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(" E: GEC:1005\n"), 1u) << log;
    EXPECT_EQ(count("4 bytes, 26 expected"), 1u) << log;
}

TEST(CreatePlatformDriverTest, WritesTheRivelleBlock)
{
    auto storage = SDK::createBareTrackStorage();
    // The real name: only check that a driver comes back and can send; leave the block alone
    // if a platform manager (or another test run) already has it.
    const bool existed = std::filesystem::exists("/dev/shm/" + Ostra::sharedMemoryNamespace() +
                                                 SDK::kTelemetryBlockName);
    auto platform = SDK::createPlatformDriver(*storage);
    ASSERT_NE(platform, nullptr);
    EXPECT_TRUE(platform->send());
    if (!existed)
        Ostra::CoreSharedMemory::removeNamed(SDK::kTelemetryBlockName);
}

} // namespace
