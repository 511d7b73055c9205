/*
 * Exercises the native .sph format and the file handling around it: byte-exact saving and loading,
 * refusal of broken or oversized files before allocating, choice of format by suffix, saves
 * written through a .tmp name with a .bak backup of the previous file, behaviour on links, FIFOs
 * and folders, the error texts, and the mapping from a movie location to a motion path file name.
 * Each fixture test gets its own temporary folder and storage; words() and Bytes give the raw file
 * images.
 */
#include "test_support.h"

#include "sdk/motion_path_file.h"
#include "sdk/track_storage_bare.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace SDK;
using namespace SdkTest;

namespace {

class MotionPathFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<TrackStorageBare> storage = createBareTrackStorage();
    QString path(const QString& name) const { return dir.filePath(name); }
};

// The layout the cases below follow: six 4-byte words, version 0, interval 10 ms, 3 samples, 1
// track, track id 6 and its 3 samples, then one byte per sample for that trigger track, so 6 * 4 +
// 3 = 27 bytes.
const Bytes TriggerExample = words({0, 10, 3, 1, 6, 3}) + Bytes{1, 0, 4};

TEST_F(MotionPathFileTest, WritesTheByteExactExample)
{
    storage->createTrack(6);
    storage->setSampleCount(3);
    storage->applyTransformation(SetSamplesTriggers({1, 0, 4}), 6);
    ASSERT_TRUE(saveMotionPathFile(path("a.sph"), *storage));
    EXPECT_FALSE(storage->isModified());
    EXPECT_EQ(readFile(path("a.sph")), TriggerExample);
    EXPECT_EQ(TriggerExample.size(), 27u);
    // The save goes through a .tmp name next to the target, which must be gone once it succeeds.
    EXPECT_FALSE(QFile::exists(path("a.sph.tmp")));
}

TEST_F(MotionPathFileTest, LoadsNativeFiles)
{
    struct Case
    {
        const char* name;
        Bytes file;
        bool ok;
        std::uint32_t interval, samples;
        std::vector<int> tracks;
    };
    // Every failing case expects the defaults back: no tracks, interval 10 and 0 samples, whatever
    // interval the file named, including the header-only case's neighbours; a version of 7 is
    // still read as 0.
    const Case cases[] = {
        {"27-byte example", TriggerExample, true, 10, 3, {6}},
        {"header only", words({0, 40, 9, 0}), true, 40, 9, {}},
        {"version 7 reads like 0", words({7, 10, 3, 1, 6, 3}) + Bytes{1, 0, 4}, true, 10, 3, {6}},
        {"unknown identifier misreads the rest",
         words({0, 10, 1, 2, 9, 1, 0, 1, 5}),
         false,
         10,
         0,
         {}},
        {"ends early", words({0, 20, 3, 1, 6, 3}) + Bytes{1, 0}, false, 10, 0, {}},
        {"20 bytes claiming 4,294,967,295 samples",
         words({0, 10, 0xFFFFFFFFu, 1, 0}),
         false,
         10,
         0,
         {}},
        {"track claims 4,294,967,295 samples",
         words({0, 10, 1, 1, 0, 0xFFFFFFFFu}),
         false,
         10,
         0,
         {}},
        {"zero interval", words({0, 0, 3, 1, 6, 3}) + Bytes{1, 0, 4}, false, 10, 0, {}},
        {"empty file", Bytes{}, false, 10, 0, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path("c.sph"), c.file));
        // A track exists before every load, so each case also shows that the load replaces the
        // storage's tracks, leaving an empty list after a failure.
        storage->createTrack(0);
        EXPECT_EQ(loadMotionPathFile(path("c.sph"), *storage), c.ok) << c.name;
        EXPECT_EQ(storage->trackIds(), c.tracks) << c.name;
        EXPECT_EQ(storage->interval(), c.interval) << c.name;
        EXPECT_EQ(storage->sampleCount(), c.samples) << c.name;
        EXPECT_FALSE(storage->isModified()) << c.name;
    }
    // The last case left an empty file, so loading again still fails; reloading the example
    // afterwards shows the storage still works after failed loads.
    ASSERT_TRUE(loadMotionPathFile(path("c.sph"), *storage) == false);
    writeFile(path("c.sph"), TriggerExample);
    ASSERT_TRUE(loadMotionPathFile(path("c.sph"), *storage));
    EXPECT_EQ(triggerSamples(*storage), (std::vector<unsigned char>{1, 0, 4}));
}

// A sparse file as long as its claim of 2^32 - 1 samples: the size check alone would let the
// load allocate 16 GiB.
TEST_F(MotionPathFileTest, ClaimBeyondTheLongestPathIsRefusedBeforeAllocating)
{
    struct Case
    {
        const char* name;
        std::uint32_t samples;
    };
    const Case cases[] = {{"2^32 - 1 samples", 0xFFFFFFFFu}, {"one beyond", MaxSampleCount + 1}};
    for (const Case& c : cases) {
        const QString file = path("huge.sph");
        ASSERT_TRUE(writeFile(file, words({0, 10, c.samples, 1, 0, c.samples})));
        // Grows the file sparsely to 24 header bytes plus 4 per movement sample, about 16 GiB for
        // 2^32 - 1 samples, so the file is as long as its claim and only the MaxSampleCount limit
        // can refuse it.
        ASSERT_EQ(truncate(QFile::encodeName(file).constData(), 24 + 4 * off_t(c.samples)), 0);
        EXPECT_FALSE(loadMotionPathFile(file, *storage)) << c.name;
        EXPECT_EQ(storage->sampleCount(), 0u) << c.name;
    }
}

TEST_F(MotionPathFileTest, SuffixDecidesTheFormat)
{
    writeFile(path("movie.SPH"), TriggerExample);
    writeFile(path("noext"), TriggerExample);
    storage->createTrack(0);
    // Suffix matching is case-sensitive: .SPH is not taken as the native format, and only the
    // suffix-less name leaves the storage as it was.
    EXPECT_FALSE(loadMotionPathFile(path("noext"), *storage));
    EXPECT_EQ(storage->trackIds(), (std::vector<int>{0})); // no suffix: untouched
    storage->setInterval(30);
    storage->takeSnapshotOfAll(0, 0);
    EXPECT_FALSE(loadMotionPathFile(path("movie.SPH"), *storage));
    EXPECT_TRUE(storage->trackIds().empty()); // any other suffix: reset, then false
    EXPECT_EQ(storage->interval(), 10u);
    EXPECT_FALSE(loadMotionPathFile(path("missing.sph"), *storage));
    EXPECT_FALSE(loadMotionPathFile(path("missing.mph"), *storage));
}

TEST_F(MotionPathFileTest, SavingKeepsOneBackupOfThePreviousVersion)
{
    storage->createTrack(0);
    storage->setSampleCount(2);
    ASSERT_TRUE(saveMotionPathFile(path("m.sph"), *storage));
    const Bytes first = readFile(path("m.sph"));
    storage->setSampleCount(3);
    ASSERT_TRUE(saveMotionPathFile(path("m.sph"), *storage));
    const Bytes second = readFile(path("m.sph"));
    storage->setSampleCount(4);
    ASSERT_TRUE(saveMotionPathFile(path("m.sph"), *storage));
    // After three saves the backup holds the second version, not the first, and the folder ends
    // with just m.sph and m.sph.bak: one backup, no numbered copies, no leftover .tmp.
    EXPECT_EQ(readFile(path("m.sph.bak")), second);
    EXPECT_NE(first, second);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(MotionPathFileTest, FailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    storage->createTrack(0);
    storage->setSampleCount(2);
    ASSERT_TRUE(saveMotionPathFile(path("m.sph"), *storage));
    const Bytes saved = readFile(path("m.sph"));
    storage->setSampleCount(5);
    // The temporary name is taken by a folder: the write fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir("m.sph.tmp"));
    // A failed save leaves the modified flag set, so the changes still count as unsaved, and
    // leaves the saved file as it was.
    EXPECT_FALSE(saveMotionPathFile(path("m.sph"), *storage));
    EXPECT_TRUE(storage->isModified());
    EXPECT_EQ(readFile(path("m.sph")), saved);
    EXPECT_FALSE(saveMotionPathFile(path("no/such/folder/m.sph"), *storage));
}

// Saving onto a link updates the file it names; the saved file keeps its permissions; the
// temporary name is never followed and what an interrupted save left there goes.
TEST_F(MotionPathFileTest, SaveThroughLinksKeepsTheModeAndNeverFollowsTheTemporary)
{
    storage->createTrack(6);
    storage->setSampleCount(3);
    storage->applyTransformation(SetSamplesTriggers({1, 0, 4}), 6);
    const auto name = [this](const char* n) { return QFile::encodeName(path(n)).toStdString(); };
    ASSERT_TRUE(writeFile(path("real.sph"), Bytes{9}));
    ASSERT_EQ(chmod(name("real.sph").c_str(), 0600), 0);
    ASSERT_EQ(symlink("real.sph", name("link.sph").c_str()), 0);
    // A link planted at the temporary name, pointing at a file the save must not touch.
    ASSERT_TRUE(writeFile(path("victim"), Bytes{7}));
    ASSERT_EQ(symlink(name("victim").c_str(), name("real.sph.tmp").c_str()), 0);

    // The .tmp name comes from the link's target, real.sph, and the link planted there is removed
    // rather than written through, so victim keeps its byte.
    ASSERT_TRUE(saveMotionPathFile(path("link.sph"), *storage));
    EXPECT_TRUE(QFileInfo(path("link.sph")).isSymLink());
    EXPECT_EQ(readFile(path("real.sph")), TriggerExample);
    EXPECT_EQ(readFile(path("real.sph.bak")), Bytes{9});
    EXPECT_FALSE(QFileInfo(path("real.sph.bak")).isSymLink());
    EXPECT_EQ(readFile(path("victim")), Bytes{7});
    EXPECT_FALSE(QFileInfo::exists(path("real.sph.tmp")));
    struct stat info
    {
    };
    ASSERT_EQ(stat(name("real.sph").c_str(), &info), 0);
    // The rewritten file keeps the 0600 it had before the save rather than a new file's default
    // mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A dangling link: the save creates the file it names.
    ASSERT_EQ(symlink("new.sph", name("dangling.sph").c_str()), 0);
    ASSERT_TRUE(saveMotionPathFile(path("dangling.sph"), *storage));
    EXPECT_EQ(readFile(path("new.sph")), TriggerExample);
}

TEST_F(MotionPathFileTest, FailuresSayWhy)
{
    ASSERT_TRUE(writeFile(path("plain"), Bytes{1}));
    ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo.sph")).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(saveMotionPathFile(path("plain/m.sph"), *storage, &error));
    // System errors come back as the system's message text, here for a path whose folder is a
    // plain file.
    EXPECT_EQ(error, QStringLiteral("Not a directory"));
    // Native bytes only under the native name: the loaders go by the suffix.
    for (const char* name : {"m.mph", "m.funscript", "m.SPH", "m"}) {
        EXPECT_FALSE(saveMotionPathFile(path(name), *storage, &error)) << name;
        EXPECT_EQ(error, QStringLiteral("motion paths are saved under .sph names only")) << name;
        EXPECT_FALSE(QFileInfo::exists(path(name))) << name;
    }
    EXPECT_FALSE(loadMotionPathFile(path("missing.sph"), *storage, &error));
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
    // Refused at once, not waited for: a FIFO would block the open until a writer came.
    ASSERT_TRUE(QFile::link(path("fifo.sph"), path("fifo.mph")));
    for (const char* name : {"fifo.sph", "fifo.mph"}) {
        EXPECT_FALSE(loadMotionPathFile(path(name), *storage, &error)) << name;
        EXPECT_EQ(error, QStringLiteral("not a regular file")) << name;
    }
    // A cancelled load (a newer movie came) leaves nothing half-read behind.
    ASSERT_TRUE(writeFile(path("whole.sph"), TriggerExample));
    // A flag already set makes the load fail with "cancelled", and the track created beforehand is
    // gone, as after any failed load.
    const CancelFlag cancel{true};
    storage->createTrack(0);
    EXPECT_FALSE(loadMotionPathFile(path("whole.sph"), *storage, &error, &cancel));
    EXPECT_EQ(error, QStringLiteral("cancelled"));
    EXPECT_TRUE(storage->trackIds().empty());
    // Nor is one replaced by a save, directly or through a link, and it gets no backup.
    ASSERT_TRUE(QFile::link(path("fifo.sph"), path("tofifo.sph")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.sph"));
    for (const char* name : {"fifo.sph", "tofifo.sph", "folder.sph"}) {
        EXPECT_FALSE(saveMotionPathFile(path(name), *storage, &error)) << name;
        EXPECT_EQ(error, QStringLiteral("not a regular file")) << name;
    }
    EXPECT_EQ(QFileInfo(path("fifo.sph")).isFile(), false);
    EXPECT_FALSE(QFileInfo::exists(path("fifo.sph.bak")));
    EXPECT_FALSE(QFileInfo::exists(path("folder.sph.bak")));
}

TEST_F(MotionPathFileTest, BackupFallsBackToANumberedName)
{
    writeFile(path("movie.sph"), Bytes{1});
    // A backup that cannot be deleted: a non-empty folder of that name.
    ASSERT_TRUE(QDir(dir.path()).mkpath("movie.sph.bak/keep"));
    writeFile(path("movie.sph(1).bak"), Bytes{9});
    // movie.sph.bak is a non-empty folder and the (1) name is taken, so the backup lands at the
    // next free number, (2), and the taken one is left alone.
    makeBackupCopy(path("movie.sph"));
    EXPECT_EQ(readFile(path("movie.sph(2).bak")), Bytes{1});
    EXPECT_EQ(readFile(path("movie.sph(1).bak")), Bytes{9});

    // A real copy: the original changing in place leaves the backup as it was.
    writeFile(path("movie.sph"), Bytes{2});
    EXPECT_EQ(readFile(path("movie.sph(2).bak")), Bytes{1});

    makeBackupCopy(path("absent.sph"));
    EXPECT_FALSE(QFile::exists(path("absent.sph.bak")));
}

TEST(MotionPathFileName, FromMovieLocations)
{
    struct Case
    {
        const char* location;
        const char* suffix;
        const char* expected;
    };
    // The file's suffix is replaced by the given one, e.g. film.mkv becomes film.sph; file URLs
    // are percent-decoded to local paths, other URLs keep host and path, a name without a suffix
    // stays unchanged, a dot in a folder name is not a suffix, and a trailing dot takes the new
    // suffix.
    const Case cases[] = {
        {"file:///C:/My%20Movies/film.mkv", "sph", "C:/My Movies/film.sph"},
        {"C:/film", "sph", "C:/film"},
        {"file:///home/ann/Films/Caf%C3%A9.mp4", "mph", "/home/ann/Films/Café.mph"},
        {"/home/ann/film.v2.mkv", "sph", "/home/ann/film.v2.sph"},
        {"http://host/a/b.mp4", "sph", "host/a/b.sph"},
        {"/home/ann/my.films/film", "sph", "/home/ann/my.films/film"},
        {"film.", "sph", "film.sph"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(motionPathFileName(QString::fromUtf8(c.location), c.suffix),
                  QString::fromUtf8(c.expected))
            << c.location;
}

} // namespace
