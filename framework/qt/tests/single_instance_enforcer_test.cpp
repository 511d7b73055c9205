/*
 * Tests the enforcer across processes. The test process holds an enforcer itself, while
 * single_instance_probe, started with the same key, plays the other instance: it reports its role,
 * sends messages or stalls. Each test builds its key from the process id and the test's name, so
 * tests and parallel runs never share a marker or a socket. Qt warnings are collected into
 * g_warnings to check the exact warnings the primary logs, and runProbe keeps processing this
 * process's events while a probe runs, because the primary reads messages only from its event
 * loop.
 */
#include "ostra/single_instance_enforcer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <unistd.h>

namespace {

QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv for its whole life, so they are
        // static, like the application itself, which lives across all tests.
        static int argc = 1;
        static char name[] = "single_instance_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        // Replaces the default handler for the whole suite, so warnings are collected instead of
        // printed.
        qInstallMessageHandler(collectWarnings);
    }

    void SetUp() override
    {
        // Cleared for each test, so counts cover only that test's warnings.
        g_warnings.clear();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_key = QStringLiteral("arvenko_test_%1_%2")
                    .arg(getpid())
                    .arg(QString::fromLatin1(info->name()));
    }

    // Runs the probe while this process keeps serving its own event loop; returns its exit code.
    int runProbe(const QStringList& args, QByteArray* output = nullptr,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(PROBE_PATH), QStringList{m_key} + args);
        probe.waitForStarted(5000);
        QElapsedTimer timer;
        timer.start();
        // Each turn handles events for up to 20 ms and then waits 10 ms for the probe, giving up
        // after 10 s.
        while (probe.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            probe.waitForFinished(10);
        }
        if (output)
            *output = probe.readAllStandardOutput();
        // A crashed or killed probe reads as -1, so it can never pass as exit code 0.
        return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    }

    QString m_key;
};

TEST_F(SingleInstanceTest, SecondInstanceIsNotPrimaryAndMessagesArrive)
{
    Ostra::SingleInstanceEnforcer first(m_key);
    ASSERT_TRUE(first.isPrimary());
    // The primary has no one to send to, so sendMessage is false.
    EXPECT_FALSE(first.sendMessage(QStringLiteral("to myself")));
    QSignalSpy received(&first, &Ostra::SingleInstanceEnforcer::messageReceived);

    QByteArray output;
    // The probe finds the marker held and prints "secondary".
    runProbe({QStringLiteral("primary")}, &output);
    EXPECT_TRUE(output.startsWith("secondary")) << output.constData();

    EXPECT_EQ(runProbe({QStringLiteral("send"), QStringLiteral("BringToFront")}), 0);
    // "@4096" makes the probe send 4096 'x' characters, which is accepted, while the 4097 below is
    // not.
    EXPECT_EQ(runProbe({QStringLiteral("send"), QStringLiteral("@4096")}), 0);
    EXPECT_EQ(runProbe({QStringLiteral("send"), QString::fromUtf8("Grüße")}), 0);
    // Each probe runs to completion before the next starts, so the three messages arrive in the
    // order sent.
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[0][0].toString(), QStringLiteral("BringToFront"));
    EXPECT_EQ(received[1][0].toString().size(), 4096);
    EXPECT_EQ(received[2][0].toString(), QString::fromUtf8("Grüße"));

    runProbe({QStringLiteral("send"), QStringLiteral("@4097")});
    EXPECT_EQ(received.size(), 3); // over the limit: dropped
}

TEST_F(SingleInstanceTest, StalledClientsAreDroppedWithAWarning)
{
    Ostra::SingleInstanceEnforcer first(m_key);
    ASSERT_TRUE(first.isPrimary());
    QSignalSpy received(&first, &Ostra::SingleInstanceEnforcer::messageReceived);

    // The first probe sends no prefix, which gives the "No new data" warning after about 1 s. The
    // second announces 100 bytes and sends 50, which gives "Read timeout 50". Both stay connected
    // 2 s, beyond the 1 s limit.
    runProbe({QStringLiteral("raw"), QStringLiteral("none"), QStringLiteral("0")});
    runProbe({QStringLiteral("raw"), QStringLiteral("100"), QStringLiteral("50")});
    EXPECT_EQ(received.size(), 0);
    ASSERT_EQ(g_warnings.size(), 2) << g_warnings.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(g_warnings[0],
              QStringLiteral("Ostra::SingleInst No new data arrived in given time, exiting"));
    EXPECT_EQ(g_warnings[1], QStringLiteral("Ostra::SingleInst Read timeout 50"));
}

TEST_F(SingleInstanceTest, AKilledFirstInstanceDoesNotLockTheKey)
{
    QProcess first;
    first.start(QStringLiteral(PROBE_PATH), {m_key, QStringLiteral("primary")});
    // Returns once the probe has printed its role.
    ASSERT_TRUE(first.waitForReadyRead(5000));
    ASSERT_TRUE(first.readAllStandardOutput().startsWith("primary"));
    // Killing it leaves its marker segment and socket file behind; the next enforcer must still
    // become primary and receive messages.
    first.kill();
    first.waitForFinished(5000);

    Ostra::SingleInstanceEnforcer next(m_key);
    EXPECT_TRUE(next.isPrimary());
    QSignalSpy received(&next, &Ostra::SingleInstanceEnforcer::messageReceived);
    EXPECT_EQ(runProbe({QStringLiteral("send"), QStringLiteral("Kill")}), 0);
    EXPECT_EQ(received.size(), 1);
}

// The longest namespace allowed would push the socket's path past the system's limit, and a
// socket that cannot be opened at all (something else holds its name) is no other instance:
// either way the first instance runs as the first, and a later one finds it when it can.
TEST_F(SingleInstanceTest, LongNamespacesAndFailedListensAreNoSecondInstance)
{
    QProcessEnvironment longNamespace = QProcessEnvironment::systemEnvironment();
    // Both the primary probe and the sending probe get the same environment, so they derive the
    // same names.
    longNamespace.insert(QStringLiteral("ARVENKO_SHM_NAMESPACE"), QString(64, QLatin1Char('n')));
    QProcess first;
    first.setProcessEnvironment(longNamespace);
    first.start(QStringLiteral(PROBE_PATH), {m_key, QStringLiteral("primary")});
    ASSERT_TRUE(first.waitForReadyRead(5000));
    EXPECT_EQ(first.readLine(), QByteArray("primary\n"));
    EXPECT_EQ(runProbe({QStringLiteral("send"), QStringLiteral("Kill")}, nullptr, longNamespace),
              0);
    first.waitForFinished(6000);
    // The probe prints the message's length, 4, before its text.
    EXPECT_TRUE(first.readAllStandardOutput().contains("message 4 Kill"));

    QDir temporary = QDir::temp();
    const QString blocker = Ostra::SingleInstanceEnforcer::serverName(m_key);
    // A directory under the server's name in the temporary folder is not removed by removeServer,
    // so listening fails while the probe still holds the marker.
    ASSERT_TRUE(temporary.mkdir(blocker));
    QByteArray output;
    runProbe({QStringLiteral("primary")}, &output);
    temporary.rmdir(blocker);
    EXPECT_TRUE(output.startsWith("primary cannot listen on")) << output.constData();
}

} // namespace
