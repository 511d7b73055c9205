// The sound follower's process handling, with small shell scripts standing in for sound_follow:
// what it prints becomes the status, how it fails becomes the reason shown, and stopping ends
// it (killed when it ignores SIGTERM) without being reported as a failure.
#include "sound_follower.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class SoundFollowerTest : public ::testing::Test
{
protected:
    // Every spy and every processEvents call needs an application object. A function-local static
    // creates it once for the whole suite. argc and argv are static too, because QCoreApplication
    // keeps referring to them for as long as it lives.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "sound_follower_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    // Each test gets an empty movie file whose name holds a space, so the arguments check can show
    // that the path reaches the helper as one argument.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_movie = m_folder.filePath(QStringLiteral("film one.mp4"));
        QFile movie(m_movie);
        ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    }

    // A stand-in helper: writes its process id and arguments to files, then runs body.
    QString helper(const char* body)
    {
        // The scripts are numbered so that helpers started in one test don't overwrite each other.
        // All of them write pid and arguments into the same folder, so those files describe the
        // helper that ran last.
        const QString path = m_folder.filePath(QStringLiteral("helper%1.sh").arg(++m_helpers));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The preamble uses dirname "$0" to write beside the script, whatever the working
        // directory. It records the shell's pid and each argument followed by '|'. For example,
        // "film one.mp4", "--sound-source" and "sink.monitor" become "…/film
        // one.mp4|--sound-source|sink.monitor|".
        file.write("#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\n"
                   "printf '%s|' \"$@\" > \"$(dirname \"$0\")/arguments\"\n");
        file.write(body);
        file.close();
        // The follower can run the script directly only once it has the owner's execute bit.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Returns the trimmed text the helper wrote, or an empty string while that file does not
    // exist.
    QString written(const char* name) const
    {
        QFile file(m_folder.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }

    // Polling runs the event loop in 20 ms slices so that queued signals and process output keep
    // arriving. done() is asked once more after the deadline, so a condition that came true in the
    // last slice still counts.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // Signal 0 sends nothing; it only tests whether the recorded pid still exists.
    bool helperAlive() const { return ::kill(written("pid").toInt(), 0) == 0; }

    QTemporaryDir m_folder;
    QString m_movie;
    int m_helpers = 0;
};

TEST_F(SoundFollowerTest, ItsLinesBecomeTheStatusAndStoppingEndsIt)
{
    // exec replaces the shell with sleep under the same pid, so the recorded pid is the process
    // that stop() must end. The test expects 'not a status' to be dropped, 'Analysing film' to
    // show as "Analysing the soundtrack" and 62:05 to become 1:02:05.
    SoundFollower follower(helper("echo 'Analysing film'\necho Listening\necho 'not a status'\n"
                                  "echo 'Locked at 62:05'\nexec sleep 30\n"));
    QSignalSpy statuses(&follower, &SoundFollower::statusChanged);
    QSignalSpy failures(&follower, &SoundFollower::failed);
    QString error;
    ASSERT_TRUE(follower.start(m_movie, QStringLiteral("sink.monitor"), error))
        << qPrintable(error);
    // The last expected status is awaited, so every earlier line has been read by the time the spy
    // is checked.
    ASSERT_TRUE(waitUntil([&] { return follower.statusText() == "Locked at 1:02:05"; }))
        << qPrintable(follower.statusText());
    EXPECT_EQ(written("arguments"), m_movie + "|--sound-source|sink.monitor|");
    QStringList seen;
    for (const QList<QVariant>& status : statuses)
        seen << status.at(0).toString();
    EXPECT_EQ(seen, (QStringList{"Analysing the soundtrack", "Listening", "Locked at 1:02:05"}));
    EXPECT_TRUE(follower.isFollowing());
    EXPECT_EQ(follower.moviePath(), m_movie);

    // stop() is expected to clear isFollowing and the status at once. The helper's end is then
    // checked through the follower and separately by its pid.
    follower.stop();
    EXPECT_FALSE(follower.isFollowing());
    EXPECT_EQ(follower.statusText(), QString());
    EXPECT_TRUE(follower.endedWithin(1000));
    EXPECT_TRUE(waitUntil([&] { return !helperAlive(); })) << "the helper still runs";
    // One more event pass lets a queued failed() from the ended process arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(failures.count(), 0) << "a stop is no failure";
}

TEST_F(SoundFollowerTest, AHelperThatIgnoresTheRequestToEndIsKilled)
{
    // trap '' TERM makes the shell ignore SIGTERM. The loop of short sleeps keeps the recorded
    // shell itself running, so only a kill can end it.
    SoundFollower follower(helper("trap '' TERM\necho Listening\nwhile :; do sleep 0.1; done\n"));
    QString error;
    ASSERT_TRUE(follower.start(m_movie, QString(), error)) << qPrintable(error);
    ASSERT_TRUE(waitUntil([&] { return follower.statusText() == "Listening"; }));
    follower.stop();
    QElapsedTimer timer;
    timer.start();
    follower.waitForStopped();
    EXPECT_FALSE(helperAlive());
    // The limit allows up to three stop timeouts, which leaves room beyond the one timeout that
    // passes before the kill.
    EXPECT_LT(timer.elapsed(), 3 * SoundFollower::StopTimeoutMs);
}

// How it fails, and what the tray is told.
TEST_F(SoundFollowerTest, FailuresSayWhy)
{
    // Each body is paired with the exact reason expected. Standard error alone with exit 1 gives
    // just that text. A bare exit code is named. A kill gives "unexpectedly" plus standard error.
    // Even exit 0, when not stopped, is reported as a failure, with standard error appended if
    // there was any.
    const struct
    {
        const char* body;
        const char* reason;
    } ended[] = {
        {"echo Listening\necho 'sound_follow: no such source' >&2\nexit 1\n",
         "sound_follow: no such source"},
        {"exit 3\n", "The sound follower ended with exit code 3"},
        {"echo 'sound_follow: torn' >&2\nkill -KILL $$\n",
         "The sound follower ended unexpectedly: sound_follow: torn"},
        {"exit 0\n", "The sound follower ended"},
        {"echo 'sound_follow: connection lost' >&2\nexit 0\n",
         "The sound follower ended: sound_follow: connection lost"},
    };
    // Each case builds a new follower and a new numbered script, and waits for that follower's
    // first failure.
    for (const auto& c : ended) {
        SoundFollower follower(helper(c.body));
        QSignalSpy failures(&follower, &SoundFollower::failed);
        QString error;
        ASSERT_TRUE(follower.start(m_movie, QString(), error)) << qPrintable(error);
        ASSERT_TRUE(waitUntil([&] { return failures.count() > 0; })) << c.body;
        EXPECT_EQ(failures.at(0).at(0).toString(), c.reason) << c.body;
        EXPECT_FALSE(follower.isFollowing()) << c.body;
        EXPECT_EQ(follower.statusText(), QString()) << c.body;
    }

    QString error;
    // For a missing movie, an empty helper path and a helper that is not executable, start is
    // expected to fail at once with an explanation in error. One error string serves all three
    // checks.
    SoundFollower missingMovie(helper("exit 0\n"));
    EXPECT_FALSE(missingMovie.start(m_folder.filePath("none.mp4"), QString(), error));
    EXPECT_TRUE(error.contains("none.mp4 does not exist")) << qPrintable(error);

    SoundFollower noHelper{QString()};
    EXPECT_FALSE(noHelper.start(m_movie, QString(), error));
    EXPECT_TRUE(error.contains("sound_follow) was not found")) << qPrintable(error);

    // The empty movie file serves as the helper: it exists but has no execute bit.
    SoundFollower notAProgram(m_movie); // not executable
    EXPECT_FALSE(notAProgram.start(m_movie, QString(), error));
    EXPECT_TRUE(error.contains("could not start")) << qPrintable(error);
    EXPECT_FALSE(notAProgram.isFollowing());
}

} // namespace
