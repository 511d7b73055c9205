// The main window's file flows: open a video (or a new motion-only path), new, open, save and
// resize a motion path, each behind the busy dialog, with the unsaved-work question first.
#include "duration_dialog.h"
#include "editor_main_window.h"
#include "waveform_lane.h"

#include "editor/autosaver.h"
#include "editor/editor_settings.h"
#include "ostra/dialog_folder.h"
#include "sdk/funscript.h"
#include "sdk/motion_path_file.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The native suffix. LegacySuffix is accepted when loading, but saving always writes NativeSuffix.
const char* const NativeSuffix = "sph";
const char* const LegacySuffix = "mph";

} // namespace

std::vector<int> EditorMainWindow::trackTypesForNewPath() const
{
    std::vector<int> tracks = m_controller.trackIds();
    // With no tracks present, a new path gets track ids 0 through 6.
    if (tracks.empty())
        tracks = {0, 1, 2, 3, 4, 5, 6};
    return tracks;
}

// Returns Continue when nothing is modified or the user answers No, and Cancel to stop. It returns
// Saving when a save has started, and afterSave then reruns the caller's flow from
// finishTrackStorageSaving. That is why every caller stops on anything but Continue.
EditorMainWindow::UnsavedChoice EditorMainWindow::offerToSave(std::function<void()> afterSave)
{
    if (!m_controller.isModified())
        return UnsavedChoice::Continue;
    const auto answer =
        QMessageBox::warning(this, tr("Unsaved motion path"),
                             tr("You have unsaved motion path. Would you like to save it now?"),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::No) {
        m_autosaver->discard(); // the author gave the changes up
        return UnsavedChoice::Continue;
    }
    // Anything other than Yes or No, that is Cancel or closing the box, stops the caller's flow.
    if (answer != QMessageBox::Yes)
        return UnsavedChoice::Cancel;
    // Stored before onSaveMotionPath starts the save, because the save's finish callback is where
    // it is taken back.
    m_afterSave = std::move(afterSave);
    onSaveMotionPath(false);
    return UnsavedChoice::Saving;
}

void EditorMainWindow::openVideoSource(const QVariant& source, const QString& message)
{
    const std::vector<int> tracks = trackTypesForNewPath();
    m_operations.run(
        message,
        [this, source, tracks](BaseLoader::Completion done) {
            return std::make_unique<VideoLoader>(source, tracks, m_controller, std::move(done));
        },
        [this](bool success) { finishVideoLoading(success); });
}

void EditorMainWindow::onVideoOpen()
{
    endRecording();
    if (motionOnly()) {
        // After a save, onVideoOpen is called again and passes through this check once more.
        if (offerToSave([this] { onVideoOpen(); }) != UnsavedChoice::Continue)
            return;
        // In motion-only mode the source is a duration rather than a file. It is remembered in the
        // settings and passed on as a qlonglong.
        const int previous =
            EditorSettings::open()
                ->value(EditorSettings::MotionDuration, EditorSettings::DefaultMotionDurationMs)
                .toInt();
        DurationDialog dialog(tr("Set motion path duration"), 0, this);
        dialog.setDuration(previous);
        // A zero or negative duration is treated like a cancelled dialog.
        if (dialog.exec() != QDialog::Accepted || dialog.duration() <= 0)
            return;
        EditorSettings::open()->setValue(EditorSettings::MotionDuration, dialog.duration());
        openVideoSource(QVariant::fromValue<qlonglong>(dialog.duration()),
                        tr("Creating new motion path"));
        return;
    }
    if (offerToSave([this] { onVideoOpen(); }) != UnsavedChoice::Continue)
        return;
    const QString file = QFileDialog::getOpenFileName(
        this, tr("Open movie file"), Ostra::dialogFolder(m_lastDirectory),
        tr("Movie file (*.avi *.mkv *.wmv *.mp4 *.mov)"));
    // An empty name means the file dialog was cancelled.
    if (!file.isEmpty())
        openVideoSource(file, tr("Loading video"));
}

void EditorMainWindow::finishVideoLoading(bool success)
{
    if (success) {
        if (!motionOnly())
            m_lastDirectory = QFileInfo(m_controller.videoFile()).absolutePath();
        setUiState(Ready);
        onShowFPS();
    } else {
        setUiState(NoMedia);
        QMessageBox::warning(this, tr("Loading video"), tr("Failed to load video"));
    }
    // The waveform lane, when present, gets the movie only for a loaded real video; otherwise an
    // empty name clears it.
    if (m_waveform)
        m_waveform->setMovie(success && !motionOnly() ? m_controller.videoFile() : QString());
    refreshAfterOperation();
}

void EditorMainWindow::onNewMotionPath()
{
    endRecording();
    if (offerToSave([this] { onNewMotionPath(); }) != UnsavedChoice::Continue)
        return;
    const std::vector<int> tracks = trackTypesForNewPath();
    // A new path keeps the current source: the same duration in motion-only mode, and the same
    // video file otherwise.
    const QVariant source = motionOnly() ? QVariant::fromValue<qlonglong>(m_controller.duration())
                                         : QVariant(m_controller.videoFile());
    m_operations.run(
        tr("Creating new motion path"),
        [this, tracks, source](BaseLoader::Completion done) {
            // This loader's start only builds the matching path and reports success at once, so
            // the finish callback ignores the result.
            struct NewPath : BaseLoader
            {
                using BaseLoader::BaseLoader;
                void start() override
                {
                    createMatchingMotionPath();
                    report(true);
                }
            };
            return std::make_unique<NewPath>(source, tracks, m_controller, std::move(done));
        },
        [this](bool) { refreshAfterOperation(); });
}

void EditorMainWindow::onLoadMotionPath()
{
    endRecording();
    if (offerToSave([this] { onLoadMotionPath(); }) != UnsavedChoice::Continue)
        return;
    const QString filter = tr("Motion path *.%1 *.%2 *.%3")
                               .arg(QLatin1String(LegacySuffix), QLatin1String(NativeSuffix),
                                    QLatin1String(SDK::FunscriptExtension));
    const QString file = QFileDialog::getOpenFileName(this, tr("Load motion path"),
                                                      Ostra::dialogFolder(m_lastDirectory), filter);
    if (!file.isEmpty())
        loadMotionPathFile(file);
}

void EditorMainWindow::loadMotionPathFile(const QString& path)
{
    const std::vector<int> tracks = trackTypesForNewPath();
    m_operations.run(
        tr("Loading motion path"),
        [this, path,
         tracks](BaseLoader::Completion done) -> std::unique_ptr<ITimeConsumingOperation> {
            if (motionOnly())
                return std::make_unique<TrackStorageLoaderMotionOnly>(path, tracks, m_controller,
                                                                      std::move(done));
            return std::make_unique<TrackStorageLoader>(path, tracks, m_controller,
                                                        std::move(done));
        },
        [this, path](bool success) {
            if (success) {
                // The directory and the recent list are updated only on success, before the shared
                // finish.
                m_lastDirectory = QFileInfo(path).absolutePath();
                rememberRecentFile(path);
            }
            finishTrackStorageLoading(success);
        });
}

void EditorMainWindow::finishTrackStorageLoading(bool success)
{
    if (!success)
        QMessageBox::warning(this, tr("Loading motion path"), tr("Failed to load motion path"));
    else
        checkMotionPathLength();
    // In motion-only mode a loaded path is what makes the window Ready. With a video,
    // finishVideoLoading already set the state.
    if (motionOnly() && success)
        setUiState(Ready);
    refreshAfterOperation();
}

void EditorMainWindow::checkMotionPathLength()
{
    // This is only a warning: the loaded path is kept even when its length differs from the
    // movie's.
    if (!m_controller.motionPathMatchesVideo())
        QMessageBox::warning(
            this, tr("Motion path mismatch"),
            tr("Loaded motion path's length does not match the length of the current movie."));
}

void EditorMainWindow::onSaveMotionPath(bool quitAfter)
{
    const QString file = m_controller.motionPathFile();
    // An older .mph (or an imported set) is never overwritten with the native format.
    if (file.isEmpty() || !SDK::isNativeMotionPathFile(file))
        onSaveMotionPathAs(quitAfter);
    else
        runSave(file, quitAfter);
}

QString EditorMainWindow::suggestedFileBase() const
{
    const QString video = m_controller.videoFile();
    // The suggestion is Motion, or the video's name without its last suffix, placed in the dialog
    // folder. For example, scene.final.mp4 gives scene.final.
    const QString base = motionOnly() || video.isEmpty() ? QStringLiteral("Motion")
                                                         : QFileInfo(video).completeBaseName();
    return QDir(Ostra::dialogFolder(m_lastDirectory)).filePath(base);
}

void EditorMainWindow::onSaveMotionPathAs(bool quitAfter)
{
    const QString suggestion = suggestedFileBase() + QLatin1Char('.') + QLatin1String(NativeSuffix);
    QString file =
        QFileDialog::getSaveFileName(this, tr("Save motion path"), suggestion,
                                     tr("Motion path (*.%1)").arg(QLatin1String(NativeSuffix)));
    if (file.isEmpty()) {
        // Cancelling Save As drops any pending afterSave, so the flow that asked for the save does
        // not continue.
        m_afterSave = nullptr;
        return;
    }
    // Motion paths are written as .sph only (funscripts go through the export): another name
    // gets the suffix, and the name that makes is asked about as the dialog asked about its own.
    if (!SDK::isNativeMotionPathFile(file)) {
        // The suffix is appended, not substituted: a name x.txt becomes x.txt.sph.
        file += QLatin1Char('.') + QLatin1String(NativeSuffix);
        if (QFileInfo::exists(file) &&
            QMessageBox::question(this, tr("Save motion path"),
                                  tr("%1 already exists.\nDo you want to replace it?")
                                      .arg(QFileInfo(file).fileName())) != QMessageBox::Yes) {
            m_afterSave = nullptr;
            return;
        }
    }
    runSave(file, quitAfter);
}

void EditorMainWindow::runSave(const QString& path, bool quitAfter)
{
    // Kept in a member, because the finish callback reads it after the save completes.
    m_closeAfterSave = quitAfter;
    m_operations.run(
        tr("Saving motion path"),
        [this, path](BaseLoader::Completion done) {
            // trackTypesForNewPath is read when the saver is built. It gives the current track
            // ids, or the default set when there are none.
            return std::make_unique<TrackStorageSaver>(path, trackTypesForNewPath(), m_controller,
                                                       std::move(done));
        },
        [this](bool success) { finishTrackStorageSaving(success); });
}

void EditorMainWindow::finishTrackStorageSaving(bool success)
{
    // Taken out first, so a failed save also drops it, and afterSave can start a flow that stores
    // a new one.
    std::function<void()> afterSave = std::move(m_afterSave);
    m_afterSave = nullptr;
    refreshAfterOperation();
    if (!success) {
        // A failed save clears the quit request, so the window stays open with the work still in
        // it.
        m_closeAfterSave = false;
        QMessageBox::warning(
            this, tr("Saving motion path"),
            tr("Failed to save motion path: %1").arg(m_controller.lastSaveError()));
        return;
    }
    m_autosaver->discard();
    rememberRecentFile(m_controller.motionPathFile());
    // Quitting takes priority: when it is requested, afterSave is never called.
    if (m_closeAfterSave) {
        m_closeAfterSave = false;
        close();
        return;
    }
    if (afterSave)
        afterSave();
}

void EditorMainWindow::onResizeMotionPath()
{
    const int current = static_cast<int>(m_controller.duration());
    DurationDialog dialog(tr("Set motion path duration"), current, this);
    if (dialog.exec() != QDialog::Accepted || dialog.duration() <= 0)
        return;
    // Resizing runs directly, not through the operation runner and its dialog.
    m_controller.resizeMotionPath(dialog.duration());
    refreshAfterOperation();
}
