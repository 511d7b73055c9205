#include "engine_test_support.h"
#include "sdk/funscript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>

using namespace EngineTest;

namespace {

TEST(MotionPathCandidate, SchemeSuffixAndPercentEscapes)
{
    const struct
    {
        const char* uri;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"file:///C:/Movies/Clip.mp4", "sph", "C:/Movies/Clip.sph"},
        {"file:///C:/Movies/Clip.mp4", "mph", "C:/Movies/Clip.mph"},
        {"file:///home/u/My%20Clip%C3%A9.mkv", "sph", "/home/u/My Clip\xC3\xA9.sph"},
        {"/home/u/Clip.mph", "sph", "/home/u/Clip.sph"},
        {"file://server/share/Clip.mp4", "sph", "server/share/Clip.sph"},
        {"/home/u/noSuffix", "sph", "/home/u/noSuffix"},
        {"", "sph", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            MotionAsyncLoader::candidatePath(QString::fromUtf8(c.uri), QLatin1String(c.extension)),
            QString::fromUtf8(c.expected))
            << c.uri;
}

TEST(MotionPathLength, WithinOneSecondIn64Bits)
{
    const struct
    {
        quint32 samples;
        quint32 intervalMs;
        qint64 mediaMs;
        bool matches;
    } cases[] = {
        {12000, 10, 119000, true},
        {12000, 10, 121000, true},
        {12000, 10, 118999, false},
        {12000, 10, 121001, false},
        {0, 10, 0, true},                    // a request before any movie compares against 0
        {500000000, 10, 5000000000LL, true}, // 5e9 ms: beyond 32 bits
        {500000000, 10, 705032704LL, false}, // what 5e9 wraps to in 32 bits
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0, false},
        {50, 10, -400, true},
        {50, 10, -501, false},
        {0xFFFFFFFFu, 0xFFFFFFFFu, std::numeric_limits<qint64>::min(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MotionAsyncLoader::lengthMatches(c.samples, c.intervalMs, c.mediaMs), c.matches)
            << c.samples << " x " << c.intervalMs << " vs " << c.mediaMs;
}

class MotionAsyncLoaderTest : public QtFixture
{
protected:
    MotionAsyncLoaderTest()
    {
        QObject::connect(&m_loader, &MotionAsyncLoader::aboutToLoad, [this] { ++m_aboutToLoad; });
        QObject::connect(&m_loader, &MotionAsyncLoader::finished,
                         [this](MotionAsyncLoader::FinishResult result, QString file) {
                             m_results.push_back({result, file});
                         });
    }
    RecordingContext::Load load(const QString& uri, qint64 mediaLength)
    {
        const std::size_t before = m_results.size();
        m_loader.onLoadMotionRequest(uri, mediaLength);
        EXPECT_TRUE(waitUntil([&] { return m_results.size() == before + 1; }));
        return m_results.back();
    }
    QString file(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)); }
    void writeGarbage(const char* name) { writeText(name, "not a motion path"); }
    void writeText(const char* name, const char* text)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<SDK::TrackStorageBare> m_storage = SDK::createBareTrackStorage();
    MotionAsyncLoader m_loader{*m_storage};
    int m_aboutToLoad = 0;
    std::vector<RecordingContext::Load> m_results;
};

TEST_F(MotionAsyncLoaderTest, ResultsForMatchMismatchFailureAndAbsence)
{
    ASSERT_TRUE(writeIndexedMotionPath(file("Clip.sph"), 12000));
    writeGarbage("Broken.mph");
    const QString clipUri = QStringLiteral("file://") + file("Clip.mp4");

    auto loaded = load(clipUri, 121000);
    EXPECT_EQ(loaded.result, MotionAsyncLoader::Loaded);
    EXPECT_EQ(loaded.motionFile, file("Clip.sph"));
    EXPECT_EQ(m_storage->sampleCount(), 12000u);
    EXPECT_EQ(m_loader.mediaLength(), 121000);

    auto mismatch = load(clipUri, 121001);
    EXPECT_EQ(mismatch.result, MotionAsyncLoader::LengthMismatch);
    EXPECT_EQ(m_storage->sampleCount(), 0u) << "a mismatching path is not kept";
    EXPECT_TRUE(m_storage->trackIds().empty());

    // No sph: the mph beside the movie is tried, and fails.
    auto failed = load(file("Broken.avi"), 1000);
    EXPECT_EQ(failed.result, MotionAsyncLoader::LoadFailed);
    EXPECT_EQ(failed.motionFile, file("Broken.mph"));

    ASSERT_EQ(load(clipUri, 120000).result, MotionAsyncLoader::Loaded);
    auto missing = load(file("Nothing.mp4"), 1000);
    EXPECT_EQ(missing.result, MotionAsyncLoader::NotFound);
    EXPECT_EQ(missing.motionFile, file("Nothing.mph"));
    EXPECT_EQ(m_storage->sampleCount(), 0u);
    EXPECT_EQ(m_aboutToLoad, 5);
}

// Names that are no motion path: a movie without a suffix (once tried as its own motion path)
// and a FIFO beside the movie (no file, so none; never waited for).
TEST_F(MotionAsyncLoaderTest, MovieWithoutSuffixHasNoMotionPathAndAFifoIsRefused)
{
    writeGarbage("Movie");
    EXPECT_EQ(load(file("Movie"), 1000).result, MotionAsyncLoader::NotFound);
    ASSERT_EQ(mkfifo(QFile::encodeName(file("Piped.sph")).constData(), 0600), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(file("Piped.funscript")).constData(), 0600), 0);
    EXPECT_EQ(load(file("Piped.mp4"), 1000).result, MotionAsyncLoader::NotFound);
}

TEST_F(MotionAsyncLoaderTest, HandPickedMphPrefersSphAndKeepsTheMovieLength)
{
    ASSERT_TRUE(writeIndexedMotionPath(file("Clip.sph"), 12000));
    ASSERT_EQ(load(file("Other.mp4"), 120500).result, MotionAsyncLoader::NotFound);
    auto picked = load(file("Clip.mph"), MotionAsyncLoader::kKeepMediaLength);
    EXPECT_EQ(picked.result, MotionAsyncLoader::Loaded);
    EXPECT_EQ(picked.motionFile, file("Clip.sph"));
    EXPECT_EQ(m_loader.mediaLength(), 120500);
}

// Rises from rest (50) at 0 ms to 100 at 1 s, then holds.
const char* const RisingScript = R"({"actions":[{"at":0,"pos":50},{"at":1000,"pos":100}]})";
// All six axes rising so in one file: the main actions and an "axes" list.
const char* const SingleFileScript =
    R"({"actions":[{"at":0,"pos":50},{"at":1000,"pos":100}],"axes":[)"
    R"({"id":"R2","actions":[{"at":0,"pos":50},{"at":1000,"pos":100}]},)"
    R"({"id":"R1","actions":[{"at":0,"pos":50},{"at":1000,"pos":100}]},)"
    R"({"id":"R0","actions":[{"at":0,"pos":50},{"at":1000,"pos":100}]},)"
    R"({"id":"L2","actions":[{"at":0,"pos":50},{"at":1000,"pos":100}]},)"
    R"({"id":"L1","actions":[{"at":0,"pos":50},{"at":1000,"pos":100}]}]})";

// Stands for a folder in a table of files.
const char* const AFolder = "(a folder)";

// Without a motion path file of its own a movie rides the funscript set beside it: the set's
// axes only, as long as the movie. A motion path file always wins, and a set with any unreadable
// file fails like an unreadable motion path.
TEST_F(MotionAsyncLoaderTest, FunscriptsBesideTheMovieWhenThereIsNoMotionPath)
{
    const struct
    {
        const char* movie;
        std::vector<std::pair<const char*, const char*>> files; // name, text (null: a .sph)
        MotionAsyncLoader::FinishResult result;
        const char* motionFile;
        std::vector<int> tracks;
    } cases[] = {
        {"OnlySph", {{"OnlySph.sph", nullptr}}, MotionAsyncLoader::Loaded, "OnlySph.sph", {0}},
        {"Set",
         {{"Set.funscript", RisingScript}, {"Set.roll.funscript", RisingScript}},
         MotionAsyncLoader::Loaded,
         "Set.funscript",
         {0, 2}},
        {"Both",
         {{"Both.sph", nullptr}, {"Both.pitch.funscript", RisingScript}},
         MotionAsyncLoader::Loaded,
         "Both.sph",
         {0}},
        {"Subset",
         {{"Subset.pitch.funscript", RisingScript}, {"Subset.sway.funscript", RisingScript}},
         MotionAsyncLoader::Loaded,
         "Subset.pitch.funscript",
         {1, 4}},
        // Repaired (position clamped, actions sorted), not refused.
        {"Repaired",
         {{"Repaired.surge.funscript", R"({"actions":[{"at":1000,"pos":140},{"at":0,"pos":50}]})"}},
         MotionAsyncLoader::Loaded,
         "Repaired.surge.funscript",
         {5}},
        {"NotJson",
         {{"NotJson.funscript", "not a funscript"}},
         MotionAsyncLoader::LoadFailed,
         "NotJson.funscript",
         {}},
        {"Single",
         {{"Single.funscript", SingleFileScript}},
         MotionAsyncLoader::Loaded,
         "Single.funscript",
         {0, 1, 2, 3, 4, 5}},
        // One axis in the file's list and beside it: refused like two files for one axis.
        {"Twice",
         {{"Twice.funscript", SingleFileScript}, {"Twice.roll.funscript", RisingScript}},
         MotionAsyncLoader::LoadFailed,
         "Twice.funscript",
         {}},
        // The suffix in any letter case, as the set's other members are found.
        {"Upper",
         {{"Upper.Funscript", RisingScript}, {"Upper.pitch.FUNSCRIPT", RisingScript}},
         MotionAsyncLoader::Loaded,
         "Upper.Funscript",
         {0, 1}},
        // A folder of a member's name holds no script: the rest of the set rides.
        {"Folder",
         {{"Folder.funscript", AFolder}, {"Folder.pitch.funscript", RisingScript}},
         MotionAsyncLoader::Loaded,
         "Folder.pitch.funscript",
         {1}},
        // One bad axis spoils the set: no half-loaded seat.
        {"BadAxis",
         {{"BadAxis.funscript", RisingScript},
          {"BadAxis.twist.funscript", R"({"actions":[{"at":-5,"pos":50}]})"}},
         MotionAsyncLoader::LoadFailed,
         "BadAxis.funscript",
         {}},
    };
    for (const auto& c : cases) {
        for (const auto& [name, text] : c.files) {
            if (text == AFolder)
                ASSERT_TRUE(QDir(m_folder.path()).mkdir(QString::fromUtf8(name)));
            else if (text)
                writeText(name, text);
            else
                ASSERT_TRUE(writeIndexedMotionPath(file(name), 12000));
        }
        const auto loaded = load(file(c.movie) + QStringLiteral(".mp4"), 120000);
        EXPECT_EQ(loaded.result, c.result) << c.movie;
        EXPECT_EQ(loaded.motionFile, file(c.motionFile)) << c.movie;
        EXPECT_EQ(m_storage->trackIds(), c.tracks) << c.movie;
        if (c.result == MotionAsyncLoader::Loaded) {
            EXPECT_EQ(m_storage->sampleCount(), 12000u) << c.movie;
            EXPECT_EQ(m_storage->interval(), 10u) << c.movie;
            EXPECT_FALSE(m_storage->isModified()) << c.movie;
        }
    }
    // The single file rides every axis, not its main one alone.
    ASSERT_EQ(load(file("Single.mp4"), 120000).result, MotionAsyncLoader::Loaded);
    SDK::TelemetryRecord record{};
    m_storage->updateTelemetry(record, 100);
    const float axes[] = {record.downUpMovement,    record.rearFrontRotation,
                          record.leftRightRotation, record.leftRightHorizontalRotation,
                          record.leftRightMovement, record.rearFrontMovement};
    for (const float value : axes)
        EXPECT_EQ(value, float(SDK::FunscriptMovementLimit));
}

TEST_F(MotionAsyncLoaderTest, FunscriptSamplesFollowTheScriptOnTheGrid)
{
    writeText("Clip.funscript", RisingScript);
    ASSERT_EQ(load(file("Clip.mkv"), 60000).result, MotionAsyncLoader::Loaded);
    const struct
    {
        int index;
        double position;
    } cases[] = {{0, 50}, {50, 75}, {100, 100}, {5999, 100}};
    for (const auto& c : cases) {
        SDK::TelemetryRecord record{};
        m_storage->updateTelemetry(record, c.index);
        const float value = record.downUpMovement; // a packed field: no reference to it
        EXPECT_EQ(value, float(SDK::funscriptPositionToSample(c.position))) << c.index;
    }
}

// A movie whose length is not known yet, or not believable (days long for a half-second script),
// rides the script's own length; a path cut by the player is never looked up, funscripts
// neither.
TEST_F(MotionAsyncLoaderTest, FunscriptLengthWithoutAMovieLengthAndCutPaths)
{
    writeText("Clip.funscript", R"({"actions":[{"at":0,"pos":50},{"at":500,"pos":60}]})");
    for (const qint64 lengthMs : {qint64(0), qint64(7) * 24 * 3600 * 1000}) {
        EXPECT_EQ(load(file("Clip.mp4"), lengthMs).result, MotionAsyncLoader::Loaded) << lengthMs;
        EXPECT_EQ(m_storage->sampleCount(), 51u) << lengthMs;
    }

    m_loader.onMediaPathTooLong(file("Clip.mp4"), 120000);
    ASSERT_TRUE(waitUntil([&] { return m_results.size() == 3; }));
    EXPECT_EQ(m_results.back().result, MotionAsyncLoader::PathTooLong);
    EXPECT_EQ(m_storage->sampleCount(), 0u);
}

// A request superseded by a newer one before its result came back ends in no result: only the
// newest movie's path is reported and left in the storage, whatever the older load had done.
TEST_F(MotionAsyncLoaderTest, BackToBackRequestsFinishOnceOnTheNewestData)
{
    ASSERT_TRUE(writeIndexedMotionPath(file("Long.sph"), 60000));
    ASSERT_TRUE(writeIndexedMotionPath(file("Short.sph"), 12000));
    m_loader.onLoadMotionRequest(file("Long.mp4"), 600000);
    m_loader.onLoadMotionRequest(file("Short.mp4"), 120000);
    ASSERT_TRUE(waitUntil([&] { return m_results.size() == 1; }));
    runEventsFor(100);
    ASSERT_EQ(m_results.size(), 1u);
    EXPECT_EQ(m_results[0].result, MotionAsyncLoader::Loaded);
    EXPECT_EQ(m_results[0].motionFile, file("Short.sph"));
    EXPECT_EQ(m_storage->sampleCount(), 12000u);
    EXPECT_EQ(m_aboutToLoad, 2);
}

// Holds the first load that adds a track to the storage inside that call, as a load of a huge
// set is busy for seconds, until released (or, should nothing release it, for 10 s).
class LoadGate : public SDK::ITrackStorage::IStorageChangeListener
{
public:
    explicit LoadGate(SDK::ITrackStorage& storage) : m_storage(storage)
    {
        m_storage.addListener(this);
    }
    ~LoadGate() override
    {
        release();
        m_storage.removeListener(this); // waits for a load inside the listener to leave it
    }
    void trackAdded(int trackId) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_added.push_back(trackId);
        if (m_held)
            return;
        m_held = true;
        m_changed.notify_all();
        m_timedOut = !m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }
    void trackRemoved(int) override {}
    void sampleCountChanged(std::uint32_t) override {}
    void snapshotDropped(int) override {}

    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool timedOut()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_timedOut;
    }
    std::vector<int> added()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_added;
    }

private:
    SDK::ITrackStorage& m_storage;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_open = false;
    bool m_timedOut = false;
    std::vector<int> m_added;
};

// A burst of movie changes while a slow load runs: no call waits for that load, it is cancelled
// (it adds none of its set's other tracks once let go), the movies in between are never loaded,
// and the newest movie's path is the one result.
TEST_F(MotionAsyncLoaderTest, ANewerMovieCancelsARunningLoadWithoutWaitingForIt)
{
    writeText("Slow.funscript", SingleFileScript);
    ASSERT_TRUE(writeIndexedMotionPath(file("Between.sph"), 6000));
    ASSERT_TRUE(writeIndexedMotionPath(file("Quick.sph"), 12000));
    LoadGate gate(*m_storage);
    m_loader.onLoadMotionRequest(file("Slow.mp4"), 120000);
    ASSERT_TRUE(gate.waitHeld());

    // Were a call to wait for the held load, it would return only once the gate gave up.
    m_loader.onLoadMotionRequest(file("Between.mp4"), 60000);
    m_loader.onLoadMotionRequest(file("Quick.mp4"), 120000);
    EXPECT_FALSE(gate.timedOut()) << "a newer movie waited for the running load";
    runEventsFor(50);
    EXPECT_TRUE(m_results.empty()) << "nothing is reported while the old load is held";
    gate.release();

    ASSERT_TRUE(waitUntil([&] { return !m_results.empty(); }));
    runEventsFor(100);
    ASSERT_EQ(m_results.size(), 1u);
    EXPECT_EQ(m_results[0].result, MotionAsyncLoader::Loaded);
    EXPECT_EQ(m_results[0].motionFile, file("Quick.sph"));
    EXPECT_EQ(m_storage->sampleCount(), 12000u);
    EXPECT_EQ(m_storage->trackIds(), std::vector<int>{0});
    EXPECT_EQ(gate.added(), (std::vector<int>{0, 0})) << "the slow set's track 0, then Quick's";
    EXPECT_EQ(m_aboutToLoad, 3);
}

} // namespace
