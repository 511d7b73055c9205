// "Follow by sound..." in the real tray menu on an X display, with a stand-in for the sound
// follower helper: the movie asked for in a file dialog that starts in the folder used last,
// the helper's state in a disabled menu entry and the tool tip, and "Stop following".
#include "app_context.h"
#include "engine_test_support.h"
#include "gui_test_support.h"
#include "rivelle_settings.h"
#include "tray_clicks.h"

#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

class FollowTrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiTest::application();
        ASSERT_TRUE(m_folder.isValid());
        RivelleSettings::open().remove(QLatin1String(RivelleSettings::FollowSoundFolder));
        QFile movie(m_folder.filePath(QStringLiteral("Film.mp4")));
        ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
        // Says what sound_follow says, then waits to be ended; its arguments go to a file.
        m_helper = m_folder.filePath(QStringLiteral("helper.sh"));
        QFile helper(m_helper);
        ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
        helper.write("#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
                     "echo \"Analysing $1\"\necho Listening\necho 'Locked at 12:34'\n"
                     "exec sleep 30\n");
        helper.close();
        helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_context = std::make_unique<AppContext>(
            std::make_unique<ControlEngineFactory>(m_blocks.names), false);
        m_context->soundFollower()->setProgram(m_helper);
        m_context->onAppStartup();
    }
    void TearDown() override
    {
        m_context.reset();
        RivelleSettings::open().remove(QLatin1String(RivelleSettings::FollowSoundFolder));
    }

    QMenu* menu() const { return m_context->trayIcon()->contextMenu(); }
    QAction* entry(const QString& text) const { return TrayTest::entry(menu(), text); }
    void clickTrayEntry(const QString& text) { TrayTest::click(menu(), text); }
    // "Follow by sound...", the movie picked in the dialog, which opened in openedIn.
    void followFromTray(const QString& movie, QString& openedIn)
    {
        GuiTest::whenModal<QFileDialog>([&openedIn, movie](QFileDialog* dialog) {
            openedIn = dialog->directory().absolutePath();
            GuiTest::typeFileName(dialog, movie);
        });
        clickTrayEntry(QStringLiteral("Follow by sound..."));
    }

    EngineTest::UniqueBlocks m_blocks;
    QTemporaryDir m_folder;
    QString m_helper;
    std::unique_ptr<AppContext> m_context;
};

TEST_F(FollowTrayTest, TheMovieFromTheTrayIsFollowedAndItsStateShown)
{
    const QString movie = m_folder.filePath(QStringLiteral("Film.mp4"));
    QAction* stop = entry(QStringLiteral("Stop following"));
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isVisible()) << "nothing is followed yet";
    QString openedIn;
    followFromTray(movie, openedIn);
    ASSERT_TRUE(QTest::qWaitFor([this] { return entry(QStringLiteral("Locked at 12:34")); }))
        << "the helper's state is not in the menu";
    QAction* status = entry(QStringLiteral("Locked at 12:34"));
    EXPECT_TRUE(status->isVisible());
    EXPECT_FALSE(status->isEnabled());
    EXPECT_EQ(m_context->trayIcon()->toolTip(),
              QStringLiteral("Arvenko Rivelle\nFilm.mp4: Locked at 12:34"));
    QFile arguments(m_folder.filePath(QStringLiteral("arguments")));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(arguments.readAll().trimmed(), movie.toUtf8());

    clickTrayEntry(QStringLiteral("Stop following"));
    EXPECT_FALSE(m_context->soundFollower()->isFollowing());
    EXPECT_FALSE(status->isVisible());
    EXPECT_FALSE(stop->isVisible());
    EXPECT_EQ(m_context->trayIcon()->toolTip(), QStringLiteral("Arvenko Rivelle"));

    // The dialog opens where the last movie was picked.
    followFromTray(movie, openedIn);
    EXPECT_EQ(openedIn, QDir(m_folder.path()).absolutePath());
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_context->soundFollower()->isFollowing(); }));
}

} // namespace
