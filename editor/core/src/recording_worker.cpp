/*
 * Reads a joystick every ReadPeriodMs and emits each state it reads until m_running is cleared,
 * opening the device at the start and closing it at the end.
 */
#include "editor/recording_worker.h"

#include <QThread>

RecordingWorker::RecordingWorker(std::unique_ptr<Ostra::Joystick> device)
    : m_device(std::move(device))
{
    Ostra::registerJoystickMetaType();
    if (m_device)
        m_device->setParent(nullptr);
}

RecordingWorker::~RecordingWorker() = default;

void RecordingWorker::run()
{
    // A second run while one is going returns at once.
    if (m_running.exchange(true))
        return;
    if (!m_device || !m_device->open(false, false)) {
        // A failed open clears the flag so run can be tried again.
        m_running = false;
        return;
    }
    while (m_running) {
        Ostra::JoystickData state{};
        if (m_device->read(state))
            emit dataRecorded(state);
        QThread::msleep(ReadPeriodMs);
    }
    m_device->close();
}
