/*
 * Holds the newest waiting notification text and releases it at most once per MinimumGapMs, timed
 * by the injected clock; motionLoadedNotification turns a motion path load result into such a
 * text.
 */
#include "notification_throttle.h"

#include <QCoreApplication>

QString NotificationThrottle::takeDue(bool notificationsEnabled)
{
    if (!notificationsEnabled || m_pending.isEmpty())
        return QString();
    const std::int64_t now = m_clock();
    // The first text goes out at once. Example: after one shown at 1000 ms, a call at 6000 keeps
    // waiting (gap 5000 < 5001) and one at 6001 shows it.
    if (m_shownBefore && now - m_lastShownAtMs < MinimumGapMs)
        return QString();
    m_shownBefore = true;
    m_lastShownAtMs = now;
    QString due;
    // Swapping leaves the pending text empty, so a text is handed out only once.
    due.swap(m_pending);
    return due;
}

QString motionLoadedNotification(int finishResult, const QString& motionFile)
{
    switch (finishResult) {
    case 0:
        return motionFile;
    case 1:
        return QCoreApplication::translate("AppContext",
                                           "Motion track does not match to current movie");
    case 2:
        return QCoreApplication::translate("AppContext", "Failed to load motion track");
    case 3:
        return QCoreApplication::translate("AppContext", "Motion track not found");
    case 5:
        return QCoreApplication::translate("AppContext",
                                           "Movie path is too long to find its motion track");
    // Any other result, 4 among them, gets "N/A".
    default:
        return QCoreApplication::translate("AppContext", "N/A");
    }
}
