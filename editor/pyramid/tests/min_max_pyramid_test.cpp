// The pyramid's spans against plain scans of its cells, as built and after spans of cells were
// rewritten in place.
#include "pyramid/min_max_pyramid.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Cell
{
    int low;
    int high;
};

Cell scan(const std::vector<Cell>& cells, std::int64_t from, std::int64_t end)
{
    Cell result = cells[static_cast<std::size_t>(from)];
    for (std::int64_t i = from; i < end; ++i)
        Pyramid::widen(result, cells[static_cast<std::size_t>(i)]);
    return result;
}

std::vector<Cell> randomCells(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-1000, 1000);
    std::vector<Cell> cells(count);
    for (Cell& cell : cells) {
        const int a = value(random);
        const int b = value(random);
        cell = {std::min(a, b), std::max(a, b)};
    }
    return cells;
}

// Every span starting or ending at, beside or between the edges of blocks of each level.
void expectEverySpanMatches(const Pyramid::MinMaxPyramid<Cell>& pyramid,
                            const std::vector<Cell>& cells, const char* what)
{
    const auto count = static_cast<std::int64_t>(cells.size());
    std::vector<std::int64_t> edges;
    for (std::int64_t block : {1, 8, 64, 512, 4096})
        for (std::int64_t at = 0; at <= count; at += block)
            for (std::int64_t by : {-1, 0, 1})
                if (at + by >= 0 && at + by <= count && (block > 1 || by == 0))
                    edges.push_back(at + by);
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> pick(0, edges.size() - 1);
    for (int round = 0; round < 20000; ++round) {
        std::int64_t from = edges[pick(random)];
        std::int64_t end = edges[pick(random)];
        if (from > end)
            std::swap(from, end);
        Cell got{0, 0};
        ASSERT_EQ(pyramid.span(from, end, got), from < end) << what << " " << from << ".." << end;
        if (from == end)
            continue;
        const Cell want = scan(cells, from, end);
        ASSERT_EQ(got.low, want.low) << what << " " << from << ".." << end;
        ASSERT_EQ(got.high, want.high) << what << " " << from << ".." << end;
    }
}

} // namespace

TEST(MinMaxPyramid, SpansMatchAScanAsBuiltAndAfterRewrites)
{
    std::vector<Cell> cells = randomCells(3 * 4096 + 77, 11); // no level's whole blocks
    Pyramid::MinMaxPyramid<Cell> pyramid(cells);
    expectEverySpanMatches(pyramid, cells, "built");

    // Rewrites that raise and lower values (a block's old extreme must not survive), inside
    // one block, across the edges of every level, over the last partial block, and the whole.
    const struct
    {
        std::size_t from;
        std::size_t end;
        int value;
    } rewrites[] = {{3, 5, 5000},         {3, 5, 0},         {4090, 4103, -5000},
                    {4090, 4103, 1},      {500, 9000, 2000}, {cells.size() - 3, cells.size(), -7},
                    {0, cells.size(), 9}, {100, 101, -9000}};
    for (const auto& rewrite : rewrites) {
        for (std::size_t i = rewrite.from; i < rewrite.end; ++i)
            cells[i] = {rewrite.value - static_cast<int>(i % 3), rewrite.value};
        pyramid.rewrite(rewrite.from, rewrite.end, [&](std::size_t i) { return cells[i]; });
        expectEverySpanMatches(pyramid, cells, "rewritten");
    }
}

TEST(MinMaxPyramid, SpansOutsideTheCellsAreClippedOrEmpty)
{
    const std::vector<Cell> cells = randomCells(20, 5);
    const Pyramid::MinMaxPyramid<Cell> pyramid(cells);
    Cell got{0, 0};
    ASSERT_TRUE(pyramid.span(-5, 100, got));
    EXPECT_EQ(got.low, scan(cells, 0, 20).low);
    EXPECT_EQ(got.high, scan(cells, 0, 20).high);
    EXPECT_FALSE(pyramid.span(20, 30, got)) << "past the end";
    EXPECT_FALSE(pyramid.span(7, 7, got)) << "empty";
    EXPECT_FALSE(Pyramid::MinMaxPyramid<Cell>().span(0, 10, got)) << "no cells";
    Pyramid::MinMaxPyramid<Cell> none;
    none.rewrite(0, 10, [](std::size_t) { return Cell{1, 2}; }); // nothing to rewrite
    EXPECT_EQ(none.cellCount(), 0u);
}
