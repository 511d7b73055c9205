#pragma once
// The recording loop: one tick per sampling interval on a deadline schedule, each tick one device
// read, a hold over skipped samples and one write per track. A stop always wins: once halt() is
// called nothing restarts the loop, whenever the thread gets to run. The mutex is never held over
// a device read or a storage write, so the GUI thread never waits for either.
#include "editor/data_gaps_filler.h"
#include "editor/recorder.h"

#include "ostra/local_event.h"
#include "sdk/track_storage.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <mutex>

class InputRecorderWorker : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>; // monotonic ms

    InputRecorderWorker(SDK::ITrackStorage& storage, IInputRecorderDevice& device,
                        Clock clock = Clock());

    // Called on the GUI thread before the worker thread starts; clears an earlier halt.
    void prepare(int timeMs, int lengthMs);
    // Any thread: ends the loop at once (a sleep between ticks is cut short) or keeps it from
    // starting, and forgets the position. Only prepare() undoes it.
    void halt();
    int sync(std::int64_t playerTimeMs);
    void setPosition(int ms);
    std::int64_t currentIndex() const;
    bool isRunning() const { return m_running; }

    // One tick at scheduled time tickMs; false once the recording ends. While the device does not
    // answer (unplugged), the clock runs on and nothing is written; writing resumes when it
    // answers again.
    bool tick(std::int64_t tickMs);
    // Anchors the loop as the thread's start does (for driving ticks by hand); after a halt the
    // loop stays stopped.
    void arm();

signals:
    // The device did not answer when the recording started; the loop has ended.
    void error();

public slots:
    void onStart();

private:
    std::int64_t nowMs() const { return m_clock(); }
    void noteDeviceAnswer(bool answered, std::int64_t index);

    SDK::ITrackStorage& m_storage;
    IInputRecorderDevice& m_device;
    Clock m_clock;
    mutable std::mutex m_mutex;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false}; // set by halt(), cleared by prepare() alone
    Ostra::LocalEvent m_wake;                 // cuts the sleep between two ticks short
    std::int64_t m_intervalMs = 1;            // the storage's sampling interval at prepare()
    bool m_deviceAway = false;                // worker thread only
    std::int64_t m_positionMs = -1;
    std::int64_t m_lastTickMs = 0;
    int m_correctionMs = 0;
    std::int64_t m_currentIndex = -1;
    std::int64_t m_lengthMs = 0;
    std::int64_t m_previousIndex = 0;
    DataGapsFiller m_filler;
    Ostra::JoystickData m_state{};
};
