// The ride with mpv: the real mpv (as an ordinary user, headless, driven through its JSON IPC)
// with the plug-in from the build tree, the real Rivelle program started by the plug-in, and the
// position block read the way the platform manager reads it.
#include "ride_support.h"
#include "seat_checks.h"

#include "ostra/clock.h"
#include "peer_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Ride;

namespace {

// Captures the state by value, so the predicate stays valid after inState returns and can be
// handed to waitFor.
auto inState(std::uint8_t state)
{
    return [state](const MediaData& r) { return r.state == state; };
}

class RideMpvTest : public ::testing::Test
{
protected:
    // The 15 s ride clip gets a 15000 ms ramp of the same length, while the 4 s plain clip gets no
    // motion path. shareMedia runs once every file exists, and the observer and recorder start
    // here, before any test body starts mpv, so mpv's first records are seen.
    void SetUp() override
    {
#ifdef ARVENKO_SANITIZED_BUILD
        // mpv is not instrumented: a sanitized plug-in cannot be loaded into it.
        GTEST_SKIP() << "a sanitized plug-in cannot be loaded into the uninstrumented mpv";
#endif
        m_sandbox = std::make_unique<Sandbox>(RIVELLE_PATH, MPV_PLUGIN_DIR);
        ASSERT_TRUE(m_sandbox->ok());
        m_ride = m_sandbox->mediaFolder() / "ride.mp4";
        m_plain = m_sandbox->mediaFolder() / "plain.mp4";
        ASSERT_TRUE(makeClip(m_ride, 15));
        ASSERT_TRUE(makeClip(m_plain, 4));
        ASSERT_TRUE(makeRamp(MOTIONPATH_PATH, m_sandbox->mediaFolder() / "ride.sph", 15000));
        m_sandbox->shareMedia();
        m_playback = std::make_unique<PlaybackObserver>();
        // PlayerRecords is built on the observer, so TearDown resets it before the observer.
        m_records = std::make_unique<PlayerRecords>(*m_playback);
        m_positions = std::make_unique<PositionRecorder>();
    }

    // The control socket goes first, then mpv. Rivelle was started by the plug-in rather than by
    // this test, so a Rivelle still alive is killed by its logged pid.
    void TearDown() override
    {
        m_control.reset();
        m_mpv.reset();
        if (processAlive(m_rivellePid))
            kill(m_rivellePid, SIGKILL);
        m_positions.reset();
        m_records.reset();
        m_playback.reset();
        // The logs are printed before the sandbox is reset, because the Sandbox destructor removes
        // its folders and the logs with them.
        if (m_sandbox && HasFailure()) {
            std::printf("--- Rivelle log\n%s", readFile(m_sandbox->rivelleLog()).c_str());
            std::printf("--- plug-in log\n%s", readFile(pluginLog()).c_str());
        }
        m_sandbox.reset();
    }

    fs::path pluginLog() const
    {
        // The mpv plug-in's own log file, found under the sandbox's data folder.
        return m_sandbox->root() / "data/Arvenko/Logs/Rivelle_mpv_Plugin.log";
    }

    // The first record from mpv, after the last one waited for, that satisfies the predicate.
    std::optional<Playback> waitFor(const std::function<bool(const MediaData&)>& predicate,
                                    std::chrono::milliseconds timeout = 10s)
    {
        m_records->follow(m_mpvPid);
        return m_records->waitFor(predicate, timeout);
    }

    void send(const std::vector<std::string>& command)
    {
        // Each argument must already be JSON text. For example, {"\"seek\"", "6", "\"absolute\""}
        // gives the string "seek", the number 6 and the string "absolute".
        const std::string line = mpvCommand(command);
        ASSERT_TRUE(m_control->send(line)) << line;
    }

    // A headless mpv with the plug-in; the plug-in starts Rivelle.
    void startMpv()
    {
        // The socket lives in the sandbox root. The plug-in is loaded from the sandbox's plugins
        // copy, which mpv's user can read.
        const fs::path socket = m_sandbox->root() / "mpv.sock";
        m_mpv = std::make_unique<TestSupport::PeerProcess>(
            VLC_RUNNER,
            headlessMpvArguments(socket, m_sandbox->root() / "plugins" / MPV_PLUGIN_FILE));
        ASSERT_TRUE(m_mpv->started());
        m_mpvPid = static_cast<std::uint32_t>(m_mpv->pid());
        m_control = std::make_unique<RemoteControl>(socket);
        ASSERT_TRUE(m_control->connected()) << "mpv's IPC socket did not come up";
        // The order matters: mpv's loading record, then the "Rivelle exec" log line, then the pid
        // that line logged. A failed ASSERT here returns only from startMpv.
        ASSERT_TRUE(waitFor(inState(PlayerPluginLoading))) << "no state 8 from mpv";
        ASSERT_TRUE(m_sandbox->waitForRivelleLog("Rivelle exec"))
            << "the plug-in did not start Rivelle";
        m_rivellePid = m_sandbox->rivellePid();
        ASSERT_GT(m_rivellePid, 0);
    }

    std::unique_ptr<Sandbox> m_sandbox;
    fs::path m_ride;
    fs::path m_plain;
    std::unique_ptr<PlaybackObserver> m_playback;
    std::unique_ptr<PositionRecorder> m_positions;
    std::unique_ptr<PlayerRecords> m_records;
    std::unique_ptr<TestSupport::PeerProcess> m_mpv;
    std::unique_ptr<RemoteControl> m_control;
    // m_mpvPid stays 0 until startMpv sets it, and m_rivellePid stays -1 until Rivelle's logged
    // pid is read.
    std::uint32_t m_mpvPid = 0;
    pid_t m_rivellePid = -1;
};

TEST_F(RideMpvTest, SeatFollowsTheMovieInMpvFromPlayToQuit)
{
    RideMarks marks;
    startMpv();
    // Fatal failures inside startMpv only end that helper, so the test must stop here itself.
    if (HasFatalFailure())
        return;
    EXPECT_EQ(mediaText(m_playback->records().front().record.playerName), "mpv");

    // Play: motion starts at once and follows the movie.
    send({"\"loadfile\"", jsonString(m_ride.string())});
    const auto played = waitFor(playingAtNormalRate);
    ASSERT_TRUE(played) << "no playing record";
    EXPECT_EQ(mediaText(played->record.uri), "file://" + m_ride.string());
    EXPECT_EQ(mediaText(played->record.name), "ride.mp4");
    // Unary + turns the field into a plain value before EXPECT_EQ takes it. The expected 15000
    // matches the 15-second clip.
    EXPECT_EQ(+played->record.duration, 15000);
    const std::string loaded = "Motion path: " + (m_sandbox->mediaFolder() / "ride.sph").string();
    marks.playerPid = m_mpvPid;
    marks.playedUs = writtenUs(*played);
    // A zero timeout only checks the log as it is now, recording whether the motion path had
    // loaded before the playing record. The next line then waits the full timeout.
    marks.loadedBeforePlay = m_sandbox->waitForRivelleLog(loaded, 0);
    ASSERT_TRUE(m_sandbox->waitForRivelleLog(loaded));
    marks.loadSeenUs = Ostra::now(true);
    // Each sleep lets the seat run in that phase, and each mark is a record's written time for
    // expectSeatFollowedTheRide.
    std::this_thread::sleep_for(2500ms);

    send({"\"set_property\"", "\"pause\"", "true"});
    const auto paused = waitFor(inState(PlayerPaused));
    ASSERT_TRUE(paused);
    marks.pausedUs = writtenUs(*paused);
    std::this_thread::sleep_for(1000ms);
    send({"\"set_property\"", "\"pause\"", "false"});
    const auto resumed = waitFor(playingAtNormalRate);
    ASSERT_TRUE(resumed);
    marks.resumedUs = writtenUs(*resumed);
    std::this_thread::sleep_for(1500ms);

    // Times are in microseconds. Playing took about 2.5 s plus 1.5 s after the resume, so near 4
    // s, and a playing record between 6 s and 7 s can only follow this seek.
    send({"\"seek\"", "6", "\"absolute\""});
    const auto sought = waitFor([](const MediaData& r) {
        return playingAtNormalRate(r) && r.time >= 6000000 && r.time < 7000000;
    });
    ASSERT_TRUE(sought) << "seek not seen";
    marks.soughtUs = writtenUs(*sought);
    std::this_thread::sleep_for(1500ms);

    send({"\"set_property\"", "\"speed\"", "1.5"});
    // The bound 1.1 sits between the normal rate 1.0 and the requested 1.5.
    const auto faster = waitFor([](const MediaData& r) { return r.rate > 1.1f; });
    ASSERT_TRUE(faster) << "no faster rate";
    marks.fasterUs = writtenUs(*faster);
    std::this_thread::sleep_for(1000ms);
    send({"\"set_property\"", "\"speed\"", "1.0"});
    const auto normal = waitFor(playingAtNormalRate);
    ASSERT_TRUE(normal) << "no normal rate";
    marks.normalUs = writtenUs(*normal);
    std::this_thread::sleep_for(1500ms);

    send({"\"stop\""});
    const auto stopped = waitFor(inState(PlayerStopped));
    ASSERT_TRUE(stopped) << "stop not seen";
    marks.stoppedUs = writtenUs(*stopped);
    std::this_thread::sleep_for(500ms);

    // A movie without a motion path, played to its end: Rivelle says so and the seat stays at
    // rest; the end is published as the end.
    send({"\"loadfile\"", jsonString(m_plain.string())});
    const auto plain = waitFor([](const MediaData& r) {
        return playingAtNormalRate(r) && mediaText(r.name) == "plain.mp4";
    });
    ASSERT_TRUE(plain) << "second movie not followed";
    marks.plainUs = writtenUs(*plain);
    EXPECT_TRUE(m_sandbox->waitForRivelleLog("Motion path: Motion track not found"));
    const auto ended = waitFor(inState(PlayerEnd));
    ASSERT_TRUE(ended) << "the end of the movie not seen";
    // 3500000 us is 3.5 s of the 4 s clip, so the end record comes from playing through rather
    // than from an early stop.
    EXPECT_GE(+ended->record.time, 3500000);
    std::this_thread::sleep_for(500ms);
    // The half-second sleep gives Rivelle time to react to the end record; it must still be
    // running afterwards.
    EXPECT_TRUE(processAlive(m_rivellePid)) << "Rivelle closed at the end of a movie";

    // Quitting mpv reaches Rivelle, which closes with the player.
    send({"\"quit\""});
    // Quitting must publish a closing record and mpv must exit with 0; only then is Rivelle
    // expected to exit.
    ASSERT_TRUE(waitFor(inState(PlayerPluginClosing)));
    EXPECT_EQ(m_mpv->wait(), 0);
    EXPECT_TRUE(waitForExit(m_rivellePid)) << "Rivelle did not close with the player";

    // The end of the plain movie is marked at the end record's written time.
    marks.plainEndUs = writtenUs(*ended);
    expectSeatFollowedTheRide(*m_positions, *m_playback, marks);
}

} // namespace
