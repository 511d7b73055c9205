/*
 * Tests how movement and trigger tracks built by their factories serialize, deserialize, record
 * joystick input, resize and write their value into a telemetry record. A fixture holds one
 * configuration per track kind, a processor provider and both factories. Each test takes fresh
 * tracks from those factories and casts movement tracks to MovementTrack to read their samples.
 * Byte bodies are built and compared through words(). The memory input devices are made either
 * with their size known or without it, so that both reading paths run.
 */
#include "test_support.h"

#include "sdk/movement_track.h"
#include "sdk/routine_dummies.h"
#include "sdk/track_factory.h"
#include "sdk/track_ids.h"
#include "sdk/trigger_track.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace SDK;
using namespace SdkTest;

namespace {

// Routine configuration that maps every track to axis X without dead zone.
class AxisXConfiguration : public MovementTrackRoutineConfigurationDummy
{
public:
    // Every track reads axis 0, so joystick() below only has to fill that one axis.
    int inputAxis(int) const override { return 0; }
};

class TrackTest : public ::testing::Test
{
protected:
    AxisXConfiguration movementConfiguration;
    TriggerTrackRoutineConfigurationDummy triggerConfiguration;
    MovementTrackInputProcessorProviderDummy processors;
    // The factories keep pointers to the configuration and processors declared above, so those
    // members are built first and destroyed after the factories.
    MovementTrackFactory movementFactory{&movementConfiguration, &processors,
                                         std::make_unique<MovementTrackPainterFactoryDummy>()};
    TriggerTrackFactory triggerFactory{&triggerConfiguration,
                                       std::make_unique<TriggerTrackPainterFactoryDummy>()};

    // Builds input with only the first axis set; every other field is value-initialised to zero.
    static JoystickData joystick(int x)
    {
        JoystickData data{};
        data.axes[0] = x;
        return data;
    }
};

TEST_F(TrackTest, BodyBytes)
{
    MemoryODevice empty;
    // An empty track still writes a body, made of the zero sample count.
    ASSERT_TRUE(movementFactory.createTrack(0, 0)->serialize(empty));
    EXPECT_EQ(empty.bytes, words({0}));

    auto track = movementFactory.createTrack(0, 2);
    track->apply(SetSamples({1, -1}));
    MemoryODevice out;
    ASSERT_TRUE(track->serialize(out));
    // Pins the exact bytes for two samples, so any change of layout or byte order fails here.
    EXPECT_EQ(out.bytes, (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    // The copy starts empty; deserializing gives it the two samples read back.
    auto copy = movementFactory.createTrack(0, 0);
    MemoryIDevice in(out.bytes);
    ASSERT_TRUE(copy->deserialize(in, 0));
    EXPECT_EQ(static_cast<MovementTrack&>(*copy).samples(), (std::vector<int>{1, -1}));
}

TEST_F(TrackTest, DeserializeRefusesCountsTheInputCannotHold)
{
    auto track = movementFactory.createTrack(0, 0);
    // 4,294,967,295 samples claimed, 4 bytes present: fails without a 16 GiB allocation.
    MemoryIDevice known(words({0xFFFFFFFFu, 7}));
    // With the size known, the claim of more samples than the bytes can hold is refused, and the
    // track stays at size 0.
    EXPECT_FALSE(track->deserialize(known, 0));
    EXPECT_EQ(track->size(), 0u);

    // Same claim from a device that cannot tell its size: grows only with the data that comes.
    MemoryIDevice unknown(words({0xFFFFFFFFu, 7}), false);
    EXPECT_FALSE(track->deserialize(unknown, 0));
    // The bound 1 << 20 only checks that growth stayed modest; it does not fix how much partial
    // data remains.
    EXPECT_LE(track->size(), (1u << 20));

    MemoryIDevice pipe(words({3, 1, 2, 3}), false);
    // The same track, after two failed reads, reads a well-formed three-sample body from a device
    // of unknown size and ends with exactly those samples.
    ASSERT_TRUE(track->deserialize(pipe, 0));
    EXPECT_EQ(static_cast<MovementTrack&>(*track).samples(), (std::vector<int>{1, 2, 3}));
}

TEST_F(TrackTest, RecordSkipsSampleZeroAndIndicesOutside)
{
    auto track = movementFactory.createTrack(0, 4);
    // A reference into the track's samples, so each check below sees what record() did.
    auto& samples = static_cast<MovementTrack&>(*track).samples();
    // Index 0, negative indices and indices at or past the size 4 are all ignored.
    for (int index : {-1, 0, 4, 1000})
        track->record(joystick(65535), index);
    EXPECT_EQ(samples, (std::vector<int>{0, 0, 0, 0}));
    track->record(joystick(65535), 3);
    track->record(joystick(0), 1);
    // Raw 65535 is stored as 32768 and raw 0 as -32767, each at the index given.
    EXPECT_EQ(samples, (std::vector<int>{0, -32767, 0, 32768}));
}

TEST_F(TrackTest, UpdateTelemetryWritesTheTracksOwnField)
{
    struct Row
    {
        int id;
        std::size_t offset;
    };
    // Each row pairs a movement track id with the byte offset of its float inside TelemetryRecord.
    for (const Row row : {Row{0, 17}, Row{1, 5}, Row{2, 9}, Row{3, 1}, Row{4, 13}, Row{5, 21}}) {
        auto track = movementFactory.createTrack(row.id, 3);
        track->apply(SetSamples({0, 0, -1234}));
        TelemetryRecord record{};
        // Filling with 0x55 makes any write, even of zero, show up in the comparison.
        std::memset(&record, 0x55, sizeof record);
        TelemetryRecord before = record;
        track->updateTelemetry(record, 3); // index == size: untouched
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << row.id;
        track->updateTelemetry(record, 2);
        float value = 0;
        // memcpy reads the float without relying on the field's alignment or declared type.
        std::memcpy(&value, reinterpret_cast<const char*>(&record) + row.offset, 4);
        EXPECT_EQ(value, -1234.0f) << "track " << row.id;
    }
    // A trigger track whose samples were never set leaves the triggers field at zero.
    auto triggers = triggerFactory.createTrack(Triggers, 2);
    TelemetryRecord record{};
    triggers->updateTelemetry(record, 1);
    EXPECT_EQ(record.triggers, 0);
}

TEST_F(TrackTest, ResizeKeepsIndicesAndZeroFills)
{
    auto track = movementFactory.createTrack(1, 10);
    track->apply(SetSamples(std::vector<int>(10, 7)));
    // Shrinking drops samples 5..9. Growing again fills them with zeros instead of bringing back
    // the 7s.
    track->resize(5);
    track->resize(10);
    EXPECT_EQ(static_cast<MovementTrack&>(*track).samples(),
              (std::vector<int>{7, 7, 7, 7, 7, 0, 0, 0, 0, 0}));
}

TEST_F(TrackTest, FactoriesServeTheirOwnIdentifiersOnly)
{
    // The movement factory refuses ids 6 and 7 and returns null.
    for (int id : {6, 7})
        EXPECT_EQ(movementFactory.createTrack(id, 1), nullptr) << id;
    // Of ids 0..8, the trigger factory accepts only 6.
    for (int id : {0, 1, 2, 3, 4, 5, 7, 8})
        EXPECT_EQ(triggerFactory.createTrack(id, 1), nullptr) << id;
    ASSERT_NE(triggerFactory.createTrack(6, 1), nullptr);
    // Identifiers beyond the record's fields still get a track, without a field.
    auto extra = movementFactory.createTrack(9, 2);
    ASSERT_NE(extra, nullptr);
    TelemetryRecord record{};
    extra->apply(SetSamples({5, 5}));
    extra->updateTelemetry(record, 1);
    TelemetryRecord zero{};
    // Id 9 has no field, so updateTelemetry leaves the whole record zero.
    EXPECT_EQ(std::memcmp(&record, &zero, sizeof record), 0);
}

TEST(TrackNames, DisplayNamesAndAxisNames)
{
    EXPECT_EQ(trackDisplayName(0), "Down-Up Movement");
    EXPECT_EQ(trackDisplayName(3), "Left-Right Horizontal Rotation");
    EXPECT_EQ(trackDisplayName(7), "None");
    // The name list holds eight entries.
    EXPECT_EQ(trackDisplayNames().size(), 8);
    EXPECT_EQ(inputAxisName(6), "Slider 1");
    // Axis indices that are negative or too large get a fallback name.
    EXPECT_EQ(inputAxisName(-1), "Unknown");
    EXPECT_EQ(inputAxisName(42), "Unknown");
}

} // namespace
