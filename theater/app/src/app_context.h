#pragma once
// Rivelle's application context: the tray icon and its menu, the engine over the track storage,
// the dialogs, the settings and the motion path notifications.
#include "follow_sound_request.h"
#include "notification_throttle.h"
#include "rivelle/control_engine.h"
#include "rivelle/rivelle_context.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

#include "info_dialog.h"
#include "ostra/simple_about_box.h"
#include "seat_view.h"
#include "sound_follower.h"
#include "vlc_configuration_dialog.h"

class QAction;

class QMenu;
namespace SDK {
class ITrackStorage;
}

// The pictures and the style sheet live in this static library; the linker keeps them only when
// something asks for them.
void ensureRivelleResources();

class AppContext : public IRivelleContext
{
    Q_OBJECT
public:
    static constexpr int NotificationTickMs = 100;
    static constexpr int NotificationShowMs = 10000;
    // The closing record of a sound follower that ended arrives after it: within this time it
    // does not count as the player closing ("Close with player").
    static constexpr qint64 FollowerClosingGraceMs = 5000;

    // Only one may exist; a second throws std::runtime_error("AppContext is already created").
    AppContext(std::unique_ptr<IControlEngineFactory> engineFactory, bool installMode,
               QObject* parent = nullptr);
    ~AppContext() override;

    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    IControlEngine* engine() const { return m_engine.get(); }
    VlcConfigurationDialog* vlcWizard() const { return m_vlcWizard; }
    bool isSeatParked() const { return m_seatParked; }
    SeatView* seatView() const { return m_seatView; }
    QString pendingNotification() const { return m_throttle.pending(); }
    SoundFollower* soundFollower() const { return m_follower.get(); }

signals:
    void closureWithPlayerChanged(bool enabled);
    void notificationsEnabledChanged(bool enabled);
    void seatParkedChanged(bool parked);

public slots:
    void onAppStartup();
    void onPlayerPluginClosing() override;
    void onMotionLoaded(MotionAsyncLoader::FinishResult result, QString motionFile) override;
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void showMainWindow();
    void showAboutWindow();
    void exitApp();
    void enableClosureWithPlayer(bool enabled);
    void enableNotifications(bool enabled);
    void onLoadMotionPath();
    void onPluginInstallationRequested();
    // Stores the user's shaping choice and hands it to the engine.
    void changeShaping(const SDK::ShapingSettings& settings);
    // Stores the outputs for home-built rigs and hands them to the engine; what opening them ran
    // into is logged and shown on the dialog's page.
    void changeRigOutputs(const SDK::RigOutputSettings& settings);
    // Stores the per-axis trim and hands it to the engine.
    void changeAxisAdjustments(const SDK::AxisAdjustments& adjustments);
    // "Park seat": the seat goes to rest and stays there until un-parked (kept across starts).
    void parkSeat(bool parked);
    // "Seat view": the live view of what the seat gets (one window; raised when open).
    void showSeatView();
    // Follow by sound (follow_by_sound.cpp): starts the sound follower for a movie (the one
    // followed before is let go); a movie that does not exist or a helper that fails is shown
    // in the tray and logged.
    void followSound(const FollowSoundRequest& request);
    // "Follow by sound...": asks for the movie.
    void askMovieToFollow();
    // "Stop following".
    void stopFollowing();
    // A message from a later start of Rivelle (a movie to follow).
    void onInstanceMessage(QString message);

private:
    void buildTray();
    // The tray's seat entries (seat_controls.cpp).
    void addSeatActions(QMenu* menu);
    // The tray's follow by sound entries (follow_by_sound.cpp).
    void addFollowActions(QMenu* menu);
    void showFollowStatus(const QString& text);
    void showFollowProblem(const QString& text);
    // The settings' "Test" page moves the seat by hand through the engine.
    void connectTestPage(InfoDialog* dialog);
    // The time offsets (time_offsets.cpp): the global one, and one per movie in the settings.
    void applyTimeOffset();
    void connectTimeOffsets(InfoDialog* dialog);
    void showMovieOffset(InfoDialog* dialog);
    void openVlcWizard();
    void runPluginInstallation();
    void showMpvIntegration(InfoDialog* dialog);
    // Installs the mpv plug-in from the information dialog's button; a failure is shown there.
    void installMpvPluginFrom(InfoDialog* dialog);
    void onNotificationTick();
    // Opens the outputs and hands them to the engine; returns the problems met (also logged).
    QStringList applyRigOutputs(const SDK::RigOutputSettings& settings);
    // Stores a changed flag setting and ticks its menu entry; false when it already had that value.
    bool changeFlag(const char* key, bool enabled, QAction* action);

    QPointer<QSystemTrayIcon> m_trayIcon;
    std::unique_ptr<QMenu> m_trayMenu;
    QPointer<VlcConfigurationDialog> m_vlcWizard;
    QPointer<Ostra::SimpleAboutBox> m_aboutBox;
    std::unique_ptr<IControlEngineFactory> m_engineFactory;
    bool m_installMode;
    std::unique_ptr<SDK::ITrackStorage> m_storage;
    std::unique_ptr<IControlEngine> m_engine;
    QPointer<InfoDialog> m_infoDialog;
    QAction* m_closeWithPlayerAction = nullptr;
    QAction* m_notificationsAction = nullptr;
    QAction* m_parkAction = nullptr;
    QAction* m_followStatusAction = nullptr;
    QAction* m_stopFollowingAction = nullptr;
    std::unique_ptr<SoundFollower> m_follower;
    QPointer<SeatView> m_seatView;
    bool m_seatParked = false;
    double m_globalOffsetMs = 0; // for movies without an offset of their own
    bool m_pluginInstallationRequested = false;
    bool m_wizardOpen = false;
    QElapsedTimer m_stopwatch;
    NotificationThrottle m_throttle;
    QTimer m_notificationTimer;
};
