// ApplicationEx across real processes: a second instance, "--kill", termination requests and
// crash reports with the restarted program's message.
#include "ostra/single_instance_enforcer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

// Each test gets its own temporary home, and the probe processes run with an environment that
// points into it.
class ApplicationExTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // A stand-in file manager: records what it was asked to open.
        const QString fakeOpener = m_home.filePath(QStringLiteral("bin/xdg-open"));
        // The fake xdg-open writes its arguments to the file "opened" in the temporary home.
        QDir().mkpath(m_home.filePath(QStringLiteral("bin")));
        QFile script(fakeOpener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > %1\n")
                         .arg(m_home.filePath(QStringLiteral("opened")))
                         .toUtf8());
        script.close();
        // Without the execute bit the shell script could not be found and run through PATH.
        script.setPermissions(script.permissions() | QFileDevice::ExeUser);

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_environment = QProcessEnvironment::systemEnvironment();
        // The key combines this process id with the test name, so parallel runs and separate tests
        // never share an instance key.
        m_environment.insert(QStringLiteral("PROBE_KEY"),
                             QStringLiteral("arvenko_apptest_%1_%2")
                                 .arg(getpid())
                                 .arg(QString::fromLatin1(info->name())));
        // Crash reports land under this data folder, inside the temporary home.
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"),
                             m_home.filePath(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        // Pointing at a socket that does not exist keeps the probes away from any real session
        // bus.
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                             QStringLiteral("unix:path=/nonexistent"));
        // Prepending the temporary bin folder makes xdg-open resolve to the fake script first.
        m_environment.insert(QStringLiteral("PATH"),
                             m_home.filePath(QStringLiteral("bin")) + QLatin1Char(':') +
                                 m_environment.value(QStringLiteral("PATH")));
        m_environment.insert(QStringLiteral("PROBE_OUTPUT"),
                             m_home.filePath(QStringLiteral("message.txt")));
    }

    // Works on a copy of the shared environment, so the mode set here never leaks into later
    // starts.
    void start(QProcess& process, const QString& mode, const QStringList& arguments = {})
    {
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("PROBE_MODE"), mode);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PROBE_PATH), arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    // Runs the probe to its end; returns its exit code (-1 on a crash or time-out).
    int run(const QString& mode, const QStringList& arguments = {}, QByteArray* output = nullptr)
    {
        QProcess process;
        start(process, mode, arguments);
        const bool finished = process.waitForFinished(15000);
        if (output)
            *output = process.readAllStandardOutput();
        return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Output accumulates in seen across calls, so a line printed before this call still counts.
    // Matching is by whole line, so "front" does not match "frontier".
    static bool waitForLine(QProcess& process, const QByteArray& line, QByteArray& seen,
                            int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!seen.split('\n').contains(line) && timer.elapsed() < timeoutMs) {
            // Waits at most 100 ms for output, then checks the time limit again.
            process.waitForReadyRead(100);
            seen += process.readAllStandardOutput();
        }
        return seen.split('\n').contains(line);
    }

    // Polls every 50 ms until the file appears or the time runs out.
    static bool waitForFile(const QString& path, int timeoutMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(path) && timer.elapsed() < timeoutMs)
            QThread::msleep(50);
        return QFile::exists(path);
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
};

TEST_F(ApplicationExTest, SecondInstanceBringsTheFirstToFrontAndKillEndsIt)
{
    QProcess first;
    start(first, QStringLiteral("run"));
    QByteArray seen;
    ASSERT_TRUE(waitForLine(first, "primary", seen));

    QByteArray secondOutput;
    // A second instance with the same key is refused and exits with 2.
    EXPECT_EQ(run(QStringLiteral("run"), {}, &secondOutput), 2);
    EXPECT_TRUE(secondOutput.contains("refused"));
    // The refusal also makes the first instance print "front".
    EXPECT_TRUE(waitForLine(first, "front", seen));

    // The --kill start is refused too and exits with 2, while the first instance receives the kill
    // request and quits with 0.
    EXPECT_EQ(run(QStringLiteral("run"), {QStringLiteral("--kill")}), 2);
    EXPECT_TRUE(waitForLine(first, "kill", seen));
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitCode(), 0);

    // The key is free again: the next start is the primary instance.
    QProcess next;
    start(next, QStringLiteral("run"));
    QByteArray nextSeen;
    EXPECT_TRUE(waitForLine(next, "primary", nextSeen));
    next.kill();
    next.waitForFinished(5000);
}

TEST_F(ApplicationExTest, CustomMessagesReachTheFirstInstance)
{
    QProcess first;
    start(first, QStringLiteral("run"));
    QByteArray seen;
    ASSERT_TRUE(waitForLine(first, "primary", seen));
    // This process plays the later instance.
    int argc = 1;
    char name[] = "application_ex_tests";
    char* argv[] = {name, nullptr};
    // This test process is the later instance, so it creates its own Qt application before the
    // enforcer.
    QCoreApplication app(argc, argv);
    // It uses the same key as the running probe, so it cannot be primary.
    Ostra::SingleInstanceEnforcer later(m_environment.value(QStringLiteral("PROBE_KEY")));
    ASSERT_FALSE(later.isPrimary());
    EXPECT_TRUE(later.sendMessage(QStringLiteral("hello there")));
    EXPECT_TRUE(waitForLine(first, "custom:hello there", seen));
    first.terminate();
    first.waitForFinished(5000);
}

TEST_F(ApplicationExTest, TerminationRequestsQuitCleanlyWithoutReport)
{
    // Each signal is sent to a fresh primary probe, which must end by a normal exit with code 0.
    for (int signal : {SIGTERM, SIGINT}) {
        QProcess process;
        start(process, QStringLiteral("run"));
        QByteArray seen;
        ASSERT_TRUE(waitForLine(process, "primary", seen));
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(process.exitCode(), 0) << signal;
    }
    // A termination request must not leave a crash report.
    EXPECT_TRUE(QDir(m_home.filePath(QStringLiteral("data/Arvenko/CrashReports")))
                    .entryList(QDir::Files)
                    .isEmpty());
}

// A restart asked for starts the program again, detached, once this instance has ended.
TEST_F(ApplicationExTest, RestartStartsTheProgramAgain)
{
    // The restart mode exits with 0. The instance started again gets the delayed argument and
    // writes "restarted" to PROBE_OUTPUT.
    EXPECT_EQ(run(QStringLiteral("restart")), 0);
    const QString noted = m_home.filePath(QStringLiteral("message.txt"));
    // That instance runs detached, so the file is waited for instead of expected at once.
    ASSERT_TRUE(waitForFile(noted)) << "the program was not started again";
    QFile message(noted);
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    EXPECT_EQ(message.readAll(), QByteArray("restarted"));
}

TEST_F(ApplicationExTest, CrashWritesOneReportOfItsKindAndRestartsWithTheMessage)
{
    // For each crash mode the table gives the last character expected in the report's file name
    // and the signal line expected in its content.
    const struct
    {
        const char* how;
        char kindDigit;
        const char* signalLine;
    } cases[] = {
        {"segv", '1', "Signal: 11 (SIGSEGV)"},
        {"abort", '3', "Signal: 6 (SIGABRT)"},
        {"terminate", '0', "Signal: 0"},
        {"purevirtual", '0', "Signal: 0"},
        {"threadoverflow", '1', "Signal: 11 (SIGSEGV)"}, // needs the thread's own handler stack
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const QString reports = m_home.filePath(QStringLiteral("data/Arvenko/CrashReports"));
        // Leftovers from the previous case are removed, so the count and the waits below see only
        // this case.
        QDir(reports).removeRecursively();
        QFile::remove(m_home.filePath(QStringLiteral("message.txt")));
        QFile::remove(m_home.filePath(QStringLiteral("opened")));

        // The crashing probe is expected to end by a normal exit with code 1. run would return -1
        // for a crash status.
        EXPECT_EQ(run(QStringLiteral("crash:") + QLatin1String(c.how)), 1);
        const QStringList files = QDir(reports).entryList({QStringLiteral("*.dmp")}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << qPrintable(files.join(QLatin1Char(' ')));
        EXPECT_TRUE(files[0].startsWith(QStringLiteral("Probe_1.2.3.4_"))) << qPrintable(files[0]);
        EXPECT_TRUE(files[0].endsWith(QStringLiteral("_%1.dmp").arg(QLatin1Char(c.kindDigit))))
            << qPrintable(files[0]);
        QFile report(QDir(reports).filePath(files[0]));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QByteArray content = report.readAll();
        EXPECT_TRUE(content.contains(c.signalLine));
        EXPECT_TRUE(content.contains("Backtrace:\n"));
        EXPECT_TRUE(content.contains("[stack]")) << "memory map copied";

        // The restarted program shows where the report is and opens that folder.
        ASSERT_TRUE(waitForFile(m_home.filePath(QStringLiteral("opened"))));
        QFile message(m_home.filePath(QStringLiteral("message.txt")));
        ASSERT_TRUE(message.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(message.readAll());
        // captureMessageBox writes the box's title, a newline, then its text.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Probe\nOops, an unexpected error occurred.")));
        EXPECT_TRUE(text.contains(reports));
        EXPECT_TRUE(text.endsWith(QStringLiteral("Click 'OK' to open crash reports directory.")));
    }
}

// The instance that shows a report on a platform without a screen: nobody could close the
// message, so it only logs where the report is and ends. (The "minimal" platform: Qt's offscreen
// one leaks its screen objects at exit, which the leak checker of sanitized builds reports.)
TEST_F(ApplicationExTest, CrashReportWithoutADisplayEndsAtOnce)
{
    // The minimal platform has no screen to show the message box on.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    QFile::remove(m_home.filePath(QStringLiteral("message.txt")));
    EXPECT_EQ(run(QStringLiteral("run"), {QStringLiteral("--crash-report")}), 2);
    // No box was shown, so captureMessageBox never wrote the file.
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("message.txt")))) << "no message box";
}

} // namespace
