/*
 * One helper process at a time lives in m_process. start checks the movie and the program,
 * launches the helper with the movie path and an optional sound source, and wires its output: each
 * whole line becomes status text or a debug log line, and error output is kept as a bounded tail.
 * stop detaches the running process, which stays a child of this object, is asked to terminate, is
 * killed after StopTimeoutMs and deletes itself once finished. m_process is empty at once, so a
 * new start need not wait. A helper that ends by itself reaches onFinished, which turns the tail's
 * last line into the failed() reason; m_endedTimer restarts at each stop or failure for
 * endedWithin.
 */
#include "sound_follower.h"

#include "ostra/helper_process.h"
#include "ostra/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QString HelperName = QStringLiteral("sound_follow");

} // namespace

SoundFollower::SoundFollower(QString program, QObject* parent)
    : QObject(parent), m_program(std::move(program))
{
}

SoundFollower::~SoundFollower()
{
    stop();
    waitForStopped();
}

QString SoundFollower::helperBesideProgram()
{
    // Only the application's own directory is searched, not PATH; the result is empty when the
    // helper is absent.
    return QStandardPaths::findExecutable(HelperName, {QCoreApplication::applicationDirPath()});
}

bool SoundFollower::start(const QString& moviePath, const QString& soundSource, QString& error)
{
    // A wrong path leaves the movie followed so far alone.
    if (!QFileInfo(moviePath).isFile()) {
        error = tr("The movie %1 does not exist").arg(moviePath);
        return false;
    }
    // The old helper is stopped before the program check, so with an empty program start returns
    // false and nothing runs.
    stop();
    if (m_program.isEmpty()) {
        error = tr("The sound follower (%1) was not found beside Rivelle in %2")
                    .arg(HelperName, QCoreApplication::applicationDirPath());
        return false;
    }
    QStringList arguments{moviePath};
    if (!soundSource.isEmpty())
        arguments << QStringLiteral("--sound-source") << soundSource;
    m_process = std::make_unique<Ostra::HelperProcess>(); // ends with Rivelle, a crash too
    // Cleared so that error lines of an earlier helper cannot become this one's failure reason.
    m_errorTail.clear();
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &SoundFollower::onOutput);
    connect(m_process.get(), &QProcess::readyReadStandardError, this,
            &SoundFollower::onErrorOutput);
    connect(m_process.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &SoundFollower::onFinished);
    m_process->start(m_program, arguments);
    if (!m_process->waitForStarted()) {
        error = tr("The sound follower %1 could not start: %2")
                    .arg(m_program, m_process->errorString());
        m_process.reset();
        return false;
    }
    // From here on a failure is reported once the event loop sees it.
    connect(m_process.get(), &QProcess::errorOccurred, this, &SoundFollower::onProcessError);
    m_moviePath = moviePath;
    Ostra::logDebug("Follow by sound: %s started for %s%s%s", qUtf8Printable(m_program),
                    qUtf8Printable(moviePath), soundSource.isEmpty() ? "" : ", sound source ",
                    qUtf8Printable(soundSource));
    setStatus(tr("Analysing the soundtrack"));
    return true;
}

void SoundFollower::stop()
{
    if (!m_process)
        return;
    // The helper ends at its next block of sound (or at once while it analyses); until then
    // Rivelle goes on. One that does not end in time is killed.
    QProcess* process = m_process.release();
    // Its late output and its finished signal must no longer reach onOutput or onFinished.
    // Otherwise a stop that was asked for would end in fail() and emit failed.
    process->disconnect(this);
    // As a child it is found by waitForStopped and deleted with this object if it is still alive.
    process->setParent(this);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
            &QObject::deleteLater);
    // With process as context, the timer is dropped when deleteLater removes a process that
    // finished, so only a helper that is still there gets killed.
    QTimer::singleShot(StopTimeoutMs, process, [process] {
        Ostra::logWarning("Follow by sound: the helper did not end within %d ms; killed",
                          StopTimeoutMs);
        process->kill();
    });
    process->terminate();
    Ostra::logDebug("Follow by sound: stopped following %s", qUtf8Printable(m_moviePath));
    // Restarted at the stop so that endedWithin also covers the closing record the helper
    // publishes after it.
    m_endedTimer.start();
    m_moviePath.clear();
    setStatus(QString());
}

void SoundFollower::waitForStopped()
{
    // Only detached processes are children: m_process has no parent, and the destructor calls stop
    // first to move it among them. Each one waits up to 3 s, then is killed and waited for another
    // 3 s.
    for (QProcess* process : findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!process->waitForFinished(StopTimeoutMs)) {
            process->kill();
            process->waitForFinished(StopTimeoutMs);
        }
    }
}

bool SoundFollower::endedWithin(qint64 withinMs) const
{
    // Before the first stop or failure the timer is invalid, so the answer is false.
    return m_endedTimer.isValid() && m_endedTimer.elapsed() <= withinMs;
}

void SoundFollower::onOutput()
{
    if (!m_process)
        return;
    // A partial line stays buffered until its newline arrives.
    while (m_process->canReadLine()) {
        const QByteArray line = m_process->readLine(MaxLineBytes);
        const std::optional<FollowerStatus> status = parseFollowerLine(line.toStdString());
        if (status)
            setStatus(QString::fromStdString(followerStatusText(*status)));
        else
            Ostra::logDebug("Follow by sound: %s", line.trimmed().constData());
    }
    // A line without an end that grows past the limit is nothing the helper says: dropped.
    if (m_process->bytesAvailable() > MaxLineBytes)
        m_process->readAllStandardOutput();
}

void SoundFollower::onErrorOutput()
{
    if (!m_process)
        return;
    // The text is appended and then cut to the last 2000 bytes: a 1500-byte tail plus 800 new
    // bytes keeps the final 2000.
    m_errorTail += m_process->readAllStandardError();
    if (m_errorTail.size() > KeptErrorBytes)
        m_errorTail = m_errorTail.right(KeptErrorBytes);
}

void SoundFollower::onFinished(int exitCode, QProcess::ExitStatus status)
{
    // The remaining output is drained first so that the last status and error lines are in before
    // the reason is taken.
    onOutput();
    onErrorOutput();
    // An empty tail splits into one empty element, so last() has something to return and lastError
    // is empty.
    const QList<QByteArray> lines = m_errorTail.trimmed().split('\n');
    const QString lastError = QString::fromUtf8(lines.last()).trimmed();
    // A clean exit counts as a failure as well, since a stop that was asked for never reaches
    // here.
    if (status == QProcess::CrashExit)
        fail(tr("The sound follower ended unexpectedly%1")
                 .arg(lastError.isEmpty() ? QString() : QStringLiteral(": ") + lastError));
    else if (exitCode != 0)
        fail(lastError.isEmpty() ? tr("The sound follower ended with exit code %1").arg(exitCode)
                                 : lastError);
    else
        fail(lastError.isEmpty() ? tr("The sound follower ended")
                                 : tr("The sound follower ended: %1").arg(lastError));
}

void SoundFollower::onProcessError(QProcess::ProcessError error)
{
    // An ended process reports through finished; the others leave it running or never started.
    if (error != QProcess::Crashed && m_process)
        Ostra::logWarning("Follow by sound: %s", qUtf8Printable(m_process->errorString()));
}

void SoundFollower::fail(const QString& reason)
{
    m_endedTimer.start();
    // The process object is inside its own signal: it goes once that has returned.
    if (m_process)
        m_process.release()->deleteLater();
    m_moviePath.clear();
    setStatus(QString());
    emit failed(reason);
}

void SoundFollower::setStatus(const QString& text)
{
    // An unchanged text is not emitted again; an empty text clears the status without logging.
    if (text == m_statusText)
        return;
    m_statusText = text;
    if (!text.isEmpty())
        Ostra::logDebug("Follow by sound: %s", qUtf8Printable(text));
    emit statusChanged(text);
}
