/*
 * Checks that parseFollowerLine turns each line the helper prints into a state and a count of
 * seconds, and that followerStatusText turns that status into the tray's text. One table drives
 * both checks. A row either expects no status at all, or a status compared whole with its state
 * and seconds, followed by its text. Seconds of -1 mark a line that carries no time.
 */
#include "follower_status.h"

#include <gtest/gtest.h>

namespace {

using State = FollowerStatus::State;

// Each line the helper prints, and lines it must not be mistaken for, with what the tray shows.
TEST(FollowerStatus, HelperLinesBecomeTheTraysText)
{
    // The state, seconds and shown fields matter only when known is true; rejected rows fill them
    // with placeholders that are never compared.
    const struct
    {
        const char* line;
        bool known;
        State state;
        std::int64_t seconds;
        const char* shown;
    } cases[] = {
        {"Analysing /home/user/Film one.mp4\n", true, State::Analysing, -1,
         "Analysing the soundtrack"},
        {"Listening\n", true, State::Listening, -1, "Listening"},
        {"Listening at 0:07\r\n", true, State::Listening, 7, "Listening"},
        {"Locked at 0:03", true, State::Locked, 3, "Locked at 00:03"},
        {"Locked at 12:34\n", true, State::Locked, 754, "Locked at 12:34"},
        {"Locked at 59:59", true, State::Locked, 3599, "Locked at 59:59"},
        // The helper counts minutes on past the hour; the tray shows hours.
        {"Locked at 62:05", true, State::Locked, 3725, "Locked at 1:02:05"},
        {"Locked at 1:02:05", true, State::Locked, 3725, "Locked at 1:02:05"},
        {"Locked at 125:00:00", true, State::Locked, 450000, "Locked at 125:00:00"},
        {"Paused at 0:10", true, State::Paused, 10, "Paused at 00:10"},
        {"Lost at 5:00", true, State::Lost, 300, "Lost"},
        {"Lost", true, State::Lost, -1, "Lost"},
        // Anything else is no status.
        {"", false, State::Listening, -1, ""},
        {"Locked at", false, State::Listening, -1, ""},
        {"Locked at ", false, State::Listening, -1, ""},
        {"Locked at 3", false, State::Listening, -1, ""},
        {"Locked at 1:60", false, State::Listening, -1, ""},
        {"Locked at 1:5", false, State::Listening, -1, ""},
        {"Locked at 1:005", false, State::Listening, -1, ""},
        {"Locked at :05", false, State::Listening, -1, ""},
        {"Locked at 1::05", false, State::Listening, -1, ""},
        {"Locked at 1:02:03:04", false, State::Listening, -1, ""},
        {"Locked at -1:05", false, State::Listening, -1, ""},
        {"Locked at 99999999999999999999999:00", false, State::Listening, -1, ""},
        {"Locked at 1:05 soon", false, State::Listening, -1, ""},
        {"Lockedness", false, State::Listening, -1, ""},
        {"sound_follow: no such source", false, State::Listening, -1, ""},
        {"Analysing", false, State::Listening, -1, ""},
    };
    for (const auto& c : cases) {
        const std::optional<FollowerStatus> status = parseFollowerLine(c.line);
        // ASSERT ends the test on a mismatch, so a missing status never reaches the dereference
        // below; streaming c.line names the failing row.
        ASSERT_EQ(status.has_value(), c.known) << c.line;
        if (!status)
            continue;
        // Seconds are summed from the fields, for example "Locked at 12:34" gives 12*60+34 = 754,
        // and "62:05" gives 3725, which the text then shows as 1:02:05.
        EXPECT_EQ(*status, (FollowerStatus{c.state, c.seconds})) << c.line;
        EXPECT_EQ(followerStatusText(*status), c.shown) << c.line;
    }
}

} // namespace
