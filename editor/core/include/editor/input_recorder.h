#pragma once
// Records joystick input into the track storage on a time-critical thread while the movie plays.
// Stopping never blocks the caller for long: a recording thread that does not end within
// StopTimeoutMs is reported in the log and left behind, with everything it still uses kept alive,
// and the next recording runs on a fresh thread.
#include "editor/input_recorder_worker.h"
#include "editor/listener_list.h"
#include "editor/recorder.h"

#include <QObject>

#include <memory>

class InputRecorder : public QObject, public IRecorder, public IInputRecorderDevice
{
    Q_OBJECT
public:
    static constexpr int StopTimeoutMs = 100;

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
    class Device; // the joystick, shared with the recording thread
    struct Run;   // one recording thread and its worker

    void createRun();
    void leaveRunBehind();

    SDK::ITrackStorage& m_storage;
    std::shared_ptr<Device> m_device;
    std::unique_ptr<Run> m_run;
    ListenerList<IRecorderListener> m_listeners;
};
