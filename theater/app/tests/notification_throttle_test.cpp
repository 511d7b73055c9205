/*
 * Drives NotificationThrottle with a clock of the test's own. Timeline holds the time the throttle
 * reads and steps it like a 100 ms timer, collecting every text takeDue hands out, tagged with the
 * time it came. Tests set pending notifications between ticks and compare the collected list.
 */
#include "notification_throttle.h"

#include <gtest/gtest.h>

namespace {

struct Timeline
{
    std::int64_t nowMs = 1000;
    // The lambda reads nowMs at each call, so moving nowMs moves the throttle's clock; nowMs is
    // declared first and so is set before throttle is built.
    NotificationThrottle throttle{[this] { return nowMs; }};

    // Runs the 100 ms timer until untilMs; returns "time:text" of everything shown.
    std::vector<std::string> tickUntil(std::int64_t untilMs, bool enabled = true)
    {
        std::vector<std::string> shown;
        // untilMs itself is ticked, and nowMs ends one step past it: from 1000, tickUntil(1000)
        // ticks once and leaves nowMs at 1100.
        for (; nowMs <= untilMs; nowMs += 100) {
            const QString text = throttle.takeDue(enabled);
            if (!text.isEmpty())
                shown.push_back(std::to_string(nowMs) + ":" + text.toStdString());
        }
        return shown;
    }
};

TEST(NotificationThrottle, ThreeResultsInTwoSecondsShowFirstAtOnceThenOnlyTheLast)
{
    Timeline t;
    t.throttle.setPending(motionLoadedNotification(0, QStringLiteral("/films/a.sph")));
    auto shown = t.tickUntil(1000);
    t.nowMs = 2000;
    t.throttle.setPending(motionLoadedNotification(3, QString()));
    t.nowMs = 2900;
    t.throttle.setPending(motionLoadedNotification(1, QString()));
    for (const auto& s : t.tickUntil(12000))
        shown.push_back(s);
    // The first text shows at once; of the two set soon after, only the last comes out, at 6100.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"1000:/films/a.sph",
                                        "6100:Motion track does not match to current movie"}));
}

TEST(NotificationThrottle, DisabledKeepsTheLatestTextUntilEnabled)
{
    Timeline t;
    t.throttle.setPending(motionLoadedNotification(2, QString()));
    t.throttle.setPending(motionLoadedNotification(7, QString()));
    EXPECT_TRUE(t.tickUntil(30000, false).empty());
    // Disabled ticks hand nothing out, yet the latest text stays pending.
    EXPECT_EQ(t.throttle.pending(), QStringLiteral("N/A"));
    EXPECT_EQ(t.tickUntil(30000 + 100), (std::vector<std::string>{"30100:N/A"}));
}

} // namespace
