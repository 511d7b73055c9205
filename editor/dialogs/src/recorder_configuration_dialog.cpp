/*
 * Shows the axis and trigger editors side by side over a shared TrackRoutineConfiguration. When a
 * joystick is given, it also runs a live preview fed by a recording worker on its own thread, and
 * each state the worker records reaches both editors on the GUI thread. OK lets each editor apply
 * its values before the configuration is saved to the editor settings.
 */
#include "recorder_configuration_dialog.h"
#include "recorder_configuration_widgets.h"

#include "editor/editor_settings.h"
#include "editor/recording_worker.h"
#include "editor/routine_configuration.h"
#include "ostra/worker_thread.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

RecorderConfigurationDialog::RecorderConfigurationDialog(TrackRoutineConfiguration& configuration,
                                                         std::unique_ptr<Ostra::Joystick> device,
                                                         QWidget* parent)
    : QDialog(parent), m_configuration(configuration),
      m_axes(new MovementTrackRoutinesConfigurationWidget(configuration, this)),
      m_triggers(new TriggersCfgWidget(configuration, this))
{
    setWindowTitle(tr("Recorder configuration"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout();
    auto* axes = new QGroupBox(tr("Axes"), this);
    (new QVBoxLayout(axes))->addWidget(m_axes);
    auto* triggers = new QGroupBox(tr("Triggers"), this);
    (new QVBoxLayout(triggers))->addWidget(m_triggers);
    columns->addWidget(axes, 1);
    columns->addWidget(triggers);
    layout->addLayout(columns);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this,
            &RecorderConfigurationDialog::onDialogAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Without a device no worker is created, and the editors get no live data.
    if (device) {
        m_preview = std::make_unique<Ostra::WorkerThread<RecordingWorker>>(
            new RecordingWorker(std::move(device)));
        connect(m_preview->worker(), &RecordingWorker::dataRecorded, this,
                &RecorderConfigurationDialog::onDataRecorded, Qt::QueuedConnection);
        // The worker's loop begins only once the thread runs, so this connection is made before
        // start().
        connect(m_preview->thread(), &QThread::started, m_preview->worker(), &RecordingWorker::run);
        m_preview->start();
    }
}

RecorderConfigurationDialog::~RecorderConfigurationDialog()
{
    if (m_preview)
        m_preview->worker()->stop(); // its loop ends, then the thread is told to quit
}

void RecorderConfigurationDialog::onDataRecorded(Ostra::JoystickData state)
{
    m_axes->onDataRecorded(state);
    // The triggers editor is fed by emitting its own signal rather than by a method call.
    emit m_triggers->dataRecorded(state);
}

void RecorderConfigurationDialog::onDialogAccepted()
{
    // Both editors write into the configuration before it is saved; saving first would store the
    // old values.
    m_axes->onDialogAccepted();
    m_triggers->onDialogAccepted();
    m_configuration.save(*EditorSettings::open());
    accept();
}
