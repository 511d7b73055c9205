// The ride as a user meets it: the real VLC 3 (as an ordinary user, driven through its remote
// control) with the plug-in from the build tree, the real Rivelle program started by the
// plug-in, and the position block read the way the platform manager reads it. The motion path
// is a ramp (track 0 holds each sample's index), so every position record tells which sample
// went out.
#include "ride_support.h"

#include "ostra/clock.h"
#include "ostra/process_info.h"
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
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Playback = Ride::Seen<MediaData>;
using Position = Ride::Seen<SDK::TelemetryRecord>;

namespace {

constexpr std::uint64_t kSettleUs = 300000; // how long a change may take to reach the seat
constexpr int kSampleMs = 10;

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

bool processAlive(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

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
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            const std::vector<Playback> records = m_playback->records();
            for (; m_next < records.size(); ++m_next) {
                if (records[m_next].record.processId == m_vlcPid &&
                    predicate(records[m_next].record))
                    return records[m_next++];
            }
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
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
        m_control = std::make_unique<Ride::VlcRemoteControl>(m_sandbox->root() / socketName);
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
    std::unique_ptr<TestSupport::PeerProcess> m_vlc;
    std::unique_ptr<Ride::VlcRemoteControl> m_control;
    std::unique_ptr<TestSupport::PeerProcess> m_rivelle; // when started without a player
    std::uint32_t m_vlcPid = 0;
    pid_t m_rivellePid = -1;
    std::size_t m_next = 0;
};

auto inState(std::uint8_t state)
{
    return [state](const MediaData& r) { return r.state == state; };
}

bool playingAtNormalRate(const MediaData& r)
{
    return r.state == PlayerPlaying && r.rate == 1.0f;
}

// Position records seen in [fromUs, toUs).
std::vector<Position> between(const std::vector<Position>& records, std::uint64_t fromUs,
                              std::uint64_t toUs)
{
    std::vector<Position> found;
    for (const Position& p : records)
        if (p.localUs >= fromUs && p.localUs < toUs)
            found.push_back(p);
    return found;
}

// A record whose track 0 leaves the value before it for anything but rest (0).
bool moves(const std::vector<Position>& records, std::size_t i)
{
    const float value = records[i].record.downUpMovement;
    return i > 0 && value != records[i - 1].record.downUpMovement && value != 0.0f;
}

// The first record from fromUs on that moves.
std::optional<Position> firstMove(const std::vector<Position>& records, std::uint64_t fromUs)
{
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i].localUs >= fromUs && moves(records, i))
            return records[i];
    return std::nullopt;
}

// "ms:track0" of each record, ms counted from fromUs.
std::string describe(const std::vector<Position>& records, std::uint64_t fromUs)
{
    std::string text;
    for (const Position& p : records)
        text += std::to_string((std::int64_t(p.localUs) - std::int64_t(fromUs)) / 1000) + ":" +
                std::to_string(int(p.record.downUpMovement)) + " ";
    return text;
}

// When VLC wrote the record, on the same monotonic clock (ms): nothing can react before that.
std::uint64_t writtenUs(const Playback& p)
{
    return std::uint64_t(p.record.timestamp) * 1000;
}

// Still: track 0 keeps its value, or goes to rest (0) when a movie's motion path is dropped.
bool stillIn(const std::vector<Position>& records)
{
    for (std::size_t i = 1; i < records.size(); ++i)
        if (moves(records, i))
            return false;
    return true;
}

// How far each sample sent in [fromUs, toUs) lies from VLC's time, extrapolated from the
// latest playing record seen before it was sent (ms; positive is ahead of the movie).
std::vector<double> sampleErrorsMs(const std::vector<Position>& positions,
                                   const std::vector<Playback>& playback, std::uint64_t fromUs,
                                   std::uint64_t toUs)
{
    std::vector<double> errors;
    for (const Position& p : between(positions, fromUs, toUs)) {
        const Playback* latest = nullptr;
        for (const Playback& r : playback)
            if (writtenUs(r) <= p.localUs && playingAtNormalRate(r.record))
                latest = &r;
        if (!latest)
            continue;
        const double movieMs = double(latest->record.time) / 1000.0 +
                               (double(p.localUs) - double(writtenUs(*latest))) / 1000.0;
        // A sample covers [index, index + 1) * 10 ms: its middle stands for it.
        errors.push_back((double(p.record.downUpMovement) + 0.5) * kSampleMs - movieMs);
    }
    return errors;
}

TEST_F(RideTest, SeatFollowsTheMovieInVlcFromPlayToQuit)
{
    m_vlc = std::make_unique<TestSupport::PeerProcess>(
        VLC_RUNNER, Ride::headlessVlcArguments(m_sandbox->root() / "rc.sock"));
    ASSERT_TRUE(m_vlc->started());
    m_vlcPid = static_cast<std::uint32_t>(m_vlc->pid());
    m_control = std::make_unique<Ride::VlcRemoteControl>(m_sandbox->root() / "rc.sock");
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
    const bool loadedBeforePlay = m_sandbox->waitForRivelleLog(loaded, 0);
    ASSERT_TRUE(m_sandbox->waitForRivelleLog(loaded));
    const std::uint64_t loadSeenUs = Ostra::now(true);
    std::this_thread::sleep_for(2500ms);

    send("pause");
    const auto paused = waitFor(inState(PlayerPaused));
    ASSERT_TRUE(paused);
    std::this_thread::sleep_for(1000ms);
    send("pause");
    const auto resumed = waitFor(playingAtNormalRate);
    ASSERT_TRUE(resumed);
    std::this_thread::sleep_for(1500ms);

    send("seek 6");
    const auto sought = waitFor([](const MediaData& r) { return r.time >= 6000000; });
    ASSERT_TRUE(sought) << "seek not seen";
    std::this_thread::sleep_for(1500ms);

    send("faster");
    const auto faster = waitFor([](const MediaData& r) { return r.rate > 1.1f; });
    ASSERT_TRUE(faster) << "no faster rate";
    std::this_thread::sleep_for(1000ms);
    send("normal");
    const auto normal = waitFor(playingAtNormalRate);
    ASSERT_TRUE(normal) << "no normal rate";
    std::this_thread::sleep_for(1500ms);

    send("stop");
    const auto stopped = waitFor(inState(PlayerStopped));
    ASSERT_TRUE(stopped) << "stop not seen";
    // The playlist lets go of the stopped input just after its last record.
    std::this_thread::sleep_for(700ms);

    // A movie without a motion path: Rivelle says so and the seat stays where it is.
    send("add file://" + m_plain.string());
    const auto plain = waitFor([](const MediaData& r) {
        return playingAtNormalRate(r) && mediaText(r.name) == "plain.mp4";
    });
    ASSERT_TRUE(plain) << "second movie not followed";
    EXPECT_TRUE(m_sandbox->waitForRivelleLog("Motion path: Motion track not found"));
    std::this_thread::sleep_for(2000ms);
    const std::uint64_t plainEndUs = Ostra::now(true);

    // Quitting VLC reaches Rivelle, which closes with the player.
    send("quit");
    ASSERT_TRUE(waitFor(inState(PlayerPluginClosing)));
    EXPECT_EQ(m_vlc->wait(), 0);
    for (int i = 0; i < 200 && processAlive(m_rivellePid); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(processAlive(m_rivellePid)) << "Rivelle did not close with the player";

    const std::vector<Position> positions = m_positions->records();
    const std::vector<Playback> playback = m_playback->records();

    // Motion starts within 300 ms of play (once the motion path is there) and of resuming.
    std::uint64_t playUs = writtenUs(*played);
    if (!loadedBeforePlay) {
        for (const Playback& r : playback)
            if (r.record.processId == m_vlcPid && playingAtNormalRate(r.record) &&
                writtenUs(r) >= loadSeenUs) {
                playUs = writtenUs(r);
                break;
            }
    }
    for (const std::uint64_t startUs : {playUs, writtenUs(*resumed)}) {
        const auto moved = firstMove(positions, startUs);
        ASSERT_TRUE(moved) << "no motion after play";
        EXPECT_LE(std::int64_t(moved->localUs) - std::int64_t(startUs), std::int64_t(kSettleUs))
            << "motion started late: "
            << describe(between(positions, startUs, moved->localUs + 1), startUs);
    }
    // Still while paused, at another rate and once stopped.
    for (const auto& [from, to] : {std::pair{writtenUs(*paused), writtenUs(*resumed)},
                                   std::pair{writtenUs(*faster), writtenUs(*normal)},
                                   std::pair{writtenUs(*stopped), writtenUs(*plain)}}) {
        const std::vector<Position> window = between(positions, from + kSettleUs, to);
        EXPECT_TRUE(stillIn(window))
            << "the seat moved while it should stand still: " << describe(window, from);
    }
    // The second movie has no motion path: nothing moves and everything stays at rest.
    for (const Position& p : between(positions, writtenUs(*plain) + kSettleUs, plainEndUs)) {
        const SDK::TelemetryRecord& r = p.record;
        EXPECT_TRUE(r.downUpMovement == 0 && r.rearFrontRotation == 0 && r.leftRightRotation == 0 &&
                    r.leftRightHorizontalRotation == 0 && r.leftRightMovement == 0 &&
                    r.rearFrontMovement == 0 && r.triggers == 0);
    }
    // The seek reached the seat.
    const std::vector<Position> afterSeek =
        between(positions, writtenUs(*sought) + kSettleUs, writtenUs(*faster));
    ASSERT_FALSE(afterSeek.empty());
    EXPECT_GE(+afterSeek.front().record.downUpMovement, 600.0f);

    // The samples follow the movie. VLC's own clock is coarse and the machine may pause, so
    // only the bulk is held to a bound; the bench gives the real figures.
    std::vector<double> errors;
    for (const auto& [from, to] :
         {std::pair{playUs, writtenUs(*paused)}, std::pair{writtenUs(*resumed), writtenUs(*faster)},
          std::pair{writtenUs(*normal), writtenUs(*stopped)}}) {
        const std::vector<double> part = sampleErrorsMs(positions, playback, from + kSettleUs, to);
        errors.insert(errors.end(), part.begin(), part.end());
    }
    ASSERT_GE(errors.size(), 300u) << "too few samples sent while playing";
    std::vector<double> absolute(errors.size());
    std::transform(errors.begin(), errors.end(), absolute.begin(),
                   [](double e) { return std::fabs(e); });
    std::printf("samples %zu: median error %.1f ms, p90 |error| %.1f ms\n", errors.size(),
                percentile(errors, 0.5), percentile(absolute, 0.9));
    EXPECT_LE(std::fabs(percentile(errors, 0.5)), 30.0);
    EXPECT_LE(percentile(absolute, 0.9), 100.0);

    // VLC's last word was the closing state.
    std::optional<Playback> last;
    for (const Playback& r : playback)
        if (r.record.processId == m_vlcPid)
            last = r;
    ASSERT_TRUE(last);
    EXPECT_EQ(last->record.state, PlayerPluginClosing);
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
    m_control = std::make_unique<Ride::VlcRemoteControl>(m_sandbox->root() / "rc.sock");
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
TEST_F(RideTest, VlcKilledMidMovieStopsTheSeatAndTheNextVlcIsFollowed)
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

TEST_F(RideTest, LeftOverRecordOfAGonePlayerIsIgnoredAndTheNextVlcIsFollowed)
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

TEST_F(RideTest, ClosingRecordStopsTheSeatWhenRivelleStaysOpen)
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
    m_control = std::make_unique<Ride::VlcRemoteControl>(m_sandbox->root() / "rc.sock");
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
