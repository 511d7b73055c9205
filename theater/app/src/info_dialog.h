#pragma once
// "Settings": the motion path in use, the time offset, the player or VLC integration status,
// and the close-with-player choice.
#include "rivelle/motion_async_loader.h"
#include "rivelle/vlc_integration.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

class InfoDialog : public QDialog
{
    Q_OBJECT
public:
    InfoDialog(const QString& playerName, double timeOffsetMs, const QString& motionFilePath,
               MotionAsyncLoader::FinishResult loadResult, IntegrationState integrationState,
               const QString& integrationText, bool closeWithPlayer, QWidget* parent = nullptr);

signals:
    void timeOffsetChangedByUi(double timeOffsetMs);
    void pluginInstallationRequest();
    void loadMotionPathRequest();
    void closeWithMediaPlayerChanged(bool enabled);

public slots:
    void onTimeOffsetChanged(double timeOffsetMs);
    void onMotionFilePathLoaded(MotionAsyncLoader::FinishResult result, QString filePath);
    void onMediaPlayerConnected(QString playerName);
    void onMediaPlayerDisconnected();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMotionPath();

    QLabel* m_motionPath;
    QLabel* m_motionStatus;
    QDoubleSpinBox* m_timeOffset;
    QLabel* m_status;
    QPushButton* m_install;
    QCheckBox* m_closeWithPlayer;
    QString m_fullMotionPath;
};
