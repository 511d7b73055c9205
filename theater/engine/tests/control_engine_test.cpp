/*
 * Runs a whole control engine end to end. Records go into the media block from Publisher or from a
 * player_sim child process, and TelemetryReader reads back the positions that the engine sends to
 * the telemetry block. RecordingContext notes each load and closing that the engine reports. Each
 * test gets its own block names, a temporary folder for the movie and its motion path, a bare
 * track storage and a fresh engine. Positions from writeIndexedMotionPath paths are read on track
 * 0 as sample numbers 10 ms apart, so 1250 is the sample at 12.5 s.
 */
#include "engine_test_support.h"

#include "sdk/set_track_data_transformation.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace EngineTest;

namespace {

// Players must be live processes that started before their records: this one and its parent.
const std::uint32_t kPlayer = std::uint32_t(getpid());
const std::uint32_t kOtherPlayer = std::uint32_t(getppid());

// Track 0 of a position, which the tests compare as a sample number.
float downUp(const TelemetryReader::Entry& entry)
{
    return entry.record.downUpMovement;
}

class ControlEngineTest : public QtFixture
{
protected:
    void SetUp() override
    {
        // m_uri was already built from this folder's path while the fixture was constructed.
        ASSERT_TRUE(m_folder.isValid());
        m_engine = ControlEngineFactory(m_blocks.names).create(&m_context, *m_storage);
        m_engine->start();
    }
    // The engine goes first, while the storage, context and blocks it uses still exist.
    void TearDown() override { m_engine.reset(); }

    // The duration is in milliseconds and the play time in microseconds; the record is kPlayer's,
    // with this test's movie URI.
    MediaData movie(std::uint8_t state, std::int64_t durationMs, std::int64_t timeUs = 0,
                    float rate = 1.0f)
    {
        MediaData data = Publisher::record(kPlayer, state);
        copyMediaText(data.uri, m_uri.toStdString());
        data.duration = durationMs;
        data.time = timeUs;
        data.rate = rate;
        return data;
    }
    // Publishes and waits for the driver's answer: a non-playing record sends the last position
    // again.
    void publishAndSettle(const MediaData& data, bool keepTimestamp = false)
    {
        // Counted before publishing so that a fast answer still counts; waitQuiet then lets the
        // answer settle before the caller reads the entries.
        const std::size_t before = m_reader.count();
        m_publisher.publish(data, keepTimestamp);
        ASSERT_TRUE(waitUntil([&] { return m_reader.count() > before; }));
        ASSERT_TRUE(m_reader.waitQuiet());
    }

    // Starts player_sim on this test's block with the given steps.
    void startPlayer(QProcess& player, const QStringList& steps)
    {
        // player_sim publishes into this test's media block and runs the steps in order.
        player.start(QStringLiteral(PLAYER_SIM_PATH),
                     QStringList{QStringLiteral("--name"),
                                 QString::fromStdString(m_blocks.names.mediaData)} +
                         steps);
        ASSERT_TRUE(player.waitForStarted());
    }
    // Waits until player_sim has published a record in the given state.
    static bool waitForOutput(QProcess& player, const QString& text)
    {
        // readAllStandardOutput drains what it returns, so output is gathered across polls, and a
        // text split between two reads still matches.
        QByteArray seen;
        return waitUntil([&] {
            seen += player.readAllStandardOutput();
            return seen.contains(text.toUtf8());
        });
    }
    // True when track 0 changes in a record seen after fromUs.
    bool movesAfter(std::uint64_t fromUs) const
    {
        // The first entry after fromUs is compared with the one before it, so a change right at
        // fromUs counts too.
        const std::vector<TelemetryReader::Entry> sent = m_reader.entries();
        for (std::size_t i = 1; i < sent.size(); ++i)
            if (sent[i].atUs > fromUs && downUp(sent[i]) != downUp(sent[i - 1]))
                return true;
        return false;
    }
    QStringList playSteps(int waitMs) const
    {
        // Opens the movie, plays it and waits waitMs; callers add close where the player should
        // end by itself.
        return {QStringLiteral("open"),   m_uri,
                QStringLiteral("120500"), QStringLiteral("play"),
                QStringLiteral("wait"),   QString::number(waitMs)};
    }

    UniqueBlocks m_blocks;
    QTemporaryDir m_folder;
    // Built from m_folder's path, which works because m_folder is declared, and so constructed,
    // first.
    QString m_uri = QStringLiteral("file://") + m_folder.path() + QStringLiteral("/Clip%20One.mp4");
    std::unique_ptr<SDK::TrackStorageBare> m_storage = SDK::createBareTrackStorage();
    RecordingContext m_context;
    // Publisher and reader take the names of m_blocks declared above; m_engine is declared last so
    // the other members outlive it.
    Publisher m_publisher{m_blocks.names.mediaData};
    TelemetryReader m_reader{m_blocks.names.telemetry};
    std::unique_ptr<IControlEngine> m_engine;
};

TEST_F(ControlEngineTest, FollowsOneMovieFromLoadThroughPlayPauseAndRatesToClose)
{
    // 12000 samples 10 ms apart make a 120 s path, the movie's length below.
    ASSERT_TRUE(writeIndexedMotionPath(m_folder.filePath(QStringLiteral("Clip One.sph")), 12000));
    ControlEngineStatus* status = m_engine->status();

    // The loading record alone connects the player and gives its name.
    publishAndSettle(Publisher::record(kPlayer, PlayerPluginLoading));
    EXPECT_EQ(status->playerName(), QStringLiteral("VLC"));

    // The length is not known yet: no lookup.
    publishAndSettle(movie(PlayerOpening, 0));
    EXPECT_TRUE(m_context.loads.empty());
    // Once the length is known, the engine looks up Clip One.sph beside the movie, with %20 in the
    // URI read as a space.
    publishAndSettle(movie(PlayerOpening, 120000));
    ASSERT_TRUE(waitUntil([&] { return m_context.loads.size() == 1; }));
    EXPECT_EQ(m_context.loads[0].result, MotionAsyncLoader::Loaded);
    EXPECT_EQ(m_context.loads[0].motionFile, m_folder.filePath(QStringLiteral("Clip One.sph")));
    EXPECT_EQ(status->loadResult(), MotionAsyncLoader::Loaded);
    EXPECT_EQ(m_storage->sampleCount(), 12000u);

    // +500 ms at 12.000000 s: sample 1250 at once, then one sample per 10 ms.
    status->onTimeOffsetChanged(500.0);
    EXPECT_EQ(status->timeOffset(), 500.0);
    const std::size_t beforePlay = m_reader.count();
    // Taken before publishing, so the bounds below allow a little more than the true elapsed time.
    const std::uint64_t playedAtUs = Ostra::now(true);
    m_publisher.publish(movie(PlayerPlaying, 120000, 12000000));
    ASSERT_TRUE(waitUntil([&] { return m_reader.count() >= beforePlay + 20; }));
    std::vector<TelemetryReader::Entry> sent = m_reader.entries();
    sent.erase(sent.begin(), sent.begin() + std::ptrdiff_t(beforePlay));
    // The sender follows the playing record's own stamp: a sender thread that a busy machine
    // starts late begins a sample or so further on, never before 1250.
    EXPECT_GE(downUp(sent[0]), 1250.0f);
    // For example, an entry 30 ms after playedAtUs may be at most sample 1254.
    EXPECT_LE(downUp(sent[0]), 1251.0f + float(sent[0].atUs - playedAtUs) / 10000.0f);
    for (std::size_t i = 1; i < sent.size(); ++i) {
        // Never backwards, never ahead of the time that has passed since the playing record.
        EXPECT_GE(downUp(sent[i]), downUp(sent[i - 1]));
        EXPECT_LE(downUp(sent[i]), 1251.0f + float(sent[i].atUs - playedAtUs) / 10000.0f);
    }
    // Two entries 20 ms apart may differ by at most 3 samples.
    EXPECT_LE(downUp(sent[1]) - downUp(sent[0]),
              1.0f + float(sent[1].atUs - sent[0].atUs) / 10000.0f)
        << "one sample per 10 ms";

    // A pause stamped in the same millisecond as the playing record still stops the sender,
    // and the last position goes out once more.
    MediaData paused = movie(PlayerPaused, 120000, 12500000);
    // keepTimestamp stops Publisher from stamping the pause afresh, so it carries the playing
    // record's own stamp.
    paused.timestamp = m_publisher.lastTimestamp();
    publishAndSettle(paused, true);
    sent = m_reader.entries();
    // The last two entries match: the position held at the pause went out once more.
    EXPECT_EQ(downUp(sent.back()), downUp(sent[sent.size() - 2]));
    const std::size_t pausedCount = m_reader.count();
    // 150 ms with nothing new shows that the sender stopped; a running one would send about 15
    // positions in that time.
    runEventsFor(150);
    EXPECT_EQ(m_reader.count(), pausedCount);
    // The very same record again is a repeat: nothing is sent.
    m_publisher.publish(paused, true);
    runEventsFor(200);
    EXPECT_EQ(m_reader.count(), pausedCount);

    // Double speed does not drive; back at normal speed it does again.
    publishAndSettle(movie(PlayerPlaying, 120000, 12500000, 2.0f));
    // Rate 2.0 is not normal speed, so the position only went out once more, which
    // publishAndSettle waited for.
    const std::size_t atDoubleSpeed = m_reader.count();
    m_publisher.publish(movie(PlayerPlaying, 120000, 30000000));
    ASSERT_TRUE(waitUntil([&] { return m_reader.count() >= atDoubleSpeed + 5; }));
    // 30 s plus the 500 ms offset is sample 3050, where the restarted sender continues.
    EXPECT_GE(downUp(m_reader.entries().back()), 3050.0f);
    // A stopped movie stops the sender, and publishAndSettle waits for the position sent once
    // more.
    publishAndSettle(movie(PlayerStopped, 120000, 30000000));

    // Closing the followed player counts one closing and clears its name.
    m_publisher.publish(Publisher::record(kPlayer, PlayerPluginClosing));
    ASSERT_TRUE(waitUntil([&] { return m_context.closings == 1; }));
    EXPECT_TRUE(status->playerName().isEmpty());
}

TEST_F(ControlEngineTest, MoviePathCutByThePlayerIsReportedAsTooLong)
{
    // The cut text names no movie; even a motion path that happens to lie where it points is not
    // taken for the movie's.
    const QString longName = QString(300, QLatin1Char('a'));
    MediaData data = movie(PlayerOpening, 120000);
    const std::string uri = (QStringLiteral("file://") + m_folder.path() + QLatin1Char('/') +
                             longName + QStringLiteral(".mp4"))
                                .toStdString();
    ASSERT_FALSE(copyMediaTextMarkingCut(data.uri, uri));
    const QString cutUri = QString::fromStdString(mediaText(data.uri));
    // A real path lies exactly where the cut URI points, so only the cut mark can keep the engine
    // from loading it.
    ASSERT_TRUE(writeIndexedMotionPath(
        MotionAsyncLoader::candidatePath(cutUri, QStringLiteral("sph")), 12000));

    publishAndSettle(Publisher::record(kPlayer, PlayerPluginLoading));
    publishAndSettle(data);
    ASSERT_TRUE(waitUntil([&] { return m_context.loads.size() == 1; }));
    EXPECT_EQ(m_context.loads[0].result, MotionAsyncLoader::PathTooLong);
    EXPECT_EQ(m_engine->status()->loadResult(), MotionAsyncLoader::PathTooLong);
    // Nothing reached the storage.
    EXPECT_EQ(m_storage->sampleCount(), 0u);
}

TEST_F(ControlEngineTest, SecondPlayerWaitsUntilTheFirstCloses)
{
    ControlEngineStatus* status = m_engine->status();
    std::vector<QString> connected;
    QObject::connect(status, &ControlEngineStatus::mediaPlayerConnected,
                     [&](QString name) { connected.push_back(name); });

    publishAndSettle(Publisher::record(kPlayer, PlayerPluginLoading, "VLC"));
    // A second live player appears while the first is followed; its records reach the engine but
    // drive nothing.
    m_publisher.publish(Publisher::record(kOtherPlayer, PlayerPluginLoading, "Other"));
    runEventsFor(300);
    MediaData otherPlaying = Publisher::record(kOtherPlayer, PlayerPlaying, "Other");
    otherPlaying.time = 5000000;
    const std::size_t before = m_reader.count();
    m_publisher.publish(otherPlaying);
    runEventsFor(300);
    EXPECT_EQ(m_reader.count(), before) << "the second player's records drive nothing";
    // Only the first player was reported as connected.
    EXPECT_EQ(connected, std::vector<QString>{QStringLiteral("VLC")});

    m_publisher.publish(Publisher::record(kPlayer, PlayerPluginClosing, "VLC"));
    // The first closing hands over to the waiting player; the handover counts no closing, and only
    // the last player's closing below does.
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 2; }));
    EXPECT_EQ(connected[1], QStringLiteral("Other"));
    EXPECT_EQ(status->playerName(), QStringLiteral("Other"));
    EXPECT_EQ(m_context.closings, 0);

    m_publisher.publish(Publisher::record(kOtherPlayer, PlayerPluginClosing, "Other"));
    ASSERT_TRUE(waitUntil([&] { return m_context.closings == 1; }));
}

TEST_F(ControlEngineTest, PlayerProcessDrivesTheEngineAcrossProcesses)
{
    ASSERT_TRUE(writeIndexedMotionPath(m_folder.filePath(QStringLiteral("Clip One.sph")), 12000));
    QProcess player;
    // Opens, waits 300 ms, seeks to 20 s (sample 2000), plays about 600 ms, pauses and closes.
    player.start(QStringLiteral(PLAYER_SIM_PATH),
                 {QStringLiteral("--name"), QString::fromStdString(m_blocks.names.mediaData),
                  QStringLiteral("open"), m_uri, QStringLiteral("120500"), QStringLiteral("wait"),
                  QStringLiteral("300"), QStringLiteral("seek"), QStringLiteral("20000"),
                  QStringLiteral("play"), QStringLiteral("wait"), QStringLiteral("600"),
                  QStringLiteral("pause"), QStringLiteral("close")});
    ASSERT_TRUE(player.waitForStarted());
    // The whole run across processes gets up to 20 s.
    ASSERT_TRUE(waitUntil([&] { return m_context.closings == 1; }, 20000));
    ASSERT_TRUE(player.state() == QProcess::NotRunning || player.waitForFinished(5000));
    EXPECT_EQ(player.exitCode(), 0);

    ASSERT_EQ(m_context.loads.size(), 1u);
    EXPECT_EQ(m_context.loads[0].result, MotionAsyncLoader::Loaded);
    EXPECT_EQ(m_engine->status()->playerName(), QString());
    // Positions from sample 2000 on come after the seek; the ones below it are rest or earlier.
    std::vector<float> positions;
    for (const auto& entry : m_reader.entries())
        if (downUp(entry) >= 2000.0f)
            positions.push_back(downUp(entry));
    ASSERT_GE(positions.size(), 10u) << "about 60 positions in 600 ms";
    // The reader only sees the latest position, so a busy machine may hide the first few.
    EXPECT_LE(positions.front(), 2030.0f) << "motion starts within 300 ms of play";
    // About 600 ms of play from 2000 ends near 2060; the bounds allow for a late start and an
    // early pause.
    EXPECT_GE(positions.back(), 2030.0f);
    EXPECT_LE(positions.back(), 2080.0f);
}

// Parked while a player plays: the position block gets rest and nothing else while the player
// seeks, pauses and plays again; un-parked, the seat follows the playing movie again.
TEST_F(ControlEngineTest, ParkedSeatStaysAtRestWhileAPlayerPlaysOn)
{
    ASSERT_TRUE(writeIndexedMotionPath(m_folder.filePath(QStringLiteral("Clip One.sph")), 12000));
    ControlEngineStatus* status = m_engine->status();
    QProcess player;
    // Plays 800 ms, seeks to 30 s, pauses, then plays 2.5 s more, which is long enough to park and
    // un-park in between.
    startPlayer(player, {QStringLiteral("open"), m_uri, QStringLiteral("120500"),
                         QStringLiteral("play"), QStringLiteral("wait"), QStringLiteral("800"),
                         QStringLiteral("seek"), QStringLiteral("30000"), QStringLiteral("wait"),
                         QStringLiteral("300"), QStringLiteral("pause"), QStringLiteral("wait"),
                         QStringLiteral("300"), QStringLiteral("play"), QStringLiteral("wait"),
                         QStringLiteral("2500"), QStringLiteral("close")});
    ASSERT_TRUE(waitUntil([&] {
        const auto sent = m_reader.entries();
        return !sent.empty() && downUp(sent.back()) > 10.0f;
    })) << "the movie moves the seat";
    EXPECT_TRUE(waitUntil([&] { return status->isMoviePlaying(); }));

    m_engine->setParked(true);
    // After this point the seat may first travel to rest; only the positions after rest is reached
    // must stay at 0.
    const std::size_t parkedAt = m_reader.count();
    ASSERT_TRUE(waitForOutput(player, QStringLiteral("PlayerPaused")));
    // A fresh buffer, because waitForOutput drained what it read, and PlayerPlaying must come
    // after the pause.
    QByteArray seen;
    ASSERT_TRUE(waitUntil([&] {
        seen += player.readAllStandardOutput();
        return seen.contains("PlayerPlaying");
    })) << "the player plays again";
    runEventsFor(500);
    // While parked, the status does not call the movie playing, although the player plays.
    EXPECT_FALSE(status->isMoviePlaying());
    std::vector<TelemetryReader::Entry> sent = m_reader.entries();
    std::size_t rest = parkedAt;
    while (rest < sent.size() && downUp(sent[rest]) != 0.0f)
        ++rest;
    ASSERT_LT(rest, sent.size()) << "the parked seat never reached rest";
    for (std::size_t i = rest; i < sent.size(); ++i)
        ASSERT_EQ(downUp(sent[i]), 0.0f) << "the parked seat moved";

    m_engine->setParked(false);
    // A position beyond sample 3000 can only come from the playing movie after the seek to 30 s.
    ASSERT_TRUE(waitUntil([&] {
        const auto after = m_reader.entries();
        return !after.empty() && downUp(after.back()) > 3000.0f;
    })) << "un-parked, the seat follows the playing movie from after the seek";
    EXPECT_TRUE(waitUntil([&] { return status->isMoviePlaying(); }));
    ASSERT_TRUE(waitUntil([&] { return m_context.closings == 1; }, 10000));
    ASSERT_TRUE(player.state() == QProcess::NotRunning || player.waitForFinished(5000));
}

TEST_F(ControlEngineTest, ClosingRecordOfTheFollowedPlayerStopsTheSeat)
{
    ASSERT_TRUE(writeIndexedMotionPath(m_folder.filePath(QStringLiteral("Clip One.sph")), 12000));
    publishAndSettle(movie(PlayerOpening, 120000));
    ASSERT_TRUE(waitUntil([&] { return m_context.loads.size() == 1; }));
    const std::size_t beforePlay = m_reader.count();
    m_publisher.publish(movie(PlayerPlaying, 120000, 12000000));
    ASSERT_TRUE(waitUntil([&] { return m_reader.count() >= beforePlay + 10; }));

    // A closing record that still carries the movie's length and a time, sent while the sender
    // runs.
    MediaData closing = movie(PlayerPluginClosing, 120000, 12100000);
    m_publisher.publish(closing);
    ASSERT_TRUE(waitUntil([&] { return m_context.closings == 1; }));
    ASSERT_TRUE(m_reader.waitQuiet());
    // Once the answer has settled, track 0 must not have changed in the last 100 ms.
    EXPECT_FALSE(movesAfter(Ostra::now(true) - 100000))
        << "the seat follows a movie that has closed";
}

TEST_F(ControlEngineTest, PlayerKilledMidMovieStopsTheSeatAndTheNextPlayerIsFollowed)
{
    ASSERT_TRUE(writeIndexedMotionPath(m_folder.filePath(QStringLiteral("Clip One.sph")), 12000));
    QProcess first;
    startPlayer(first, playSteps(30000));
    // Waits until the movie moves the seat and more than 20 positions have gone out.
    ASSERT_TRUE(waitUntil([&] { return movesAfter(0) && m_reader.count() > 20; }, 10000));

    first.kill(); // SIGKILL: no closing record
    ASSERT_TRUE(first.waitForFinished(5000));
    const std::uint64_t killedUs = Ostra::now(true);
    // No closing record ever comes, so the engine must notice the dead process by itself within 2
    // s.
    ASSERT_TRUE(waitUntil([&] { return m_context.closings == 1; }, 2000))
        << "the dead player was kept";
    EXPECT_TRUE(m_engine->status()->playerName().isEmpty());
    runEventsFor(200);
    // Half a second after the kill, with 200 ms more of events, the seat must stand still.
    EXPECT_FALSE(movesAfter(killedUs + 500000)) << "the seat still moves for a dead player";

    QProcess second;
    const std::uint64_t secondUs = Ostra::now(true);
    startPlayer(second, playSteps(800) + QStringList{QStringLiteral("close")});
    // The next player's first playing record starts the seat again.
    EXPECT_TRUE(waitUntil([&] { return movesAfter(secondUs); }, 5000))
        << "the next player is not followed";
    EXPECT_TRUE(waitUntil([&] { return m_context.closings == 2; }, 10000));
    EXPECT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(5000));
}

TEST_F(ControlEngineTest, LeftOverRecordsOfAGonePlayerAreIgnored)
{
    ASSERT_TRUE(writeIndexedMotionPath(m_folder.filePath(QStringLiteral("Clip One.sph")), 12000));
    const struct
    {
        const char* name;
        bool killed; // killed while playing, or closed normally
    } cases[] = {{"a playing record of a killed player", true}, {"a closing record", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no engine running, the player's last record stays in the media block for the next
        // engine to find.
        m_engine.reset(); // no Rivelle while the player runs
        {
            QProcess gone;
            // The killed case plays for 30 s and is killed while playing, so a playing record
            // remains; the closed case plays 100 ms and closes, which leaves a closing record.
            startPlayer(gone,
                        playSteps(c.killed ? 30000 : 100) + QStringList{QStringLiteral("close")});
            if (c.killed) {
                ASSERT_TRUE(waitForOutput(gone, QStringLiteral("Status: PlayerPlaying")));
                gone.kill();
            }
            ASSERT_TRUE(gone.waitForFinished(5000));
        }
        RecordingContext context;
        // A new engine over the same blocks must take neither left-over record for a player: no
        // closing, no load, no name and no motion.
        m_engine = ControlEngineFactory(m_blocks.names).create(&context, *m_storage);
        m_engine->start();
        const std::uint64_t startUs = Ostra::now(true);
        runEventsFor(500);
        EXPECT_EQ(context.closings, 0);
        EXPECT_TRUE(context.loads.empty());
        EXPECT_TRUE(m_engine->status()->playerName().isEmpty());
        EXPECT_FALSE(movesAfter(startUs));

        QProcess next;
        startPlayer(next, playSteps(600) + QStringList{QStringLiteral("close")});
        EXPECT_TRUE(waitUntil([&] { return movesAfter(startUs); }, 5000))
            << "the next player is not followed";
        EXPECT_TRUE(waitUntil([&] { return context.closings == 1; }, 10000));
        // Only the next player's movie was loaded.
        EXPECT_EQ(context.loads.size(), 1u);
        EXPECT_TRUE(next.state() == QProcess::NotRunning || next.waitForFinished(5000));
        // context is local to each pass of the loop, so the engine it was given must go first.
        m_engine.reset(); // before its context goes
    }
}

class ControlEngineLifetime : public QtFixture
{
};

TEST_F(ControlEngineLifetime, NoLoadTouchesTheStorageOnceTheEngineIsGone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A long path, so that its load takes a while.
    const std::uint32_t sampleCount = 200000;
    ASSERT_TRUE(writeIndexedMotionPath(folder.filePath(QStringLiteral("Long.sph")), sampleCount));
    const QString movie = folder.filePath(QStringLiteral("Long.mp4"));
    UniqueBlocks blocks;
    auto context = std::make_unique<RecordingContext>();
    auto storage = SDK::createBareTrackStorage();
    auto engine = ControlEngineFactory(blocks.names).create(context.get(), *storage);
    engine->start();

    // The program quits during a load: the load is over when the engine is, done or cancelled
    // (then cleared), never half done.
    emit context->loadMotionPathRequest(movie, sampleCount * 10);
    // The engine goes right after the load request, while the load may still run.
    engine.reset();
    // The load either finished before the engine went, or it was cancelled and the storage
    // cleared; any count in between fails.
    EXPECT_TRUE(storage->sampleCount() == sampleCount || storage->trackIds().empty())
        << storage->sampleCount();

    // The context lives on a little longer than the storage it owns: nothing it asks for may
    // reach the storage any more.
    SDK::clearTrackStorage(*storage);
    // The context can still emit, but the engine that listened to it is gone.
    emit context->loadMotionPathRequest(movie, sampleCount * 10);
    runEventsFor(300);
    EXPECT_EQ(storage->sampleCount(), 0u) << "a loader outlived the engine";
    // The storage goes before the context, the order this test is about.
    storage.reset();
    context.reset();
}

} // namespace

TEST_F(ControlEngineTest, MotionStartsWithTheFirstPlayingRecordDespiteTheLoad)
{
    ASSERT_TRUE(writeIndexedMotionPath(m_folder.filePath(QStringLiteral("Clip One.sph")), 12000));
    publishAndSettle(Publisher::record(kPlayer, PlayerPluginLoading));
    // The first record with the movie's length is already a playing one; no other follows.
    const std::size_t before = m_reader.count();
    m_publisher.publish(movie(PlayerPlaying, 120000, 12000000));
    // Publisher's stamp is in milliseconds; times 1000 gives the microseconds that entry.atUs
    // uses.
    const std::uint64_t publishedUs = std::uint64_t(m_publisher.lastTimestamp()) * 1000;
    ASSERT_TRUE(waitUntil([&] { return m_context.loads.size() == 1; }));
    // Positions start only once the load is done, yet they must match the record's own time.
    ASSERT_TRUE(waitUntil([&] { return m_reader.count() >= before + 30; }, 3000))
        << "the driver resumes when the load finishes";
    for (const auto& entry : m_reader.entries()) {
        // Rest positions from before motion begins are skipped.
        if (downUp(entry) == 0.0f)
            continue;
        // Extrapolated from when the record was published, not from when the load ended.
        const float expected = 1200.0f + float(entry.atUs - publishedUs) / 10000.0f;
        // For example, an entry 250 ms after publishing should be near sample 1225, within 3
        // samples.
        EXPECT_NEAR(downUp(entry), expected, 3.0f);
    }
}

TEST_F(ControlEngineTest, TracksTheNextMotionPathLacksGoToRest)
{
    {
        // Builds Clip One's path with tracks 0 to 5 at 900 in every sample and track 6 with byte
        // data in every sample.
        auto full = SDK::createBareTrackStorage();
        full->setSampleCount(12000);
        for (int id = 0; id <= 6; ++id) {
            full->createTrack(id);
            full->applyTransformation(SDK::SetTrackDataTransformation(
                                          std::vector<int>(id < 6 ? 12000 : 0, 900),
                                          std::vector<unsigned char>(id == 6 ? 12000 : 0, 0x03)),
                                      id);
        }
        ASSERT_TRUE(
            SDK::saveMotionPathFile(m_folder.filePath(QStringLiteral("Clip One.sph")), *full));
    }
    // The checks below rely on Clip Two's indexed path having track 0 but not the tracks expected
    // at 0.
    ASSERT_TRUE(writeIndexedMotionPath(m_folder.filePath(QStringLiteral("Clip Two.sph")), 12000));
    publishAndSettle(Publisher::record(kPlayer, PlayerPluginLoading));
    publishAndSettle(movie(PlayerOpening, 120000));
    ASSERT_TRUE(waitUntil([&] { return m_context.loads.size() == 1; }));
    const std::size_t before = m_reader.count();
    m_publisher.publish(movie(PlayerPlaying, 120000, 5000000));
    ASSERT_TRUE(waitUntil([&] { return m_reader.count() >= before + 5; }));
    publishAndSettle(movie(PlayerPaused, 120000, 5100000));
    // While paused in Clip One, that track sits at 900.
    EXPECT_EQ(float(m_reader.entries().back().record.rearFrontMovement), 900.0f);

    m_uri.replace(QStringLiteral("One"), QStringLiteral("Two"));
    // The same paused player switches to Clip Two at time 0; once Clip Two loads, the tracks it
    // lacks go to rest.
    m_publisher.publish(movie(PlayerPaused, 120000, 0));
    ASSERT_TRUE(waitUntil([&] { return m_context.loads.size() == 2; }));
    ASSERT_TRUE(m_reader.waitQuiet());
    const SDK::TelemetryRecord rest = m_reader.entries().back().record;
    for (float field :
         {rest.rearFrontRotation, rest.leftRightRotation, rest.leftRightHorizontalRotation,
          rest.leftRightMovement, rest.rearFrontMovement})
        EXPECT_EQ(field, 0.0f);
    EXPECT_EQ(rest.triggers, 0);
    EXPECT_EQ(float(rest.downUpMovement), 900.0f)
        << "the new path's own track holds until the movie moves on";
}

TEST_F(ControlEngineTest, HundredQuickPlayPauseCyclesNeverMoveThroughAPause)
{
    ASSERT_TRUE(writeIndexedMotionPath(m_folder.filePath(QStringLiteral("Clip One.sph")), 12000));
    // One real play brings the seat to the movie; then each play is paused within the same
    // millisecond or so and held. The cycles start once the motion path has loaded, even in slow
    // (sanitized) builds.
    QStringList steps{QStringLiteral("--name"), QString::fromStdString(m_blocks.names.mediaData),
                      QStringLiteral("open"),   m_uri,
                      QStringLiteral("120000"), QStringLiteral("seek"),
                      QStringLiteral("20000"),  QStringLiteral("wait"),
                      QStringLiteral("1500"),   QStringLiteral("play"),
                      QStringLiteral("wait"),   QStringLiteral("200"),
                      QStringLiteral("pause"),  QStringLiteral("wait"),
                      QStringLiteral("100")};
    // Each cycle plays and pauses at once, then holds for 30 ms, which gives 100 chances to move
    // past a pause.
    for (int i = 0; i < 100; ++i)
        steps << QStringLiteral("play") << QStringLiteral("pause") << QStringLiteral("wait")
              << QStringLiteral("30");
    steps << QStringLiteral("close");
    QProcess player;
    player.start(QStringLiteral(PLAYER_SIM_PATH), steps);
    ASSERT_TRUE(player.waitForStarted());
    // The whole run gets up to 30 s.
    ASSERT_TRUE(waitUntil([&] { return m_context.closings == 1; }, 30000));
    ASSERT_TRUE(player.state() == QProcess::NotRunning || player.waitForFinished(5000));
    ASSERT_EQ(m_context.loads.size(), 1u);

    // The movie's time only grows, so the last pause is as far as the seat may ever go. A slow
    // build spends longer between a play and its pause: that time is the movie's, not the seat's.
    const QRegularExpression pausedAt(QStringLiteral("Current time: (\\d+), Status: PlayerPaused"));
    qint64 lastPausedUs = -1;
    // Each pause line gives the movie's time in microseconds; the largest is the farthest the
    // movie got.
    for (const QByteArray& line : player.readAllStandardOutput().split('\n')) {
        const QRegularExpressionMatch match = pausedAt.match(QString::fromUtf8(line));
        if (match.hasMatch())
            lastPausedUs = std::max(lastPausedUs, match.captured(1).toLongLong());
    }
    ASSERT_GE(lastPausedUs, 20000000) << "no pause in player_sim's output";
    // For example, a last pause at 20512345 us gives sample 2051, and one more sample is allowed,
    // so the limit is 2052.
    const float limit = float(lastPausedUs / 10000) + 1.0f;

    int moving = 0;
    float highest = 0;
    for (const auto& entry : m_reader.entries()) {
        highest = std::max(highest, downUp(entry));
        // Counts each position past that limit, where the seat would be ahead of the paused movie.
        moving += downUp(entry) > limit;
    }
    EXPECT_GE(highest, 2000.0f) << "the first play reached the seat";
    EXPECT_EQ(moving, 0) << "positions beyond the paused movie (sample " << limit - 1.0f
                         << "); highest " << highest;
}
