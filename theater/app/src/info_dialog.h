#pragma once
// "Settings": the motion path in use, the time offset, the player or VLC integration status,
// the mpv plug-in's status, the close-with-player choice, and on a page of its own the motion
// shaping, the per-axis trim and the outputs for home-built rigs.
#include "rivelle/motion_async_loader.h"
#include "rivelle/mpv_integration.h"
#include "rivelle/vlc_integration.h"
#include "sdk/axis_adjustments.h"
#include "sdk/motion_shaper.h"
#include "sdk/rig_outputs.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class AxesPage;
class OutputsPage;
class ShapingPage;
class TestPage;

class InfoDialog : public QDialog
{
    Q_OBJECT
public:
    InfoDialog(const QString& playerName, double timeOffsetMs, const QString& motionFilePath,
               MotionAsyncLoader::FinishResult loadResult, IntegrationState integrationState,
               const QString& integrationText, bool closeWithPlayer,
               const SDK::ShapingSettings& shaping = {}, QWidget* parent = nullptr,
               const SDK::RigOutputSettings& outputs = {}, const SDK::AxisAdjustments& axes = {});
    ShapingPage* shapingPage() const { return m_shaping; }
    OutputsPage* outputsPage() const { return m_outputs; }
    AxesPage* axesPage() const { return m_axes; }
    TestPage* testPage() const { return m_test; }
    void done(int result) override; // lets go of the seat first
    // The movie row: the movie playing now or last (empty: none yet) and whether it has an offset
    // of its own (offsetMs; otherwise the global one shows there, disabled).
    void showMovieOffset(const QString& movieUri, bool own, double offsetMs);
    // The mpv row: its text, and the "Install..." button while the plug-in is not installed.
    void setMpvIntegration(MpvIntegrationState state, const QString& text);

signals:
    void timeOffsetChangedByUi(double timeOffsetMs);
    void movieOffsetChangedByUi(bool own, double offsetMs);
    void pluginInstallationRequest();
    void mpvPluginInstallationRequest();
    void loadMotionPathRequest();
    void closeWithMediaPlayerChanged(bool enabled);
    void shapingChangedByUi(SDK::ShapingSettings settings);
    void outputsChangedByUi(SDK::RigOutputSettings settings);
    void axisAdjustmentsChangedByUi(SDK::AxisAdjustments adjustments);

public slots:
    void onTimeOffsetChanged(double timeOffsetMs);
    void onMotionFilePathLoaded(MotionAsyncLoader::FinishResult result, QString filePath);
    void onMediaPlayerConnected(QString playerName);
    void onMediaPlayerDisconnected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMotionPath();

    QLabel* m_motionPath;
    QLabel* m_motionStatus;
    QDoubleSpinBox* m_timeOffset;
    QCheckBox* m_movieOwn;
    QDoubleSpinBox* m_movieOffset;
    QLabel* m_movieLabel;
    QLabel* m_status;
    QPushButton* m_install;
    QLabel* m_mpvStatus;
    QPushButton* m_mpvInstall;
    QCheckBox* m_closeWithPlayer;
    ShapingPage* m_shaping;
    OutputsPage* m_outputs;
    AxesPage* m_axes;
    TestPage* m_test;
    QString m_fullMotionPath;
};
