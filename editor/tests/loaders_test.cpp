// Opening a video with its motion path, loading and saving: each operation reports exactly once,
// a failed load keeps the motion path that is open, a failed save keeps the old file; a funscript
// set is imported into a new motion path.
#include "editor_fixture.h"
#include "stand_in_player.h"

#include "editor/operations.h"

#include "../../framework/tests/qt_application_fixture.h"

#include "sdk/motion_path_file.h"
#include "sdk/track_ids.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

using TestSupport::samplesOf;
using TestSupport::setSamples;

namespace {

// Stands in for a video player module: a file that exists "plays" for 5 s, any other fails.
class FilePlayer : public TestSupport::StandInPlayer
{
public:
    // Takes both plain paths and file URLs, a URL being turned into a local path before the
    // existence check. An existing file gets 5000 ms and Loaded, anything else 0 ms and Error.
    void loadVideo(const QString& source, std::int64_t) override
    {
        const QUrl url(source);
        const bool ok = QFile::exists(url.isLocalFile() ? url.toLocalFile() : source);
        // The source is kept even when loading fails, so videoFile() reports the last one asked
        // for.
        m_file = source;
        m_length = ok ? 5000 : 0;
        raise(ok ? Loaded : Error);
    }
    QString videoFile() override { return m_file; }

private:
    QString m_file;
};

// A motion path file of one movement track whose samples all hold the given value.
void writeNative(const QString& path, int value, std::uint32_t count)
{
    // Builds a storage of count samples with the single track 0 filled with value, then writes it
    // in the native format. The ASSERT only ends this helper, not the calling test.
    TrackRoutineConfiguration configuration;
    MovementTrackInputProcessorProvider processors;
    auto storage = TestSupport::createEditorStorage(configuration, processors);
    storage->setSampleCount(count);
    storage->createTrack(0);
    setSamples(*storage, 0, std::vector<int>(count, value));
    ASSERT_TRUE(SDK::writeNativeMotionPath(path.toStdString(), *storage));
}

// The older format, as the older editor wrote it.
void writeLegacy(const QString& path, qint32 value, int count)
{
    // The bytes are written with QDataStream in this order: the marker string, a map of key 1 to
    // count * 10 and key 2 to 10, one track given as a count of 1, id 0 and its samples, and a
    // closing 0.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << QStringLiteral("62BF3BCB-622E-4997-AF44-C2BF9EFD2AC6_MOTION_EDITOR")
        << QMap<int, QVariant>{{1, count * 10}, {2, 10}};
    out << qint32(1) << qint32(0) << QVector<qint32>(count, value);
    out << qint32(0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A file that can't be opened reads as empty, so a comparison with saved contents simply fails.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LoadersTest : public TestSupport::QtApplicationFixture
{
protected:
    // Each test picks its player and mode, so the graph is built in the test and not in SetUp().
    void build(std::unique_ptr<IMediaPlayer2> player, int mode)
    {
        graph = TestSupport::createEditor(std::move(player), mode);
        ASSERT_TRUE(dir.isValid());
    }
    EditorController& controller() { return *graph.controller; }
    QString path(const QString& name) { return dir.filePath(name); }

    // Starts the operation with the default tracks 0, 1 and 6 and collects each report in
    // outcomes. The event loop is then spun so reports sent later still arrive. Comparing outcomes
    // with a single entry checks that the operation reported exactly once.
    template <typename Operation> void run(const QVariant& source)
    {
        outcomes.clear();
        Operation operation(source, {0, 1, 6}, controller(),
                            [this](bool ok) { outcomes.push_back(ok); });
        operation.start();
        TestSupport::spin(50);
    }

    TestSupport::EditorGraph graph;
    QTemporaryDir dir;
    std::vector<bool> outcomes;
};

} // namespace

// A video's motion path is looked for beside it. The .sph file wins over the .mph file ("both"
// gives 111), the .mph file is used when it is alone (222), and with neither a new path of tracks
// 0, 1 and 6 holding 0 is made. A URL-encoded name with a blank also finds its file.
TEST_F(LoadersTest, AVideoGetsItsOwnMotionPathOrANewOne)
{
    build(std::make_unique<FilePlayer>(), VlcThreePlayerMode);
    QDir().mkpath(path("both"));
    QDir().mkpath(path("old"));
    QDir().mkpath(path("none"));
    QDir().mkpath(path("with blank"));
    for (const char* video :
         {"both/ride.mp4", "old/ride.mp4", "none/ride.mp4", "with blank/my ride.mp4"})
        QFile(path(video)).open(QIODevice::WriteOnly);
    writeNative(path("both/ride.sph"), 111, 500);
    writeLegacy(path("both/ride.mph"), 222, 500);
    writeLegacy(path("old/ride.mph"), 222, 500);
    writeNative(path("with blank/my ride.sph"), 333, 500);

    const struct
    {
        QString source;
        int value; // at sample 10
        std::vector<int> tracks;
    } cases[] = {
        {path("both/ride.mp4"), 111, {0}},
        {path("old/ride.mp4"), 222, {0}},
        {path("none/ride.mp4"), 0, {0, 1, 6}},
        {QUrl::fromLocalFile(path("with blank/my ride.mp4")).toString(QUrl::FullyEncoded),
         333,
         {0}},
    };
    for (const auto& c : cases) {
        // Every source must be an absolute path or a file URL, so the player's existence check can
        // resolve it.
        ASSERT_TRUE(c.source.startsWith('/') || c.source.startsWith("file:///"))
            << c.source.toStdString();
        run<VideoLoader>(c.source);
        EXPECT_EQ(outcomes, std::vector<bool>({true})) << c.source.toStdString();
        EXPECT_EQ(controller().trackIds(), c.tracks) << c.source.toStdString();
        EXPECT_EQ(controller().sampleCount(), 500u) << "5000 ms of video at 10 ms";
        EXPECT_EQ(samplesOf(controller().storage(), 0)[10], c.value) << c.source.toStdString();
    }
    // A video that doesn't exist reports false, once.
    run<VideoLoader>(path("none/missing.mp4"));
    EXPECT_EQ(outcomes, std::vector<bool>({false})) << "a video that does not open";
}

// A file that isn't a motion path, a missing file and a name with another suffix each report one
// failure. The open path of 300 samples holding 77, and its file name, stay.
TEST_F(LoadersTest, AFailedLoadReportsOnceAndKeepsTheOpenMotionPath)
{
    build(std::make_unique<FilePlayer>(), VlcThreePlayerMode);
    writeNative(path("good.sph"), 77, 300);
    QFile bad(path("bad.sph"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a motion path at all");
    bad.close();

    run<TrackStorageLoader>(path("good.sph"));
    EXPECT_EQ(outcomes, std::vector<bool>({true}));
    EXPECT_EQ(controller().motionPathFile(), path("good.sph"));
    for (const QString& failing : {path("bad.sph"), path("missing.sph"), path("good.txt")}) {
        run<TrackStorageLoader>(failing);
        EXPECT_EQ(outcomes, std::vector<bool>({false})) << failing.toStdString();
        EXPECT_EQ(controller().sampleCount(), 300u);
        EXPECT_EQ(samplesOf(controller().storage(), 0)[5], 77);
        EXPECT_EQ(controller().motionPathFile(), path("good.sph"));
    }
}

// With no video, the 1234 samples loaded set the timekeeper to 12340 ms, 10 ms per sample.
TEST_F(LoadersTest, MotionOnlyLoadOpensTheTimekeeperForThePathsDuration)
{
    build(TestSupport::createHushPlayer(), MotionOnlyPlayerMode);
    writeNative(path("alone.sph"), 5, 1234);
    run<TrackStorageLoaderMotionOnly>(path("alone.sph"));
    EXPECT_EQ(outcomes, std::vector<bool>({true}));
    EXPECT_EQ(controller().length(), 12340);
    // Without a video a path that cannot give the timekeeper a duration fails before anything
    // changes: the open path, its samples and its file name stay.
    writeText(path("empty.funscript"), R"({"actions":[]})");
    writeNative(path("empty.sph"), 0, 0);
    for (const QString& failing :
         {path("missing.sph"), path("empty.funscript"), path("empty.sph")}) {
        run<TrackStorageLoaderMotionOnly>(failing);
        EXPECT_EQ(outcomes, std::vector<bool>({false})) << failing.toStdString();
        ASSERT_EQ(controller().sampleCount(), 1234u) << failing.toStdString();
        EXPECT_EQ(samplesOf(controller().storage(), 0)[5], 5) << failing.toStdString();
        EXPECT_EQ(controller().motionPathFile(), path("alone.sph")) << failing.toStdString();
        EXPECT_EQ(controller().length(), 12340) << failing.toStdString();
    }
}

// The video gives 500 samples. Choosing film.roll.funscript also brings in film.funscript, and the
// roll axis adds track 2 to the video's tracks 0, 1 and 6. Position 0 becomes -32767 and 100
// becomes 32767. At sample 50 (500 ms) position 50 gives 0, and the last position is held to
// sample 499. Track 2 at 1000 ms lies halfway between 50 and 100, so position 75 gives 16384.
TEST_F(LoadersTest, AFunscriptSetBecomesANewUnsavedMotionPathForTheVideo)
{
    build(std::make_unique<FilePlayer>(), VlcThreePlayerMode);
    QFile(path("film.mp4")).open(QIODevice::WriteOnly);
    run<VideoLoader>(path("film.mp4"));
    ASSERT_EQ(outcomes, std::vector<bool>({true}));
    writeText(path("film.funscript"), R"({"actions":[{"at":0,"pos":0},{"at":1000,"pos":100}]})");
    writeText(path("film.roll.funscript"),
              R"({"actions":[{"at":0,"pos":50},{"at":2000,"pos":100}]})");
    writeText(path("broken.funscript"), R"({"actions":[{"at":0,"pos":0})");

    // Choosing one file of the set brings in its other axes; the editor's tracks stay.
    run<TrackStorageLoader>(path("film.roll.funscript"));
    EXPECT_EQ(outcomes, std::vector<bool>({true}));
    EXPECT_EQ(controller().trackIds(), (std::vector<int>{0, 1, 2, 6}));
    EXPECT_EQ(controller().sampleCount(), 500u) << "the video's 5000 ms, not the script's 2000";
    EXPECT_TRUE(controller().motionPathMatchesVideo());
    const std::vector<int> upDown = samplesOf(controller().storage(), 0);
    EXPECT_EQ(upDown[0], -32767);
    EXPECT_EQ(upDown[50], 0);
    EXPECT_EQ(upDown[499], 32767) << "the last position is held";
    EXPECT_EQ(samplesOf(controller().storage(), 2)[100], 16384);
    EXPECT_EQ(samplesOf(controller().storage(), 1)[100], 0);
    EXPECT_TRUE(controller().isModified());
    EXPECT_TRUE(controller().motionPathFile().isEmpty()) << "saved as a motion path of its own";

    // A truncated JSON file and a missing file are each refused, and the imported tracks stay.
    for (const QString& failing : {path("broken.funscript"), path("missing.funscript")}) {
        run<TrackStorageLoader>(failing);
        EXPECT_EQ(outcomes, std::vector<bool>({false})) << failing.toStdString();
        EXPECT_EQ(controller().trackIds(), (std::vector<int>{0, 1, 2, 6}));
        EXPECT_EQ(samplesOf(controller().storage(), 2)[100], 16384);
    }

    // Saving the import gives the path its file name and clears the modified state.
    run<TrackStorageSaver>(path("film.sph"));
    EXPECT_EQ(outcomes, std::vector<bool>({true}));
    EXPECT_FALSE(controller().isModified());
    EXPECT_EQ(controller().motionPathFile(), path("film.sph"));
}

// The last action, at 12340 ms, lands on sample 1234, so the path has 1235 samples and lasts 12350
// ms. The surge file brings in the rear–front movement track.
TEST_F(LoadersTest, MotionOnlyFunscriptImportTakesTheScriptsLength)
{
    build(TestSupport::createHushPlayer(), MotionOnlyPlayerMode);
    writeText(path("alone.surge.funscript"),
              R"({"actions":[{"at":500,"pos":20},{"at":12340,"pos":80}]})");
    run<TrackStorageLoaderMotionOnly>(path("alone.surge.funscript"));
    EXPECT_EQ(outcomes, std::vector<bool>({true}));
    EXPECT_EQ(controller().sampleCount(), 1235u);
    EXPECT_EQ(controller().length(), 12350);
    EXPECT_TRUE(controller().storage().hasTrack(SDK::RearFrontMovement));
}

TEST_F(LoadersTest, ASaveThatCannotBeWrittenReportsOnceAndKeepsTheOldFile)
{
    build(TestSupport::createHushPlayer(), MotionOnlyPlayerMode);
    controller().newMotionPath({0}, 100);
    QDir().mkpath(path("locked"));
    const QString target = path("locked/path.sph");
    writeNative(target, 9, 50);
    const QByteArray old = contents(target);

    // The first save goes to a writable place and sets the file name that the failed save must
    // keep.
    run<TrackStorageSaver>(path("saved.sph"));
    EXPECT_EQ(outcomes, std::vector<bool>({true}));
    EXPECT_EQ(controller().motionPathFile(), path("saved.sph"));

    // Read-only for an ordinary user; the superuser ignores that, so the folder is made
    // immutable, or, where the file system cannot, the temporary name is taken by a folder.
    bool locked = false;
    // Folder permissions stop an ordinary user but not the superuser, so the superuser case uses
    // chattr +i instead.
    if (geteuid() != 0) {
        locked = QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner);
    } else {
        locked = QProcess::execute("chattr", {"+i", path("locked")}) == 0;
    }
    if (!locked) {
        // When neither lock works, a folder under the name target + ".tmp" keeps the save from
        // using its temporary file.
        ASSERT_TRUE(QDir().mkpath(target + ".tmp"));
    }
    run<TrackStorageSaver>(target);
    // The lock is lifted before any check, so a failed expectation can't keep QTemporaryDir from
    // removing the folder.
    if (geteuid() == 0 && locked)
        QProcess::execute("chattr", {"-i", path("locked")});
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The blocked save reports false once, leaves the old file's bytes and keeps saved.sph as the
    // path's file.
    EXPECT_EQ(outcomes, std::vector<bool>({false}));
    EXPECT_EQ(contents(target), old);
    EXPECT_EQ(controller().motionPathFile(), path("saved.sph"));
}
