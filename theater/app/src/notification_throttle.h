#pragma once
// Tray notifications about motion path loading: at most one every five seconds, and only the
// latest text survives while waiting.
#include <QString>
#include <cstdint>
#include <functional>

class NotificationThrottle
{
public:
    using ClockMs = std::function<std::int64_t()>; // a monotonic clock in milliseconds
    static constexpr std::int64_t MinimumGapMs = 5001;

    explicit NotificationThrottle(ClockMs clock) : m_clock(std::move(clock)) {}

    // Replaces whatever is waiting.
    void setPending(const QString& text) { m_pending = text; }
    const QString& pending() const { return m_pending; }

    // Called by a periodic timer: the text to show now, or an empty string. While notifications
    // are disabled nothing is shown and the pending text is kept.
    QString takeDue(bool notificationsEnabled);

private:
    ClockMs m_clock;
    QString m_pending;
    bool m_shownBefore = false;
    std::int64_t m_lastShownAtMs = 0;
};

// The notification text for a motion path load result (0 loaded, 1 mismatch, 2 failed,
// 3 not found).
QString motionLoadedNotification(int finishResult, const QString& motionFile);
