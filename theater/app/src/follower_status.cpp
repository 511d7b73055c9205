/*
 * Parses the helper's status lines into a state and an optional movie position, and turns a status
 * back into the short text the tray shows. Each line is trimmed of trailing spaces and line ends,
 * then matched by its leading word. Only the named states may carry " at " and a clock, and any
 * other tail rejects the line. Positions are whole seconds, or -1 when the line gave none.
 */
#include "follower_status.h"

#include <cstdio>

namespace {

constexpr std::int64_t MaxSeconds = std::int64_t(1) << 40; // far beyond any movie

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// "m:ss" (the minutes beyond 59 too) or "h:mm:ss": the parts after the first of two digits
// below 60, the first below MaxSeconds.
std::optional<std::int64_t> parseClock(std::string_view text)
{
    // parts holds up to three colon-separated numbers and digits counts the digits of each; count
    // is the index of the part being read.
    std::int64_t parts[3] = {};
    int digits[3] = {};
    int count = 0;
    for (char c : text) {
        if (c == ':') {
            // An empty part, such as in ":05" or "1::05", or a third colon rejects the clock.
            if (digits[count] == 0 || ++count == 3)
                return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            parts[count] = parts[count] * 10 + (c - '0');
            if (parts[count] >= MaxSeconds)
                return std::nullopt;
            ++digits[count];
        } else {
            return std::nullopt;
        }
    }
    if (count == 0 || digits[0] == 0)
        return std::nullopt;
    // Each part after the first needs exactly two digits and a value below 60. For example,
    // "1:02:03" gives 3723 and "75:00" gives 4500, while "1:2" and "0:60" fail.
    for (int i = 1; i <= count; ++i)
        if (digits[i] != 2 || parts[i] >= 60)
            return std::nullopt;
    if (count == 1)
        return parts[0] * 60 + parts[1];
    return (parts[0] * 60 + parts[1]) * 60 + parts[2];
}

} // namespace

std::optional<FollowerStatus> parseFollowerLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    // Analysing lines carry the movie's name, so only the prefix is checked and no position is
    // kept.
    if (startsWith(line, "Analysing "))
        return FollowerStatus{FollowerStatus::State::Analysing, -1};
    struct Name
    {
        std::string_view text;
        FollowerStatus::State state;
    };
    static constexpr Name Names[] = {
        {"Listening", FollowerStatus::State::Listening},
        {"Locked", FollowerStatus::State::Locked},
        {"Paused", FollowerStatus::State::Paused},
        {"Lost", FollowerStatus::State::Lost},
    };
    for (const Name& name : Names) {
        if (!startsWith(line, name.text))
            continue;
        std::string_view rest = line.substr(name.text.size());
        if (rest.empty())
            return FollowerStatus{name.state, -1};
        // Any text after a name other than " at CLOCK" rejects the line, so "Locked" matches but
        // "Lockedx" does not.
        if (!startsWith(rest, " at "))
            return std::nullopt;
        const std::optional<std::int64_t> seconds = parseClock(rest.substr(4));
        if (!seconds)
            return std::nullopt;
        return FollowerStatus{name.state, *seconds};
    }
    return std::nullopt;
}

std::string movieClockText(std::int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    // An hour or more shows as h:mm:ss, e.g. 3723 gives "1:02:03"; less shows as zero-padded
    // mm:ss, e.g. 754 gives "12:34".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(seconds / 3600),
                      (long long)(seconds / 60 % 60), (long long)(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", (long long)(seconds / 60),
                      (long long)(seconds % 60));
    return text;
}

std::string followerStatusText(const FollowerStatus& status)
{
    const auto at = [&status](const char* what) {
        return status.positionSeconds < 0
                   ? std::string(what)
                   : std::string(what) + " at " + movieClockText(status.positionSeconds);
    };
    // Only Locked and Paused show a position; Lost drops any position its line carried.
    switch (status.state) {
    case FollowerStatus::State::Analysing:
        return "Analysing the soundtrack";
    case FollowerStatus::State::Listening:
        return "Listening";
    case FollowerStatus::State::Locked:
        return at("Locked");
    case FollowerStatus::State::Paused:
        return at("Paused");
    case FollowerStatus::State::Lost:
        return "Lost";
    }
    // Reached only for a state value outside the enum.
    return "Listening";
}
