#pragma once
// Follow by sound: runs the sound_follow helper (found beside Rivelle's program) for one movie.
// The helper publishes the playback record Rivelle follows like any player's; this object starts
// and stops it and turns what it prints into the tray's status text.
#include "follower_status.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

class SoundFollower : public QObject
{
    Q_OBJECT
public:
    static constexpr int StopTimeoutMs = 3000; // after SIGTERM, then it is killed
    static constexpr int MaxLineBytes = 4096;  // a longer line from the helper is dropped
    static constexpr int KeptErrorBytes = 2000;

    // program: the helper's path; empty when it was not found (start then fails with a reason).
    explicit SoundFollower(QString program, QObject* parent = nullptr);
    ~SoundFollower() override;

    // sound_follow beside the running program, or empty.
    static QString helperBesideProgram();
    // Another helper program for the next start (tests give a stand-in).
    void setProgram(const QString& program) { m_program = program; }

    // Stops the helper of a movie followed before and starts one for moviePath. False, with the
    // reason in error, when the movie does not exist (the movie followed before is still
    // followed then) or the helper cannot start.
    bool start(const QString& moviePath, const QString& soundSource, QString& error);
    // Ends the helper (SIGTERM, killed after StopTimeoutMs) without waiting for it; nothing when
    // none runs.
    void stop();
    // Waits until the helpers told to end have ended (killed after StopTimeoutMs); the
    // destructor does it.
    void waitForStopped();

    bool isFollowing() const { return m_process != nullptr; }
    QString moviePath() const { return m_moviePath; }
    QString statusText() const { return m_statusText; }
    // Whether a helper ended (told to, or by itself) within the last withinMs: the closing
    // record it publishes arrives after that and is no player closing.
    bool endedWithin(qint64 withinMs) const;

signals:
    void statusChanged(QString text);
    // The helper ended without being asked to: the reason (its last error line or exit code).
    void failed(QString reason);

private:
    void onOutput();
    void onErrorOutput();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onProcessError(QProcess::ProcessError error);
    void setStatus(const QString& text);
    void fail(const QString& reason);

    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QString m_moviePath;
    QString m_statusText;
    QByteArray m_errorTail; // the last bytes the helper wrote to its error output
    QElapsedTimer m_endedTimer;
};
