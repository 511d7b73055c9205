#pragma once
// The editor's main window: video, seek bar, play and record, volume, the track rows and the
// status bar; it runs the file flows and reflects the controller's notifications. Its code is
// split by concern: layout and states (editor_main_window.cpp), files and long operations
// (main_window_files.cpp), the rows' mouse, selection and effects (main_window_editing.cpp),
// devices and settings dialogs (main_window_setup.cpp).
#include "actions.h"
#include "effect_runner.h"
#include "operation_runner.h"
#include "ui_state.h"

#include "editor/editor_controller.h"
#include "editor/editor_controller_listener.h"
#include "editor/spinner_dialog.h"
#include "players/imedia_player2.h"

#include <QMainWindow>
#include <QPoint>

#include <functional>
#include <memory>

class Autosaver;
class FPSDisplayWidget;
class IMediaPlayerSeekWidget;
class MainMenu;
class PointsTool;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;
struct RecoveryCopy;
class SampleChangeCounter;
class ScrollConnector;
class SelectionController;
class TrackRowsForStorageController;
class WaveformLane;

class EditorMainWindow : public QMainWindow, public IEditorControllerListener
{
    Q_OBJECT
public:
    EditorMainWindow(EditorController& controller, SelectionController& selection,
                     std::shared_ptr<SampleChangeCounter> sampleChanges, QWidget* video,
                     IMediaPlayerSeekWidget* seekWidget, FPSDisplayWidget* fpsWidget,
                     QWidget* parent = nullptr);
    ~EditorMainWindow() override;

    int uiState() const { return m_uiState; }
    const Actions& actions() const { return *m_actions; }
    TrackRowsForStorageController& rows() { return *m_rows; }
    const PointsTool& pointsTool() const { return *m_pointsTool; }
    // A file operation or an effect step (which runs on a worker thread) is under way.
    bool isOperationRunning() const { return m_operations.isRunning() || m_effects.isRunning(); }
    bool isEffectRunning() const { return m_effects.isRunning(); }
    // Starts an effect over the range behind the effect dialog (shown when it takes a while);
    // false when it could not start (another runs, unknown effect).
    bool startEffect(int index, const std::vector<int>& tracks, const QVariant& parameter,
                     SDK::SampleIndexRange range);
    Autosaver& autosaver() const { return *m_autosaver; }
    // Offers the recovery copies that an earlier run left behind (the program's start only).
    void offerRecoveryCopies();

    // IEditorControllerListener
    void onPlayRequested() override;
    void onPauseRequested() override;
    void onStopRequested() override;
    void onFinished() override;
    void onPlaybackFailed() override;
    void onPlaybackPositionChanged(double ms, bool bySeek) override;
    void recordingStarting() override;
    void recordingStopping() override;
    void recordingError() override;
    void syncCorrection(int ms) override;
    void historyChanged(bool canUndo, bool canRedo) override;

signals:
    void showAboutDialog();
    void zoomToSelection();
    void mediaPlaying(bool playing);
    void setVideoDisplayMode360();
    void setVideoDisplayModeNormal();

public slots:
    void onPlotWidgetPressEvent(int position, Qt::MouseButton button, QPoint cursorGlobalPos,
                                int type);
    void onPlotWidgetReleaseEvent(int position, Qt::MouseButton button, QPoint cursorGlobalPos,
                                  int type);
    void onPlotWidgetMoveEvent(int position);
    void onLeaveEvent();
    void onVideoRenderModeChanged(IMediaPlayer2::RenderMode mode);
    void onPlayButtonClicked();
    void onRecordButtonClicked();
    void onVideoOpen();
    void onVolumeValueChanged(int value);
    void onShowRecordingDeviceDialog();
    void onNewMotionPath();
    void onSaveMotionPath(bool quitAfter);
    void onSaveMotionPath() { onSaveMotionPath(false); }
    void onSaveMotionPathAs(bool quitAfter);
    void onSaveMotionPathAs() { onSaveMotionPathAs(false); }
    void onLoadMotionPath();
    void showRecorderConfigurationDialog();
    void showTracksConfigurationDialog();
    void onMenuActionAddEffect(int type);
    void onMenuActionClearEffect(int type);
    void onUndoEffect();
    void onRedoEffect();
    void onSelectEntirePath();
    void onClearSelection();
    void onSelectionChanged(QPoint selection);
    void onClearEffect();
    void onAddEffect();
    void onResizeMotionPath();
    void onSendToPlatformCheckboxStateChanged(int state);
    void onShowFPS();
    void onIntegrateRivelle();
    void checkMotionPathLength();
    void finishVideoLoading(bool success);
    void finishTrackStorageLoading(bool success);
    void finishTrackStorageSaving(bool success);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Layout and states.
    void buildLayout(QWidget* video);
    void connectActions();
    void restoreSettings();
    void storeSettings() const;
    void setUiState(int state);
    void updateActions();
    void refreshAfterOperation();
    void updateFileLabel();
    bool motionOnly() const;
    // The last folder and the video's name (or "Motion"), without a suffix: what a save offers.
    QString suggestedFileBase() const;

    // Files and operations.
    enum class UnsavedChoice
    {
        Continue,
        Saving,
        Cancel
    };
    // Asks about unsaved work; with Yes the save runs and `afterSave` follows its success.
    UnsavedChoice offerToSave(std::function<void()> afterSave);
    void runSave(const QString& path, bool quitAfter);
    void openVideoSource(const QVariant& source, const QString& message);
    void loadMotionPathFile(const QString& path);
    std::vector<int> trackTypesForNewPath() const;

    // Recovery copies, the window title and the recent files (main_window_recovery.cpp).
    void setUpRecovery();
    void restoreRecoveryCopy(const RecoveryCopy& copy);
    void updateTitle();
    void rememberRecentFile(const QString& path);
    void fillRecentMenu();
    void openRecentFile(const QString& path);

    // Guards of the author's work (main_window_guards.cpp).
    // The Edit menu's actions, enabled only where the state allows editing: a disabled menu
    // alone leaves their shortcuts live.
    void updateEditActions();
    // A recording under way ends (one undoable step) before a flow replaces or leaves the path.
    void endRecording();
    void offerRecorderChoice();
    // The tracks the author keeps after unticking some: a track with motion goes only on Yes.
    std::vector<int> confirmTrackRemoval(std::vector<int> checked);
    // After an undone or redone change of tracks or length the rows follow the storage.
    void followStorageShape();
    int grabToleranceSamples() const;

    // Transport keys (main_window_keys.cpp).
    void setUpTransportKeys();
    // Gives a key to the window's focused slider (volume); false when no slider has the focus.
    bool forwardToFocusedSlider(int keys);
    // Seeks to `index` (clamped to the path) where a seek is allowed, keeping it in view.
    void moveCursorByKey(int index);

    // The Points tool (main_window_points.cpp).
    void setUpPointsTool();

    // Editing.
    void seekToIndex(int index);
    void addEffectTo(const std::vector<int>& tracks, const std::vector<int>& preselected);
    void clearTracks(const std::vector<int>& tracks);
    void runHistoryStep(bool undo);
    // The samples changed: the rows draw them again; the Points tool derives its points again
    // unless the change was its own (samplesRedrawn()).
    void dataChanged();
    void samplesRedrawn();
    std::vector<int> movementTracks() const;

    EditorController& m_controller;
    SelectionController& m_selection;
    std::shared_ptr<SampleChangeCounter> m_sampleChanges;
    QWidget* m_video;
    IMediaPlayerSeekWidget* m_seekWidget;
    FPSDisplayWidget* m_fpsWidget;
    Actions* m_actions;
    MainMenu* m_menu;
    Autosaver* m_autosaver = nullptr;
    PointsTool* m_pointsTool = nullptr;
    std::unique_ptr<TrackRowsForStorageController> m_rows;
    ScrollConnector* m_scrollConnector = nullptr;
    SpinnerDialog* m_spinner;
    OperationRunner m_operations;
    SpinnerDialog* m_effectDialog;
    EffectRunner m_effects;
    std::function<void()> m_afterSave;
    QString m_lastDirectory;
    int m_uiState = NoMedia;
    bool m_closeAfterSave = false;
    bool m_buttonHeld = false;
    bool m_canUndo = false;
    bool m_canRedo = false;
    int m_recordStartIndex = 0;
    bool m_playbackFailureShown = false; // its message is up or queued

    QPushButton* m_playButton = nullptr;
    QPushButton* m_recordButton = nullptr;
    QSlider* m_volume = nullptr;
    QLabel* m_volumeLabel = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    QLabel* m_fileLabel = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QLabel* m_syncValue = nullptr;
    QCheckBox* m_forward = nullptr;
    WaveformLane* m_waveform = nullptr; // with a video only
};
