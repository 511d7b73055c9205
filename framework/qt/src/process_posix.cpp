// Linux: elevation through pkexec (or directly when already root), the file manager through the
// freedesktop FileManager1 interface with xdg-open as fallback, processes from /proc.
#include "ostra/process.h"

#include "ostra/detached_process.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QtDebug>

#include <unistd.h>

namespace Ostra {
namespace {

// Both limits are in milliseconds; the finish limit applies only to unelevated runs, and elevated
// runs wait without a limit (-1).
constexpr int StartTimeoutMs = 30000;
constexpr int FinishTimeoutMs = 30000;

// Returns true only when the program started within the start limit, ended within finishTimeoutMs
// and exited normally; exitCode is set only in that case. A program that overruns is killed and
// given one more second to end.
bool runDirect(const QString& program, const QStringList& arguments, int finishTimeoutMs,
               int& exitCode)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(StartTimeoutMs))
        return false;
    if (!process.waitForFinished(finishTimeoutMs)) {
        qWarning("QtProcess: Waiting for process failed");
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        qWarning("QtProcess: Failed to get exit code");
        return false;
    }
    exitCode = process.exitCode();
    qDebug() << "QtProcess: Has finished with exit value " << exitCode;
    return true;
}

// Asks the session's file manager service to show the item. True only when a reply arrives within
// 3000 ms; false when there is no session bus, no such service, or an error reply.
bool showWithFileManagerService(const QString& path, bool isFile)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"),
        isFile ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders"));
    // Both methods take a list of URIs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool QtProcess::run(Mode mode, const QString& program, const QStringList& arguments, int& exitCode)
{
    if (mode == Normal || mode == NormalHidden)
        return runDirect(program, arguments, FinishTimeoutMs, exitCode);
    // Elevation: root needs none; anyone else is asked by the system's policy agent.
    if (::geteuid() == 0)
        return runDirect(program, arguments, -1, exitCode);
    // pkexec takes the program as its first argument, followed by the program's own arguments.
    return runDirect(QStringLiteral("pkexec"), QStringList{program} + arguments, -1, exitCode);
}

bool QtProcess::copyFileElevated(const QString& source, const QString& destination)
{
    int exitCode = -1;
    const QStringList arguments{QStringLiteral("-f"), QStringLiteral("--"),
                                QDir::toNativeSeparators(source),
                                QDir::toNativeSeparators(destination)};
    // "--" ends cp's options, so a source that starts with '-' is still read as a path. Success
    // needs both a completed run and exit code 0.
    return run(ElevatedHidden, QStringLiteral("/bin/cp"), arguments, exitCode) && exitCode == 0;
}

void QtProcess::showInFileManager(const QString& path)
{
    const QFileInfo info(path);
    const bool isFile = info.isFile();
    if (showWithFileManagerService(info.absoluteFilePath(), isFile))
        return;
    // The fallback opens a folder: a file's containing directory, or the directory itself, because
    // xdg-open would open a file in its application instead.
    const QString folder = isFile ? info.absolutePath() : info.absoluteFilePath();
    if (launchDetached("xdg-open", {QFile::encodeName(folder).toStdString()}, std::string()) != 0)
        qWarning().noquote() << "QtProcess: Failed to open the file manager on" << folder;
}

bool QtProcess::isProcessRunning(const QString& name)
{
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        // Only numeric entries are process ids; entries such as "self" or "sys" are skipped.
        entry.toULongLong(&isNumber);
        if (!isNumber)
            continue;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue; // the process ended meanwhile
        // comm holds the process's command name followed by a newline, which is trimmed before a
        // comparison that ignores case.
        if (QString::fromLocal8Bit(comm.readAll()).trimmed().compare(name, Qt::CaseInsensitive) ==
            0)
            return true;
    }
    return false;
}

} // namespace Ostra
