/*
 * Checks the snapshot controller of the bare storage: how snapshot ids are handed out, which
 * ranges and track lists are refused, that restoring writes back only the copied range, and that
 * copies are pruned when the sample count shrinks or their tracks go away. The fixture fills
 * movement track 0 with 0..19 next to trigger track 6 and clears the modified flag. It attaches
 * the recording listener only after that setup, so every event a test sees comes from the test
 * itself.
 */
#include "test_support.h"

#include "sdk/track_storage_bare.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace SDK;
using namespace SdkTest;

namespace {

class SnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storage->createTrack(0);
        storage->createTrack(6);
        storage->setSampleCount(20);
        std::vector<int> ramp(20);
        std::iota(ramp.begin(), ramp.end(), 0);
        storage->applyTransformation(SetSamples(ramp), 0);
        storage->clearModified();
        storage->addListener(&listener);
    }
    void TearDown() override { storage->removeListener(&listener); }

    std::unique_ptr<TrackStorageBare> storage = createBareTrackStorage();
    RecordingListener listener;
};

TEST_F(SnapshotTest, IdentifiersIncreaseAndAreNeverReused)
{
    // Ids start at 0 and go up by one for each snapshot taken.
    EXPECT_EQ(storage->takeSnapshotOfAll(0, 5), 0);
    EXPECT_EQ(storage->takeSnapshot({0}, 1, 2), 1);
    storage->dropSnapshot(0);
    // An unknown track id (42) next to a known one is accepted, and id 0 is not handed out again
    // after its drop.
    EXPECT_EQ(storage->takeSnapshot({0, 42}, 5, 9), 2);
    EXPECT_EQ(storage->snapshotIds(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(listener.events.empty()); // a drop on request notifies nobody
}

TEST_F(SnapshotTest, RefusedRanges)
{
    struct Range
    {
        int from, to;
    };
    // The end index is inclusive (5..9 restores five samples), yet 3..3 is refused as well, so a
    // range needs from below to and to below the sample count. That is why 0..20 fails on twenty
    // samples, as do negative starts and ends far beyond the count.
    for (const Range r : {Range{3, 3}, Range{5, 4}, Range{-1, 4}, Range{-2147483647 - 1, 4},
                          Range{0, 20}, Range{19, 2147483647}})
        EXPECT_EQ(storage->takeSnapshotOfAll(r.from, r.to), -1) << r.from << ".." << r.to;
    EXPECT_EQ(storage->takeSnapshot({}, 0, 5), -1);
    EXPECT_EQ(storage->takeSnapshot({3, 4}, 0, 5), -1); // no such tracks
    EXPECT_TRUE(storage->snapshotIds().empty());
}

TEST_F(SnapshotTest, RestoreBringsBackTheRangeOnly)
{
    const int id = storage->takeSnapshot({0}, 5, 9);
    storage->applyTransformation(SetSamples(std::vector<int>(20, -1)), 0);
    storage->clearModified();
    // A restore that writes samples counts as a modification.
    storage->restoreSnapshot(id);
    EXPECT_TRUE(storage->isModified());
    const std::vector<int> samples = movementSamples(*storage, 0);
    EXPECT_EQ(samples[4], -1);
    EXPECT_EQ((std::vector<int>(samples.begin() + 5, samples.begin() + 10)),
              (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(samples[10], -1);

    storage->clearModified();
    // An unknown id is ignored and leaves the flag clear.
    storage->restoreSnapshot(77);
    EXPECT_FALSE(storage->isModified());
}

TEST_F(SnapshotTest, ShrinkingPrunesCopiesThatNoLongerFit)
{
    const int id = storage->takeSnapshot({0}, 5, 9);
    storage->setSampleCount(7); // first index still inside: kept, restores nothing
    EXPECT_EQ(storage->snapshotIds(), (std::vector<int>{id}));
    storage->applyTransformation(SetSamples(std::vector<int>(7, -1)), 0);
    storage->restoreSnapshot(id);
    EXPECT_EQ(movementSamples(*storage, 0), std::vector<int>(7, -1));

    // Index 5 now lies past the last of the four samples, so the copy is dropped and the listener
    // hears of it.
    storage->setSampleCount(4);
    EXPECT_TRUE(storage->snapshotIds().empty());
    // The snapshot controller listens first, so the drop reaches us before the new count.
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"count 7", "dropped " + std::to_string(id), "count 4"}));
}

TEST_F(SnapshotTest, RemovingTracksPrunesTheirCopies)
{
    // Covers every track, here movement track 0 and trigger track 6.
    const int id = storage->takeSnapshotOfAll(2, 4);
    storage->removeTrack(0);
    EXPECT_EQ(storage->snapshotIds(), (std::vector<int>{id}));
    storage->restoreSnapshot(id); // the remaining trigger copy; nothing dangles
    storage->removeTrack(6);
    EXPECT_TRUE(storage->snapshotIds().empty());
    // The copy has id 0 here, and its drop is announced before the removal of the last track it
    // covered.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"removed 0", "dropped 0", "removed 6"}));
}

} // namespace
