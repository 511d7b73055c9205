/*
 * Checks that log lines hide the user's profile folder and that the application log catches Qt's
 * messages. The first test runs hideProfilePath over a table of cases. The second installs the log
 * inside a QCoreApplication and sends a message at each level. Once the application is gone, it
 * checks that the log was destroyed and that every line, the footer included, reached the file.
 */
#include "ostra/application_log.h"
#include "ostra/log.h"

#include "log_fixture.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(ApplicationLogTest, HidesTheProfileFolderInEitherSlashFormIgnoringCase)
{
    struct Case
    {
        const char* message;
        const char* profile;
        const char* expected;
    };
    // The cases cover a match that ignores case, backslash and slash forms in one message, and a
    // Windows profile path. A profile of "/" must leave the text unchanged.
    const Case cases[] = {
        {"open /home/Ann/film.mkv", "/home/ann", "open %USERPROFILE%/film.mkv"},
        {"open \\HOME\\ann\\a and /home/ann/b", "/home/ann",
         "open %USERPROFILE%\\a and %USERPROFILE%/b"},
        {"C:/Users/Bob/x", "C:\\Users\\Bob", "%USERPROFILE%/x"},
        {"/a/b", "/", "/a/b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            Ostra::hideProfilePath(QString::fromUtf8(c.message), QString::fromUtf8(c.profile)),
            QString::fromUtf8(c.expected))
            << c.message;
    }
}

TEST(ApplicationLogTest, QtMessagesGoToTheLogUntilTheApplicationEnds)
{
    TestSupport::TemporaryLogHome home;
    // Level 3 is high enough for the "D:" debug line to be written.
    home.setLevel("QtApp", 3);
    {
        int argc = 1;
        char program[] = "test";
        char* argv[] = {program};
        QCoreApplication application(argc, argv);
        Ostra::installApplicationLog("QtApp");
        qDebug("debug line");
        // The home path inside the warning must appear in the file as %USERPROFILE%.
        qWarning("file %s/film.mkv", qPrintable(QDir::homePath()));
        qCritical("critical line");
        Ostra::logCritical(QStringLiteral("from logCritical"));
    }
    // The log ends with the application. Once the block closes, no log remains and the footer has
    // already been written.
    EXPECT_FALSE(Ostra::hasLog());
    const std::string text = TestSupport::TemporaryLogHome::contents(home.logPath("QtApp"));
    for (const char* expected :
         {"D: debug line\n", "W: file %USERPROFILE%/film.mkv\n", "E: critical line\n",
          "E: from logCritical\n", "A: ============== LOG DESTROYED ==============\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

} // namespace
