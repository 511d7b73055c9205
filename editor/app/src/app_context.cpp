/*
 * Builds and owns the editor's object graph for one run: selectMode picks the player mode, then
 * onAppStartup binds a signed player module, assembles the controller's parts around one track
 * storage and creates the main window wired to the controller and the player's events. selectMode
 * must run first, since onAppStartup reads the stored mode. A process-wide flag allows one context
 * at a time; the destructor removes the windows before the controller and selection they were
 * built on, then clears the flag so a new context may be made.
 */
#include "app_context.h"
#include "about_window.h"
#include "editor/player_modes.h"
#include "module_signature.h"
#include "player_mode_selection.h"
#include "player_module_binder.h"

#include "editor/editor_controller.h"
#include "editor/editor_settings.h"
#include "editor/input_recorder.h"
#include "editor/selection_controller.h"
#include "editor_main_window.h"
#include "fps_display_widget.h"
#include "movement_track_painter.h"
#include "ostra/joystick.h"
#include "ostra/log.h"
#include "sdk/platform_driver.h"
#include "sdk/track_storage_impl.h"
#include "seek_widget.h"
#include "trigger_track_painter.h"

#include <QApplication>
#include <QMessageBox>

#include <atomic>
#include <stdexcept>

namespace {

// Set while a context exists; exchange makes the test and the claim one atomic step.
std::atomic<bool> g_created{false};

// Samples around a selection end within which a press grabs it; the window replaces it with a
// few pixels' worth at the present zoom on every press.
constexpr int SelectionGrabToleranceSamples = 2;

// Runs in the constructor's base initialiser, so a second context throws before its QObject is
// built; the parent passes through unchanged.
QObject* claimSingleContext(QObject* parent)
{
    if (g_created.exchange(true))
        throw std::runtime_error("AppContext is already created");
    return parent;
}

} // namespace

AppContext::AppContext(QObject* parent) : QObject(claimSingleContext(parent)) {}

AppContext::~AppContext()
{
    // Windows go first because the main window was built on the controller and selection. data()
    // is null for a window that already deleted itself on close, and deleting null does nothing.
    delete m_aboutWindow.data();
    delete m_mainWindow.data();
    m_controller.reset();
    m_selection.reset();
    g_created.store(false);
}

bool AppContext::selectMode(int givenMode)
{
    m_playerMode = selectPlayerMode(givenMode);
    return m_playerMode != NoPlayerMode;
}

bool AppContext::onAppStartup()
{
    // The binder checks the module's signature against the built-in trust list; when binding
    // fails, createPlayer gives null and the user is told below.
    const PlayerModuleBinder binder(QCoreApplication::applicationDirPath(),
                                    ModuleSignatureCheck::builtIn());
    PlayerFrameRateFunction frameRateQuery = nullptr;
    std::unique_ptr<IMediaPlayer2> player(binder.createPlayer(m_playerMode, &frameRateQuery));
    if (!player) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              tr("Failed to load player module. The application will quit now."),
                              QMessageBox::Ok);
        return false;
    }
    Ostra::logDebug("AppContext: player mode %d", m_playerMode);

    EditorController::Parts parts;
    parts.routineConfiguration = std::make_unique<TrackRoutineConfiguration>();
    parts.routineConfiguration->load(*EditorSettings::open());
    parts.processorProvider = std::make_unique<MovementTrackInputProcessorProvider>();
    // One change counter is shared by both painter factories and the main window.
    m_sampleChanges = std::make_shared<SampleChangeCounter>();
    // The routine configuration fills both of the storage's first two parameters; it and the
    // processor provider go in as raw pointers while their owning pointers move into the
    // controller with parts.
    parts.storage =
        SDK::createTrackStorage(parts.routineConfiguration.get(), parts.routineConfiguration.get(),
                                parts.processorProvider.get(),
                                std::make_unique<TriggerTrackPainterFactory>(m_sampleChanges),
                                std::make_unique<MovementTrackPainterFactory>(m_sampleChanges));
    // The platform driver, recorder and effect producer each take the storage by reference, so
    // they are built after it and before parts is moved.
    parts.platformDriver = SDK::createPlatformDriver(*parts.storage);
    parts.recorder = std::make_unique<InputRecorder>(*parts.storage);
    m_selection = std::make_unique<SelectionController>(SelectionGrabToleranceSamples);
    parts.effectProducer = std::make_unique<EffectProducer>(*parts.storage);
    parts.effectManager = std::make_unique<EffectManager>();
    parts.player = std::move(player);
    parts.frameRateQuery = frameRateQuery;
    parts.playerMode = m_playerMode;
    m_controller = std::make_unique<EditorController>(std::move(parts));

    QWidget* video = m_controller->player().videoWidget();
    auto* seekWidget = new SeekWidget();
    // Without a video widget no frame-rate display is created, and the window receives null.
    FPSDisplayWidget* fpsWidget = video ? new FPSDisplayWidget(video) : nullptr;
    auto* window = new EditorMainWindow(*m_controller, *m_selection, m_sampleChanges, video,
                                        seekWidget, fpsWidget);
    m_mainWindow = window;
    // Both helpers read m_controller and m_mainWindow, so they can run only after both are set.
    addStartupPlayerHandler();
    restoreRecordingDevice();

    connect(window, &EditorMainWindow::showAboutDialog, this, &AppContext::showAboutWindow);
    EditorController* controller = m_controller.get();
    connect(seekWidget, &IMediaPlayerSeekWidget::clicked, controller,
            [controller](int ms) { controller->seek(ms); });
    connect(window, &EditorMainWindow::setVideoDisplayMode360, controller,
            [controller] { controller->player().setRenderMode(IMediaPlayer2::Video360); });
    connect(window, &EditorMainWindow::setVideoDisplayModeNormal, controller,
            [controller] { controller->player().setRenderMode(IMediaPlayer2::Normal); });
    // Closing deletes the window; m_mainWindow, a guarded pointer, then reads null.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return true;
}

void AppContext::addStartupPlayerHandler()
{
    IMediaPlayer2* player = &m_controller->player();
    QPointer<EditorMainWindow> window = m_mainWindow;
    // The seek widget is looked up as a child of the main window, the FPS display as a child of
    // the video widget it was created on; either may be missing.
    QPointer<IMediaPlayerSeekWidget> seek = m_mainWindow->findChild<IMediaPlayerSeekWidget*>();
    QPointer<FPSDisplayWidget> fps =
        player->videoWidget() ? player->videoWidget()->findChild<FPSDisplayWidget*>() : nullptr;
    // The guarded pointers make the handler skip a widget that has been deleted, so player events
    // arriving after a window closes touch nothing freed.
    player->addEventHandler([player, seek, fps](IMediaPlayer2::Event event) {
        switch (event) {
        case IMediaPlayer2::TimeChanged:
            if (seek)
                seek->setPosition(player->currentTime());
            if (fps)
                fps->setStatistics(player->frameStatistics());
            break;
        case IMediaPlayer2::Loaded:
        case IMediaPlayer2::LengthChanged:
            if (seek)
                seek->setLength(player->length());
            break;
        default:
            break;
        }
    });
}

void AppContext::restoreRecordingDevice()
{
    const QString identifier =
        EditorSettings::open()->value(EditorSettings::RecordingDeviceInfo).toString();
    // An empty stored identifier means no device was saved, and then no device is set.
    if (!identifier.isEmpty())
        m_controller->recorder().setDevice(new Ostra::Joystick(identifier));
}

void AppContext::exitApp()
{
    QCoreApplication::quit();
}

void AppContext::showAboutWindow()
{
    // A second request raises and restores the existing window instead of opening another; once
    // that window closes and deletes itself the guarded pointer is null and the next request
    // builds a new one.
    if (m_aboutWindow) {
        m_aboutWindow->raise();
        m_aboutWindow->showNormal();
        return;
    }
    m_aboutWindow = createEditorAboutWindow();
    m_aboutWindow->show();
}
