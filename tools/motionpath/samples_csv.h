#pragma once
// Reading back the CSV that "export-csv" writes: a header "time_ms,<track names>", then one line
// per sample with its time (0, interval, 2 interval, ...) and every track's value.
#include "sdk/track_storage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SamplesCsvReader
{
public:
    // Longest line accepted: seven values and a time need far less.
    static constexpr std::size_t MaxLineBytes = 4096;

    // Takes the next piece of the text (split anywhere); false at the first fault.
    bool feed(std::string_view text);
    // After the last piece; false when the text has no header or its last line is at fault.
    bool finish();
    // What is wrong and on which line.
    const std::string& error() const { return m_error; }

    std::uint32_t intervalMs() const { return m_intervalMs; }
    std::uint32_t sampleCount() const { return m_sampleCount; }
    // Sets the storage to what was read: interval, sample count and the tracks with their
    // samples (other tracks removed).
    void apply(SDK::ITrackStorage& storage) const;

private:
    bool takeLine(std::string_view line);
    bool takeHeader(const std::vector<std::string_view>& fields);
    bool takeSample(const std::vector<std::string_view>& fields);
    bool fail(const std::string& what);

    std::string m_pending; // a line not yet ended
    std::uint64_t m_lineNumber = 0;
    std::string m_error;
    bool m_haveHeader = false;
    std::uint32_t m_intervalMs = 10;
    std::uint32_t m_sampleCount = 0;
    std::vector<int> m_trackIds;
    std::vector<std::vector<int>> m_values; // one per track
};
