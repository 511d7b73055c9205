#pragma once
// The application object of the system's Qt programs: identity, log file, crash reports,
// single instance with "Kill" / "BringToFront" messages, and a delayed restart.
#include <QApplication>
#include <QString>

#include <memory>

namespace Ostra {

class SingleInstanceEnforcer;

class ApplicationEx : public QApplication
{
    Q_OBJECT
public:
    static constexpr const char* KillMessage = "Kill";
    static constexpr const char* BringToFrontMessage = "BringToFront";
    static constexpr const char* DelayedArgument = "--delayed";
    static constexpr const char* KillArgument = "--kill";
    static constexpr const char* CrashReportArgument = "--crash-report";

    // Only one may exist; a second throws std::runtime_error("ApplicationEx is already created").
    // An empty instanceKey means no single-instance enforcement.
    ApplicationEx(int& argc, char** argv, const QString& logName, const QString& applicationName,
                  const QString& instanceKey = QString(), const QString& version = QString());
    ~ApplicationEx() override;

    // False when the program should end at once: a crash report was shown (or, without a display,
    // only logged), "--kill" was passed
    // on to the running instance, or another instance runs.
    bool mayRun();
    // After mayRun() said no: asks the running instance to come to the front.
    void refuseSecondInstance();
    // After mayRun() said no: hands a message to the running instance (its
    // customMessageReceived); false when there is none, it cannot be reached or the message is
    // longer than a message may be.
    bool sendToRunningInstance(const QString& message);
    // Gives up the single-instance key (part of the program's shutdown).
    void releaseSingleInstance();

    bool hasArgument(const QString& argument) const; // any argument after the program's name
    QString crashReportsFolder() const { return m_crashReportsFolder; }
    QString dumpBaseName() const { return m_dumpBaseName; }

signals:
    void bringToFrontRequested();
    void killRequested();
    void customMessageReceived(QString message);

public slots:
    void deleteWindowsAndExit();
    void closeWindowsAndExit();
    void restart();
    void onMessageReceived(QString message);

private:
    static int& claimSingleInstance(int& argc);
    // Whether windows can be seen (not Qt's offscreen or minimal platform).
    static bool hasDisplay();

    QStringList m_arguments;
    QString m_dumpBaseName;
    QString m_crashReportsFolder;
    std::unique_ptr<SingleInstanceEnforcer> m_enforcer;
    bool m_restartRequested = false;
};

} // namespace Ostra
