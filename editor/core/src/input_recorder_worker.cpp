#include "editor/input_recorder_worker.h"

#include "thread_priority.h"

#include "ostra/clock.h"
#include "ostra/log.h"

#include <QThread>

InputRecorderWorker::InputRecorderWorker(SDK::ITrackStorage& storage, IInputRecorderDevice& device,
                                         Clock clock)
    : m_storage(storage), m_device(device), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return static_cast<std::int64_t>(Ostra::now()); };
}

void InputRecorderWorker::prepare(int timeMs, int lengthMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int64_t interval = m_storage.interval() ? m_storage.interval() : 1;
    m_positionMs = timeMs;
    m_previousIndex = timeMs / interval;
    m_lengthMs = lengthMs;
    m_currentIndex = -1;
}

void InputRecorderWorker::halt()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_positionMs = -1;
    m_currentIndex = -1;
    m_correctionMs = 0;
}

int InputRecorderWorker::sync(std::int64_t playerTimeMs)
{
    if (!m_running) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_correctionMs;
    }
    const std::int64_t now = nowMs();
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int64_t newPosition = m_lastTickMs - now + playerTimeMs;
    m_correctionMs = static_cast<int>(m_positionMs - newPosition);
    m_positionMs = newPosition;
    return m_correctionMs;
}

void InputRecorderWorker::setPosition(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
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
    m_lastTickMs = nowMs() + m_storage.interval();
    m_running = true;
}

bool InputRecorderWorker::tick(std::int64_t tickMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_positionMs == -1) {
        m_lastTickMs = tickMs;
        return m_running;
    }
    if (!m_device.read(m_state)) {
        m_running = false;
        emit error();
        return false;
    }
    const std::int64_t interval = m_storage.interval() ? m_storage.interval() : 1;
    const std::int64_t position = m_positionMs + (nowMs() - m_lastTickMs);
    const std::int64_t index = position / interval;
    if (index - m_previousIndex > 1) { // only a late tick leaves samples to hold
        m_filler.setRange(m_previousIndex, index);
        for (int id : m_storage.trackIds())
            m_storage.applyTransformation(m_filler, id);
    }
    if (position < m_lengthMs && index <= INT32_MAX)
        m_storage.record(m_state, static_cast<int>(index));
    m_previousIndex = index;
    m_positionMs += tickMs - m_lastTickMs;
    m_lastTickMs = tickMs;
    m_currentIndex = index;
    return m_running;
}

void InputRecorderWorker::onStart()
{
    if (m_running)
        return;
    arm();
    Ostra::JoystickData probe{};
    if (!m_device.read(probe)) {
        m_running = false;
        emit error();
        return;
    }
    Ostra::logDebug("InputRecorderWorker: recording at %s priority", raiseCurrentThreadPriority());
    Ostra::TimerResolutionGuard timerGuard;
    Ostra::Stopwatch stopwatch;
    const std::int64_t periodUs =
        std::int64_t(m_storage.interval() ? m_storage.interval() : 1) * 1000;
    const std::int64_t startMs = nowMs();
    std::int64_t deadlineUs = 0;
    while (tick(startMs + deadlineUs / 1000)) {
        deadlineUs += periodUs;
        if (deadlineUs > std::int64_t(stopwatch.elapsedUs()))
            stopwatch.sleepUntilUs(std::uint64_t(deadlineUs));
    }
}
