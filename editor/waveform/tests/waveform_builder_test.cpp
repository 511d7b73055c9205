// The builder's worker and cache files: the first open decodes and writes the cache, the next
// reads it; a damaged cache file is rebuilt; a new movie cancels the one before.
#include "waveform_builder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

using State = WaveformBuilder::State;

// Each test gets a fresh temporary folder holding its own copy of tone.mp4, so the cache folder
// starts empty and no earlier test's files are found.
class WaveformBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_movie = m_dir.filePath(QStringLiteral("tone.mp4"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(WAVE_FIXTURES "/tone.mp4"), m_movie));
    }

    QString cacheFolder() const { return m_dir.filePath(QStringLiteral("cache")); }

    static bool waitReady(const WaveformBuilder& builder)
    {
        // Processes events while waiting, which is needed because results arrive as queued calls
        // on this thread. Gives up after 20 s.
        return QTest::qWaitFor([&] { return builder.state() != State::Building; }, 20000);
    }

    // The one cache file there is.
    QString cacheFile() const
    {
        // Returns empty unless exactly one file is present, so a non-empty result also proves
        // there is only one.
        const QStringList files = QDir(cacheFolder()).entryList(QDir::Files);
        return files.size() == 1 ? QDir(cacheFolder()).filePath(files.front()) : QString();
    }

    QTemporaryDir m_dir;
    QString m_movie;
};

TEST_F(WaveformBuilderTest, TheSecondOpenReadsTheCacheAndADamagedCacheIsRebuilt)
{
    WaveformBuilder builder(cacheFolder());
    builder.open(m_movie);
    EXPECT_EQ(builder.state(), State::Building) << "the window never waits";
    ASSERT_TRUE(waitReady(builder));
    ASSERT_EQ(builder.state(), State::Sound) << qPrintable(builder.error());
    EXPECT_FALSE(builder.fromCache());
    // A copy is kept to compare with the cache read and the rebuild.
    const std::vector<Waveform::Peak> built = builder.envelope().buckets();
    const QString file = cacheFile();
    ASSERT_FALSE(file.isEmpty());

    builder.open(m_movie);
    ASSERT_TRUE(waitReady(builder));
    ASSERT_EQ(builder.state(), State::Sound);
    EXPECT_TRUE(builder.fromCache());
    EXPECT_EQ(builder.envelope().buckets(), built);

    // Cut short: decoded again, and the file is whole again afterwards.
    const qint64 whole = QFileInfo(file).size();
    // Half a file fails decoding, so the movie is decoded again and the whole file is written
    // back.
    ASSERT_TRUE(QFile::resize(file, whole / 2));
    builder.open(m_movie);
    ASSERT_TRUE(waitReady(builder));
    ASSERT_EQ(builder.state(), State::Sound);
    EXPECT_FALSE(builder.fromCache());
    EXPECT_EQ(builder.envelope().buckets(), built);
    EXPECT_EQ(QFileInfo(file).size(), whole);
}

TEST_F(WaveformBuilderTest, AMovieWithoutSoundIsCachedAsSuchAndAMissingFileIsAnError)
{
    const QString silent = m_dir.filePath(QStringLiteral("silent.mp4"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WAVE_FIXTURES "/silent.mp4"), silent));
    WaveformBuilder builder(cacheFolder());
    // The first pass decodes and writes a no-sound entry; the second reads that entry from the
    // cache.
    for (bool cached : {false, true}) {
        builder.open(silent);
        ASSERT_TRUE(waitReady(builder));
        EXPECT_EQ(builder.state(), State::NoSound);
        EXPECT_EQ(builder.fromCache(), cached);
    }
    // A path with no file behind it yields no cache key and ends as Error.
    builder.open(m_dir.filePath(QStringLiteral("gone.mp4")));
    ASSERT_TRUE(waitReady(builder));
    EXPECT_EQ(builder.state(), State::Error);
    EXPECT_FALSE(builder.error().isEmpty());
    // An empty path gives None at once, with no wait.
    builder.open(QString());
    EXPECT_EQ(builder.state(), State::None);
}

TEST_F(WaveformBuilderTest, TheCacheFolderKeepsTheFilesUsedLastWithinItsLimit)
{
    const QString silent = m_dir.filePath(QStringLiteral("silent.mp4"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WAVE_FIXTURES "/silent.mp4"), silent));
    qint64 toneBytes = 0;
    {
        // Measures one tone file's size in a separate folder. The scope ends the builder, joining
        // its thread, before the real test starts.
        WaveformBuilder measure(m_dir.filePath(QStringLiteral("measure")));
        measure.open(m_movie);
        ASSERT_TRUE(waitReady(measure));
        const QFileInfoList files =
            QDir(m_dir.filePath(QStringLiteral("measure"))).entryInfoList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        toneBytes = files.front().size();
    }
    // Room for two tones' files and a little: a silent movie's file beside them is too much.
    WaveformBuilder builder(cacheFolder(), nullptr, 2 * toneBytes + 8);
    const QString files = QStringLiteral("*.wave");
    const auto openAndWait = [&](const QString& movie) {
        // Waiting makes each file's time later than the one before, so the order by use is
        // unambiguous.
        QTest::qWait(50); // a later modification time than the file before
        builder.open(movie);
        return waitReady(builder);
    };
    ASSERT_TRUE(openAndWait(m_movie));
    const QString toneFile = cacheFile();
    ASSERT_FALSE(toneFile.isEmpty());
    ASSERT_TRUE(openAndWait(silent));
    ASSERT_EQ(QDir(cacheFolder()).entryList(QDir::Files).size(), 2);
    // The hit touches the tone file, so the silent movie's file becomes the least recently used.
    ASSERT_TRUE(openAndWait(m_movie)); // a hit: the tone's file is now the one used last
    ASSERT_TRUE(builder.fromCache());
    const QString otherTone = m_dir.filePath(QStringLiteral("other tone.mp4"));
    ASSERT_TRUE(QFile::copy(m_movie, otherTone));
    // A third file goes over the limit, and the silent movie's file, used longest ago, is removed.
    ASSERT_TRUE(openAndWait(otherTone));
    const QStringList left = QDir(cacheFolder()).entryList({files}, QDir::Files);
    EXPECT_EQ(left.size(), 2) << qPrintable(left.join(QLatin1Char(' ')));
    EXPECT_TRUE(QFileInfo::exists(toneFile)) << "used last but one";
    // The silent movie must be decoded again because its file was evicted.
    builder.open(silent);
    ASSERT_TRUE(waitReady(builder));
    EXPECT_FALSE(builder.fromCache()) << "the silent movie's file, used longest ago, went";
    EXPECT_EQ(builder.state(), State::NoSound);
}

TEST_F(WaveformBuilderTest, ANewMovieReplacesTheBuildUnderWay)
{
    const QString silent = m_dir.filePath(QStringLiteral("silent.mp4"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WAVE_FIXTURES "/silent.mp4"), silent));
    WaveformBuilder builder(cacheFolder());
    int changes = 0;
    QObject::connect(&builder, &WaveformBuilder::changed, [&] { ++changes; });
    // Ten back-to-back opens, each cancelling the one before.
    for (int i = 0; i < 5; ++i) {
        builder.open(m_movie);
        builder.open(silent);
    }
    ASSERT_TRUE(waitReady(builder));
    // Gives late queued results from dropped jobs time to arrive; finish must ignore them because
    // their job is no longer current.
    QTest::qWait(300); // what the dropped builds would still deliver
    EXPECT_EQ(builder.state(), State::NoSound) << "only the last movie's result shows";
    EXPECT_GT(changes, 0);
    // Left building: the destructor cancels and waits for its thread.
    builder.open(m_movie);
}

} // namespace

// A QCoreApplication is needed for the event loop that QTest waits run and that delivers the
// builder's queued calls.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
