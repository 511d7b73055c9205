/*
 * Samples an input device at a fixed interval on its own thread and writes each answer into the
 * track storage at the sample index for the current playback position. prepare sets the interval
 * and start position and clears the flags before a run. onStart then arms the worker, probes the
 * device once and calls tick on a deadline schedule until tick returns false or halt wakes the
 * sleep. sync, setPosition, halt and currentIndex come from other threads and share the position,
 * indices and running flag under m_mutex. m_stopRequested is checked both before and under that
 * lock.
 */
#include "editor/input_recorder_worker.h"

#include "ostra/clock.h"
#include "ostra/log.h"
#include "ostra/thread_priority.h"

#include <QThread>

InputRecorderWorker::InputRecorderWorker(SDK::ITrackStorage& storage, IInputRecorderDevice& device,
                                         Clock clock)
    : m_storage(storage), m_device(device), m_clock(std::move(clock))
{
    // An empty clock falls back to Ostra::now().
    if (!m_clock)
        m_clock = [] { return static_cast<std::int64_t>(Ostra::now()); };
}

void InputRecorderWorker::prepare(int timeMs, int lengthMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A zero storage interval counts as 1 ms so the divisions below never divide by zero; timeMs
    // 1000 with interval 10 gives previous index 100.
    m_intervalMs = m_storage.interval() ? m_storage.interval() : 1;
    m_positionMs = timeMs;
    m_previousIndex = timeMs / m_intervalMs;
    m_lengthMs = lengthMs;
    // -1 stands for no sample reached yet in this run.
    m_currentIndex = -1;
    m_deviceAway = false;
    // The wake event and both flags are cleared so a halt from an earlier run does not end this
    // one at once.
    m_wake.reset();
    m_running = false;
    m_stopRequested = false;
}

void InputRecorderWorker::halt()
{
    // The flag and wake event are set before the lock is taken, so a loop sleeping in sleepUntilUs
    // wakes without waiting for the mutex.
    m_stopRequested = true;
    m_wake.set();
    // Under the lock: an arm() in progress either sees the request or is overruled here.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    // A position of -1 makes any tick that still runs only move its tick time and write nothing.
    m_positionMs = -1;
    m_currentIndex = -1;
    m_correctionMs = 0;
}

int InputRecorderWorker::sync(std::int64_t playerTimeMs)
{
    // While not running, only the last correction is reported and the position is left alone.
    if (!m_running) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_correctionMs;
    }
    const std::int64_t now = nowMs();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The position is restated as of the last tick: last tick 1000, now 1004 and player time 5004
    // give 5000.
    const std::int64_t newPosition = m_lastTickMs - now + playerTimeMs;
    // The correction is positive when the recorder had run ahead of the player.
    m_correctionMs = static_cast<int>(m_positionMs - newPosition);
    m_positionMs = newPosition;
    return m_correctionMs;
}

void InputRecorderWorker::setPosition(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Moving the previous index along with the position keeps the next tick from filling the gap
    // between the old place and the new one.
    const std::int64_t interval = m_storage.interval() ? m_storage.interval() : 1;
    m_positionMs = ms;
    m_previousIndex = ms / interval;
}

std::int64_t InputRecorderWorker::currentIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentIndex;
}

void InputRecorderWorker::arm()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The reference tick time is set one interval past now.
    m_lastTickMs = nowMs() + m_intervalMs;
    // A halt that came before the thread got here stays in force.
    m_running = !m_stopRequested;
}

bool InputRecorderWorker::tick(std::int64_t tickMs)
{
    // This early return skips the device read once a halt has come.
    if (m_stopRequested)
        return false;
    Ostra::JoystickData state{};
    // The device is read outside the lock, so a slow read does not hold up sync or halt.
    const bool answered = m_device.read(state);
    std::int64_t fillFrom = 0;
    std::int64_t index = 0;
    bool fill = false;
    bool write = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked again because a halt may have come during the read.
        if (m_stopRequested)
            return false;
        if (m_positionMs == -1) {
            m_lastTickMs = tickMs;
            return m_running;
        }
        // Adding the time since the last tick lets a late tick land on the index of the real time:
        // position 1000, last tick 500, now 530 and interval 10 give position 1030 and index 103.
        const std::int64_t position = m_positionMs + (nowMs() - m_lastTickMs);
        index = position / m_intervalMs;
        fillFrom = m_previousIndex;
        // Only a late tick leaves samples to hold; the samples of a time without the device keep
        // what they held (the previous index moves on meanwhile, so nothing is held over them).
        fill = answered && index - m_previousIndex > 1;
        // Writes stop at the recording length, and indices that do not fit the int taken by record
        // are skipped.
        write = answered && position < m_lengthMs && index <= INT32_MAX;
        m_previousIndex = index;
        // The position advances by the scheduled tick spacing, not by the clock, so sync's
        // correction stays measured against the schedule.
        m_positionMs += tickMs - m_lastTickMs;
        m_lastTickMs = tickMs;
        m_currentIndex = index;
    }
    noteDeviceAnswer(answered, index);
    if (fill) {
        m_filler.setRange(fillFrom, index);
        for (int id : m_storage.trackIds())
            m_storage.applyTransformation(m_filler, id);
    }
    if (write) {
        // The state is copied into the member before record is given it.
        m_state = state;
        m_storage.record(m_state, static_cast<int>(index));
    }
    return m_running;
}

void InputRecorderWorker::noteDeviceAnswer(bool answered, std::int64_t index)
{
    // Only a change is logged: a device answering while not marked away, or silent while already
    // away, returns here.
    if (answered == !m_deviceAway)
        return;
    m_deviceAway = !answered;
    if (m_deviceAway)
        Ostra::logWarning("InputRecorderWorker: the device does not answer at sample %lld; the "
                          "recording goes on and writes again once it is back",
                          static_cast<long long>(index));
    else
        Ostra::logWarning("InputRecorderWorker: the device is back at sample %lld",
                          static_cast<long long>(index));
}

void InputRecorderWorker::onStart()
{
    // A second start while a run is going is ignored.
    if (m_running)
        return;
    arm();
    if (!m_running)
        return; // stopped before the thread got here
    Ostra::JoystickData probe{};
    // A device silent at the start ends the run; error is emitted only when no halt caused the
    // stop.
    if (!m_device.read(probe)) {
        m_running = false;
        if (!m_stopRequested)
            emit error();
        return;
    }
    Ostra::logDebug("InputRecorderWorker: recording at %s priority",
                    Ostra::raiseCurrentThreadPriority());
    Ostra::TimerResolutionGuard timerGuard;
    Ostra::Stopwatch stopwatch;
    // Deadlines are counted in microseconds from startMs, and each tick is given startMs plus its
    // deadline, so tick times follow the schedule; a deadline already passed skips the sleep, so
    // late ticks run back to back.
    const std::int64_t periodUs = m_intervalMs * 1000;
    const std::int64_t startMs = nowMs();
    std::int64_t deadlineUs = 0;
    while (tick(startMs + deadlineUs / 1000)) {
        deadlineUs += periodUs;
        if (deadlineUs > std::int64_t(stopwatch.elapsedUs()) &&
            !stopwatch.sleepUntilUs(std::uint64_t(deadlineUs), &m_wake))
            return; // halted
    }
}
