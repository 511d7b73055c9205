/*
 * Builds the editor window around the controller and the track rows, then keeps its controls in
 * step with the controller's notifications. The constructor lays out the widgets, wires actions
 * and signals, restores settings and registers the window as a listener, which the destructor
 * undoes. Playback and recording notifications funnel into setUiState, which sets the buttons, the
 * Edit menu and the actions and tells the rows whether media plays. After a file operation
 * refreshAfterOperation resets the selection and rebuilds the rows; closeEvent lets the window go
 * only when no operation runs and unsaved work is settled.
 */
#include "editor_main_window.h"
#include "fps_display_widget.h"
#include "funscript_export.h"
#include "main_menu.h"
#include "seek_widget.h"

#include "editor/autosaver.h"
#include "editor/editor_settings.h"
#include "editor/selection_controller.h"
#include "movement_track_painter.h"
#include "scroll_connector.h"
#include "time_ruler.h"
#include "track_rows_controller.h"
#include "waveform_builder.h"
#include "waveform_lane.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Member order in the header matters here: m_actions is built before m_menu, which takes it, and
// each SpinnerDialog before the runner given a reference to it (m_spinner before m_operations,
// m_effectDialog before m_effects).
EditorMainWindow::EditorMainWindow(EditorController& controller, SelectionController& selection,
                                   std::shared_ptr<SampleChangeCounter> sampleChanges,
                                   QWidget* video, IMediaPlayerSeekWidget* seekWidget,
                                   FPSDisplayWidget* fpsWidget, QWidget* parent)
    : QMainWindow(parent), m_controller(controller), m_selection(selection),
      m_sampleChanges(std::move(sampleChanges)), m_video(video), m_seekWidget(seekWidget),
      m_fpsWidget(fpsWidget),
      m_actions(new Actions(controller.playerMode() == MotionOnlyPlayerMode, this)),
      m_menu(new MainMenu(*m_actions, controller.playerMode() == MotionOnlyPlayerMode, this)),
      m_rows(std::make_unique<TrackRowsForStorageController>(controller.storage())),
      m_spinner(new SpinnerDialog(QString(), this)), m_operations(*m_spinner),
      m_effectDialog(new SpinnerDialog(QString(), this)), m_effects(*m_effectDialog, *this)
{
    m_effectDialog->setObjectName(QStringLiteral("effectDialog"));
    // Only with a counter does each effect step bump it; the lambda holds its own shared_ptr copy
    // of the counter.
    if (m_sampleChanges)
        m_effects.setAfterStep([changes = m_sampleChanges] { changes->bumpAndRescan(); });
    setMenuBar(m_menu);
    buildLayout(video);
    connectActions();
    setUpTransportKeys();
    setUpPointsTool();
    // Must follow buildLayout: it writes into the volume slider and the forwarding checkbox
    // created there.
    restoreSettings();
    setUpRecovery();
    // From here controller notifications reach the window; the destructor removes it again.
    m_controller.addListener(this);
    connect(&m_selection, &SelectionController::selectionChanged, this,
            &EditorMainWindow::onSelectionChanged);
    connect(m_rows.get(), &TrackRowsController::pressEvent, this,
            &EditorMainWindow::onPlotWidgetPressEvent);
    connect(m_rows.get(), &TrackRowsController::releaseEvent, this,
            &EditorMainWindow::onPlotWidgetReleaseEvent);
    connect(m_rows.get(), &TrackRowsController::moveEvent, this,
            &EditorMainWindow::onPlotWidgetMoveEvent);
    connect(m_rows.get(), &TrackRowsController::mouseLeaveEvent, this,
            &EditorMainWindow::onLeaveEvent);
    connect(this, &EditorMainWindow::mediaPlaying, m_rows.get(),
            &TrackRowsController::onMediaPlaying);
    MovementTrackInputProcessorProvider& processors = m_controller.processorProvider();
    // A track whose processor has no valid configuration reports the linealizer's default half
    // width. The provider is captured by reference, so it has to outlive the rows that keep this
    // callback.
    m_rows->setInputProcessorConfigurationSource([&processors](int trackId) {
        const QVariant configuration = processors.configuration(trackId);
        return configuration.isValid() ? configuration
                                       : QVariant(MovementTrackInputLinealizer::DefaultHalfWidth);
    });
    connect(m_rows.get(), &TrackRowsController::inputProcessorConfigurationChanged, this,
            [&processors](int trackId, QVariant configuration) {
                processors.setConfiguration(trackId, configuration);
            });
    connect(this, &EditorMainWindow::zoomToSelection, m_rows.get(),
            &TrackRowsController::onZoomToSelection);
    resize(1100, 780);
    // Runs with m_uiState still NoMedia, so the save and export actions come out disabled;
    // setUiState then sets the buttons and menus to match.
    refreshAfterOperation();
    setUiState(NoMedia);
}

EditorMainWindow::~EditorMainWindow()
{
    // Removed first, so no notification reaches a window being torn down.
    m_controller.removeListener(this);
    // The video widget belongs to the player, which outlives this window.
    if (m_video)
        m_video->setParent(nullptr);
}

bool EditorMainWindow::motionOnly() const
{
    return m_controller.playerMode() == MotionOnlyPlayerMode;
}

// Splits the window vertically: above, the optional video and the transport row; below, the file
// and selection header, the waveform (with video only), the ruler, the scrolled track rows and a
// row with the Points button, the time scroll bar and zoom buttons.
void EditorMainWindow::buildLayout(QWidget* video)
{
    auto* splitter = new QSplitter(Qt::Vertical, this);

    auto* upper = new QWidget(splitter);
    auto* upperLayout = new QVBoxLayout(upper);
    if (video)
        upperLayout->addWidget(video, 1);
    auto* transport = new QHBoxLayout();
    m_playButton = new QPushButton(tr("Play"), upper);
    m_recordButton = new QPushButton(tr("Record"), upper);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_recordButton->setObjectName(QStringLiteral("recordButton"));
    transport->addWidget(m_playButton);
    transport->addWidget(m_recordButton);
    if (m_seekWidget)
        transport->addWidget(m_seekWidget, 1);
    m_volumeLabel = new QLabel(tr("Volume"), upper);
    m_volume = new QSlider(Qt::Horizontal, upper);
    m_volume->setRange(0, 100);
    m_volume->setMaximumWidth(120);
    transport->addWidget(m_volumeLabel);
    transport->addWidget(m_volume);
    m_volumeLabel->setVisible(video != nullptr);
    m_volume->setVisible(video != nullptr);
    upperLayout->addLayout(transport);

    auto* lower = new QWidget(splitter);
    auto* lowerLayout = new QVBoxLayout(lower);
    auto* header = new QWidget(lower);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    m_fileLabel = new QLabel(header);
    m_selectionLabel = new QLabel(header);
    m_selectionLabel->setObjectName(QStringLiteral("selectionLabel"));
    headerLayout->addWidget(m_fileLabel, 1);
    headerLayout->addWidget(m_selectionLabel);
    lowerLayout->addWidget(header);
    if (video) {
        // The movie's sound over the ruler, on the rows' time axis.
        m_waveform = new WaveformLane(m_rows->state(), *m_rows->ruler(),
                                      WaveformBuilder::defaultCacheFolder(), lower);
        lowerLayout->addWidget(m_waveform);
    }
    // The ruler sits outside the scroll area, so it stays in view while the rows scroll
    // vertically.
    lowerLayout->addWidget(m_rows->ruler());
    auto* scrollArea = new QScrollArea(lower);
    scrollArea->setWidgetResizable(true);
    // Horizontal scrolling over time goes through m_scrollBar, which ScrollConnector is given
    // together with the rows, not through the scroll area.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidget(m_rows->rowsWidget());
    lowerLayout->addWidget(scrollArea, 1);
    auto* scrollRow = new QHBoxLayout();
    m_scrollBar = new QScrollBar(Qt::Horizontal, lower);
    m_scrollBar->setObjectName(QStringLiteral("timeScrollBar"));
    auto* zoomIn = new QPushButton(tr("Zoom in"), lower);
    auto* zoomOut = new QPushButton(tr("Zoom out"), lower);
    zoomIn->setObjectName(QStringLiteral("zoomInButton"));
    zoomOut->setObjectName(QStringLiteral("zoomOutButton"));
    auto* pointsButton = new QToolButton(lower);
    pointsButton->setObjectName(QStringLiteral("pointsButton"));
    // The button takes its text, checkable state and P shortcut from the PointsTool action, so
    // toggling either keeps both in step.
    pointsButton->setDefaultAction((*m_actions)[Actions::PointsTool]);
    scrollRow->addWidget(pointsButton);
    scrollRow->addWidget(m_scrollBar, 1);
    scrollRow->addWidget(zoomIn);
    scrollRow->addWidget(zoomOut);
    lowerLayout->addLayout(scrollRow);
    connect(zoomIn, &QPushButton::clicked, m_rows.get(), &TrackRowsController::onZoomIn);
    connect(zoomOut, &QPushButton::clicked, m_rows.get(), &TrackRowsController::onZoomOut);
    m_scrollConnector = new ScrollConnector(*m_rows, *m_scrollBar, this);

    splitter->addWidget(upper);
    splitter->addWidget(lower);
    // With video the upper part gets twice the lower part's share of extra height; without it all
    // extra height goes to the rows.
    splitter->setStretchFactor(0, video ? 2 : 0);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    auto* syncLabel = new QLabel(tr("Time sync. offset (ms):"), this);
    m_syncValue = new QLabel(QStringLiteral("0"), this);
    m_forward = new QCheckBox(tr("Forward to platform"), this);
    statusBar()->addPermanentWidget(syncLabel);
    statusBar()->addPermanentWidget(m_syncValue);
    statusBar()->addPermanentWidget(m_forward);

    connect(m_playButton, &QPushButton::clicked, this, &EditorMainWindow::onPlayButtonClicked);
    connect(m_recordButton, &QPushButton::clicked, this, &EditorMainWindow::onRecordButtonClicked);
    connect(m_volume, &QSlider::valueChanged, this, &EditorMainWindow::onVolumeValueChanged);
    connect(m_forward, &QCheckBox::stateChanged, this,
            &EditorMainWindow::onSendToPlatformCheckboxStateChanged);
}

// Every action with a no-argument slot of this class goes through `on`; Exit and ExportFunscripts
// are wired apart because their targets are QWidget::close and a lambda.
void EditorMainWindow::connectActions()
{
    const Actions& a = *m_actions;
    // The parameter type selects the no-argument overloads of onSaveMotionPath and
    // onSaveMotionPathAs; the triggered(bool) argument is dropped by the connection.
    const auto on = [this, &a](int index, void (EditorMainWindow::*slot)()) {
        connect(a[index], &QAction::triggered, this, slot);
    };
    on(Actions::OpenVideo, &EditorMainWindow::onVideoOpen);
    on(Actions::NewMotionPath, &EditorMainWindow::onNewMotionPath);
    on(Actions::SaveMotionPath, &EditorMainWindow::onSaveMotionPath);
    on(Actions::SaveMotionPathAs, &EditorMainWindow::onSaveMotionPathAs);
    on(Actions::OpenMotionPath, &EditorMainWindow::onLoadMotionPath);
    on(Actions::About, &EditorMainWindow::showAboutDialog);
    on(Actions::RecorderConfiguration, &EditorMainWindow::showRecorderConfigurationDialog);
    on(Actions::Tracks, &EditorMainWindow::showTracksConfigurationDialog);
    on(Actions::SetRecorder, &EditorMainWindow::onShowRecordingDeviceDialog);
    on(Actions::Undo, &EditorMainWindow::onUndoEffect);
    on(Actions::Redo, &EditorMainWindow::onRedoEffect);
    on(Actions::Clear, &EditorMainWindow::onClearEffect);
    on(Actions::SelectEntirePath, &EditorMainWindow::onSelectEntirePath);
    on(Actions::Deselect, &EditorMainWindow::onClearSelection);
    on(Actions::AddEffect, &EditorMainWindow::onAddEffect);
    on(Actions::ZoomToSelection, &EditorMainWindow::zoomToSelection);
    on(Actions::ResizeMotionPath, &EditorMainWindow::onResizeMotionPath);
    connect(a[Actions::Exit], &QAction::triggered, this, &QWidget::close);
    on(Actions::ShowFps, &EditorMainWindow::onShowFPS);
    on(Actions::NormalVideo, &EditorMainWindow::setVideoDisplayModeNormal);
    on(Actions::Video360, &EditorMainWindow::setVideoDisplayMode360);
    on(Actions::IntegrateRivelle, &EditorMainWindow::onIntegrateRivelle);
    connect(a[Actions::ExportFunscripts], &QAction::triggered, this, [this] {
        exportFunscriptsInteractively(this, m_controller.storage(), suggestedFileBase());
    });
    // Undo and Redo start disabled until historyChanged reports what the history allows.
    a[Actions::Undo]->setEnabled(false);
    a[Actions::Redo]->setEnabled(false);
}

void EditorMainWindow::restoreSettings()
{
    const auto settings = EditorSettings::open();
    const int volume =
        settings->value(EditorSettings::VolumeLevel, EditorSettings::DefaultVolumeLevel).toInt();
    // The slider emits valueChanged only when the value differs from its current one, so the
    // controller is also told directly; the same holds for the checkbox below.
    m_volume->setValue(volume);
    m_controller.setVolume(volume);
    m_forward->setChecked(settings
                              ->value(EditorSettings::ForwardMovementToPlatform,
                                      EditorSettings::DefaultForwardMovementToPlatform)
                              .toBool());
    m_controller.setForwardToPlatform(m_forward->isChecked());
    m_lastDirectory = settings->value(EditorSettings::LastDirectory).toString();
    (*m_actions)[Actions::ShowFps]->setChecked(!motionOnly());
    (*m_actions)[Actions::NormalVideo]->setChecked(true);
    (*m_actions)[Actions::SnapToFrames]->setChecked(
        settings->value(EditorSettings::SnapToFrames, EditorSettings::DefaultSnapToFrames)
            .toBool());
}

void EditorMainWindow::storeSettings() const
{
    const auto settings = EditorSettings::open();
    settings->setValue(EditorSettings::VolumeLevel, m_volume->value());
    settings->setValue(EditorSettings::ForwardMovementToPlatform, m_forward->isChecked());
    settings->setValue(EditorSettings::LastDirectory, m_lastDirectory);
}

void EditorMainWindow::setUiState(int state)
{
    // A Ready request while the controller still plays becomes Playing, so the buttons match the
    // player; e.g. Ready during playback shows Pause on the play button.
    if (state == Ready && m_controller.isPlaying())
        state = Playing;
    m_uiState = state;
    m_playButton->setEnabled(UiStateRules::playEnabled(state));
    m_recordButton->setEnabled(UiStateRules::recordEnabled(state));
    m_menu->editMenu()->setEnabled(UiStateRules::editMenuEnabled(state));
    m_playButton->setText(state == Playing ? tr("Pause") : tr("Play"));
    m_recordButton->setText(state == Recording ? tr("Pause") : tr("Record"));
    updateActions();
    emit mediaPlaying(UiStateRules::mediaPlaying(state));
}

void EditorMainWindow::updateActions()
{
    const Actions& a = *m_actions;
    // Saving and exporting need loaded media; in motion-only mode NewMotionPath and OpenMotionPath
    // are left as they are.
    const bool haveMedia = m_uiState != NoMedia;
    for (int index :
         {Actions::SaveMotionPath, Actions::SaveMotionPathAs, Actions::ExportFunscripts})
        a[index]->setEnabled(haveMedia);
    if (!motionOnly()) {
        a[Actions::NewMotionPath]->setEnabled(haveMedia);
        a[Actions::OpenMotionPath]->setEnabled(haveMedia);
    }
    // Resizing depends on the path having a duration, not on the UI state.
    a[Actions::ResizeMotionPath]->setEnabled(m_controller.duration() > 0);
    // FPS display needs a video mode, an FPS widget and loaded media.
    a[Actions::ShowFps]->setEnabled(!motionOnly() && m_fpsWidget && haveMedia);
    m_menu->videoMenu()->setEnabled(!motionOnly());
    updateEditActions();
}

void EditorMainWindow::updateFileLabel()
{
    const QString file = m_controller.motionPathFile();
    const QString imported = m_controller.importedFrom();
    // A saved file wins over an import source; e.g. a path imported but not yet saved shows "not
    // saved, imported from" with its native-separator path.
    if (!file.isEmpty())
        m_fileLabel->setText(tr("Motion path file: %1").arg(QDir::toNativeSeparators(file)));
    else if (!imported.isEmpty())
        m_fileLabel->setText(tr("Motion path file: not saved, imported from %1")
                                 .arg(QDir::toNativeSeparators(imported)));
    else
        m_fileLabel->setText(tr("Motion path file: None"));
    updateTitle();
}

void EditorMainWindow::refreshAfterOperation()
{
    updateFileLabel();
    // onSelectionChanged is called directly with an empty range so the label is current whatever
    // clear() itself emits.
    m_selection.clear();
    onSelectionChanged(QPoint(0, 0));
    dataChanged();
    // A storage with no samples is passed as -1; e.g. 0 samples gives -1, 500 gives 500.
    m_rows->setSampleCount(
        m_controller.sampleCount() > 0 ? static_cast<int>(m_controller.sampleCount()) : -1);
    m_rows->rebuildForStorage();
    updateActions();
}

void EditorMainWindow::onPlayRequested()
{
    setUiState(Playing);
}

void EditorMainWindow::onPauseRequested()
{
    setUiState(Paused);
}

void EditorMainWindow::onStopRequested()
{
    setUiState(Stopped);
}

void EditorMainWindow::onFinished()
{
    setUiState(Stopped);
}

// The state drops to Stopped at once; the warning is deferred with a zero timer so it opens only
// after the current notification has returned.
void EditorMainWindow::onPlaybackFailed()
{
    setUiState(Stopped);
    // Told once per failure, after the player's own event handling has returned: the message
    // waits for the author while the window (and the motion path) stay usable behind it.
    if (m_playbackFailureShown)
        return;
    // The flag stays set until the box is dismissed, so failures while it is up or queued open no
    // second box.
    m_playbackFailureShown = true;
    // The file name is taken now and captured by value for the deferred box.
    const QString name = QFileInfo(m_controller.videoFile()).fileName();
    QTimer::singleShot(0, this, [this, name] {
        QMessageBox::warning(this, tr("Playing video"),
                             tr("The video cannot be played: %1").arg(name));
        m_playbackFailureShown = false;
    });
}

void EditorMainWindow::onPlaybackPositionChanged(double ms, bool bySeek)
{
    // An interval of 0 falls back to 10 ms, avoiding a division by zero; e.g. 1234.5 ms at 10 ms
    // gives sample index 123.
    const std::uint32_t interval = m_controller.interval() ? m_controller.interval() : 10;
    const int index = static_cast<int>(ms / interval);
    // While recording, the rows mark samples from the recording's start index to the current one
    // as recorded.
    if (m_uiState == Recording)
        m_rows->setRecordedRange(m_recordStartIndex, index);
    m_rows->setCursor(index, bySeek);
}

void EditorMainWindow::recordingStarting()
{
    const std::uint32_t interval = m_controller.interval() ? m_controller.interval() : 10;
    // Uses the same interval fallback as position updates, so start and current indices agree;
    // e.g. 2000 ms at 40 ms starts at index 50.
    m_recordStartIndex = static_cast<int>(m_controller.currentTime() / interval);
    setUiState(Recording);
}

void EditorMainWindow::recordingStopping()
{
    // The recorder is also told to stop when the player pauses without a recording.
    if (m_uiState == Recording)
        setUiState(RecordingStopped);
    // The samples are redrawn on every stop notification, recording or not.
    dataChanged();
}

void EditorMainWindow::recordingError()
{
    // Never a message box inside the controller's notification: the box runs its own loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QMessageBox::warning(
                this, tr("Recording error"),
                tr("A recorder error has occurred. Please check joystick connection or restart "
                   "an application and try again."));
        },
        Qt::QueuedConnection);
}

void EditorMainWindow::syncCorrection(int ms)
{
    m_syncValue->setText(QString::number(ms));
}

void EditorMainWindow::historyChanged(bool canUndo, bool canRedo)
{
    m_canUndo = canUndo;
    m_canRedo = canRedo;
    updateEditActions();
    followStorageShape();
}

void EditorMainWindow::onPlayButtonClicked()
{
    m_controller.togglePlay();
}

void EditorMainWindow::onRecordButtonClicked()
{
    // Only starting a recording needs a device; stopping a recording under way always goes to the
    // controller.
    if (!m_controller.isRecording() && !m_controller.recorder().hasDevice()) {
        offerRecorderChoice(); // the player stays as it is
        return;
    }
    m_controller.toggleRecord();
}

void EditorMainWindow::onVolumeValueChanged(int value)
{
    m_controller.setVolume(value);
}

void EditorMainWindow::onSendToPlatformCheckboxStateChanged(int state)
{
    // Only a full check turns forwarding on; a partial state counts as off.
    m_controller.setForwardToPlatform(state == Qt::Checked);
}

void EditorMainWindow::onShowFPS()
{
    // The widget shows only with the action checked and media loaded.
    if (m_fpsWidget)
        m_fpsWidget->setVisible((*m_actions)[Actions::ShowFps]->isChecked() &&
                                m_uiState != NoMedia);
}

// Any mode other than Video360 checks the Normal Video action.
void EditorMainWindow::onVideoRenderModeChanged(IMediaPlayer2::RenderMode mode)
{
    (*m_actions)[mode == IMediaPlayer2::Video360 ? Actions::Video360 : Actions::NormalVideo]
        ->setChecked(true);
}

void EditorMainWindow::closeEvent(QCloseEvent* event)
{
    // Refused while an effect changes the path too: its Cancel or its end comes first.
    if (isOperationRunning()) {
        event->ignore();
        return;
    }
    // A running recording ends before the unsaved-work question, so its samples are part of what
    // is offered for saving.
    endRecording();
    // When the author chooses to save, this close is refused and the callback calls close() again
    // after a successful save, which comes back through here; Cancel refuses it outright.
    if (offerToSave([this] { close(); }) != UnsavedChoice::Continue) {
        event->ignore();
        return;
    }
    storeSettings();
    m_autosaver->discard(); // a clean end: the work was saved or given up
    event->accept();
}
