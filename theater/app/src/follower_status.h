#pragma once
// The sound follower (the sound_follow helper) says what it does on its output, one line per
// change: "Analysing MOVIE", "Listening", "Locked at 0:03", "Paused at 1:02:03", "Lost at 5:00".
// These turn each such line into the state the tray shows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct FollowerStatus
{
    enum class State
    {
        Analysing,
        Listening,
        Locked,
        Paused,
        Lost,
    };
    State state = State::Listening;
    std::int64_t positionSeconds = -1; // where the movie was at the change; -1 when not said

    bool operator==(const FollowerStatus& other) const
    {
        return state == other.state && positionSeconds == other.positionSeconds;
    }
};

// The status a line of the helper's output says; nothing for any other line (a malformed time
// included).
std::optional<FollowerStatus> parseFollowerLine(std::string_view line);

// What the tray shows: "Analysing the soundtrack", "Listening", "Locked at 12:34",
// "Paused at 1:02:03", "Lost".
std::string followerStatusText(const FollowerStatus& status);

// A movie position as mm:ss, or h:mm:ss from an hour on.
std::string movieClockText(std::int64_t seconds);
