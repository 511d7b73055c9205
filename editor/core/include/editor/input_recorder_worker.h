#pragma once
// The recording loop: one tick per sampling interval on a deadline schedule, each tick one device
// read, a hold over skipped samples and one write per track.
#include "editor/data_gaps_filler.h"
#include "editor/recorder.h"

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

    // Called on the GUI thread before the worker thread starts.
    void prepare(int timeMs, int lengthMs);
    // Ends the loop at its next tick and forgets the position.
    void halt();
    int sync(std::int64_t playerTimeMs);
    void setPosition(int ms);
    std::int64_t currentIndex() const;
    bool isRunning() const { return m_running; }

    // One tick at scheduled time tickMs; false once the recording ends.
    bool tick(std::int64_t tickMs);
    // Anchors the loop as the thread's start does (for driving ticks by hand).
    void arm();

signals:
    void error();

public slots:
    void onStart();

private:
    std::int64_t nowMs() const { return m_clock(); }

    SDK::ITrackStorage& m_storage;
    IInputRecorderDevice& m_device;
    Clock m_clock;
    mutable std::mutex m_mutex;
    std::atomic<bool> m_running{false};
    std::int64_t m_positionMs = -1;
    std::int64_t m_lastTickMs = 0;
    int m_correctionMs = 0;
    std::int64_t m_currentIndex = -1;
    std::int64_t m_lengthMs = 0;
    std::int64_t m_previousIndex = 0;
    DataGapsFiller m_filler;
    Ostra::JoystickData m_state{};
};
