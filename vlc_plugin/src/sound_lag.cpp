/*
 * Keeps a mutex-guarded ring of recent blocks' hearing dates and lags, fed by onBlock and emptied
 * by reset, and answers lagUs with the median lag of five blocks around the one heard by a given
 * date.
 */
#include "sound_lag.h"

#include <algorithm>

void SoundLagMeter::onBlock(std::int64_t ptsUs, std::int64_t nowUs, std::int64_t delayUs)
{
    const std::int64_t heardAtUs = nowUs + delayUs;
    const std::int64_t lagUs = heardAtUs - ptsUs;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_skipNext) {
        m_skipNext = false;
        return;
    }
    // Such a reading is dropped without taking a slot in the ring.
    if (lagUs > kMaxLagUs || lagUs < -kMaxLagUs || delayUs < 0)
        return;
    m_blocks[m_next] = {heardAtUs, lagUs};
    m_next = (m_next + 1) % kHistory;
    m_count = std::min(m_count + 1, kHistory);
}

void SoundLagMeter::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_count = 0;
    m_next = 0;
    m_skipNext = true;
    m_firstDueUs.reset();
}

void SoundLagMeter::onWritten(std::int64_t ptsUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_firstDueUs)
        m_firstDueUs = ptsUs;
}

std::optional<std::int64_t> SoundLagMeter::firstBlockDueUs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firstDueUs;
}

std::optional<std::int64_t> SoundLagMeter::lagUs(std::int64_t nowUs) const
{
    std::array<std::int64_t, kBlocks> lagsUs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count < kBlocks)
            return std::nullopt;
        // The ring index of the oldest kept block: m_next 3 with m_count 5 gives (3 + 512 - 5) %
        // 512 = 510.
        const std::size_t oldest = (m_next + kHistory - m_count) % kHistory;
        auto at = [&](std::size_t k) -> const Block& { return m_blocks[(oldest + k) % kHistory]; };
        // The last block heard by now; before the first is heard, the first ones.
        std::size_t heard = 0;
        while (heard + 1 < m_count && at(heard + 1).heardAtUs <= nowUs)
            ++heard;
        // Until the fifth block is heard the window stays on the first five; with heard 9 it takes
        // blocks 5 to 9.
        const std::size_t last = std::max(heard, kBlocks - 1);
        for (std::size_t k = 0; k < kBlocks; ++k)
            lagsUs[k] = at(last + 1 - kBlocks + k).lagUs;
    }
    const auto middle = lagsUs.begin() + kBlocks / 2;
    // Only the middle element is placed, at index 2, so a single outlying block cannot move the
    // result.
    std::nth_element(lagsUs.begin(), middle, lagsUs.end());
    return *middle;
}
