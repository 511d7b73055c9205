/*
 * Checks that loadMotionPathFile reads the QDataStream-based legacy format into a
 * TrackStorageBare. legacyFile serializes a magic string and an int-to-QVariant header, then a
 * movement block and a trigger block of id-plus-vector records; version 0 adds one name string per
 * record. The fixture's load writes those bytes to one .mph file in a temporary folder and loads
 * it into a single storage kept for the whole test, so each load must replace whatever an earlier
 * load left.
 */
#include "test_support.h"

#include "sdk/motion_path_file.h"
#include "sdk/track_storage_bare.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QMap>
#include <QVariant>
#include <QVector>

using namespace SDK;
using namespace SdkTest;

namespace {

const char* const Magic0 = "EC9177C9-ADAC-49CF-AFE4-5408048E6A92_MOTION_EDITOR";
const char* const Magic1 = "62BF3BCB-622E-4997-AF44-C2BF9EFD2AC6_MOTION_EDITOR";

// One record of either block: legacyFile writes only the movement vector for records of the
// movement list and only the triggers vector for those of the trigger list, so the unused field
// may stay empty.
struct LegacyTrack
{
    qint32 id;
    QVector<qint32> movement;
    QVector<quint8> triggers;
};

// Writes a legacy file the way the older editor did: one default-configured QDataStream.
QByteArray legacyFile(int version, QMap<int, QVariant> header, const QVector<LegacyTrack>& movement,
                      const QVector<LegacyTrack>& triggers)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << QString::fromLatin1(version == 0 ? Magic0 : Magic1) << header;
    out << qint32(movement.size());
    for (const LegacyTrack& t : movement) {
        out << t.id;
        // Only version 0 puts a name string after each id, which the loader must read past;
        // version 1 goes straight from the id to the vector.
        if (version == 0)
            out << QStringLiteral("Track %1").arg(t.id);
        out << t.movement;
    }
    out << qint32(triggers.size());
    for (const LegacyTrack& t : triggers) {
        out << t.id;
        if (version == 0)
            out << QStringLiteral("Triggers");
        out << t.triggers;
    }
    return bytes;
}

// Key 1 holds the path length and key 2 the sample interval, both in milliseconds; the tests
// expect the sample count to be length over interval, so 30 and 10 give 3.
QMap<int, QVariant> header(QVariant lengthMs, QVariant intervalMs)
{
    return {{1, lengthMs}, {2, intervalMs}};
}

class LegacyTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<TrackStorageBare> storage = createBareTrackStorage();

    bool load(const QByteArray& bytes)
    {
        const QString path = dir.filePath("old.mph");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        return loadMotionPathFile(path, *storage);
    }
};

TEST_F(LegacyTest, BothVersionsLoadTheSameTracks)
{
    const QVector<LegacyTrack> movement{{0, {1, -2, 3}, {}}, {4, {32768, 0, -32768}, {}}};
    const QVector<LegacyTrack> triggers{{6, {}, {0, 255, 7}}};
    const QByteArray v0 = legacyFile(0, header(30, 10), movement, triggers);
    const QByteArray v1 = legacyFile(1, header(30, 10), movement, triggers);
    // Each QString costs a 4-byte length plus 2 bytes per UTF-16 character: the two 7-character
    // track names give 2 * (4 + 14), and the 8-character block name gives 4 + 16, 56 bytes in all.
    EXPECT_EQ(v0.size() - v1.size(), int(2 * 4 + 2 * 7 * 2 + 4 + 8 * 2)); // one QString per track

    for (const QByteArray& file : {v0, v1}) {
        ASSERT_TRUE(load(file));
        EXPECT_EQ(storage->interval(), 10u);
        EXPECT_EQ(storage->sampleCount(), 3u);
        EXPECT_EQ(storage->trackIds(), (std::vector<int>{0, 4, 6}));
        EXPECT_EQ(movementSamples(*storage, 0), (std::vector<int>{1, -2, 3}));
        EXPECT_EQ(movementSamples(*storage, 4), (std::vector<int>{32768, 0, -32768}));
        EXPECT_EQ(triggerSamples(*storage), (std::vector<unsigned char>{0, 255, 7}));
        EXPECT_FALSE(storage->isModified());
    }
}

TEST_F(LegacyTest, HeaderValuesOfOtherNumericTypes)
{
    const QVector<LegacyTrack> movement{{2, {5, 6}, {}}};
    // 41 ms over a 20 ms interval gives 2 samples, with a qint64 length and a double interval; the
    // next load shows a numeric string is read the same way, 40 over 20 giving the 2 samples the
    // path holds.
    ASSERT_TRUE(load(legacyFile(1, header(qint64(41), 20.0), movement, {})));
    EXPECT_EQ(storage->interval(), 20u);
    EXPECT_EQ(storage->sampleCount(), 2u);
    ASSERT_TRUE(load(legacyFile(1, header(QStringLiteral("40"), 20u), movement, {})));
    EXPECT_EQ(movementSamples(*storage, 2), (std::vector<int>{5, 6}));
}

TEST_F(LegacyTest, BrokenFilesFail)
{
    const QVector<LegacyTrack> good{{0, {1, 2, 3}, {}}};
    QByteArray hugeVector = legacyFile(1, header(30, 10), {{0, {1}, {}}}, {});
    // Patch the vector's element count (after magic, header, track count and id) to 2^32 - 1.
    const int countAt = hugeVector.size() - 4 - 4 - 4; // trigger count, element, element count
    // All four bytes are 0xFF, so the count is 2^32 - 1 in either byte order, far more elements
    // than the file holds.
    hugeVector[countAt] = hugeVector[countAt + 1] = hugeVector[countAt + 2] =
        hugeVector[countAt + 3] = char(0xFF);

    struct Case
    {
        const char* name;
        QByteArray file;
        std::vector<int> tracksLeft;
    };
    const Case cases[] = {
        {"other magic",
         [] {
             QByteArray b;
             QDataStream out(&b, QIODevice::WriteOnly);
             out << QStringLiteral("NOT_A_MOTION_PATH");
             return b;
         }(),
         {}},
        {"zero interval", legacyFile(1, header(30, 0), good, {}), {}},
        {"no interval key", legacyFile(1, {{1, 30}}, good, {}), {}},
        {"negative interval", legacyFile(1, header(30, -10), good, {}), {}},
        {"unsupported header type",
         legacyFile(1, {{1, 30}, {2, QVariant(QStringList{"10"})}}, good, {}),
         {}},
        {"length mismatch in the trigger block",
         legacyFile(1, header(30, 10), good, {{6, {}, {1, 2}}}),
         {}},
        {"header claims 4,000,000,000 samples",
         legacyFile(1, header(qint64(40000000000), 10), good, {}),
         {}},
        {"header claims more samples than the longest path",
         legacyFile(1, header(qint64(MaxSampleCount + 1) * 10, 10), good, {}),
         {}},
        {"vector count beyond the file", hugeVector, {}},
        {"truncated", legacyFile(0, header(30, 10), good, {}).left(90), {}},
        {"empty", QByteArray(), {}},
    };
    // The storage is shared by all cases, so each failed load must also leave it reset: no tracks,
    // not modified, zero samples and an interval of 10, even where the broken header claimed 0 or
    // -10.
    for (const Case& c : cases) {
        EXPECT_FALSE(load(c.file)) << c.name;
        EXPECT_EQ(storage->trackIds(), c.tracksLeft) << c.name;
        EXPECT_FALSE(storage->isModified()) << c.name;
        // No claim of the broken header survives: the next track created allocates nothing.
        EXPECT_EQ(storage->sampleCount(), 0u) << c.name;
        EXPECT_EQ(storage->interval(), 10u) << c.name;
    }
}

TEST_F(LegacyTest, RecordsOfTheWrongKindAreSkipped)
{
    // A trigger identifier in the movement block must not empty the trigger track.
    ASSERT_TRUE(load(legacyFile(1, header(20, 10), {{6, {1, 2}, {}}, {1, {3, 4}, {}}},
                                {{6, {}, {8, 9}}, {0, {}, {1, 1}}})));
    EXPECT_EQ(storage->trackIds(), (std::vector<int>{1, 6}));
    EXPECT_EQ(triggerSamples(*storage), (std::vector<unsigned char>{8, 9}));
}

} // namespace
