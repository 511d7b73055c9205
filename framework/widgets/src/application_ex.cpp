/*
 * The constructor sets up the program's Qt application: plug-in path, identity, working folder,
 * log, crash handlers and termination handling. When an instance key is given, it also creates a
 * SingleInstanceEnforcer whose messages are turned into signals. mayRun() then decides from the
 * arguments and the enforcer whether this instance goes on. The slots end the event loop, and
 * restart() has the destructor launch the program again with the delay argument so the new
 * instance waits for this one. A process-wide flag allows one object at a time.
 */
#include "ostra/application_ex.h"

#include "ostra/application_log.h"
#include "ostra/crash_handler.h"
#include "ostra/detached_process.h"
#include "ostra/log.h"
#include "ostra/process.h"
#include "ostra/quit_signals.h"
#include "ostra/single_instance_enforcer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <stdexcept>

namespace Ostra {
namespace {

// Set while an object exists and cleared by its destructor, so a later object may be created.
std::atomic<bool> g_created{false};
constexpr unsigned long DelayedStartMs = 2000;

} // namespace

int& ApplicationEx::claimSingleInstance(int& argc)
{
    // Called in the base class's argument list, so a second object throws before a second
    // QApplication is built.
    if (g_created.exchange(true))
        throw std::runtime_error("ApplicationEx is already created");
    return argc;
}

ApplicationEx::ApplicationEx(int& argc, char** argv, const QString& logName,
                             const QString& applicationName, const QString& instanceKey,
                             const QString& version)
    : QApplication(claimSingleInstance(argc), argv), m_arguments(arguments())
{
    // The program's own folder is searched first; Qt's own plug-in folders stay, as the
    // platform plug-ins live there on this system.
    addLibraryPath(applicationDirPath());
    setOrganizationName(QStringLiteral("Arvenko"));
    setOrganizationDomain(QStringLiteral("arvenko.com"));
    setApplicationName(applicationName);
    setApplicationDisplayName(applicationName);
    setApplicationVersion(version);
    // Relative paths then resolve against the program's folder, whichever folder it was started
    // from.
    QDir::setCurrent(applicationDirPath());

    if (hasArgument(QLatin1String(DelayedArgument)))
        QThread::msleep(DelayedStartMs); // lets a previous instance finish its exit

    installApplicationLog(logName);
    logWrite(LogLevel::Always, "%s %s", qUtf8Printable(applicationName), qUtf8Printable(version));

    m_dumpBaseName = applicationName;
    if (!version.isEmpty())
        m_dumpBaseName += QLatin1Char('_') + version;
    // Name, optional version and start time: Tool with version 1.2 gives Tool_1.2_ followed by the
    // local time as year.month.day_hour.minute.second.
    m_dumpBaseName += QLatin1Char('_') +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd_hh.mm.ss"));
    m_crashReportsFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Arvenko/CrashReports");
    QDir().mkpath(m_crashReportsFolder);
    // The instance that shows a report writes one if it fails too, but never starts itself
    // again: a failure that repeats there would restart it for ever.
    const bool showsReport = hasArgument(QLatin1String(CrashReportArgument));
    // Paths are passed as local 8-bit file names; a false return only produces a warning, and the
    // program continues without crash handlers.
    if (!installCrashHandlers(QFile::encodeName(m_crashReportsFolder).toStdString(),
                              QFile::encodeName(m_dumpBaseName).toStdString(),
                              showsReport ? std::string()
                                          : QFile::encodeName(applicationFilePath()).toStdString(),
                              CrashReportArgument))
        qWarning("ApplicationEx: crash handlers not installed, paths too long");
    quitOnTerminationRequests(this);

    // An instance showing a crash report never takes the key, so it does not compete with a
    // running instance for it.
    if (!instanceKey.isEmpty() && !m_enforcer && !hasArgument(QLatin1String(CrashReportArgument))) {
        m_enforcer = std::make_unique<SingleInstanceEnforcer>(instanceKey);
        connect(m_enforcer.get(), &SingleInstanceEnforcer::messageReceived, this,
                &ApplicationEx::onMessageReceived);
        if (!m_enforcer->listenError().isEmpty())
            logWrite(LogLevel::Error, "Single instance: %s; later instances cannot reach this one",
                     qUtf8Printable(m_enforcer->listenError()));
    }
}

ApplicationEx::~ApplicationEx()
{
    // The enforcer is released first, so the key is free before the restarted program tries to
    // claim it.
    m_enforcer.reset();
    if (m_restartRequested) {
        const int error = launchDetached(QFile::encodeName(applicationFilePath()).toStdString(),
                                         {DelayedArgument}, std::string());
        if (error != 0)
            logWrite(LogLevel::Error, "Restart: the program did not start (system error %d)",
                     error);
    }
    g_created.store(false);
}

bool ApplicationEx::hasArgument(const QString& argument) const
{
    // indexOf starting at position 1 skips the program name at index 0, so the result is either -1
    // or at least 1.
    return m_arguments.indexOf(argument, 1) > 0;
}

bool ApplicationEx::hasDisplay()
{
    const QString platform = platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool ApplicationEx::mayRun()
{
    if (hasArgument(QLatin1String(CrashReportArgument))) {
        logWrite(LogLevel::Error, "Crash dump found");
        // Without a screen nobody can close the message: the instance would wait for ever.
        if (!hasDisplay()) {
            logWrite(LogLevel::Error, "No display to show the crash report in %s",
                     qUtf8Printable(QDir::toNativeSeparators(m_crashReportsFolder)));
            return false;
        }
        const QString text =
            tr("Oops, an unexpected error occurred.\n\nCrash report has been created in:\n%1\n\n"
               "Please contact technical support and deliver us zipped crash report together with "
               "short description of your recent actions.")
                .arg(QDir::toNativeSeparators(m_crashReportsFolder)) +
            QStringLiteral("\n\n") + tr("Click 'OK' to open crash reports directory.");
        QMessageBox::critical(nullptr, applicationName(), text, QMessageBox::Ok);
        QtProcess::showInFileManager(m_crashReportsFolder);
        return false;
    }
    if (hasArgument(QLatin1String(KillArgument))) {
        // Passes the kill request to the instance holding the key; this instance ends either way.
        if (m_enforcer)
            m_enforcer->sendMessage(QLatin1String(KillMessage));
        return false;
    }
    // Without an enforcer (no key, or a crash report instance) the program may run; with one, only
    // the instance holding the key may.
    return m_enforcer ? m_enforcer->isPrimary() : true;
}

void ApplicationEx::refuseSecondInstance()
{
    if (m_enforcer && !m_enforcer->isPrimary())
        m_enforcer->sendMessage(QLatin1String(BringToFrontMessage));
}

bool ApplicationEx::sendToRunningInstance(const QString& message)
{
    if (!m_enforcer || m_enforcer->isPrimary() ||
        message.toUtf8().size() > int(SingleInstanceEnforcer::MaxMessageBytes))
        return false;
    return m_enforcer->sendMessage(message);
}

void ApplicationEx::releaseSingleInstance()
{
    m_enforcer.reset();
}

void ApplicationEx::onMessageReceived(QString message)
{
    if (message == QLatin1String(KillMessage))
        emit killRequested();
    else if (message == QLatin1String(BringToFrontMessage))
        emit bringToFrontRequested();
    else
        emit customMessageReceived(message);
}

void ApplicationEx::closeWindowsAndExit()
{
    for (QWidget* widget : topLevelWidgets())
        widget->close();
    quit();
}

void ApplicationEx::deleteWindowsAndExit()
{
    // Unlike closeWindowsAndExit, this also schedules each top-level widget for deletion through
    // the event loop.
    for (QWidget* widget : topLevelWidgets())
        widget->deleteLater();
    quit();
}

void ApplicationEx::restart()
{
    // Only records the request; the destructor launches the program once the event loop has ended.
    m_restartRequested = true;
    quit();
}

} // namespace Ostra
