#pragma once
// Live preview of a device for the recorder configuration: reads the joystick every 10 ms on a
// worker thread and hands each state out by signal.
#include "ostra/joystick.h"

#include <QObject>

#include <atomic>
#include <memory>

class RecordingWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReadPeriodMs = 10;

    explicit RecordingWorker(std::unique_ptr<Ostra::Joystick> device);
    ~RecordingWorker() override;

    // Any thread: the loop ends after its current pass.
    void stop() { m_running = false; }
    bool isRunning() const { return m_running; }

signals:
    void dataRecorded(Ostra::JoystickData data);

public slots:
    void run();

private:
    std::atomic<bool> m_running{false};
    std::unique_ptr<Ostra::Joystick> m_device;
};
