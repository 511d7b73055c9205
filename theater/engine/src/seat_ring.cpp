/*
 * Keeps the latest seat positions in a fixed ring that one writer fills and readers copy without
 * locks. push stores a time stamp and the record as plain words under a per-slot sequence, and
 * only while the ring is watched. readSince copies each entry from the caller's cursor onward that
 * is still intact, skipping slots that a newer push has taken or is filling.
 */
#include "rivelle/seat_ring.h"

#include <algorithm>
#include <cstring>

static_assert((SeatRing::kCapacity & (SeatRing::kCapacity - 1)) == 0, "a power of two");
static_assert(sizeof(SDK::TelemetryRecord) <= 4 * sizeof(std::uint64_t), "four words hold it");

void SeatRing::push(std::uint64_t atUs, const SDK::TelemetryRecord& record)
{
    if (!m_watched.load(std::memory_order_relaxed))
        return;
    std::uint64_t words[kWords] = {atUs, 0, 0, 0, 0};
    std::memcpy(&words[1], &record, sizeof record);
    // One writer at a time: the count is read and advanced without a compare.
    const std::uint64_t index = m_written.load(std::memory_order_relaxed);
    Slot& slot = m_slots[index & (kCapacity - 1)];
    // A sequence lock per slot: the reader keeps a copy only when the sequence is the same, and
    // even, before and after it.
    slot.sequence.store(2 * index + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < kWords; ++i)
        slot.words[i].store(words[i], std::memory_order_relaxed);
    // Index 3 marks its slot 7 while writing and 8 once done, the value readSince expects for
    // index 3.
    slot.sequence.store(2 * (index + 1), std::memory_order_release);
    m_written.store(index + 1, std::memory_order_release);
}

std::size_t SeatRing::readSince(std::uint64_t& cursor, std::vector<Entry>& out) const
{
    const std::uint64_t written = m_written.load(std::memory_order_acquire);
    // With 10 written and a capacity of 8, indices 0 and 1 are gone and reading starts at 2.
    const std::uint64_t oldest = written > kCapacity ? written - kCapacity : 0;
    std::size_t appended = 0;
    for (std::uint64_t index = std::max(cursor, oldest); index < written; ++index) {
        const Slot& slot = m_slots[index & (kCapacity - 1)];
        const std::uint64_t before = slot.sequence.load(std::memory_order_acquire);
        if (before != 2 * (index + 1))
            continue; // overwritten by a newer record already
        std::uint64_t words[kWords];
        for (std::size_t i = 0; i < kWords; ++i)
            words[i] = slot.words[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.sequence.load(std::memory_order_relaxed) != before)
            continue;
        Entry entry;
        entry.atUs = words[0];
        std::memcpy(&entry.record, &words[1], sizeof entry.record);
        out.push_back(entry);
        ++appended;
    }
    cursor = std::max(cursor, written);
    return appended;
}
