#include "editor/input_recorder.h"

#include "ostra/joystick.h"
#include "ostra/log.h"

#include <QThread>

#include <mutex>
#include <vector>

// The joystick the worker reads. A new device replaces the slot as a whole, so the GUI thread
// never waits for a read in progress; the slot before is closed by whoever lets go of it last.
class InputRecorder::Device : public IInputRecorderDevice
{
public:
    // opened false: the first read opens it (on the reading thread).
    void set(std::unique_ptr<Ostra::Joystick> joystick, bool opened)
    {
        std::shared_ptr<Slot> slot;
        if (joystick) {
            slot = std::make_shared<Slot>();
            slot->joystick = std::move(joystick);
            slot->opened = opened;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_slot.swap(slot);
    }

    Ostra::Joystick* get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_slot ? m_slot->joystick.get() : nullptr;
    }

    // True while a read holds the joystick (possibly one that never returns).
    bool isReading() const
    {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot = m_slot;
        }
        if (!slot || !slot->readMutex.try_lock())
            return slot != nullptr;
        slot->readMutex.unlock();
        return false;
    }

    bool read(Ostra::JoystickData& data) override
    {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot = m_slot;
        }
        if (!slot)
            return false;
        std::lock_guard<std::mutex> lock(slot->readMutex); // one thread at a time on a joystick
        if (!slot->opened) {
            slot->opened = true;
            if (!slot->joystick->open(false, false))
                Ostra::logError("Failed to open recording device!");
        }
        return slot->joystick->read(data);
    }

private:
    struct Slot
    {
        ~Slot() { joystick->close(); }
        std::mutex readMutex;
        std::unique_ptr<Ostra::Joystick> joystick;
        bool opened = false;
    };

    mutable std::mutex m_mutex; // guards m_slot only, never held over a device call
    std::shared_ptr<Slot> m_slot;
};

struct InputRecorder::Run
{
    Run(SDK::ITrackStorage& storage, std::shared_ptr<Device> sharedDevice)
        : device(std::move(sharedDevice)), worker(storage, *device)
    {
        worker.moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, &worker, &InputRecorderWorker::onStart);
    }

    std::shared_ptr<Device> device;
    QThread thread;
    InputRecorderWorker worker;
};

InputRecorder::InputRecorder(SDK::ITrackStorage& storage)
    : m_storage(storage), m_device(std::make_shared<Device>())
{
    createRun();
}

InputRecorder::~InputRecorder()
{
    stop();
}

void InputRecorder::createRun()
{
    m_run = std::make_unique<Run>(m_storage, m_device);
    // Only the current run's errors count: one left behind may still report long after.
    connect(
        &m_run->worker, &InputRecorderWorker::error, this,
        [this, run = m_run.get()] {
            if (run == m_run.get())
                onWorkerThreadError();
        },
        Qt::QueuedConnection);
}

void InputRecorder::leaveRunBehind()
{
    Ostra::logError("InputRecorder: the recording thread did not end within %d ms; it is left "
                    "behind and the next recording runs on a new one",
                    StopTimeoutMs);
    // Never freed: the thread may come back at any time and use its worker, its QThread and the
    // device it reads (its run holds that). Once halted, it writes no sample any more.
    static std::mutex mutex;
    static auto* leftBehind = new std::vector<std::unique_ptr<Run>>;
    {
        std::lock_guard<std::mutex> lock(mutex);
        leftBehind->push_back(std::move(m_run));
    }
    // A thread stuck inside a read keeps the device to itself: the next recording opens the same
    // device afresh. Otherwise both threads may share it (one read at a time).
    if (m_device->isReading()) {
        Ostra::Joystick* joystick = m_device->get();
        const QString identifier = joystick->identifier();
        m_device = std::make_shared<Device>();
        m_device->set(std::make_unique<Ostra::Joystick>(identifier), false);
    }
    createRun();
}

bool InputRecorder::hasDevice()
{
    return m_device->get() != nullptr;
}

bool InputRecorder::isRecording()
{
    return m_run->thread.isRunning();
}

void InputRecorder::start(int timeMs, int lengthMs)
{
    m_listeners.notify([](IRecorderListener& l) { l.recordingStarting(); });
    if (isRecording() || !hasDevice())
        return;
    m_run->worker.prepare(timeMs, lengthMs);
    m_run->thread.start(QThread::TimeCriticalPriority);
    m_listeners.notify([](IRecorderListener& l) { l.recordingStarted(); });
}

void InputRecorder::stop()
{
    m_listeners.notify([](IRecorderListener& l) { l.recordingStopping(); });
    if (isRecording()) {
        m_run->worker.halt();
        m_run->thread.quit();
        if (!m_run->thread.wait(StopTimeoutMs))
            leaveRunBehind();
    }
    m_listeners.notify([](IRecorderListener& l) { l.recordingStopped(); });
}

void InputRecorder::setDevice(Ostra::Joystick* device)
{
    std::unique_ptr<Ostra::Joystick> joystick(device);
    if (joystick && !joystick->open(false, false))
        Ostra::logError("Failed to open recording device!");
    m_device->set(std::move(joystick), true);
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
    const int correction = m_run->worker.sync(playerTimeMs);
    m_listeners.notify([correction](IRecorderListener& l) { l.syncCorrection(correction); });
    return correction;
}

std::int64_t InputRecorder::currentIndex()
{
    return m_run->worker.currentIndex();
}

Ostra::Joystick* InputRecorder::device()
{
    return m_device->get();
}

void InputRecorder::setPosition(int ms)
{
    m_run->worker.setPosition(ms);
}

bool InputRecorder::read(Ostra::JoystickData& data)
{
    return m_device->read(data);
}

void InputRecorder::onWorkerThreadError()
{
    m_listeners.notify([](IRecorderListener& l) { l.recordingError(); });
}
