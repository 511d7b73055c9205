/*
 * Parses export-csv text incrementally: feed() cuts the incoming text into lines, holding an
 * unfinished tail in m_pending, and hands each whole line to takeLine(), which sends the first to
 * takeHeader() and the rest to takeSample(). The header fixes the track order; each sample is
 * checked against it and against the time grid 0, interval, 2 interval, and so on. The first fault
 * is recorded once and stops all further input, and finish() must run before apply() copies the
 * result into a storage.
 */
#include "samples_csv.h"

#include "sdk/motion_path_file.h"
#include "sdk/set_track_data_transformation.h"
#include "sdk/track_ids.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

// Always yields at least one field: an empty line gives one empty field, and "a,,b," gives a, an
// empty field, b and a final empty field.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // On the last field comma is npos, and substr clamps the too-large length to the rest of
        // the line.
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

// A whole field as a decimal integer, nothing else around it.
bool parseInteger(std::string_view field, long long& value)
{
    // A leading '+' is refused here; a value outside long long makes from_chars report an error,
    // so that field fails too.
    if (field.empty() || field.front() == '+')
        return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

std::string shown(std::string_view field)
{
    // Quotes a field for error messages, cut to 40 characters and marked with "..." so a long line
    // does not swell the message.
    constexpr std::size_t Longest = 40;
    return "'" + std::string(field.substr(0, Longest)) + (field.size() > Longest ? "...'" : "'");
}

} // namespace

bool SamplesCsvReader::fail(const std::string& what)
{
    // Only the first fault is kept, and always returning false lets callers write return
    // fail(...).
    if (m_error.empty())
        m_error = "line " + std::to_string(m_lineNumber) + ": " + what;
    return false;
}

bool SamplesCsvReader::feed(std::string_view text)
{
    if (!m_error.empty())
        return false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view piece = text.substr(0, end);
        // The limit counts the pending part plus this piece before anything is stored; the line
        // number is advanced here because takeLine, which normally does that, is not reached.
        if (m_pending.size() + piece.size() > MaxLineBytes) {
            ++m_lineNumber;
            return fail("longer than " + std::to_string(MaxLineBytes) + " characters");
        }
        if (end == std::string_view::npos) {
            m_pending.append(piece);
            return true;
        }
        text.remove_prefix(end + 1);
        // A line wholly inside this piece is parsed straight from the view without copying.
        if (m_pending.empty()) {
            if (!takeLine(piece))
                return false;
            continue;
        }
        m_pending.append(piece);
        const std::string line = std::move(m_pending);
        // Clearing after the move leaves m_pending empty, since a moved-from string's contents are
        // not specified.
        m_pending.clear();
        if (!takeLine(line))
            return false;
    }
    return true;
}

bool SamplesCsvReader::finish()
{
    if (!m_error.empty())
        return false;
    // Text whose last line has no newline leaves it pending; it is parsed here.
    if (!m_pending.empty()) {
        const std::string line = std::move(m_pending);
        m_pending.clear();
        if (!takeLine(line))
            return false;
    }
    // A header with no sample lines succeeds with zero samples and the default 10 ms interval;
    // text with no lines at all fails.
    return m_haveHeader || fail("no header line \"time_ms,<track names>\"");
}

bool SamplesCsvReader::takeLine(std::string_view line)
{
    ++m_lineNumber;
    // Drops one trailing carriage return so CRLF text reads like LF text.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Blank lines are faults anywhere, including between samples.
    if (line.empty())
        return fail("an empty line");
    const std::vector<std::string_view> fields = splitFields(line);
    return m_haveHeader ? takeSample(fields) : takeHeader(fields);
}

bool SamplesCsvReader::takeHeader(const std::vector<std::string_view>& fields)
{
    if (fields.front() != "time_ms")
        return fail("the header must start with \"time_ms\", not " + shown(fields.front()));
    for (std::size_t i = 1; i < fields.size(); ++i) {
        int found = SDK::NoTrack;
        // Matches the field against the display name of every identifier from DownUpMovement to
        // Triggers.
        for (int id = SDK::DownUpMovement; id <= SDK::Triggers; ++id) {
            if (fields[i] == SDK::trackDisplayName(id).toStdString())
                found = id;
        }
        if (found == SDK::NoTrack)
            return fail("unknown track " + shown(fields[i]));
        if (std::find(m_trackIds.begin(), m_trackIds.end(), found) != m_trackIds.end())
            return fail("track " + shown(fields[i]) + " appears twice");
        m_trackIds.push_back(found);
    }
    // A header of just time_ms is accepted with no tracks; each sample line then has exactly one
    // field.
    m_values.resize(m_trackIds.size());
    m_haveHeader = true;
    return true;
}

bool SamplesCsvReader::takeSample(const std::vector<std::string_view>& fields)
{
    if (fields.size() != m_trackIds.size() + 1)
        return fail(std::to_string(fields.size()) + " fields where the header has " +
                    std::to_string(m_trackIds.size() + 1));
    if (m_sampleCount >= SDK::MaxSampleCount)
        return fail("more samples than a motion path may hold (" +
                    std::to_string(SDK::MaxSampleCount) + ")");
    long long timeMs = 0;
    if (!parseInteger(fields[0], timeMs) || timeMs < 0)
        return fail("the time " + shown(fields[0]) + " is not a whole number of milliseconds");
    // The first sample's expected time is 0 whatever the interval; the second's time becomes the
    // interval, so times 0 and 20 set 20 ms and the third must be 40.
    if (m_sampleCount == 1) {
        if (timeMs < 1 || timeMs > std::numeric_limits<std::int32_t>::max())
            return fail("the second sample's time sets the interval: 1 to 2147483647 ms, not " +
                        shown(fields[0]));
        m_intervalMs = std::uint32_t(timeMs);
    }
    // Computed in long long: a 32-bit count times an interval of at most 2147483647 stays below
    // its limit.
    const long long expectedMs = (long long)m_sampleCount * m_intervalMs;
    if (timeMs != expectedMs)
        return fail("the time " + shown(fields[0]) + " is not sample " +
                    std::to_string(m_sampleCount) + "'s (" + std::to_string(expectedMs) + ")");
    for (std::size_t t = 0; t < m_trackIds.size(); ++t) {
        const bool trigger = m_trackIds[t] == SDK::Triggers;
        // Trigger values are masks from 0 to 255; movement values may be any int.
        const long long low = trigger ? 0 : std::numeric_limits<int>::min();
        const long long high = trigger ? 255 : std::numeric_limits<int>::max();
        long long value = 0;
        if (!parseInteger(fields[t + 1], value) || value < low || value > high)
            return fail("the value " + shown(fields[t + 1]) + " of " +
                        SDK::trackDisplayName(m_trackIds[t]).toStdString() + " is not a whole " +
                        "number from " + std::to_string(low) + " to " + std::to_string(high));
        m_values[t].push_back(int(value));
    }
    ++m_sampleCount;
    return true;
}

void SamplesCsvReader::apply(SDK::ITrackStorage& storage) const
{
    // Clearing first removes tracks not named in the header before the interval and sample count
    // are set.
    SDK::clearTrackStorage(storage);
    storage.setInterval(m_intervalMs);
    storage.setSampleCount(m_sampleCount);
    for (std::size_t t = 0; t < m_trackIds.size(); ++t) {
        const int id = m_trackIds[t];
        storage.createTrack(id);
        if (id == SDK::Triggers) {
            // The range check in takeSample keeps trigger values within 0 to 255, so narrowing
            // them to unsigned char loses nothing.
            std::vector<unsigned char> masks(m_values[t].begin(), m_values[t].end());
            storage.applyTransformation(SDK::SetTrackDataTransformation({}, std::move(masks)), id);
        } else {
            storage.applyTransformation(SDK::SetTrackDataTransformation(m_values[t], {}), id);
        }
    }
}
