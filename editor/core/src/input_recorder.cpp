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
    m_listeners.notify([](IRecorderListener& l) { l.recordingStarting(); });
    if (m_thread.isRunning() || !hasDevice())
        return;
    m_worker.prepare(timeMs, lengthMs);
    m_thread.start(QThread::TimeCriticalPriority);
    m_listeners.notify([](IRecorderListener& l) { l.recordingStarted(); });
}

void InputRecorder::stop()
{
    m_listeners.notify([](IRecorderListener& l) { l.recordingStopping(); });
    if (m_thread.isRunning()) {
        m_worker.halt();
        m_thread.quit();
        m_thread.wait();
    }
    m_listeners.notify([](IRecorderListener& l) { l.recordingStopped(); });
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
    m_listeners.add(listener);
}

void InputRecorder::removeListener(IRecorderListener* listener)
{
    m_listeners.remove(listener);
}

int InputRecorder::sync(std::int64_t playerTimeMs)
{
    const int correction = m_worker.sync(playerTimeMs);
    m_listeners.notify([correction](IRecorderListener& l) { l.syncCorrection(correction); });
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
    m_listeners.notify([](IRecorderListener& l) { l.recordingError(); });
}
