#pragma once
// How late VLC's sound output plays against VLC's own clock, learnt from the plug-in's audio
// filter. VLC hands the filter each block just before the output takes it, under the output's
// lock, with the block's pts as the local date VLC wants it heard; the output says how long it
// takes to play what is written now. The block is heard at now + delay, pts - that later than
// VLC wants. The output holds a second or more, so a block's lag applies only from the moment it
// is heard: while VLC resamples to take an offset away, what is written now is already closer
// to the clock than what is heard. No VLC headers: the filter's thread writes, the interface's
// reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

class SoundLagMeter
{
public:
    // The median of this many blocks around the one heard is the lag: one block that waited on
    // the server says little. Fewer after a flush give no lag yet.
    static constexpr std::size_t kBlocks = 5;
    // Blocks kept: more than an output holds (VLC writes blocks of 10 ms and more, and keeps
    // its output a few seconds ahead at most).
    static constexpr std::size_t kHistory = 512;
    // An offset beyond this is no lag VLC would play on with (it flushes or fills long before):
    // a bad reading from the output, left out.
    static constexpr std::int64_t kMaxLagUs = 1000000;

    // A block VLC wants heard at ptsUs (local monotonic, VLC's clock) is written at nowUs to an
    // output that plays what it is given delayUs later.
    void onBlock(std::int64_t ptsUs, std::int64_t nowUs, std::int64_t delayUs);
    // The output was flushed (a seek) or closed: what it played before says nothing about the
    // sound that comes. The first block after it is left out too: VLC may fill the time before
    // it with silence or drop what is queued only after the filter has seen it.
    void reset();
    // How much later than VLC's clock the rider hears the sound at nowUs (negative: earlier):
    // the lag of the blocks heard last, or before the first is heard, of the first ones. None
    // until enough blocks have been written since the last reset.
    std::optional<std::int64_t> lagUs(std::int64_t nowUs) const;

    // Every block VLC writes, also while the output cannot say its delay (a stream that starts
    // corked after a flush): one VLC wants heard at ptsUs.
    void onWritten(std::int64_t ptsUs);
    // When VLC wants the first block written since the last reset heard (local monotonic, VLC's
    // clock); none before one is written. After a seek VLC drops the blocks that begin before
    // the target, so that block begins at the target or up to its length after it: at this
    // date VLC's clock stands at the target or a little beyond, never before it.
    std::optional<std::int64_t> firstBlockDueUs() const;

private:
    struct Block
    {
        std::int64_t heardAtUs;
        std::int64_t lagUs;
    };
    mutable std::mutex m_mutex;
    std::array<Block, kHistory> m_blocks{}; // a ring, oldest first from m_next - m_count
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    bool m_skipNext = true;
    std::optional<std::int64_t> m_firstDueUs;
};
