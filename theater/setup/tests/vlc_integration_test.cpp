// The plug-in installation against a VLC folder of the test's own: the system's libvlc linked
// into it, a fake one of an unsupported version, a small real shared library as the plug-in.
#include "rivelle/vlc_configuration.h"
#include "rivelle/vlc_integration.h"

#include "ostra/process.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <pwd.h>

namespace {

// Holds every message Qt logs during a test. collect fills it and SetUp clears it, so tests can
// check for an exact logged line.
QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages << text;
}

// Other people's VLC on this machine must not disturb the tests.
bool noVlc()
{
    // Passed as the running check, it means installPlugin never waits and never calls the asker.
    return false;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class VlcIntegrationTest : public ::testing::Test
{
protected:
    // Builds a private setup: the registry points Rivelle at <root>/install and VLC at <root>/vlc,
    // and the configuration folder is <root>/config. The VLC folder links the system's libvlc and
    // libvlccore, so discovery loads a real library.
    void SetUp() override
    {
        g_messages.clear();
        qInstallMessageHandler(collect);
        ASSERT_TRUE(m_root.isValid());
        qputenv("ARVENKO_REGISTRY_DIR", m_root.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", path("config").toLocal8Bit());
        useVlc(path("vlc"));
        // The link results are not checked; a missing system library shows up in the version
        // checks instead.
        for (const char* library : {"libvlc.so.5", "libvlccore.so.9"})
            QFile::link(QStringLiteral("/usr/lib/x86_64-linux-gnu/") + QLatin1String(library),
                        path("vlc/") + QLatin1String(library));
        QDir().mkpath(path("vlc/plugins/misc"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURE_PLUGIN), source()));
        // This is the configuration as VLC 3 writes it, with the key commented out under [core],
        // so every install has a file to edit.
        ASSERT_TRUE(
            writeFile(vlcConfigurationFilePath(), "[core] # core program\n#extraintf=\n[qt]\n"));
    }
    void TearDown() override
    {
        // Qt's default handler is put back so output after the test is not collected.
        qInstallMessageHandler(nullptr);
        qunsetenv("ARVENKO_REGISTRY_DIR");
    }

    QString path(const char* relative) const { return m_root.filePath(QLatin1String(relative)); }
    QString source() const
    {
        return path("install/PlayerPlugins/VLC3/libarvenko_control_plugin.so");
    }
    QString destination() const { return path("vlc/plugins/misc/libarvenko_control_plugin.so"); }

    // Rewrites the whole registry file, so each call points VLC at a new folder while keeping the
    // Rivelle installation path.
    void useVlc(const QString& folder)
    {
        QDir().mkpath(folder);
        QDir().mkpath(path("install/PlayerPlugins/VLC3"));
        writeFile(path("registry.ini"),
                  QStringLiteral("[SOFTWARE\\Arvenko\\Rivelle]\nInstallationPath=%1\n"
                                 "[SOFTWARE\\VideoLAN\\VLC]\nInstallDir=%2\n")
                      .arg(path("install"), folder)
                      .toUtf8());
    }

    // This is an exact match against a whole message, not a substring.
    bool logged(const QString& text) const { return g_messages.contains(text); }

    QTemporaryDir m_root;
};

TEST_F(VlcIntegrationTest, FindsTheVlcAndItsPluginFolder)
{
    // With the linked system library the discovered major is 3, so the VLC3 source folder and the
    // test folder's plugins/misc are expected.
    const VlcVersion vlc = discoverInstalledVlc();
    EXPECT_EQ(vlc.major, 3);
    EXPECT_TRUE(isSupportedVlcVersion(vlc)) << qPrintable(vlcVersionText(vlc));
    EXPECT_EQ(vlcPluginSourcePath(vlc), source());
    EXPECT_EQ(vlcPluginDestinationPath(vlc), destination());
    EXPECT_EQ(vlcIntegrationState(vlc, false), IntegrationState::PluginNotInstalled);

    // Without a configured folder the system's VLC is found, with its plug-ins beside its core.
    writeFile(path("registry.ini"), "");
    const VlcVersion system = discoverInstalledVlc();
    EXPECT_EQ(system.major, 3);
    EXPECT_EQ(
        vlcPluginDestinationPath(system),
        QStringLiteral("/usr/lib/x86_64-linux-gnu/vlc/plugins/misc/libarvenko_control_plugin.so"));
}

TEST_F(VlcIntegrationTest, IntegrationStates)
{
    const VlcVersion vlc = discoverInstalledVlc();
    EXPECT_EQ(vlcIntegrationState(vlc, false), IntegrationState::PluginNotInstalled);
    // The null asker is never called because noVlc never reports a running VLC.
    ASSERT_EQ(installPlugin(nullptr, noVlc), InstallResult::Success);
    EXPECT_EQ(vlcIntegrationState(vlc, false), IntegrationState::NotRunning);
    EXPECT_EQ(vlcIntegrationState(vlc, true), IntegrationState::Running);

    // A changed plug-in file in the installation is not installed yet.
    writeFile(source(), readFile(source()) + "x");
    EXPECT_EQ(vlcIntegrationState(vlc, false), IntegrationState::PluginNotInstalled);

    useVlc(path("empty"));
    EXPECT_EQ(vlcIntegrationState(discoverInstalledVlc(), false),
              IntegrationState::VlcNotInstalled);
    // A fake library reports 3.0.17, a version isSupportedVlcVersion rejects, so both the state
    // and installPlugin refuse it.
    useVlc(QStringLiteral(FAKE_VLC_3_0_17_DIR));
    const VlcVersion old = discoverInstalledVlc();
    EXPECT_EQ(vlcIntegrationState(old, false), IntegrationState::VersionNotSupported);
    EXPECT_EQ(integrationStateText(IntegrationState::VersionNotSupported, old),
              QStringLiteral("<b>VLC 3.0.17 (x64) is not supported</b>"));
    EXPECT_EQ(installPlugin(nullptr, noVlc), InstallResult::UnsupportedVersion);
}

TEST_F(VlcIntegrationTest, InstallCopiesThePluginAndConfiguresVlc)
{
    ASSERT_EQ(installPlugin(nullptr, noVlc), InstallResult::Success);
    EXPECT_EQ(readFile(destination()), readFile(source()));
    EXPECT_TRUE(isVlcConfigured());
    // The commented "#extraintf=" line under [core] becomes the active entry, and the rest of the
    // file is kept byte for byte.
    EXPECT_EQ(readFile(vlcConfigurationFilePath()),
              QByteArray("[core] # core program\nextraintf=Rivelle\n[qt]\n"));
    EXPECT_TRUE(QFile::exists(vlcConfigurationFilePath() + QStringLiteral(".bak")));
    // Again: nothing to copy, the configuration stays as it is.
    ASSERT_EQ(installPlugin(nullptr, noVlc), InstallResult::Success);
    EXPECT_EQ(readFile(vlcConfigurationFilePath()),
              QByteArray("[core] # core program\nextraintf=Rivelle\n[qt]\n"));
}

TEST_F(VlcIntegrationTest, InstallFailures)
{
    // No plug-in folder in VLC.
    QDir(path("vlc/plugins")).removeRecursively();
    // With plugins removed the copy fails, and the extra message names the missing plugins/misc
    // folder.
    EXPECT_EQ(installPlugin(nullptr, noVlc), InstallResult::Error);
    EXPECT_TRUE(logged(QStringLiteral("Failed to copy vlc plugin")));
    EXPECT_TRUE(logged(QStringLiteral("Destination plugin directory [%1] does not exist!")
                           .arg(path("vlc/plugins/misc"))));

    // No VLC configuration yet.
    QDir().mkpath(path("vlc/plugins/misc"));
    // The plug-in copy now succeeds, leaving only the missing vlcrc to fail the configuration
    // step.
    QFile::remove(vlcConfigurationFilePath());
    EXPECT_EQ(installPlugin(nullptr, noVlc), InstallResult::Error);
    EXPECT_TRUE(logged(QStringLiteral("Failed to update vlc configuration file")));
}

TEST_F(VlcIntegrationTest, RunningVlcMustBeClosedOrTheInstallIsCancelled)
{
    // A process of a name of its own, found by name ignoring case, plays the running VLC.
    const QString fakeVlc = path("bin/rvtestvlc");
    // A copy of /bin/sleep under a test-only name plays the running VLC, so the check never
    // depends on a real VLC.
    QDir().mkpath(path("bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), fakeVlc));
    QProcess running;
    running.start(fakeVlc, {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());

    // The name is matched ignoring case, so the upper-case lookup still finds the lower-case
    // process.
    ASSERT_TRUE(Ostra::QtProcess::isProcessRunning(QStringLiteral("RVTESTVLC")));
    const auto fakeRunning = [] {
        return Ostra::QtProcess::isProcessRunning(QStringLiteral("rvtestvlc"));
    };
    int asked = 0;
    // The asker refuses once, so the install cancels after exactly one question and copies
    // nothing.
    EXPECT_EQ(installPlugin(
                  [&] {
                      ++asked;
                      return false;
                  },
                  fakeRunning),
              InstallResult::Cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(destination()));

    // The user closes VLC and clicks OK.
    EXPECT_EQ(installPlugin(
                  [&] {
                      // Killing the process and waiting for it before returning true lets the next
                      // running check see it gone. The loop then ends and the copy goes ahead.
                      running.kill();
                      running.waitForFinished();
                      return true;
                  },
                  fakeRunning),
              InstallResult::Success);
    EXPECT_EQ(readFile(destination()), readFile(source()));
}

// The real VLC 3 of this machine, as an unprivileged user (VLC refuses to run as root), started
// with the edited configuration and the test's plug-in folder, loads the installed plug-in.
TEST_F(VlcIntegrationTest, RealVlcLoadsTheInstalledPlugin)
{
#ifdef ARVENKO_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitized module cannot be loaded into the uninstrumented VLC";
#endif
    const QString plugin = QStringLiteral(VLC_PLUGIN_BUILD_DIR "/libarvenko_control_plugin.so");
    if (!QFile::exists(plugin))
        GTEST_SKIP() << "the VLC plug-in is not built in this tree";
    if (!::getpwnam(VLC_TEST_USER))
        GTEST_SKIP() << "no user " VLC_TEST_USER " to run VLC as (scripts/setup creates it)";
    QFile::remove(source());
    ASSERT_TRUE(QFile::copy(plugin, source()));
    ASSERT_EQ(installPlugin(nullptr, noVlc), InstallResult::Success);
    // Others get read and search access on the test root so the test user can reach the
    // configuration and plug-in folders.
    QFile::setPermissions(m_root.path(), QFile::permissions(m_root.path()) | QFileDevice::ExeOther |
                                             QFileDevice::ReadOther);

    QProcess vlc;
    vlc.setProcessChannelMode(QProcess::MergedChannels);
    vlc.start(QStringLiteral("runuser"),
              {QStringLiteral("-u"), QStringLiteral(VLC_TEST_USER), QStringLiteral("--"),
               QStringLiteral("env"), QStringLiteral("HOME=") + m_root.path(),
               QStringLiteral("XDG_CONFIG_HOME=") + path("config"),
               QStringLiteral("VLC_PLUGIN_PATH=") + path("vlc/plugins"), QStringLiteral("vlc"),
               QStringLiteral("-I"), QStringLiteral("dummy"), QStringLiteral("-vv"),
               QStringLiteral("--no-plugins-cache"), QStringLiteral("vlc://quit")});
    ASSERT_TRUE(vlc.waitForFinished(30000));
    const QByteArray output = vlc.readAll();
    // VLC's verbose output names each interface module it starts, so the plug-in's name here shows
    // that the extraintf entry loaded it.
    EXPECT_TRUE(output.contains("using interface module \"Rivelle\""))
        << output.right(3000).constData();
}

} // namespace
