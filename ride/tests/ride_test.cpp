// The ride as a user meets it: the real VLC 3 (as an ordinary user, driven through its remote
// control) with the plug-in from the build tree, the real Rivelle program started by the
// plug-in, and the position block read the way the platform manager reads it. The motion path
// is a ramp (track 0 holds each sample's index), so every position record tells which sample
// went out.
#include "ride_support.h"
#include "seat_checks.h"

#include "ostra/clock.h"
#include "ostra/process_info.h"
#include "ostra/shared_memory_namespace.h"
#include "peer_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Ride;

namespace {

class RideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef ARVENKO_SANITIZED_BUILD
        // VLC is not instrumented and hangs at start with a sanitizer runtime preloaded.
        GTEST_SKIP() << "a sanitized module cannot be loaded into the uninstrumented VLC";
#endif
        m_sandbox = std::make_unique<Ride::Sandbox>(RIVELLE_PATH, VLC_PLUGIN_DIR);
        ASSERT_TRUE(m_sandbox->ok());
        m_ride = m_sandbox->mediaFolder() / "ride.mp4";
        m_plain = m_sandbox->mediaFolder() / "plain.mp4";
        ASSERT_TRUE(Ride::makeClip(m_ride, 15));
        ASSERT_TRUE(Ride::makeClip(m_plain, 4));
        ASSERT_TRUE(Ride::makeRamp(MOTIONPATH_PATH, m_sandbox->mediaFolder() / "ride.sph", 15000));
        m_sandbox->shareMedia();
        m_playback = std::make_unique<Ride::PlaybackObserver>();
        m_records = std::make_unique<PlayerRecords>(*m_playback);
        m_positions = std::make_unique<Ride::PositionRecorder>();
    }

    void TearDown() override
    {
        m_control.reset();
        m_vlc.reset();
        m_rivelle.reset();
        if (processAlive(m_rivellePid))
            kill(m_rivellePid, SIGKILL);
        m_positions.reset();
        m_records.reset();
        m_playback.reset();
        if (m_sandbox && HasFailure()) {
            std::printf("--- Rivelle log\n%s", Ride::readFile(m_sandbox->rivelleLog()).c_str());
            std::printf("--- plug-in log\n%s", Ride::readFile(m_sandbox->pluginLog()).c_str());
        }
        m_sandbox.reset();
    }

    // The first record from VLC, after the last one waited for, that satisfies the predicate.
    std::optional<Playback> waitFor(const std::function<bool(const MediaData&)>& predicate,
                                    std::chrono::milliseconds timeout = 10s)
    {
        m_records->follow(m_vlcPid);
        return m_records->waitFor(predicate, timeout);
    }

    void send(const std::string& command)
    {
        ASSERT_TRUE(m_control->send(command)) << command;
    }

    // A headless VLC with the plug-in, driven through its own socket; waitFor follows it now.
    void startVlc(const std::string& socketName)
    {
        m_control.reset();
        m_vlc = std::make_unique<TestSupport::PeerProcess>(
            VLC_RUNNER, Ride::headlessVlcArguments(m_sandbox->root() / socketName));
        ASSERT_TRUE(m_vlc->started());
        m_vlcPid = static_cast<std::uint32_t>(m_vlc->pid());
        m_control = std::make_unique<Ride::RemoteControl>(m_sandbox->root() / socketName);
        ASSERT_TRUE(m_control->connected()) << "VLC's remote control did not come up";
        ASSERT_TRUE(waitFor([](const MediaData& r) { return r.state == PlayerPluginLoading; }))
            << "no state 8 from VLC";
    }
    // Rivelle started by the user (or at log-in) rather than by a player. It is this test's child:
    // once it exits it stays a zombie until reaped, so Ostra::processAlive tells whether it runs.
    void startRivelle()
    {
        m_rivelle = std::make_unique<TestSupport::PeerProcess>(
            VLC_RUNNER,
            std::vector<std::string>{(m_sandbox->root() / "install" / "Rivelle").string()});
        ASSERT_TRUE(m_rivelle->started());
        ASSERT_TRUE(m_sandbox->waitForRivelleLog("Rivelle exec")) << "Rivelle did not start";
        m_rivellePid = m_sandbox->rivellePid();
        ASSERT_GT(m_rivellePid, 0);
    }
    // Rivelle's "CloseWithPlayer" setting, read when the last player goes.
    void setCloseWithPlayer(bool on) const
    {
        const fs::path folder = m_sandbox->root() / "config" / "Arvenko";
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::all);
        std::ofstream(folder / "Rivelle Player.conf")
            << "[General]\nCloseWithPlayer=" << (on ? "true" : "false") << "\n";
        fs::permissions(folder / "Rivelle Player.conf", fs::perms::all);
    }
    // player_sim publishing on the real block, its records as a player's.
    std::unique_ptr<TestSupport::PeerProcess> startPlayerSim(std::vector<std::string> steps) const
    {
        return std::make_unique<TestSupport::PeerProcess>(PLAYER_SIM_PATH, steps);
    }
    std::string rideUri() const
    {
        return "file://" + m_ride.string();
    }

    std::unique_ptr<Ride::Sandbox> m_sandbox;
    fs::path m_ride;
    fs::path m_plain;
    std::unique_ptr<Ride::PlaybackObserver> m_playback;
    std::unique_ptr<Ride::PositionRecorder> m_positions;
    std::unique_ptr<PlayerRecords> m_records;
    std::unique_ptr<TestSupport::PeerProcess> m_vlc;
    std::unique_ptr<Ride::RemoteControl> m_control;
    std::unique_ptr<TestSupport::PeerProcess> m_rivelle; // when started without a player
    std::uint32_t m_vlcPid = 0;
    pid_t m_rivellePid = -1;
};

auto inState(std::uint8_t state)
{
    return [state](const MediaData& r) { return r.state == state; };
}

TEST_F(RideTest, SeatFollowsTheMovieInVlcFromPlayToQuit)
{
    RideMarks marks;
    m_vlc = std::make_unique<TestSupport::PeerProcess>(
        VLC_RUNNER, Ride::headlessVlcArguments(m_sandbox->root() / "rc.sock"));
    ASSERT_TRUE(m_vlc->started());
    m_vlcPid = static_cast<std::uint32_t>(m_vlc->pid());
    m_control = std::make_unique<Ride::RemoteControl>(m_sandbox->root() / "rc.sock");
    ASSERT_TRUE(m_control->connected()) << "VLC's remote control did not come up";
    ASSERT_TRUE(waitFor(inState(PlayerPluginLoading))) << "no state 8 from VLC";

    // The plug-in starts Rivelle from the installation folder in the registry.
    ASSERT_TRUE(m_sandbox->waitForRivelleLog("Rivelle exec"))
        << "the plug-in did not start Rivelle";
    m_rivellePid = m_sandbox->rivellePid();
    ASSERT_GT(m_rivellePid, 0);

    // Play: motion starts at once and follows the movie.
    send("add file://" + m_ride.string());
    const auto played = waitFor(playingAtNormalRate);
    ASSERT_TRUE(played) << "no playing record";
    // Rivelle starts on the first playing record after its motion path has loaded; on a busy
    // machine the load may finish after VLC's first playing record.
    const std::string loaded = "Motion path: " + (m_sandbox->mediaFolder() / "ride.sph").string();
    marks.playerPid = m_vlcPid;
    marks.playedUs = writtenUs(*played);
    marks.loadedBeforePlay = m_sandbox->waitForRivelleLog(loaded, 0);
    ASSERT_TRUE(m_sandbox->waitForRivelleLog(loaded));
    marks.loadSeenUs = Ostra::now(true);
    std::this_thread::sleep_for(2500ms);

    send("pause");
    const auto paused = waitFor(inState(PlayerPaused));
    ASSERT_TRUE(paused);
    marks.pausedUs = writtenUs(*paused);
    std::this_thread::sleep_for(1000ms);
    send("pause");
    const auto resumed = waitFor(playingAtNormalRate);
    ASSERT_TRUE(resumed);
    marks.resumedUs = writtenUs(*resumed);
    std::this_thread::sleep_for(1500ms);

    send("seek 6");
    const auto sought = waitFor([](const MediaData& r) { return r.time >= 6000000; });
    ASSERT_TRUE(sought) << "seek not seen";
    marks.soughtUs = writtenUs(*sought);
    std::this_thread::sleep_for(1500ms);

    send("faster");
    const auto faster = waitFor([](const MediaData& r) { return r.rate > 1.1f; });
    ASSERT_TRUE(faster) << "no faster rate";
    marks.fasterUs = writtenUs(*faster);
    std::this_thread::sleep_for(1000ms);
    send("normal");
    const auto normal = waitFor(playingAtNormalRate);
    ASSERT_TRUE(normal) << "no normal rate";
    marks.normalUs = writtenUs(*normal);
    std::this_thread::sleep_for(1500ms);

    send("stop");
    const auto stopped = waitFor(inState(PlayerStopped));
    ASSERT_TRUE(stopped) << "stop not seen";
    marks.stoppedUs = writtenUs(*stopped);
    // The playlist lets go of the stopped input just after its last record.
    std::this_thread::sleep_for(700ms);

    // A movie without a motion path: Rivelle says so and the seat stays where it is.
    send("add file://" + m_plain.string());
    const auto plain = waitFor([](const MediaData& r) {
        return playingAtNormalRate(r) && mediaText(r.name) == "plain.mp4";
    });
    ASSERT_TRUE(plain) << "second movie not followed";
    marks.plainUs = writtenUs(*plain);
    EXPECT_TRUE(m_sandbox->waitForRivelleLog("Motion path: Motion track not found"));
    std::this_thread::sleep_for(2000ms);
    const std::uint64_t plainEndUs = Ostra::now(true);

    // Quitting VLC reaches Rivelle, which closes with the player.
    send("quit");
    ASSERT_TRUE(waitFor(inState(PlayerPluginClosing)));
    EXPECT_EQ(m_vlc->wait(), 0);
    EXPECT_TRUE(waitForExit(m_rivellePid)) << "Rivelle did not close with the player";

    marks.plainEndUs = plainEndUs;
    expectSeatFollowedTheRide(*m_positions, *m_playback, marks);
}

// VLC percent-encodes every byte of a non-ASCII letter, so a Cyrillic folder name of ordinary
// length overflows the playback record's URI field unless the plug-in unescapes it. A path that
// is too long even so is reported as too long, not as a missing motion path.
TEST_F(RideTest, LongCyrillicPathsFindTheirMotionPathOrAreReportedTooLong)
{
    const auto cyrillic = [](int words) {
        std::string text;
        for (int i = 0; i < words; ++i)
            text += "\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C"; // Путь
        return text;
    };
    const auto escapedLength = [](const std::string& path) {
        std::size_t length = std::string("file://").size();
        for (const char c : path)
            length += static_cast<unsigned char>(c) >= 0x80 ? 3 : 1;
        return length;
    };
    const fs::path film = m_sandbox->mediaFolder() / cyrillic(10) / "film.mp4";
    const fs::path tooLong = m_sandbox->mediaFolder() / cyrillic(20) / cyrillic(20) / "film.mp4";
    for (const fs::path& clip : {film, tooLong}) {
        fs::create_directories(clip.parent_path());
        ASSERT_TRUE(Ride::makeClip(clip, 4));
        ASSERT_TRUE(Ride::makeRamp(MOTIONPATH_PATH, fs::path(clip).replace_extension("sph"), 4000));
    }
    m_sandbox->shareMedia();
    ASSERT_GT(escapedLength(film.string()), kMediaDataTextSize) << "the escaped URI must not fit";
    ASSERT_LT(film.string().size() + 7, kMediaDataTextSize) << "the unescaped URI must fit";
    ASSERT_GT(tooLong.string().size() + 7, kMediaDataTextSize);

    m_vlc = std::make_unique<TestSupport::PeerProcess>(
        VLC_RUNNER, Ride::headlessVlcArguments(m_sandbox->root() / "rc.sock"));
    ASSERT_TRUE(m_vlc->started());
    m_vlcPid = static_cast<std::uint32_t>(m_vlc->pid());
    m_control = std::make_unique<Ride::RemoteControl>(m_sandbox->root() / "rc.sock");
    ASSERT_TRUE(m_control->connected()) << "VLC's remote control did not come up";
    ASSERT_TRUE(m_sandbox->waitForRivelleLog("Rivelle exec"))
        << "the plug-in did not start Rivelle";
    m_rivellePid = m_sandbox->rivellePid();

    send("add " + film.string()); // VLC makes the URI, escapes and all
    const auto playing = waitFor(playingAtNormalRate);
    ASSERT_TRUE(playing);
    EXPECT_EQ(mediaText(playing->record.uri), "file://" + film.string());
    EXPECT_TRUE(m_sandbox->waitForRivelleLog("Motion path: " +
                                             fs::path(film).replace_extension("sph").string()));
    send("stop");
    ASSERT_TRUE(waitFor(inState(PlayerStopped)));
    std::this_thread::sleep_for(700ms); // the playlist lets go of the stopped input

    send("add " + tooLong.string());
    ASSERT_TRUE(waitFor(playingAtNormalRate));
    EXPECT_TRUE(m_sandbox->waitForRivelleLog(
        "Motion path: Movie path is too long to find its motion track"));
    EXPECT_NE(Ride::readFile(m_sandbox->pluginLog()).find("Uri too long for the playback record"),
              std::string::npos);

    send("quit");
    ASSERT_TRUE(waitFor(inState(PlayerPluginClosing)));
    EXPECT_EQ(m_vlc->wait(), 0);
}

// The seat never follows a player that is gone. Rivelle stays up in these rides unless a case
// says otherwise, so each shows what the same Rivelle does next.
// Players that die, leave records behind or close while Rivelle stays: a ctest case of their own
// (every case of this fixture runs there, every RideTest case in the other).
class RideSourcesTest : public RideTest
{
};

TEST_F(RideSourcesTest, VlcKilledMidMovieStopsTheSeatAndTheNextVlcIsFollowed)
{
    setCloseWithPlayer(false);
    startVlc("rc.sock");
    ASSERT_TRUE(m_sandbox->waitForRivelleLog("Rivelle exec"))
        << "the plug-in did not start Rivelle";
    m_rivellePid = m_sandbox->rivellePid();
    send("add file://" + m_ride.string());
    ASSERT_TRUE(waitFor(playingAtNormalRate)) << "no playing record";
    ASSERT_TRUE(m_sandbox->waitForRivelleLog("Motion path: " +
                                             (m_sandbox->mediaFolder() / "ride.sph").string()));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(firstMove(m_positions->records(), Ostra::now(true) - 1000000))
        << "the seat did not follow VLC";

    m_vlc->kill(SIGKILL);
    const std::uint64_t killedUs = Ostra::now(true);
    m_vlc->wait();
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(processAlive(m_rivellePid));

    startVlc("rc2.sock");
    send("add file://" + m_ride.string());
    const auto played = waitFor(playingAtNormalRate);
    ASSERT_TRUE(played) << "no playing record from the next VLC";
    std::this_thread::sleep_for(1500ms);
    send("quit");
    EXPECT_EQ(m_vlc->wait(), 0);

    const std::vector<Position> positions = m_positions->records();
    const std::vector<Position> afterKill =
        between(positions, killedUs + 500000, writtenUs(*played));
    EXPECT_TRUE(stillIn(afterKill))
        << "the seat moved for a dead player: " << describe(afterKill, killedUs);
    const auto moved = firstMove(positions, writtenUs(*played));
    ASSERT_TRUE(moved) << "the next VLC was not followed";
    EXPECT_LE(moved->localUs - writtenUs(*played), 1000000u);
}

TEST_F(RideSourcesTest, LeftOverRecordOfAGonePlayerIsIgnoredAndTheNextVlcIsFollowed)
{
    const struct
    {
        const char* name;
        bool killedWhilePlaying; // or closed normally, leaving its closing record
    } cases[] = {{"playing record of a killed player", true}, {"closing record", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto gone = startPlayerSim({"open", rideUri(), "15000", "play", "wait",
                                        c.killedWhilePlaying ? "30000" : "300"});
            ASSERT_TRUE(gone->started());
            if (c.killedWhilePlaying) {
                std::string line;
                while ((line = gone->readLine()).find("Status: PlayerPlaying") == std::string::npos)
                    ASSERT_FALSE(line.empty()) << "player_sim did not play";
                gone->kill(SIGKILL);
            }
            gone->wait();
        }
        startRivelle();
        const std::uint64_t startUs = Ostra::now(true);
        std::this_thread::sleep_for(1000ms);
        EXPECT_TRUE(Ostra::processAlive(std::uint32_t(m_rivellePid)))
            << "Rivelle acted on a left-over closing record";
        const std::vector<Position> idle =
            between(m_positions->records(), startUs, Ostra::now(true));
        EXPECT_TRUE(stillIn(idle))
            << "the seat moved for a left-over record: " << describe(idle, startUs);

        startVlc("rc.sock");
        send("add file://" + m_ride.string());
        const auto played = waitFor(playingAtNormalRate);
        ASSERT_TRUE(played) << "no playing record";
        ASSERT_TRUE(m_sandbox->waitForRivelleLog("Motion path: " +
                                                 (m_sandbox->mediaFolder() / "ride.sph").string()));
        std::this_thread::sleep_for(1000ms);
        EXPECT_TRUE(firstMove(m_positions->records(), writtenUs(*played)))
            << "VLC was not followed";

        // VLC's quit reaches Rivelle, which closes with it (the default).
        send("quit");
        EXPECT_EQ(m_vlc->wait(), 0);
        for (int i = 0; i < 200 && Ostra::processAlive(std::uint32_t(m_rivellePid)); ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(Ostra::processAlive(std::uint32_t(m_rivellePid)))
            << "Rivelle did not close with VLC";
        m_rivelle.reset();
        std::filesystem::remove(m_sandbox->rivelleLog());
    }
}

// The playback records are the rider's alone: a player of another user that joins the rider's
// namespace moves nothing, while VLC's user, a member of the group the rider shares the blocks
// with, is followed.
TEST_F(RideSourcesTest, OnlyTheRidersOwnPlayersAreFollowed)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run players as other users";
    setCloseWithPlayer(false);
    startRivelle();
    // The build tree may lie below a folder the other users cannot enter.
    const fs::path sim = m_sandbox->root() / "install" / "player_sim";
    fs::copy_file(PLAYER_SIM_PATH, sim);
    fs::permissions(sim, fs::perms::all);
    const std::string joined =
        std::string(Ostra::kSharedMemoryNamespaceVariable) + "=" + Ostra::sharedMemoryNamespace();
    // VLC's user first: it also makes the block where none was left, which a stranger must not.
    const struct
    {
        const char* name;
        std::vector<std::string> runAs;
        bool followed;
    } cases[] = {
        {"VLC's user through the group", {VLC_RUNNER}, true},
        {"another user",
         {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments(c.runAs.begin() + 1, c.runAs.end());
        for (const std::string& argument :
             {std::string("/usr/bin/env"), joined, sim.string(), std::string("open"), rideUri(),
              std::string("15000"), std::string("play"), std::string("wait"), std::string("2000")})
            arguments.push_back(argument);
        const std::uint64_t startUs = Ostra::now(true);
        TestSupport::PeerProcess player(c.runAs.front(), arguments);
        ASSERT_TRUE(player.started());
        player.wait();
        const std::vector<Position> seen =
            between(m_positions->records(), startUs, Ostra::now(true));
        EXPECT_EQ(!stillIn(seen), c.followed) << describe(seen, startUs);
        std::this_thread::sleep_for(500ms); // the seat back at rest
    }
}

// The platform manager may run under another account: it reads the rider's seat (and may use
// the guard and signal as a reader does) through the same program a rider's machine runs.
TEST_F(RideSourcesTest, APlatformManagerOfAnotherUserReadsTheSeat)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the platform manager as another user";
    setCloseWithPlayer(false);
    startRivelle();
    const fs::path monitor = m_sandbox->root() / "install" / "platform_monitor";
    fs::copy_file(PLATFORM_MONITOR_PATH, monitor);
    fs::permissions(monitor, fs::perms::all);
    TestSupport::PeerProcess reader(
        "/usr/bin/setpriv",
        {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/env",
         std::string(Ostra::kSharedMemoryNamespaceVariable) + "=" + Ostra::sharedMemoryNamespace(),
         monitor.string(), "--seconds", "5"});
    ASSERT_TRUE(reader.started());
    auto player = startPlayerSim({"open", rideUri(), "15000", "play", "wait", "3000"});
    ASSERT_TRUE(player->started());
    EXPECT_EQ(player->wait(), 0);
    // One CSV line per record: time, flag, six tracks, triggers.
    int records = 0, moving = 0;
    std::istringstream lines(reader.readAll(10000));
    for (std::string line; std::getline(lines, line);) {
        std::vector<double> fields;
        std::istringstream values(line);
        for (std::string field; std::getline(values, field, ',');)
            fields.push_back(std::strtod(field.c_str(), nullptr));
        if (fields.size() != 9)
            continue;
        ++records;
        moving += std::any_of(fields.begin() + 2, fields.begin() + 8,
                              [](double value) { return value != 0; });
    }
    EXPECT_EQ(reader.wait(), 0);
    EXPECT_GT(records, 50) << "the other user's platform manager read too little";
    EXPECT_GT(moving, 0) << "the other user's platform manager never saw the seat move";
}

TEST_F(RideSourcesTest, ClosingRecordStopsTheSeatWhenRivelleStaysOpen)
{
    setCloseWithPlayer(false);
    startRivelle();
    auto player = startPlayerSim({"open", rideUri(), "15000", "play", "wait", "2000", "close"});
    ASSERT_TRUE(player->started());
    EXPECT_EQ(player->wait(), 0);
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(Ostra::processAlive(std::uint32_t(m_rivellePid)));

    const std::uint32_t playerPid = static_cast<std::uint32_t>(player->pid());
    std::optional<Playback> played;
    std::optional<Playback> closed;
    for (const Playback& r : m_playback->records()) {
        if (r.record.processId != playerPid)
            continue;
        if (!played && playingAtNormalRate(r.record))
            played = r;
        if (r.record.state == PlayerPluginClosing)
            closed = r;
    }
    ASSERT_TRUE(played && closed);
    const std::vector<Position> positions = m_positions->records();
    EXPECT_TRUE(firstMove(positions, writtenUs(*played))) << "the seat did not follow the player";
    const std::vector<Position> afterClose =
        between(positions, writtenUs(*closed) + 500000, Ostra::now(true));
    EXPECT_TRUE(stillIn(afterClose))
        << "the seat follows a movie that has closed: " << describe(afterClose, writtenUs(*closed));
}

} // namespace

TEST_F(RideTest, MotionFromTheFirstPlayingRecordAndStillThroughQuickPauses)
{
    m_vlc = std::make_unique<TestSupport::PeerProcess>(
        VLC_RUNNER, Ride::headlessVlcArguments(m_sandbox->root() / "rc.sock"));
    ASSERT_TRUE(m_vlc->started());
    m_vlcPid = static_cast<std::uint32_t>(m_vlc->pid());
    m_control = std::make_unique<Ride::RemoteControl>(m_sandbox->root() / "rc.sock");
    ASSERT_TRUE(m_control->connected()) << "VLC's remote control did not come up";
    ASSERT_TRUE(waitFor(inState(PlayerPluginLoading))) << "no state 8 from VLC";
    ASSERT_TRUE(m_sandbox->waitForRivelleLog("Rivelle exec"))
        << "the plug-in did not start Rivelle";
    m_rivellePid = m_sandbox->rivellePid();

    // The motion path is looked up on the first playing record; the seat must not wait for
    // VLC's next one once it has loaded.
    send("add file://" + m_ride.string());
    const auto played = waitFor(playingAtNormalRate);
    ASSERT_TRUE(played) << "no playing record";
    ASSERT_TRUE(m_sandbox->waitForRivelleLog("Motion path: " +
                                             (m_sandbox->mediaFolder() / "ride.sph").string()));
    std::this_thread::sleep_for(1000ms);

    // Quick pauses: VLC folds toggles that come too fast, so each one waits for VLC's record.
    constexpr std::uint64_t kStopUs = 50000; // a pause reaches the seat within this
    std::vector<std::pair<Playback, Playback>> pauses;
    for (int i = 0; i < 40 && pauses.size() < 6; ++i) {
        send("pause");
        const auto paused = waitFor(inState(PlayerPaused), 2s);
        std::this_thread::sleep_for(250ms);
        send("pause");
        const auto resumed = waitFor(playingAtNormalRate, 2s);
        ASSERT_TRUE(resumed) << "VLC did not play again";
        if (paused)
            pauses.push_back({*paused, *resumed});
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_GE(pauses.size(), 5u) << "VLC paused too seldom";
    send("quit");
    ASSERT_TRUE(waitFor(inState(PlayerPluginClosing)));
    EXPECT_EQ(m_vlc->wait(), 0);

    const std::vector<Position> positions = m_positions->records();
    const auto moved = firstMove(positions, writtenUs(*played));
    ASSERT_TRUE(moved) << "no motion after play";
    EXPECT_LE(std::int64_t(moved->localUs) - std::int64_t(writtenUs(*played)), 150000)
        << "motion started late: "
        << describe(between(positions, writtenUs(*played), moved->localUs + 1), writtenUs(*played));
    for (const auto& [paused, resumed] : pauses) {
        const std::vector<Position> window =
            between(positions, writtenUs(paused) + kStopUs, writtenUs(resumed));
        EXPECT_TRUE(stillIn(window))
            << "the seat moved through a pause: " << describe(window, writtenUs(paused));
    }
}
