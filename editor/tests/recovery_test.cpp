// Recovery copies: the autosaver writes one while the path has unsaved changes (and only when it
// changed), a discard removes it, the store lists what can be restored and sets damaged copies
// aside; and the recent files list.
#include "editor/autosaver.h"
#include "editor/editor_settings.h"
#include "editor/recent_files.h"
#include "editor_fixture.h"

#include "sdk/motion_path_file.h"
#include "sdk/track_storage_bare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TestSupport::samplesOf;

// Every sample of track 0 set to value: an edit.
void fill(SDK::ITrackStorage& storage, int value)
{
    struct Fill : SDK::ITransformation
    {
        int value = 0;
        void transformMovement(std::vector<int>& s) const override
        {
            std::fill(s.begin(), s.end(), value);
        }
        void transformTriggers(std::vector<unsigned char>&) const override {}
    } edit;
    edit.value = value;
    storage.applyTransformation(edit, 0);
}

// Makes tracks 0, 1 and 6 of `sampleCount` samples each.
std::unique_ptr<SDK::TrackStorageBare> makeStorage(std::uint32_t sampleCount)
{
    auto storage = SDK::createBareTrackStorage();
    storage->setSampleCount(sampleCount);
    for (int id : {0, 1, 6})
        storage->createTrack(id);
    // Called last, so the first copyNow in each test finds nothing unsaved.
    storage->clearModified();
    return storage;
}

// m_store is declared after m_dir because members are built in declaration order, and its folder
// path comes from the temporary directory.
class Recovery : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    RecoveryStore m_store{m_dir.filePath(QStringLiteral("Arvenko/Recovery"))};

    // A path directly inside the store folder, used for the .json notes that sit beside the
    // copies.
    QString file(const QString& name) const { return QDir(m_store.folder()).filePath(name); }
};

TEST_F(Recovery, CopyFollowsUnsavedChangesAndGoesWithADiscard)
{
    auto storage = makeStorage(500);
    // Captured by reference, so the saver's permission callback sees each change made between the
    // copyNow calls.
    bool mayCopy = true;
    Autosaver saver(
        *storage, m_store,
        [] {
            return RecoveryNote{QStringLiteral("/work/ride.sph"), QStringLiteral("/v/ride.mp4")};
        },
        [&mayCopy] { return mayCopy; });
    QSignalSpy written(&saver, &Autosaver::copyWritten);
    const QString copy = m_store.copyPath(saver.sessionId());

    // The storage is unmodified here, and the 200 ms wait leaves time for an asynchronous copy to
    // appear if one were wrongly taken.
    saver.copyNow();
    QTest::qWait(200);
    EXPECT_EQ(written.count(), 0) << "nothing unsaved, nothing copied";
    EXPECT_FALSE(QFile::exists(copy));

    fill(*storage, 1234);
    mayCopy = false; // an operation is changing the path: tried again a second later
    saver.copyNow();
    QTest::qWait(200);
    EXPECT_EQ(written.count(), 0);
    mayCopy = true;
    // The retry comes without another copyNow, once the permission is back, within 5 s.
    ASSERT_TRUE(written.wait(5000));
    // The signal's first argument reports success; the unwritable-folder test expects false in the
    // same place.
    EXPECT_TRUE(written.takeFirst().at(0).toBool());
    EXPECT_GT(saver.lastCopyNs(), 0);

    RecoveryStore::Listing listing = m_store.list();
    ASSERT_EQ(listing.copies.size(), 1u);
    EXPECT_TRUE(listing.damaged.isEmpty());
    EXPECT_EQ(listing.copies[0].id, saver.sessionId());
    EXPECT_EQ(listing.copies[0].note.originalFile, QStringLiteral("/work/ride.sph"));
    EXPECT_EQ(listing.copies[0].note.videoFile, QStringLiteral("/v/ride.mp4"));
    // 500 samples are listed as 5000 ms, that is 10 ms a sample.
    EXPECT_EQ(listing.copies[0].durationMs, 5000);
    // qAbs accepts a clock difference of up to 5 s in either direction.
    EXPECT_LE(qAbs(listing.copies[0].writtenAt.secsTo(QDateTime::currentDateTime())), 5);
    auto restored = SDK::createBareTrackStorage();
    ASSERT_TRUE(SDK::loadMotionPathFile(copy, *restored));
    EXPECT_EQ(samplesOf(*restored, 0), std::vector<int>(500, 1234));

    saver.copyNow();
    EXPECT_FALSE(written.wait(300)) << "unchanged since the copy: not written again";

    storage->clearModified(); // saved: the next tick removes the copy
    fill(*storage, 77);       // ...but it changed again
    saver.copyNow();
    // The second fill makes the path unsaved again after clearModified, so the copy is rewritten
    // with 77 rather than removed.
    ASSERT_TRUE(written.wait(5000));
    ASSERT_TRUE(SDK::loadMotionPathFile(copy, *restored));
    EXPECT_EQ(samplesOf(*restored, 0), std::vector<int>(500, 77));

    saver.discard();
    // The removal may come after discard returns, so the check polls for up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copy), 5000);
    EXPECT_TRUE(m_store.list().copies.empty());
    EXPECT_TRUE(QDir(m_store.folder()).entryList(QDir::Files).isEmpty()) << "the note goes too";

    saver.copyNow(); // discarded but still unsaved (the author said No, then cancelled)
    ASSERT_TRUE(written.wait(5000));
    EXPECT_TRUE(QFile::exists(copy));
    storage->clearModified();
    saver.copyNow();
    // Once saved, the next copyNow removes the copy instead of writing it.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copy), 5000);
}

TEST_F(Recovery, TimerTakesCopiesAndAdoptedCopyIsTheSessionsOwn)
{
    auto storage = makeStorage(100);
    Autosaver saver(
        *storage, m_store, [] { return RecoveryNote{}; }, nullptr);
    QSignalSpy written(&saver, &Autosaver::copyWritten);
    // With a 1 s interval the fill alone, with no copyNow, must produce a copy within 5 s.
    saver.setIntervalSeconds(1);
    fill(*storage, 5);
    ASSERT_TRUE(written.wait(5000));
    EXPECT_TRUE(QFile::exists(m_store.copyPath(saver.sessionId())));

    // A copy from an earlier run, restored: it replaces the session's own.
    const QString earlier = QStringLiteral("earlier");
    const char body[] = "x";
    QString error;
    // Writes a one-byte body for id "earlier". It is never loaded as a copy; the edit after adopt
    // overwrites it, and that content is what gets loaded.
    ASSERT_TRUE(m_store.write(earlier, RecoveryNote{}, body, 1, error)) << qPrintable(error);
    const QString own = saver.sessionId();
    saver.adopt(earlier);
    EXPECT_EQ(saver.sessionId(), earlier);
    // After adopt, the copy under the session's former id goes away.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_store.copyPath(own)), 5000);
    EXPECT_FALSE(written.wait(1500)) << "adopted at the current revision: nothing new to copy";
    fill(*storage, 6);
    ASSERT_TRUE(written.wait(5000));
    auto restored = SDK::createBareTrackStorage();
    ASSERT_TRUE(SDK::loadMotionPathFile(m_store.copyPath(earlier), *restored));
    EXPECT_EQ(samplesOf(*restored, 0), std::vector<int>(100, 6));

    saver.setIntervalSeconds(0);
    fill(*storage, 7);
    EXPECT_FALSE(written.wait(1500)) << "0 turns autosaving off";
}

TEST_F(Recovery, FolderThatCannotBeWrittenIsReportedNotFatal)
{
    // Makes the parent folder, so a plain file can then take the store folder's own path.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("Arvenko"))));
    QFile blocker(m_store.folder()); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto storage = makeStorage(10);
    Autosaver saver(
        *storage, m_store, [] { return RecoveryNote{}; }, nullptr);
    QSignalSpy written(&saver, &Autosaver::copyWritten);
    fill(*storage, 1);
    saver.copyNow();
    ASSERT_TRUE(written.wait(5000));
    EXPECT_FALSE(written.takeFirst().at(0).toBool());
    // A failed write leaves nothing to restore.
    EXPECT_TRUE(m_store.list().copies.empty());
}

// Each damaged form is reported once and set aside; the good copy beside them is offered.
TEST_F(Recovery, DamagedCopiesAreReportedAndSetAside)
{
    // Four copies of 300 samples: "good" is whole with a note, "cut" is shortened to 1000 bytes,
    // "nonote" has no .json, and "badnote" has a malformed one. orphan.json has no copy at all.
    auto storage = makeStorage(300);
    fill(*storage, 9);
    ASSERT_TRUE(QDir().mkpath(m_store.folder()));
    ASSERT_TRUE(SDK::writeNativeMotionPath(
        QFile::encodeName(m_store.copyPath(QStringLiteral("good"))).toStdString(), *storage));
    QFile::copy(m_store.copyPath(QStringLiteral("good")), m_store.copyPath(QStringLiteral("cut")));
    QFile::copy(m_store.copyPath(QStringLiteral("good")),
                m_store.copyPath(QStringLiteral("nonote")));
    QFile::copy(m_store.copyPath(QStringLiteral("good")),
                m_store.copyPath(QStringLiteral("badnote")));
    QFile::resize(m_store.copyPath(QStringLiteral("cut")), 1000);
    const auto writeText = [this](const QString& name, const QByteArray& text) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QByteArray note = R"({"file": "/a/b.sph", "video": ""})";
    writeText(QStringLiteral("good.json"), note);
    writeText(QStringLiteral("cut.json"), note);
    writeText(QStringLiteral("badnote.json"), "{\"file\": 3");
    writeText(QStringLiteral("orphan.json"), note); // its first copy never arrived

    RecoveryStore::Listing listing = m_store.list();
    ASSERT_EQ(listing.copies.size(), 1u);
    EXPECT_EQ(listing.copies[0].id, QStringLiteral("good"));
    EXPECT_EQ(listing.copies[0].note.originalFile, QStringLiteral("/a/b.sph"));
    // 300 samples are listed as 3000 ms.
    EXPECT_EQ(listing.copies[0].durationMs, 3000);
    // Sorted because the test does not depend on the order in which the store reports names.
    listing.damaged.sort();
    EXPECT_EQ(listing.damaged,
              (QStringList{QStringLiteral("badnote.sph"), QStringLiteral("cut.sph"),
                           QStringLiteral("nonote.sph")}));
    EXPECT_TRUE(QFile::exists(m_store.copyPath(QStringLiteral("cut")) + QStringLiteral(".damaged")))
        << "kept for the author";
    // The orphan note is removed but not listed as damaged: the list holds only the three .sph
    // names.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("orphan.json"))));

    // A second listing finds the damaged copies already set aside, so it reports none.
    listing = m_store.list();
    EXPECT_EQ(listing.copies.size(), 1u);
    EXPECT_TRUE(listing.damaged.isEmpty()) << "reported once";
}

// Adding 1..10 newest first leaves 10, 9 … 3 (eight entries, 1 and 2 dropped). Re-adding
// "/m/./5.sph" gives 5, 10, 9, 8, 7, 6, 4, 3, which is why the first entry is 5, the second 10 and
// the last 3.
TEST(RecentFiles, NewestFirstWithoutRepeatsAndAtMostEight)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    RecentFiles recent(settings);
    for (int n = 1; n <= 10; ++n)
        recent.add(QStringLiteral("/m/%1.sph").arg(n));
    recent.add(QStringLiteral("/m/./5.sph")); // the same file again moves up
    // An empty path is ignored: the list stays at eight with 5 first.
    recent.add(QString());
    const QStringList list = recent.list();
    ASSERT_EQ(list.size(), RecentFiles::MaxCount);
    EXPECT_EQ(list.first(), QStringLiteral("/m/5.sph"));
    EXPECT_EQ(list.at(1), QStringLiteral("/m/10.sph"));
    EXPECT_EQ(list.count(QStringLiteral("/m/5.sph")), 1);
    EXPECT_EQ(list.last(), QStringLiteral("/m/3.sph"));

    settings.setValue(EditorSettings::RecentMotionPaths, 42); // a value of another kind
    // A fresh RecentFiles reads a non-list value under the key as an empty list.
    EXPECT_TRUE(RecentFiles(settings).list().isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    // Made before the tests run, so the event loops that QSignalSpy::wait, QTest::qWait and QTRY
    // spin have an application.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
