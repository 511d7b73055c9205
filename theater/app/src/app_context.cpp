/*
 * Implements the application context: one instance that builds the tray menu, creates the track
 * storage and the control engine at startup, and opens the information, about and plug-in
 * installation dialogs. Settings are read from a fresh store each time they are needed. Changes
 * from dialogs or menu entries are saved there first and then passed to the engine when one
 * exists. Motion path results go into a throttle, and a 100 ms timer drains it into tray messages.
 * In install mode no engine is made; only the installation wizard runs, and the application quits
 * when it finishes.
 */
#include "app_context.h"
#include "arvenko_version.h"

#include "info_dialog.h"
#include "outputs_page.h"
#include "rivelle/mpv_integration.h"
#include "rivelle/vlc_integration.h"
#include "rivelle_settings.h"
#include "sdk/axis_adjustment_settings.h"
#include "sdk/rig_output_settings.h"
#include "sdk/shaping_settings.h"
#include "vlc_configuration_dialog.h"

#include "ostra/application_ex.h"
#include "ostra/dialog_folder.h"
#include "ostra/log.h"
#include "ostra/simple_about_box.h"
#include "ostra/widget_placement.h"
#include "sdk/track_storage_bare.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include <atomic>
#include <stdexcept>

namespace {

// Set while an AppContext exists. The destructor clears it at its very end, so a later instance
// can be made.
std::atomic<bool> g_created{false};
const QString RivelleVersion = QStringLiteral(ARVENKO_VERSION_TEXT);

void claimSingleContext()
{
    // exchange sets the flag and returns the old value in one atomic step, so only one of two
    // constructions passes.
    if (g_created.exchange(true))
        throw std::runtime_error("AppContext is already created");
}

} // namespace

void ensureRivelleResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this plain function.
    Q_INIT_RESOURCE(rivelle);
}

// The comma expression runs claimSingleContext before the base class is built, so a second
// instance throws before anything exists. The throttle's clock reads m_stopwatch, which is
// declared before the throttle and started in the body.
AppContext::AppContext(std::unique_ptr<IControlEngineFactory> engineFactory, bool installMode,
                       QObject* parent)
    : IRivelleContext((claimSingleContext(), parent)), m_engineFactory(std::move(engineFactory)),
      m_installMode(installMode),
      m_follower(std::make_unique<SoundFollower>(SoundFollower::helperBesideProgram())),
      m_throttle([this] { return static_cast<std::int64_t>(m_stopwatch.elapsed()); })
{
    // Install mode builds no tray, so m_trayIcon stays null there; the tray uses below check it.
    if (!m_installMode)
        buildTray();
    m_stopwatch.start();
    connect(&m_notificationTimer, &QTimer::timeout, this, &AppContext::onNotificationTick);
    // Polls for due notifications every NotificationTickMs, even before the engine starts.
    m_notificationTimer.start(NotificationTickMs);
}

AppContext::~AppContext()
{
    m_follower.reset(); // its closing record reaches no engine
    // A tray icon does not own its context menu, so the menu is released here.
    m_trayMenu.reset();
    delete m_seatView.data(); // before the engine: it watches the engine's seat ring
    delete m_trayIcon.data();
    delete m_vlcWizard.data();
    delete m_aboutBox.data();
    if (auto* application = qobject_cast<Ostra::ApplicationEx*>(QCoreApplication::instance()))
        application->releaseSingleInstance();
    m_notificationTimer.stop();
    // The engine goes before the storage it was handed a reference to at startup.
    m_engine.reset();
    m_storage.reset();
    m_engineFactory.reset();
    g_created.store(false);
}

void AppContext::buildTray()
{
    // Parented to this context; the QPointer lets the destructor delete it earlier.
    m_trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/AppIcon.ico")), this);
    m_trayIcon->setToolTip(tr("Arvenko Rivelle"));
    m_trayMenu = std::make_unique<QMenu>();

    QAction* show = m_trayMenu->addAction(tr("Show"), this, &AppContext::showMainWindow);
    QFont bold = show->font();
    bold.setBold(true);
    show->setFont(bold);
    m_trayMenu->addSeparator();
    m_closeWithPlayerAction = m_trayMenu->addAction(tr("Close with player"));
    m_closeWithPlayerAction->setCheckable(true);
    // The tick shows the stored setting, and a click calls enableClosureWithPlayer with the new
    // checked state.
    m_closeWithPlayerAction->setChecked(RivelleSettings::flag(RivelleSettings::CloseWithPlayer));
    connect(m_closeWithPlayerAction, &QAction::triggered, this,
            &AppContext::enableClosureWithPlayer);
    m_trayMenu->addAction(tr("Load motion path"), this, &AppContext::onLoadMotionPath);
    addFollowActions(m_trayMenu.get());
    addSeatActions(m_trayMenu.get());
    m_trayMenu->addSeparator();
    m_notificationsAction = m_trayMenu->addAction(tr("Notifications enabled"));
    m_notificationsAction->setCheckable(true);
    m_notificationsAction->setChecked(RivelleSettings::flag(RivelleSettings::NotificationsEnabled));
    connect(m_notificationsAction, &QAction::triggered, this, &AppContext::enableNotifications);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(tr("About"), this, &AppContext::showAboutWindow);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(tr("Quit"), this, &AppContext::exitApp);

    m_trayIcon->setContextMenu(m_trayMenu.get());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &AppContext::onTrayActivated);
}

void AppContext::onAppStartup()
{
    // Install mode makes no storage or engine, so showMainWindow returns at once and the settings
    // changes reach no engine.
    if (m_installMode) {
        openVlcWizard();
        return;
    }
    // The storage comes first because the engine is created over a reference to it.
    m_storage = SDK::createBareTrackStorage();
    m_engine = m_engineFactory->create(this, *m_storage);
    QSettings store = RivelleSettings::open();
    // Stored shaping, outputs, axis trims and the park state are applied before start, so the
    // engine's first pass already uses them.
    m_engine->setShaping(loadShapingSettings(store));
    applyRigOutputs(loadRigOutputSettings(store));
    m_engine->setAxisAdjustments(loadAxisAdjustments(store));
    if (store.value(QLatin1String(RivelleSettings::SeatParked), false).toBool())
        parkSeat(true);
    // Each movie change applies the time offset again, for the new movie.
    connect(m_engine->status(), &ControlEngineStatus::movieChanged, this,
            &AppContext::applyTimeOffset);
    m_engine->start();
    if (m_trayIcon)
        m_trayIcon->show();
}

void AppContext::onPlayerPluginClosing()
{
    // Rivelle's own sound follower ending (a new movie, "Stop following", a failure) is no
    // player closing; nor does a player closing end the following the user asked for.
    if (m_follower &&
        (m_follower->isFollowing() || m_follower->endedWithin(FollowerClosingGraceMs)))
        return;
    // Only a real player closing, with the setting on and outside install mode, quits.
    if (!m_installMode && RivelleSettings::flag(RivelleSettings::CloseWithPlayer))
        QCoreApplication::quit();
}

void AppContext::onMotionLoaded(MotionAsyncLoader::FinishResult result, QString motionFile)
{
    const QString text = motionLoadedNotification(result, motionFile);
    // The notification may never show (no tray): the log tells what became of the motion path.
    Ostra::logDebug("Motion path: %s", text.toUtf8().constData());
    // Only stored here; onNotificationTick decides when it is shown.
    m_throttle.setPending(text);
}

void AppContext::onNotificationTick()
{
    // takeDue gets whether notifications are enabled; an empty result means there is nothing to
    // show now.
    const QString text =
        m_throttle.takeDue(RivelleSettings::flag(RivelleSettings::NotificationsEnabled));
    if (!text.isEmpty() && m_trayIcon)
        m_trayIcon->showMessage(tr("Rivelle"), text, QSystemTrayIcon::Information,
                                NotificationShowMs);
}

void AppContext::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A single click and a double click both open the main window.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
        showMainWindow();
}

void AppContext::showMainWindow()
{
    // There is nothing to show before startup has made the engine, and so nothing in install mode.
    if (!m_engine)
        return;
    // exec below runs a nested event loop, so a second request meanwhile only brings the open
    // dialog forward.
    if (m_infoDialog) {
        m_infoDialog->activateWindow();
        return;
    }
    ControlEngineStatus* status = m_engine->status();
    const VlcVersion vlc = discoverInstalledVlc();
    const IntegrationState state = vlcIntegrationState(vlc, !status->playerName().isEmpty());
    // Each settings part is read from a fresh QSettings through a lambda called at once, so the
    // dialog starts from what is stored.
    auto* dialog = new InfoDialog(
        status->playerName(), m_globalOffsetMs, status->motionFilePath(), status->loadResult(),
        state, integrationStateText(state, vlc),
        RivelleSettings::flag(RivelleSettings::CloseWithPlayer),
        [] {
            QSettings store = RivelleSettings::open();
            return loadShapingSettings(store);
        }(),
        nullptr,
        [] {
            QSettings store = RivelleSettings::open();
            return loadRigOutputSettings(store);
        }(),
        [] {
            QSettings store = RivelleSettings::open();
            return loadAxisAdjustments(store);
        }());
    m_infoDialog = dialog;
    connect(dialog, &InfoDialog::shapingChangedByUi, this, &AppContext::changeShaping);
    connect(dialog, &InfoDialog::outputsChangedByUi, this, &AppContext::changeRigOutputs);
    connect(dialog, &InfoDialog::axisAdjustmentsChangedByUi, this,
            &AppContext::changeAxisAdjustments);
    connectTimeOffsets(dialog);
    connect(dialog, &InfoDialog::loadMotionPathRequest, this, &AppContext::onLoadMotionPath);
    connect(dialog, &InfoDialog::closeWithMediaPlayerChanged, this,
            &AppContext::enableClosureWithPlayer);
    connect(dialog, &InfoDialog::pluginInstallationRequest, this,
            &AppContext::onPluginInstallationRequested);
    showMpvIntegration(dialog);
    connectTestPage(dialog);
    connect(dialog, &InfoDialog::mpvPluginInstallationRequest, this,
            [this, dialog] { installMpvPluginFrom(dialog); });
    connect(status, &ControlEngineStatus::motionFilePathLoaded, dialog,
            &InfoDialog::onMotionFilePathLoaded);
    connect(status, &ControlEngineStatus::mediaPlayerConnected, dialog,
            &InfoDialog::onMediaPlayerConnected);
    connect(status, &ControlEngineStatus::mediaPlayerDisconnected, dialog,
            &InfoDialog::onMediaPlayerDisconnected);
    Ostra::centerOnScreen(dialog);
    dialog->activateWindow();
    // Modal, so it returns once the dialog closes. Then the dialog is deleted and the QPointer
    // m_infoDialog turns null.
    dialog->exec();
    delete dialog;
    // A plug-in installation request is only noted during exec and acted on here, after the dialog
    // is gone. The flag is reset either way.
    if (m_pluginInstallationRequested && !m_installMode)
        openVlcWizard();
    m_pluginInstallationRequested = false;
}

void AppContext::showMpvIntegration(InfoDialog* dialog)
{
    const MpvIntegrationState state = mpvIntegrationState();
    dialog->setMpvIntegration(state, mpvIntegrationStateText(state));
}

void AppContext::installMpvPluginFrom(InfoDialog* dialog)
{
    QString error;
    if (!installMpvPlugin(error))
        QMessageBox::warning(dialog, tr("mpv plugin installation"),
                             tr("The mpv plug-in could not be installed: %1").arg(error));
    // The mpv state is shown again whether the install worked or not.
    showMpvIntegration(dialog);
}

void AppContext::showAboutWindow()
{
    // Only one about box exists; an open one is raised and restored instead.
    if (m_aboutBox) {
        m_aboutBox->raise();
        m_aboutBox->showNormal();
        return;
    }
    // Crops the splash to its band from y 30 to y 140.
    const QPixmap picture = QPixmap(QStringLiteral(":/splash.png")).copy(0, 30, 445, 110);
    m_aboutBox = new Ostra::SimpleAboutBox(picture, RivelleVersion);
    // It deletes itself on close, and the QPointer then turns null, so the next call makes a new
    // one.
    m_aboutBox->setAttribute(Qt::WA_DeleteOnClose);
    m_aboutBox->showCentered();
}

void AppContext::exitApp()
{
    QCoreApplication::quit();
}

bool AppContext::changeFlag(const char* key, bool enabled, QAction* action)
{
    // An unchanged value returns false, so callers emit no change signal; this also keeps a menu
    // tick and a dialog from echoing each other.
    if (enabled == RivelleSettings::flag(key))
        return false;
    // The action is null when the tray entries were never built, as in install mode.
    if (action)
        action->setChecked(enabled);
    RivelleSettings::open().setValue(QLatin1String(key), enabled);
    return true;
}

void AppContext::enableClosureWithPlayer(bool enabled)
{
    // Reached from both the tray entry and the dialog; the signal is emitted only on a real
    // change.
    if (changeFlag(RivelleSettings::CloseWithPlayer, enabled, m_closeWithPlayerAction))
        emit closureWithPlayerChanged(enabled);
}

void AppContext::enableNotifications(bool enabled)
{
    if (changeFlag(RivelleSettings::NotificationsEnabled, enabled, m_notificationsAction))
        emit notificationsEnabledChanged(enabled);
}

void AppContext::onLoadMotionPath()
{
    const QString lastFolder = Ostra::dialogFolder(
        RivelleSettings::open().value(QLatin1String(RivelleSettings::LastFolderPath)).toString());
    const QString file = QFileDialog::getOpenFileName(
        nullptr, tr("Load motion path"), lastFolder,
        tr("Motion path *.%1 *.%2 *.%3")
            .arg(QStringLiteral("mph"), QStringLiteral("sph"), QStringLiteral("funscript")));
    // A cancelled file dialog returns an empty name and changes nothing.
    if (file.isEmpty())
        return;
    // The folder is stored only when a file is chosen.
    RivelleSettings::open().setValue(QLatin1String(RivelleSettings::LastFolderPath),
                                     QFileInfo(file).absolutePath());
    emit loadMotionPathRequest(file, -1);
}

void AppContext::changeShaping(const SDK::ShapingSettings& settings)
{
    QSettings store = RivelleSettings::open();
    // Saved even without an engine, so the setting applies at the next start.
    saveShapingSettings(store, settings);
    if (m_engine)
        m_engine->setShaping(settings); // the seat feels it at the next pass
}

void AppContext::changeAxisAdjustments(const SDK::AxisAdjustments& adjustments)
{
    QSettings store = RivelleSettings::open();
    saveAxisAdjustments(store, adjustments);
    if (m_engine)
        m_engine->setAxisAdjustments(adjustments); // the seat feels it at the next pass
}

void AppContext::changeRigOutputs(const SDK::RigOutputSettings& settings)
{
    QSettings store = RivelleSettings::open();
    saveRigOutputSettings(store, settings);
    // Problems met while opening the outputs are shown on the outputs page when the dialog is
    // open.
    const QStringList problems = applyRigOutputs(settings);
    if (m_infoDialog)
        m_infoDialog->outputsPage()->showProblems(problems);
}

QStringList AppContext::applyRigOutputs(const SDK::RigOutputSettings& settings)
{
    std::vector<std::string> problems;
    // Building RigOutputs appends each problem it meets to problems.
    auto outputs = std::make_unique<SDK::RigOutputs>(settings, problems);
    QStringList shown;
    for (const std::string& problem : problems) {
        Ostra::logWarning("%s", problem.c_str());
        shown << QString::fromStdString(problem);
    }
    if (m_engine)
        m_engine->setRigOutputs(outputs->empty() ? nullptr : std::move(outputs));
    return shown;
}

void AppContext::onPluginInstallationRequested()
{
    // Acted on only after the information dialog closes, in showMainWindow.
    m_pluginInstallationRequested = true;
}

void AppContext::openVlcWizard()
{
    // Only one wizard exists at a time.
    if (m_vlcWizard)
        return;
    m_wizardOpen = true;
    m_vlcWizard = new VlcConfigurationDialog;
    // Deletes itself on close, after which m_vlcWizard turns null.
    m_vlcWizard->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_vlcWizard, &VlcConfigurationDialog::install, this,
            &AppContext::runPluginInstallation);
    // When the wizard finishes, install mode ends the program. Otherwise the wizard is closed,
    // which deletes it, and the open flag is cleared.
    connect(m_vlcWizard, &QDialog::finished, this, [this] {
        if (m_installMode) {
            QCoreApplication::quit();
            return;
        }
        if (m_vlcWizard)
            m_vlcWizard->close();
        m_wizardOpen = false;
    });
    Ostra::centerOnScreen(m_vlcWizard);
    m_vlcWizard->activateWindow();
}

void AppContext::runPluginInstallation()
{
    // Kept in a QPointer because the warning box runs its own event loop, during which the wizard
    // may close and be deleted.
    QPointer<VlcConfigurationDialog> wizard = m_vlcWizard;
    // The callback asks the user to close the running media player; it returns true on OK, which
    // lets installPlugin go on.
    const InstallResult result = installPlugin([wizard] {
        return QMessageBox::warning(
                   wizard, tr("Vlc plugin installation"),
                   tr("Vlc media player is currently running. Please close it and click OK to "
                      "continue the installation"),
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    });
    // A wizard closed during the installation gets no result page.
    if (!wizard)
        return;
    switch (result) {
    case InstallResult::Success:
        wizard->showSuccessPage();
        break;
    case InstallResult::NothingToDo:
        wizard->showNothingToDoPage();
        break;
    case InstallResult::UnsupportedVersion: {
        const VlcVersion vlc = discoverInstalledVlc();
        // The version text is empty when no installation is found.
        wizard->showUnsupportedVersionPage(vlc.isNotFound() ? QString() : vlcVersionText(vlc),
                                           supportedVlcVersionTexts());
        break;
    }
    // Any other result shows the error page.
    default:
        wizard->showErrorPage();
        break;
    }
}
