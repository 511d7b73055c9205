#pragma once
#include <cstdint>

// The record the shared memory tests exchange: a value and a pattern derived from it, so a torn
// or mixed copy shows.
struct TestRecord
{
    std::uint64_t value;
    std::uint64_t pattern[7];

    static TestRecord of(std::uint64_t value)
    {
        TestRecord record{value, {}};
        for (std::uint64_t& word : record.pattern)
            word = ~value;
        return record;
    }
    bool consistent() const
    {
        for (std::uint64_t word : pattern) {
            if (word != ~value)
                return false;
        }
        return true;
    }
};
