#pragma once
// What the sender really sent, for a live view of the seat: a small lock-free ring that the thread
// sending position records fills and one reader (the window) empties. Nothing is copied while no
// reader watches; a reader that falls more than the ring's size behind loses the oldest records.
// One writer at a time (the platform driver is used from one thread at a time); the reader never
// blocks it.
#include "sdk/telemetry_record.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class SeatRing
{
public:
    static constexpr std::size_t kCapacity = 1024; // about 5 s of the fastest sender

    struct Entry
    {
        std::uint64_t atUs; // the local monotonic clock when the record went out
        SDK::TelemetryRecord record;
    };

    // The reader comes and goes; while nobody watches push() returns at once.
    void setWatched(bool watched) { m_watched.store(watched, std::memory_order_relaxed); }
    bool isWatched() const { return m_watched.load(std::memory_order_relaxed); }

    // The writer: one record as it went out.
    void push(std::uint64_t atUs, const SDK::TelemetryRecord& record);

    // The reader: appends the records written since cursor (0 at first) to out and moves cursor
    // on; answers how many were appended. Records overwritten meanwhile are skipped.
    std::size_t readSince(std::uint64_t& cursor, std::vector<Entry>& out) const;

private:
    static constexpr std::size_t kWords = 5; // the stamp, then the record's 26 bytes
    struct Slot
    {
        std::atomic<std::uint64_t> sequence{0}; // odd while written, 2 * (index + 1) when done
        std::array<std::atomic<std::uint64_t>, kWords> words{};
    };

    std::atomic<bool> m_watched{false};
    std::atomic<std::uint64_t> m_written{0};
    std::array<Slot, kCapacity> m_slots{};
};
