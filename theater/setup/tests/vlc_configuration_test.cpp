/*
 * Tests how the VLC configuration is edited to load the Rivelle interface. A table of vlcrc texts
 * gives the exact bytes expected after each edit, followed by tests of backups, failures and edits
 * through symbolic links. Each case writes a file in a fresh temporary folder and checks
 * isVlcConfigured before and after updateVlcConfiguration. It also checks that the backup holds
 * the original bytes and that no temporary file remains.
 */
#include "rivelle/vlc_configuration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A missing file reads as the marker "<missing>", so a comparison against expected bytes fails
    // instead of matching an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll())
                                       : QStringLiteral("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from the helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One table row: a label for failure messages, the file before the edit, and the exact bytes
// expected after it.
struct Case
{
    const char* name;
    QByteArray before;
    const char* after;
};

TEST(VlcConfiguration, AddsThePluginToExtraInterfaces)
{
    // The rows cover where the entry goes. A commented extraintf line is uncommented in place, and
    // an existing value gets ":Rivelle" appended. A missing line is added at the end of [main], or
    // in a new [main] section, and [core] is edited like [main]. Line ends, a byte order mark and
    // non-UTF-8 bytes stay as they were.
    const Case cases[] = {
        {"commented line in main",
         "[main]\n# Extra interface modules (string)\n#extraintf=\nvolume=256\n[qt]\nqt-x=1\n",
         "[main]\n# Extra interface modules "
         "(string)\nextraintf=Rivelle\nvolume=256\n[qt]\nqt-x=1\n"},
        {"existing interface", "[main]\nextraintf=rc\n", "[main]\nextraintf=rc:Rivelle\n"},
        {"empty value", "[core]\nx=1\n[main]\nextraintf=\n[dummy]\n",
         "[core]\nx=1\n[main]\nextraintf=Rivelle\n[dummy]\n"},
        {"already there", "[main]\nextraintf=http:Rivelle\n", "[main]\nextraintf=http:Rivelle\n"},
        {"last of several lines wins", "[main]\n#extraintf=\nextraintf=rc\n[x]\nextraintf=y\n",
         "[main]\n#extraintf=\nextraintf=rc:Rivelle\n[x]\nextraintf=y\n"},
        {"main without the line", "[main]\nvolume=1\n[qt]\n",
         "[main]\nvolume=1\nextraintf=Rivelle\n[qt]\n"},
        {"main is the last section", "[qt]\na=b\n[main]\nvolume=1\n",
         "[qt]\na=b\n[main]\nvolume=1\nextraintf=Rivelle\n"},
        {"no main section", "[qt]\nextraintf=rc\n",
         "[qt]\nextraintf=rc\n[main]\nextraintf=Rivelle\n"},
        {"byte order mark", "\xEF\xBB\xBF[main]\nextraintf=rc\n",
         "\xEF\xBB\xBF[main]\nextraintf=rc:Rivelle\n"},
        {"windows line ends", "[main]\r\n#extraintf=\r\nvolume=1\r\n",
         "[main]\r\nextraintf=Rivelle\r\nvolume=1\r\n"},
        {"windows line ends, line added", "[main]\r\nvolume=1\r\n[qt]\r\n",
         "[main]\r\nvolume=1\r\nextraintf=Rivelle\r\n[qt]\r\n"},
        {"Latin-1 bytes elsewhere", "[main]\nsnapshot-path=/home/ren\xE9\n#extraintf=\n",
         "[main]\nsnapshot-path=/home/ren\xE9\nextraintf=Rivelle\n"},
        {"no line end at the end", "[qt]\nqt-x=1", "[qt]\nqt-x=1\n[main]\nextraintf=Rivelle\n"},
        // As VLC 3 writes it: core options under "[core]", the key commented out.
        {"core section",
         "\xEF\xBB\xBF[core] # core program\n# Extra interface modules "
         "(string)\n#extraintf=\n\n[qt] # Qt\nqt-x=1\n",
         "\xEF\xBB\xBF[core] # core program\n# Extra interface modules "
         "(string)\nextraintf=Rivelle\n\n[qt] # Qt\nqt-x=1\n"},
        {"core section with an interface", "[core]\nextraintf=oldrc\n[main]\n",
         "[core]\nextraintf=oldrc:Rivelle\n[main]\n"},
        {"active line kept over a later commented one", "[main]\nextraintf=rc\n#extraintf=\n",
         "[main]\nextraintf=rc:Rivelle\n#extraintf=\n"},
        {"commented line naming the plug-in", "[main]\n#extraintf=Rivelle\n",
         "[main]\nextraintf=Rivelle\n"},
        {"empty file", "", "[main]\nextraintf=Rivelle\n"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vlcrc"));
        writeAll(path, c.before);
        // Only the "already there" row has "extraintf=http:Rivelle" before the edit, so only it
        // starts out configured; the commented "#extraintf=Rivelle" row does not count.
        EXPECT_EQ(isVlcConfigured(path), c.before.contains("extraintf=http:Rivelle")) << c.name;
        ASSERT_TRUE(updateVlcConfiguration(path)) << c.name;
        EXPECT_EQ(readBytes(path), QByteArray(c.after)) << c.name;
        EXPECT_TRUE(isVlcConfigured(path)) << c.name;
        // The backup holds the file exactly as it was before the edit, even when the edit changed
        // nothing.
        EXPECT_EQ(readBytes(path + QStringLiteral(".bak")), c.before) << c.name;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp"))) << c.name;
    }
}

TEST(VlcConfiguration, BackupsAndFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vlcrc"));
    // A missing vlcrc makes the update fail and reads as not configured.
    EXPECT_FALSE(updateVlcConfiguration(path)); // missing file
    EXPECT_FALSE(isVlcConfigured(path));

    writeAll(path, "[main]\nextraintf=rc\n");
    ASSERT_TRUE(updateVlcConfiguration(path));
    // The second run's backup is the output of the first run, so vlcrc.bak ends up holding the
    // already edited text.
    ASSERT_TRUE(updateVlcConfiguration(path)); // finds vlcrc.bak in place and replaces it
    EXPECT_EQ(readAll(path + QStringLiteral(".bak")),
              QStringLiteral("[main]\nextraintf=rc:Rivelle\n"));

    // A backup that cannot be removed: the next one goes to vlcrc(1).bak.
    QFile::remove(path + QStringLiteral(".bak"));
    // A non-empty folder named vlcrc.bak cannot be removed or overwritten, so the backup is
    // expected under the next free name.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("vlcrc.bak/keep")));
    ASSERT_TRUE(updateVlcConfiguration(path));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("vlcrc(1).bak"))),
              QStringLiteral("[main]\nextraintf=rc:Rivelle\n"));
}

// vlcrc can hold a password: an edit through a link changes the file it names and keeps its
// permissions, and never follows a link planted at the temporary name.
TEST(VlcConfiguration, EditThroughLinksKeepsTheModeAndNeverFollowsTheTemporary)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real-vlcrc"));
    const QString link = dir.filePath(QStringLiteral("vlcrc"));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    writeAll(real, "[main]\nextraintf=rc\n");
    writeAll(victim, "untouched");
    // This sets mode 0600 before the edit. The check afterwards expects the same owner-only bits,
    // with Qt reporting them again as the User bits for the owning test user.
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link(real, link));
    // A link at real-vlcrc.tmp points to another file; the edit must neither write through it nor
    // leave it behind.
    ASSERT_TRUE(QFile::link(victim, real + QStringLiteral(".tmp")));

    ASSERT_TRUE(updateVlcConfiguration(link));
    // The link stays a link, so the new content went into the file it names rather than replacing
    // the link.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(real), QByteArray("[main]\nextraintf=rc:Rivelle\n"));
    EXPECT_EQ(QFile::permissions(real),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(readBytes(victim), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo::exists(real + QStringLiteral(".tmp")));
}

} // namespace
