#pragma once
// Records joystick input into the track storage on a time-critical thread while the movie plays.
#include "editor/input_recorder_worker.h"
#include "editor/listener_list.h"
#include "editor/recorder.h"

#include <QObject>
#include <QThread>

#include <memory>
#include <mutex>
#include <vector>

class InputRecorder : public QObject, public IRecorder, public IInputRecorderDevice
{
    Q_OBJECT
public:
    explicit InputRecorder(SDK::ITrackStorage& storage);
    ~InputRecorder() override;

    bool hasDevice() override;
    bool isRecording() override;
    void start(int timeMs, int lengthMs) override;
    void stop() override;
    void setDevice(Ostra::Joystick* device) override;
    void addListener(IRecorderListener* listener) override;
    void removeListener(IRecorderListener* listener) override;
    int sync(std::int64_t playerTimeMs) override;
    std::int64_t currentIndex() override;
    Ostra::Joystick* device() override;
    void setPosition(int ms) override;

    bool read(Ostra::JoystickData& data) override;

private slots:
    void onWorkerThreadError();

private:
    QThread m_thread;
    InputRecorderWorker m_worker;
    std::unique_ptr<Ostra::Joystick> m_device;
    ListenerList<IRecorderListener> m_listeners;
    std::mutex m_deviceMutex;
};
