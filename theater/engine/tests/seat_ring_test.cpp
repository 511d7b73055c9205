#include "rivelle/seat_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

SDK::TelemetryRecord recordOf(std::uint64_t n)
{
    SDK::TelemetryRecord record{};
    record.downUpMovement = float(n % 60000);
    record.rearFrontMovement = -float(n % 60000);
    record.triggers = std::uint8_t(n);
    return record;
}

bool consistent(const SeatRing::Entry& entry)
{
    const SDK::TelemetryRecord expected = recordOf(entry.atUs);
    return entry.record.downUpMovement == expected.downUpMovement &&
           entry.record.rearFrontMovement == expected.rearFrontMovement &&
           entry.record.triggers == expected.triggers;
}

// Nothing is kept while nobody watches; a watcher gets the records in order, and one that fell
// behind by more than the ring holds gets the newest ones.
TEST(SeatRing, KeepsRecordsOnlyWhileWatchedAndTheNewestWhenBehind)
{
    auto ring = std::make_unique<SeatRing>();
    std::vector<SeatRing::Entry> out;
    std::uint64_t cursor = 0;
    ring->push(1, recordOf(1));
    EXPECT_EQ(ring->readSince(cursor, out), 0u);

    ring->setWatched(true);
    for (std::uint64_t n = 10; n < 13; ++n)
        ring->push(n, recordOf(n));
    ASSERT_EQ(ring->readSince(cursor, out), 3u);
    EXPECT_EQ(out[0].atUs, 10u);
    EXPECT_EQ(out[2].atUs, 12u);
    EXPECT_TRUE(consistent(out[1]));
    EXPECT_EQ(ring->readSince(cursor, out), 0u) << "read twice";

    out.clear();
    const std::uint64_t pushed = SeatRing::kCapacity + 100;
    for (std::uint64_t n = 100; n < 100 + pushed; ++n)
        ring->push(n, recordOf(n));
    ASSERT_EQ(ring->readSince(cursor, out), SeatRing::kCapacity);
    EXPECT_EQ(out.front().atUs, 100 + pushed - SeatRing::kCapacity);
    EXPECT_EQ(out.back().atUs, 100 + pushed - 1);
}

// A writer as fast as it can go and a reader at the same time: the reader never sees a torn
// record, and what it sees comes in order.
TEST(SeatRing, ReaderNeverSeesATornRecord)
{
    auto ring = std::make_unique<SeatRing>();
    ring->setWatched(true);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::uint64_t n = 1; n <= 300000; ++n)
            ring->push(n, recordOf(n));
        done = true;
    });
    std::uint64_t cursor = 0;
    std::uint64_t last = 0;
    std::size_t seen = 0;
    std::vector<SeatRing::Entry> out;
    // The pass that starts after the writer finished reads what is left, so every pass checks
    // records and the loop ends however the threads were scheduled.
    for (bool finished = false; !finished;) {
        finished = done.load();
        out.clear();
        ring->readSince(cursor, out);
        for (const SeatRing::Entry& entry : out) {
            ASSERT_TRUE(consistent(entry)) << entry.atUs;
            ASSERT_GT(entry.atUs, last);
            last = entry.atUs;
            ++seen;
        }
    }
    writer.join();
    EXPECT_EQ(last, 300000u) << "the newest record is read";
    EXPECT_GT(seen, 0u);
}

} // namespace
