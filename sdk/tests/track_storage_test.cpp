/*
 * Checks the bare track storage on its own: its defaults, which track ids it accepts, how
 * sample-count changes resize the tracks and notify, which calls set the modified flag and raise
 * the revision, how telemetry is filled from enabled tracks, the exact body layout of serialize
 * with the bodies deserialize must refuse, and reads from a second thread during edits. The
 * fixture attaches a RecordingListener for the whole test, so every notification can be checked in
 * order.
 */
#include "test_support.h"

#include "sdk/track_storage_bare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace SDK;
using namespace SdkTest;

namespace {

class StorageTest : public ::testing::Test
{
protected:
    std::unique_ptr<TrackStorageBare> storage = createBareTrackStorage();
    RecordingListener listener;
    void SetUp() override { storage->addListener(&listener); }
    void TearDown() override { storage->removeListener(&listener); }
};

TEST_F(StorageTest, NewStorageIsEmpty)
{
    // Defaults: an interval of 10, no samples, no tracks and no modification.
    EXPECT_EQ(storage->interval(), 10u);
    EXPECT_EQ(storage->sampleCount(), 0u);
    EXPECT_TRUE(storage->trackIds().empty());
    EXPECT_FALSE(storage->isModified());
}

TEST_F(StorageTest, CreateTrackNotifiesAndKeepsTheFirstTrack)
{
    // Ids 7 and 42 give no track, no event and no modification; later only 0 shows up in trackIds.
    storage->createTrack(7);
    storage->createTrack(42);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_FALSE(storage->isModified());

    storage->setSampleCount(3);
    storage->createTrack(0);
    storage->applyTransformation(SetSamples({1, 2, 3}), 0);
    // Creating an existing track notifies a second time but keeps its samples.
    storage->createTrack(0);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"count 3", "added 0", "added 0"}));
    EXPECT_EQ(movementSamples(*storage, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(storage->trackIds(), (std::vector<int>{0}));
}

TEST_F(StorageTest, SampleCountChangesResizeAndNotifyOnlyOnChange)
{
    storage->createTrack(6);
    storage->createTrack(2);
    storage->clearModified();
    listener.events.clear();
    // Setting the count the storage already has is no change: no event and no modified flag.
    storage->setSampleCount(0);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_FALSE(storage->isModified());
    storage->setSampleCount(5);
    EXPECT_TRUE(storage->isModified());
    EXPECT_EQ(movementSamples(*storage, 2).size(), 5u);
    EXPECT_EQ(triggerSamples(*storage).size(), 5u);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"count 5"}));
}

TEST_F(StorageTest, ModifiedFlagRules)
{
    storage->createTrack(0);
    storage->clearModified();
    // Neither disabling a track nor a new interval counts as a modification.
    storage->setTrackEnabled(0, false);
    storage->setInterval(20);
    EXPECT_FALSE(storage->isModified());
    EXPECT_FALSE(storage->isTrackEnabled(0));
    // A track that does not exist reports itself disabled.
    EXPECT_FALSE(storage->isTrackEnabled(5));
    // Recording sets the flag even when no enabled track takes a sample.
    storage->record(JoystickData{}, 1); // every track disabled, still a change
    EXPECT_TRUE(storage->isModified());
    storage->clearModified();
    storage->removeTrack(3); // absent: nothing
    EXPECT_FALSE(storage->isModified());
    storage->removeTrack(0);
    EXPECT_TRUE(storage->isModified());
    EXPECT_EQ(listener.events.back(), "removed 0");
}

// The revision tells an unchanged motion path from one changed since a copy was taken, also
// after a save cleared the modified flag.
TEST_F(StorageTest, RevisionGrowsWithEveryChangeOnly)
{
    storage->setSampleCount(3);
    storage->createTrack(0);
    std::uint64_t seen = storage->revision();
    // Reports whether the revision grew since the last check and then remembers the current value.
    const auto changed = [&] {
        const bool grew = storage->revision() > seen;
        seen = storage->revision();
        return grew;
    };
    storage->clearModified();
    storage->setTrackEnabled(0, false);
    (void)storage->trackIds();
    EXPECT_FALSE(changed()) << "reads, the flag and enabling are no change";
    storage->applyTransformation(SetSamples({1, 2, 3}), 0);
    EXPECT_TRUE(changed());
    storage->clearModified();
    storage->record(JoystickData{}, 1);
    EXPECT_TRUE(changed()) << "the same change again after a save";
    storage->clearModified();
    // markModified raises the revision as well as the flag.
    storage->markModified();
    EXPECT_TRUE(storage->isModified());
    EXPECT_TRUE(changed());
}

TEST_F(StorageTest, TelemetryFromEnabledTracksOnly)
{
    TelemetryRecord record;
    // Filling with 0xAB first makes the memcmp show that every byte is written, padding and the
    // flag included.
    std::memset(&record, 0xAB, sizeof record);
    storage->updateTelemetry(record, 0); // no tracks: everything zero, flag included
    const TelemetryRecord zero{};
    EXPECT_EQ(std::memcmp(&record, &zero, sizeof record), 0);

    storage->createTrack(0);
    storage->createTrack(1);
    storage->setSampleCount(6);
    storage->applyTransformation(SetSamples({0, 0, 0, 0, 0, 1000}), 0);
    storage->applyTransformation(SetSamples({0, 0, 0, 0, 0, 7}), 1);
    record.flag = 1;
    record.downUpMovement = -5;
    record.rearFrontMovement = 99;
    // Index 5 is the last sample. Track 0 feeds downUpMovement and track 1 rearFrontRotation,
    // while fields without a track, and the flag, keep what they held.
    storage->updateTelemetry(record, 5);
    EXPECT_EQ(int{record.flag}, 1);
    EXPECT_EQ(float{record.downUpMovement}, 1000.0f);
    EXPECT_EQ(float{record.rearFrontRotation}, 7.0f);
    EXPECT_EQ(float{record.rearFrontMovement}, 99.0f);

    storage->setTrackEnabled(0, false);
    storage->applyTransformation(SetSamples({0, 0, 0, 0, 0, 2000}), 0);
    storage->updateTelemetry(record, 5);
    EXPECT_EQ(float{record.downUpMovement}, 1000.0f); // disabled: kept
    // Index 6 is past the six samples, so the fields keep their old values.
    storage->updateTelemetry(record, 6);              // beyond the tracks: kept
    EXPECT_EQ(float{record.rearFrontRotation}, 7.0f);
}

TEST_F(StorageTest, BodyRoundTripAndRejections)
{
    storage->setInterval(20);
    storage->createTrack(6);
    storage->createTrack(4);
    storage->setSampleCount(2);
    storage->applyTransformation(SetSamples({-3, 4}), 4);
    MemoryODevice out;
    ASSERT_TRUE(storage->serialize(out));
    // Body layout: interval, sample count and track count, then for each track its id, its length
    // and its samples. Tracks come in ascending id order, whatever the order they were created in;
    // movement samples take 32-bit words and trigger samples one byte each.
    EXPECT_EQ(out.bytes,
              (words({20, 2, 2, 4, 2, static_cast<std::uint32_t>(-3), 4, 6, 2}) + Bytes{0, 0}));

    auto copy = createBareTrackStorage();
    MemoryIDevice in(out.bytes);
    ASSERT_TRUE(copy->deserialize(in, 0));
    EXPECT_EQ(copy->trackIds(), (std::vector<int>{4, 6}));
    EXPECT_EQ(movementSamples(*copy, 4), (std::vector<int>{-3, 4}));
    // A freshly loaded storage is not modified.
    EXPECT_FALSE(copy->isModified());

    struct Broken
    {
        const char* name;
        Bytes body;
    };
    // Each body is broken in one way: a track length unlike the sample count, data cut off inside
    // a track, or a header claiming tracks that never follow. The others are a zero interval, a
    // track count far beyond the data, and a sample count or track length above MaxSampleCount.
    const Broken broken[] = {
        {"track shorter than the header", words({10, 3, 1, 0, 2, 1, 2})},
        {"ends inside a track", words({10, 2, 1, 0, 2, 1})},
        {"header only, claims tracks", words({10, 2, 1})},
        {"zero interval", words({0, 0, 0})},
        {"huge track count", words({10, 0, 0xFFFFFFFFu})},
        {"more samples than the longest path", words({10, MaxSampleCount + 1, 0})},
        {"track longer than the longest path",
         words({10, MaxSampleCount + 1, 1, 6, MaxSampleCount + 1})},
    };
    for (const Broken& b : broken) {
        auto target = createBareTrackStorage();
        target->createTrack(0);
        RecordingListener removals;
        target->addListener(&removals);
        // A device of unknown size reports -1 remaining, so only the storage's own bounds can
        // refuse the huge counts.
        MemoryIDevice device(b.body, false); // size unknown: only the bound stops a huge claim
        EXPECT_FALSE(target->deserialize(device, 0)) << b.name;
        // A failed load also throws away the tracks the storage had before.
        EXPECT_TRUE(target->trackIds().empty()) << b.name;
        // Whoever keeps per-track state (snapshots, views) hears that the tracks are gone.
        EXPECT_EQ(removals.events, (std::vector<std::string>{"removed 0"})) << b.name;
        target->removeListener(&removals);
        // No claim of the broken header survives.
        EXPECT_EQ(target->interval(), 10u) << b.name;
        EXPECT_EQ(target->sampleCount(), 0u) << b.name;
    }
}

// An editor shortens, lengthens and rewrites the tracks while the driver reads positions from
// another thread: each read sees a whole state (the sample, a zero of a lengthened track, or
// nothing when the index lies past the end), never a freed or half-moved array. ThreadSanitizer
// checks the same run in CI's tsan leg.
TEST_F(StorageTest, ConcurrentEditingAndTelemetry)
{
    for (int id = 0; id <= 6; ++id)
        storage->createTrack(id);
    storage->setSampleCount(1000);
    // Over and over, the editor shrinks every track to 10 samples, grows them back to 1000 with
    // zeros, and overwrites track 0 with sevens.
    std::thread editor([&] {
        for (int pass = 0; pass < 300; ++pass) {
            storage->setSampleCount(10);
            storage->setSampleCount(1000);
            storage->applyTransformation(SetSamples(std::vector<int>(1000, 7)), 0);
        }
    });
    constexpr float NotWritten = -1.0f;
    int unexpected = 0;
    for (int i = 0; i < 20000; ++i) {
        TelemetryRecord record{};
        record.downUpMovement = NotWritten;
        // Index 999 lies past the end while the count is 10, and the record then keeps NotWritten.
        storage->updateTelemetry(record, 999);
        const float value = record.downUpMovement;
        // Only three results are valid: nothing written, a zero from a freshly lengthened track,
        // or a seven.
        if (value != NotWritten && value != 0.0f && value != 7.0f)
            ++unexpected;
    }
    editor.join();
    EXPECT_EQ(unexpected, 0);
    // Once the editor has finished, its last pass stands: track 0 holds 1000 sevens.
    EXPECT_EQ(movementSamples(*storage, 0), std::vector<int>(1000, 7));
}

} // namespace
