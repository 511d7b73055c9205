// The mpv set-up against folders of the test's own: a registry naming an installation that holds
// a small real shared library as the plug-in, a scripts folder under a private configuration
// folder, and mpv found (or not) on the search path.
#include "rivelle/mpv_integration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class MpvIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_path = qgetenv("PATH");
        qputenv("ARVENKO_REGISTRY_DIR", m_root.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", path("config").toLocal8Bit());
        qunsetenv("MPV_HOME");
        ASSERT_TRUE(writeFile(path("registry.ini"),
                              QStringLiteral("[SOFTWARE\\Arvenko\\Rivelle]\nInstallationPath=%1\n")
                                  .arg(path("install"))
                                  .toUtf8()));
        QDir().mkpath(path("install/PlayerPlugins/mpv"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURE_PLUGIN), source()));
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        qunsetenv("ARVENKO_REGISTRY_DIR");
        qunsetenv("MPV_HOME");
    }

    QString path(const char* relative) const { return m_root.filePath(QLatin1String(relative)); }
    QString source() const { return path("install/PlayerPlugins/mpv/arvenko_rivelle.so"); }
    QString destination() const { return path("config/mpv/scripts/arvenko_rivelle.so"); }

    QTemporaryDir m_root;
    QByteArray m_path;
};

TEST_F(MpvIntegrationTest, FindsMpvAndItsScriptsFolder)
{
    EXPECT_EQ(mpvPluginSourcePath(), source());
    EXPECT_EQ(mpvPluginDestinationPath(), destination());
    qputenv("MPV_HOME", path("mpvhome").toLocal8Bit());
    EXPECT_EQ(mpvPluginDestinationPath(), path("mpvhome/scripts/arvenko_rivelle.so"));
    qunsetenv("MPV_HOME");

    // The machine's mpv (scripts/setup installs it), then a search path without it.
    EXPECT_TRUE(QFileInfo(mpvProgramPath()).isExecutable()) << "mpv not on PATH";
    EXPECT_EQ(mpvIntegrationState(), MpvIntegrationState::PluginNotInstalled);
    qputenv("PATH", path("empty").toLocal8Bit());
    EXPECT_TRUE(mpvProgramPath().isEmpty());
    EXPECT_EQ(mpvIntegrationState(), MpvIntegrationState::MpvNotInstalled);
    EXPECT_EQ(mpvIntegrationStateText(MpvIntegrationState::MpvNotInstalled),
              QStringLiteral("<b>mpv is not installed</b>"));
}

TEST_F(MpvIntegrationTest, InstallCopiesThePluginAndFollowsItsChanges)
{
    EXPECT_FALSE(isMpvPluginInstalled());
    QString error;
    ASSERT_TRUE(installMpvPlugin(error)) << qPrintable(error); // the folder is made
    EXPECT_EQ(readFile(destination()), readFile(source()));
    EXPECT_TRUE(isMpvPluginInstalled());
    EXPECT_EQ(mpvIntegrationState(), MpvIntegrationState::Installed);
    EXPECT_FALSE(QFile::exists(destination() + QStringLiteral(".tmp")));

    // A new build in the installation is not installed until it is copied again.
    ASSERT_TRUE(writeFile(source(), readFile(source()) + "x"));
    EXPECT_FALSE(isMpvPluginInstalled());
    ASSERT_TRUE(installMpvPlugin(error)) << qPrintable(error);
    EXPECT_TRUE(isMpvPluginInstalled());
}

// mpv maps the plug-in it runs: writing over that file would change code under a running
// player. The copy must take the old file's place, leaving the old bytes to whoever holds them.
TEST_F(MpvIntegrationTest, ReplacingLeavesTheFileARunningMpvHoldsIntact)
{
    ASSERT_TRUE(writeFile(destination(), "old plug-in"));
    const int held = ::open(QFile::encodeName(destination()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    QString error;
    ASSERT_TRUE(installMpvPlugin(error)) << qPrintable(error);
    char bytes[32] = {};
    const ssize_t read = ::pread(held, bytes, sizeof bytes - 1, 0);
    ::close(held);
    EXPECT_EQ(QByteArray(bytes, int(read)), QByteArray("old plug-in"));
    EXPECT_EQ(readFile(destination()), readFile(source()));
}

TEST_F(MpvIntegrationTest, InstallFailuresSayWhy)
{
    QString error;
    // A file where the scripts folder should be.
    ASSERT_TRUE(writeFile(path("config/mpv/scripts"), "not a folder"));
    EXPECT_FALSE(installMpvPlugin(error));
    EXPECT_TRUE(error.contains(path("config/mpv/scripts"))) << qPrintable(error);

    // No plug-in in the installation, or no installation at all.
    QFile::remove(source());
    EXPECT_FALSE(installMpvPlugin(error));
    EXPECT_TRUE(error.contains(QStringLiteral("not available"))) << qPrintable(error);
    EXPECT_FALSE(isMpvPluginInstalled());
    ASSERT_TRUE(writeFile(path("registry.ini"), ""));
    EXPECT_FALSE(installMpvPlugin(error));
    EXPECT_FALSE(isMpvPluginInstalled());
}

// The real mpv of this machine, with the test's configuration folder, loads the installed
// plug-in from its scripts folder by itself: the plug-in logs its start in the test's data
// folder.
TEST_F(MpvIntegrationTest, RealMpvLoadsTheInstalledPlugin)
{
#ifdef ARVENKO_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitized plug-in cannot be loaded into the uninstrumented mpv";
#endif
    const QString plugin = QStringLiteral(MPV_PLUGIN_FILE);
    if (!QFile::exists(plugin))
        GTEST_SKIP() << "the mpv plug-in is not built in this tree";
    QFile::remove(source());
    ASSERT_TRUE(QFile::copy(plugin, source()));
    QString error;
    ASSERT_TRUE(installMpvPlugin(error)) << qPrintable(error);

    QProcess mpv;
    mpv.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    environment.insert(QStringLiteral("HOME"), m_root.path());
    mpv.setProcessEnvironment(environment);
    mpv.start(QStringLiteral("mpv"),
              {QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
               QStringLiteral("--msg-level=all=v"),
               QStringLiteral("av://lavfi:sine=frequency=440:duration=0.3")});
    ASSERT_TRUE(mpv.waitForFinished(30000));
    const QByteArray output = mpv.readAll();
    const QByteArray log = readFile(path("data/Arvenko/Logs/Rivelle_mpv_Plugin.log"));
    EXPECT_TRUE(log.contains("Open") && log.contains("Close"))
        << log.constData() << output.right(3000).constData();
}

} // namespace
