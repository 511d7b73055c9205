#include "editor/input_recorder.h"

#include "ostra/joystick.h"
#include "ostra/log.h"

#include <algorithm>

InputRecorder::InputRecorder(SDK::ITrackStorage& storage) : m_worker(storage, *this)
{
    m_worker.moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, &m_worker, &InputRecorderWorker::onStart);
    connect(&m_worker, &InputRecorderWorker::error, this, &InputRecorder::onWorkerThreadError,
            Qt::QueuedConnection);
}

InputRecorder::~InputRecorder()
{
    stop();
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (m_device)
        m_device->close();
}

template <typename Call> void InputRecorder::notify(Call call)
{
    const auto listeners = m_listeners; // a listener may remove itself
    for (IRecorderListener* listener : listeners)
        call(*listener);
}

bool InputRecorder::hasDevice()
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    return m_device != nullptr;
}

bool InputRecorder::isRecording()
{
    return m_thread.isRunning();
}

void InputRecorder::start(int timeMs, int lengthMs)
{
    notify([](IRecorderListener& l) { l.recordingStarting(); });
    if (m_thread.isRunning() || !hasDevice())
        return;
    m_worker.prepare(timeMs, lengthMs);
    m_thread.start(QThread::TimeCriticalPriority);
    notify([](IRecorderListener& l) { l.recordingStarted(); });
}

void InputRecorder::stop()
{
    notify([](IRecorderListener& l) { l.recordingStopping(); });
    if (m_thread.isRunning()) {
        m_worker.halt();
        m_thread.quit();
        m_thread.wait();
    }
    notify([](IRecorderListener& l) { l.recordingStopped(); });
}

void InputRecorder::setDevice(Ostra::Joystick* device)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (m_device)
        m_device->close();
    m_device.reset(device);
    if (m_device && !m_device->open(false, false))
        Ostra::logError("Failed to open recording device!");
}

void InputRecorder::addListener(IRecorderListener* listener)
{
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void InputRecorder::removeListener(IRecorderListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

int InputRecorder::sync(std::int64_t playerTimeMs)
{
    const int correction = m_worker.sync(playerTimeMs);
    notify([correction](IRecorderListener& l) { l.syncCorrection(correction); });
    return correction;
}

std::int64_t InputRecorder::currentIndex()
{
    return m_worker.currentIndex();
}

Ostra::Joystick* InputRecorder::device()
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    return m_device.get();
}

void InputRecorder::setPosition(int ms)
{
    m_worker.setPosition(ms);
}

bool InputRecorder::read(Ostra::JoystickData& data)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    return m_device && m_device->read(data);
}

void InputRecorder::onWorkerThreadError()
{
    notify([](IRecorderListener& l) { l.recordingError(); });
}
