// The main window's set-up flows: the recording device, the recorder configuration, the tracks
// and the VLC integration through Rivelle.
#include "editor_main_window.h"
#include "recorder_configuration_dialog.h"
#include "recorder_list_dialog.h"
#include "tracks_configuration_dialog.h"

#include "editor/editor_settings.h"
#include "ostra/joystick.h"
#include "ostra/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>

#include <memory>

// Refused while recording. The device list opens on the stored identifier; a cancel or an empty
// choice keeps both the setting and the recorder's device, otherwise the setting is stored first
// and then a new Joystick for that identifier is given to the recorder.
void EditorMainWindow::onShowRecordingDeviceDialog()
{
    if (m_controller.isRecording()) {
        QMessageBox::information(this, tr("Motion path recorder"),
                                 tr("Recording is in progress. If you want to change recording "
                                    "device, please stop recording first."));
        return;
    }
    const QString current =
        EditorSettings::open()->value(EditorSettings::RecordingDeviceInfo).toString();
    RecorderListDialog dialog(&Ostra::Joystick::devices, current, this);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedIdentifier().isEmpty())
        return;
    EditorSettings::open()->setValue(EditorSettings::RecordingDeviceInfo,
                                     dialog.selectedIdentifier());
    m_controller.recorder().setDevice(new Ostra::Joystick(dialog.selectedIdentifier()));
}

void EditorMainWindow::showRecorderConfigurationDialog()
{
    const QString identifier =
        EditorSettings::open()->value(EditorSettings::RecordingDeviceInfo).toString();
    // A preview device is made only when an identifier is stored; the dialog receives it, or an
    // empty pointer, by move.
    std::unique_ptr<Ostra::Joystick> preview;
    if (!identifier.isEmpty())
        preview = std::make_unique<Ostra::Joystick>(identifier);
    RecorderConfigurationDialog dialog(m_controller.routineConfiguration(), std::move(preview),
                                       this);
    dialog.exec();
}

void EditorMainWindow::showTracksConfigurationDialog()
{
    std::vector<int> enabled;
    for (int id : m_controller.trackIds()) {
        if (m_controller.storage().isTrackEnabled(id))
            enabled.push_back(id);
    }
    // The dialog starts from the enabled tracks; confirmTrackRemoval then keeps, sorted, any
    // unchecked track with motion whose removal the user declines.
    TracksConfigurationDialog dialog(enabled, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_controller.setTrackTypes(confirmTrackRemoval(dialog.checkedTracks()));
    refreshAfterOperation();
}

void EditorMainWindow::onIntegrateRivelle()
{
    const QString rivelle =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Rivelle"));
    // Runs Rivelle from the application's folder and blocks until it ends; the exit code, negative
    // when it could not start or crashed, is only logged.
    const int exitCode = QProcess::execute(rivelle, {QStringLiteral("--install-vlc-plugin")});
    Ostra::logDebug("EditorMainWindow: Rivelle --install-vlc-plugin ended with %d", exitCode);
}
