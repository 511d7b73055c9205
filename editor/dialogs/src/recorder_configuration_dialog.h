#pragma once
// "Recorder configuration": the axis and trigger settings with the chosen device's live input,
// read on a worker thread while the dialog is open; OK stores everything in the settings.
#include "ostra/joystick_data.h"

#include <QDialog>

#include <memory>

class MovementTrackRoutinesConfigurationWidget;
class RecordingWorker;
class TrackRoutineConfiguration;
class TriggersCfgWidget;
namespace Ostra {
class Joystick;
template <typename T> class WorkerThread;
} // namespace Ostra

class RecorderConfigurationDialog : public QDialog
{
    Q_OBJECT
public:
    // `device` may be null: the dialog then shows no live input.
    RecorderConfigurationDialog(TrackRoutineConfiguration& configuration,
                                std::unique_ptr<Ostra::Joystick> device, QWidget* parent = nullptr);
    ~RecorderConfigurationDialog() override;

public slots:
    void onDataRecorded(Ostra::JoystickData state);
    void onDialogAccepted();

private:
    TrackRoutineConfiguration& m_configuration;
    MovementTrackRoutinesConfigurationWidget* m_axes;
    TriggersCfgWidget* m_triggers;
    std::unique_ptr<Ostra::WorkerThread<RecordingWorker>> m_preview;
};
