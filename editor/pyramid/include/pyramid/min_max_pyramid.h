#pragma once
// The lowest and highest value of every cell of a row (a 10 ms bucket of sound, a block of a
// track's samples), with coarser levels of 8, 64, 512, ... cells above it, so the lowest and
// highest value of any span of cells costs a few dozen reads whatever its length. Cells are
// structs with `low` and `high`; a span of cells changed in place is redone with the blocks
// above it only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Pyramid {

template <typename Cell> void widen(Cell& into, const Cell& part)
{
    into.low = std::min(into.low, part.low);
    into.high = std::max(into.high, part.high);
}

template <typename Cell> class MinMaxPyramid
{
public:
    static constexpr int LevelShift = 3;
    static constexpr std::size_t LevelFactor = std::size_t{1} << LevelShift;

    MinMaxPyramid() = default;
    explicit MinMaxPyramid(std::vector<Cell> cells)
    {
        if (cells.empty())
            return;
        m_levels.push_back(std::move(cells));
        while (m_levels.back().size() > LevelFactor) {
            const std::size_t size = (m_levels.back().size() + LevelFactor - 1) / LevelFactor;
            m_levels.emplace_back(size);
        }
        redoAbove(0, m_levels.front().size());
    }

    std::size_t cellCount() const { return m_levels.empty() ? 0 : m_levels.front().size(); }
    const std::vector<Cell>& cells() const
    {
        static const std::vector<Cell> none;
        return m_levels.empty() ? none : m_levels.front();
    }

    // Lowest and highest of cells from..end (exclusive, clipped to the cells); false when that
    // leaves none.
    bool span(std::int64_t from, std::int64_t end, Cell& out) const
    {
        std::int64_t lo = std::max<std::int64_t>(from, 0);
        std::int64_t hi = std::min(end, static_cast<std::int64_t>(cellCount()));
        if (lo >= hi)
            return false;
        Cell result = m_levels[0][static_cast<std::size_t>(lo)];
        const auto take = [&](std::size_t level, std::int64_t index) {
            widen(result, m_levels[level][static_cast<std::size_t>(index)]);
        };
        // (A power of two: masks and shifts, no divisions, in this per-column loop.)
        constexpr std::int64_t mask = static_cast<std::int64_t>(LevelFactor) - 1;
        std::size_t level = 0;
        // Single cells up to the next whole block at each end, then one level up.
        while (level + 1 < m_levels.size() && hi - lo >= 2 * (mask + 1)) {
            for (; (lo & mask) != 0; ++lo)
                take(level, lo);
            for (; (hi & mask) != 0; --hi)
                take(level, hi - 1);
            lo >>= LevelShift;
            hi >>= LevelShift;
            ++level;
        }
        for (; lo < hi; ++lo)
            take(level, lo);
        out = result;
        return true;
    }

    // Sets cells from..end (clipped) to cellAt(index) and redoes the blocks above them only.
    template <typename CellAt> void rewrite(std::size_t from, std::size_t end, CellAt cellAt)
    {
        end = std::min(end, cellCount());
        if (from >= end)
            return;
        for (std::size_t i = from; i < end; ++i)
            m_levels[0][i] = cellAt(i);
        redoAbove(from, end);
    }

private:
    // The blocks of every level above cells from..end of the first.
    void redoAbove(std::size_t from, std::size_t end)
    {
        for (std::size_t level = 1; level < m_levels.size(); ++level) {
            const std::vector<Cell>& below = m_levels[level - 1];
            from /= LevelFactor;
            end = (end + LevelFactor - 1) / LevelFactor;
            for (std::size_t block = from; block < end; ++block) {
                const std::size_t first = block * LevelFactor;
                const std::size_t last = std::min(below.size(), first + LevelFactor);
                Cell merged = below[first];
                for (std::size_t i = first + 1; i < last; ++i)
                    widen(merged, below[i]);
                m_levels[level][block] = merged;
            }
        }
    }

    std::vector<std::vector<Cell>> m_levels;
};

} // namespace Pyramid
