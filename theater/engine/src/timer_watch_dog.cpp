/*
 * Measures the time since the last start() or reset() and checks it on a precise Qt timer every
 * check interval; once that time passes the time-out, the check stops the dog and emits timeout().
 */
#include "timer_watch_dog.h"

#include "ostra/log.h"

#include <QTimerEvent>

TimerWatchDog::TimerWatchDog(std::uint32_t timeoutMs, std::uint32_t checkIntervalMs,
                             QObject* parent)
    : IWatchDog(parent), m_timeoutMs(timeoutMs), m_checkIntervalMs(checkIntervalMs)
{
}

TimerWatchDog::~TimerWatchDog()
{
    stop();
}

void TimerWatchDog::start()
{
    if (m_running)
        return;
    Ostra::logDebug("TimerWatchDog: start");
    m_running = true;
    m_elapsed.restart();
    m_timerId = startTimer(int(m_checkIntervalMs), Qt::PreciseTimer);
}

void TimerWatchDog::stop()
{
    if (!m_running)
        return;
    Ostra::logDebug("TimerWatchDog: stop");
    m_running = false;
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = 0;
}

void TimerWatchDog::reset()
{
    m_elapsed.restart();
}

void TimerWatchDog::timerEvent(QTimerEvent* event)
{
    if (!m_running || event->timerId() != m_timerId || m_elapsed.elapsedMs() <= m_timeoutMs)
        return;
    // Stopping first makes the time-out fire once; later checks need another start().
    stop();
    Ostra::logDebug("TimerWatchDog: send timeout");
    emit timeout();
}
