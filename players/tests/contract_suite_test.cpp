// The same contract checks against every player module, each opened from its module file.
#include "picture_summary.h"
#include "player_test_host.h"
#include "vlc_plugin_pin.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using Event = IMediaPlayer2::Event;
using player_test::EventLog;
using player_test::runUntil;

struct ModuleCase
{
    const char* module;
    std::vector<Event> loadEvents; // delivered before loadVideo returns
    std::vector<Event> endEvents;  // state events from the end of the media on
    const char* factory = "Create";
    bool seekReportsAtOnce = true; // false: the seek completes later, on the player's own thread
    bool hasRenderModes = false;   // renderMode() returns what was set
    const char* registryDir = TEST_OUTPUT_DIR "/no_registry"; // where the module finds VLC
    bool hasTransport = true; // false: play, pause and stop do nothing (no picture, no clock)
};

std::ostream& operator<<(std::ostream& out, const ModuleCase& module)
{
    return out << module.module << "_" << module.factory;
}

const QString ThreeSecondClip = QStringLiteral(TEST_CLIP_DIR "/clip_3s.mp4");
// The clips' frame rate (CMakeLists.txt here makes them at 25 frames per second, as
// scripts/make-sample-movie makes the sample movie).
constexpr double ClipFramesPerSecond = 25;
const QString TwoSecondClip = QStringLiteral(TEST_CLIP_DIR "/clip_2s.mp4");
constexpr std::int64_t LengthToleranceMs = 250;

class PlayerContract : public ::testing::TestWithParam<ModuleCase>
{
protected:
    void SetUp() override
    {
        player_test::keepVlcPluginsLoaded();
        setenv("ARVENKO_REGISTRY_DIR", GetParam().registryDir, 1);
        m_player = player_test::createPlayer(GetParam().module, GetParam().factory);
        ASSERT_TRUE(m_player) << "factory of " << GetParam().module << " returned null";
        m_log.attachTo(*m_player);
    }
    void TearDown() override
    {
        m_player.reset();
        setenv("ARVENKO_REGISTRY_DIR", TEST_OUTPUT_DIR "/no_registry", 1);
    }

    // Loads and returns only the events delivered inside the call.
    std::vector<Event> load(const QString& clip, std::int64_t lengthMs)
    {
        m_log.events.clear();
        m_player->loadVideo(clip, lengthMs);
        return m_log.events;
    }
    bool lengthBecomes(std::int64_t expectedMs)
    {
        return runUntil(
            [&] { return std::llabs(m_player->length() - expectedMs) < LengthToleranceMs; });
    }
    void playAndPause()
    {
        m_player->play();
        ASSERT_TRUE(
            runUntil([&] { return m_player->isPlaying() && m_player->currentTime() > 100; }));
        m_player->pause();
        ASSERT_TRUE(runUntil([&] { return m_player->isPaused() && !m_player->isPlaying(); }));
    }

    std::unique_ptr<IMediaPlayer2> m_player;
    EventLog m_log;
};

TEST_P(PlayerContract, LoadReportsItsEventsInOrderAndTheLength)
{
    EXPECT_EQ(load(ThreeSecondClip, 3000), GetParam().loadEvents);
    EXPECT_EQ(m_player->videoFile(), ThreeSecondClip);
    EXPECT_TRUE(lengthBecomes(3000)) << m_player->length();
    EXPECT_EQ(m_player->renderMode(), IMediaPlayer2::Normal);
}

// Plexa64 (FFmpeg's average frame rate), Strand3_64 (libvlc's, once it decodes) and Loom64 (Qt
// Multimedia's metadata) tell a movie's frame rate; the others have no query, and a host takes
// it as unknown.
TEST_P(PlayerContract, TellsTheMoviesFrameRateOrHasNoQuery)
{
    const std::string module = GetParam().module;
    const bool tells = module == "Plexa64" || module == "Strand3_64" || module == "Loom64";
    const PlayerFrameRateFunction query =
        player_test::frameRateQuery(GetParam().module, GetParam().factory);
    EXPECT_EQ(query != nullptr, tells);
    EXPECT_EQ(reportedFrameRate(query, m_player.get()), 0) << "nothing loaded yet";
    load(ThreeSecondClip, 3000);
    if (!tells)
        return;
    if (GetParam().hasTransport)
        playAndPause();
    EXPECT_TRUE(runUntil([&] { return reportedFrameRate(query, m_player.get()) > 0; }, 5000));
    EXPECT_NEAR(reportedFrameRate(query, m_player.get()), ClipFramesPerSecond, 0.01);
}

TEST_P(PlayerContract, FailedLoadKeepsThePathAndThePlayerUsable)
{
    const QString missing = QStringLiteral("/nonexistent/folder/movie.mp4");
    EXPECT_EQ(load(missing, 0), std::vector<Event>{IMediaPlayer2::Error});
    EXPECT_EQ(m_player->videoFile(), missing);
    EXPECT_EQ(m_player->currentTime(), 0);
    EXPECT_FALSE(m_player->isPlaying());

    EXPECT_EQ(load(TwoSecondClip, 2000), GetParam().loadEvents);
    EXPECT_TRUE(lengthBecomes(2000));
}

TEST_P(PlayerContract, SecondLoadReplacesTheFirst)
{
    load(ThreeSecondClip, 3000);
    ASSERT_TRUE(lengthBecomes(3000));
    EXPECT_EQ(load(TwoSecondClip, 2000), GetParam().loadEvents);
    EXPECT_EQ(m_player->videoFile(), TwoSecondClip);
    EXPECT_TRUE(lengthBecomes(2000)) << m_player->length();
}

TEST_P(PlayerContract, VolumeIsClampedToWholePercent)
{
    load(ThreeSecondClip, 3000);
    const struct
    {
        float set;
        float expected;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.999f, 0.99f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        m_player->setVolume(c.set);
        EXPECT_NEAR(m_player->volume(), c.expected, 1e-4) << "setVolume(" << c.set << ")";
    }
    // Still in force once the sound is actually playing.
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->isPlaying() && m_player->currentTime() > 300; }));
    player_test::runFor(50);
    EXPECT_NEAR(m_player->volume(), 0.25f, 1e-4);
}

TEST_P(PlayerContract, HandlersAreCalledInTheOrderAdded)
{
    std::string calls;
    m_player->addEventHandler([&](Event event) { calls += "A" + std::to_string(event) + " "; });
    m_player->addEventHandler([&](Event event) { calls += "B" + std::to_string(event) + " "; });
    load(ThreeSecondClip, 3000);
    std::string expected;
    for (Event event : GetParam().loadEvents)
        expected += "A" + std::to_string(event) + " B" + std::to_string(event) + " ";
    EXPECT_EQ(calls, expected);
}

TEST_P(PlayerContract, SeekWhilePausedReportsTheNewTime)
{
    load(ThreeSecondClip, 3000);
    playAndPause();
    m_log.events.clear();
    m_player->setCurrentTime(1500);
    if (GetParam().seekReportsAtOnce)
        EXPECT_TRUE(m_log.contains(IMediaPlayer2::TimeChanged));
    else
        EXPECT_TRUE(runUntil([&] { return m_log.contains(IMediaPlayer2::TimeChanged); }));
    EXPECT_TRUE(runUntil([&] { return std::llabs(m_player->currentTime() - 1500) < 100; }))
        << m_player->currentTime();
    // The position stays put while paused.
    player_test::runFor(200);
    EXPECT_LT(std::llabs(m_player->currentTime() - 1500), 100);
    EXPECT_TRUE(m_player->isPaused());
}

TEST_P(PlayerContract, CurrentTimeFollowsTheClockWithoutJumps)
{
    load(ThreeSecondClip, 3000);
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_player->isPlaying() && m_player->currentTime() > 200; }));
    QElapsedTimer wall;
    wall.start();
    std::int64_t previousWallMs = 0;
    std::int64_t previousTimeMs = m_player->currentTime();
    while (wall.elapsed() < 1500 && m_player->isPlaying()) {
        player_test::runFor(10);
        const std::int64_t wallMs = wall.elapsed();
        const std::int64_t timeMs = m_player->currentTime();
        // Each step of the position matches the step of the wall clock, give or take the
        // granularity of the player's own clock.
        EXPECT_LT(std::llabs((timeMs - previousTimeMs) - (wallMs - previousWallMs)), 120)
            << "at " << timeMs << " ms after " << previousTimeMs << " ms";
        previousWallMs = wallMs;
        previousTimeMs = timeMs;
    }
}

TEST_P(PlayerContract, RenderModeIsKeptOnlyByModulesThatHaveModes)
{
    for (auto mode : {IMediaPlayer2::VR, IMediaPlayer2::Video360, IMediaPlayer2::Normal}) {
        m_player->setRenderMode(mode);
        EXPECT_EQ(m_player->renderMode(), GetParam().hasRenderModes ? mode : IMediaPlayer2::Normal);
    }
    m_player->setRenderMode(static_cast<IMediaPlayer2::RenderMode>(5)); // unknown: ignored
    EXPECT_EQ(m_player->renderMode(), IMediaPlayer2::Normal);
}

TEST_P(PlayerContract, EndOfMediaIsReportedAndThePlayerCanPlayAgain)
{
    load(TwoSecondClip, 2000);
    m_player->play();
    const std::vector<Event>& expected = GetParam().endEvents;
    auto endEvents = [&] {
        std::vector<Event> states = m_log.stateEvents();
        auto end = std::find(states.begin(), states.end(), IMediaPlayer2::EndReached);
        return std::vector<Event>(end, states.end());
    };
    ASSERT_TRUE(runUntil([&] { return endEvents().size() >= expected.size(); }, 15000));
    player_test::runFor(300); // nothing else follows
    EXPECT_EQ(endEvents(), expected);
    EXPECT_FALSE(m_player->isPlaying());

    m_player->play();
    EXPECT_TRUE(runUntil([&] { return m_player->isPlaying(); }));
    EXPECT_LT(m_player->currentTime(), 1000);
}

// A handler may call any operation back from the event it is given. The player then settles in
// the state the call asked for, and takes the next call: no state announced before its work is
// done, no call lost because it came from a handler.
enum class Settles
{
    Playing,
    Paused,
    Stopped,
    Loaded, // the handler's load: the path and length of the clip it loaded
};

using PlayerStep = std::function<void(IMediaPlayer2&)>;

struct CallBackCase
{
    const char* name;
    Event on;
    // Steps that bring the event about; those after the handler's call are left out (a module
    // may announce Playing from inside the load).
    std::vector<PlayerStep> steps;
    PlayerStep call; // what the handler calls, once
    Settles settles;
    bool needsTransport = true;
};

const std::vector<CallBackCase>& callBackCases()
{
    const PlayerStep load = [](IMediaPlayer2& p) { p.loadVideo(ThreeSecondClip, 3000); };
    const PlayerStep play = [](IMediaPlayer2& p) { p.play(); };
    const PlayerStep playAWhile = [](IMediaPlayer2& p) {
        p.play();
        runUntil([&] { return p.isPlaying() && p.currentTime() > 200; });
    };
    const PlayerStep pause = [](IMediaPlayer2& p) { p.pause(); };
    const PlayerStep stop = [](IMediaPlayer2& p) { p.stop(); };
    const PlayerStep seek = [](IMediaPlayer2& p) { p.setCurrentTime(1500); };
    const PlayerStep loadOther = [](IMediaPlayer2& p) { p.loadVideo(TwoSecondClip, 2000); };
    static const std::vector<CallBackCase> cases = {
        {"PlayFromLoaded", IMediaPlayer2::Loaded, {load}, play, Settles::Playing},
        {"PauseFromPlaying", IMediaPlayer2::Playing, {load, play}, pause, Settles::Paused},
        {"StopFromPlaying", IMediaPlayer2::Playing, {load, play}, stop, Settles::Stopped},
        {"SeekFromPlaying", IMediaPlayer2::Playing, {load, play}, seek, Settles::Playing},
        {"PauseFromTimeChanged", IMediaPlayer2::TimeChanged, {load, play}, pause, Settles::Paused},
        {"StopFromPaused",
         IMediaPlayer2::Paused,
         {load, playAWhile, pause},
         stop,
         Settles::Stopped},
        {"PlayFromPaused",
         IMediaPlayer2::Paused,
         {load, playAWhile, pause},
         play,
         Settles::Playing},
        {"SeekFromPaused", IMediaPlayer2::Paused, {load, playAWhile, pause}, seek, Settles::Paused},
        {"PlayFromStopped",
         IMediaPlayer2::Stopped,
         {load, playAWhile, stop},
         play,
         Settles::Playing},
        {"PlayFromEndReached",
         IMediaPlayer2::EndReached,
         {loadOther, play},
         play,
         Settles::Playing},
        {"LoadFromPlaying", IMediaPlayer2::Playing, {load, play}, loadOther, Settles::Loaded},
        {"LoadFromLoaded", IMediaPlayer2::Loaded, {load}, loadOther, Settles::Loaded, false},
        {"LoadFromError",
         IMediaPlayer2::Error,
         {[](IMediaPlayer2& p) { p.loadVideo(QStringLiteral("/nonexistent/movie.mp4"), 0); }},
         loadOther,
         Settles::Loaded,
         false},
    };
    return cases;
}

TEST_P(PlayerContract, HandlersMayCallBackFromEveryEvent)
{
    // A busy machine may keep a player opening for a while: the clock only has to get going.
    auto advances = [&] {
        const std::int64_t startMs = m_player->currentTime();
        return runUntil([&] { return m_player->currentTime() - startMs > 150; }, 5000);
    };
    auto holds = [&]() -> ::testing::AssertionResult {
        const std::int64_t startMs = m_player->currentTime();
        player_test::runFor(300);
        const std::int64_t endMs = m_player->currentTime();
        if (std::llabs(endMs - startMs) < 50)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the time went from " << startMs << " to " << endMs;
    };
    for (const CallBackCase& c : callBackCases()) {
        if (c.needsTransport && !GetParam().hasTransport)
            continue;
        SCOPED_TRACE(c.name);
        m_player = player_test::createPlayer(GetParam().module, GetParam().factory);
        ASSERT_TRUE(m_player);
        bool called = false;
        m_player->addEventHandler([&](Event event) {
            if (called || event != c.on)
                return;
            called = true;
            c.call(*m_player);
        });
        for (const PlayerStep& step : c.steps) {
            if (!called)
                step(*m_player);
        }
        ASSERT_TRUE(runUntil([&] { return called; }, 15000));
        player_test::runFor(300);
        switch (c.settles) {
        case Settles::Playing:
            EXPECT_TRUE(advances()) << "playing with a still clock";
            EXPECT_TRUE(m_player->isPlaying());
            m_player->pause();
            EXPECT_TRUE(runUntil([&] { return !m_player->isPlaying(); }));
            EXPECT_TRUE(holds()) << "a pause after the handler's play was not taken";
            break;
        case Settles::Paused:
        case Settles::Stopped:
            EXPECT_FALSE(m_player->isPlaying());
            EXPECT_TRUE(holds()) << "the clock runs although the handler stopped it";
            if (c.settles == Settles::Stopped) {
                EXPECT_LT(m_player->currentTime(), 200);
            }
            m_player->play();
            EXPECT_TRUE(runUntil([&] { return m_player->isPlaying(); }))
                << "a play after the handler's call was not taken";
            EXPECT_TRUE(advances());
            break;
        case Settles::Loaded:
            EXPECT_EQ(m_player->videoFile(), TwoSecondClip);
            EXPECT_TRUE(lengthBecomes(2000)) << m_player->length();
            break;
        }
    }
}

const ModuleCase Strand3Case{
    "Strand3_64",
    {IMediaPlayer2::Loaded, IMediaPlayer2::LengthChanged, IMediaPlayer2::Playing},
    // libvlc cannot seek an ended player, so it is re-armed and paused at the start.
    {IMediaPlayer2::EndReached, IMediaPlayer2::Paused}};
const ModuleCase Strand4HwndCase{"Strand4_64",
                                 {IMediaPlayer2::Loaded, IMediaPlayer2::LengthChanged},
                                 {IMediaPlayer2::EndReached},
                                 "CreateHWND",
                                 false,
                                 false,
                                 FIXTURE_DIR "/vlc4_registry"};

std::string moduleCaseName(const ::testing::TestParamInfo<ModuleCase>& param)
{
    const std::string factory = param.param.factory;
    return std::string(param.param.module) + (factory == "Create" ? "" : "_" + factory);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, PlayerContract,
    ::testing::Values(
        ModuleCase{"Hush64",
                   {IMediaPlayer2::Loaded, IMediaPlayer2::LengthChanged},
                   {IMediaPlayer2::EndReached},
                   "Create",
                   true,
                   false,
                   TEST_OUTPUT_DIR "/no_registry",
                   false},
        Strand3Case,
        // The internal player announces the end twice: when its clock runs out and when it has
        // rewound the decoder for the next play. Without a GPU, CreateHw decodes in software.
        ModuleCase{"Plexa64",
                   {IMediaPlayer2::Loaded},
                   {IMediaPlayer2::EndReached, IMediaPlayer2::EndReached},
                   "CreateSw",
                   false,
                   true},
        ModuleCase{"Plexa64",
                   {IMediaPlayer2::Loaded},
                   {IMediaPlayer2::EndReached, IMediaPlayer2::EndReached},
                   "CreateHw",
                   false,
                   true},
        // VLC 4 on the libvlc 4 stand-in: playback starts with the load and is reported by the
        // timer; an ended player plays again from the start.
        ModuleCase{"Strand4_64",
                   {IMediaPlayer2::Loaded, IMediaPlayer2::LengthChanged},
                   {IMediaPlayer2::EndReached},
                   "CreateGL",
                   false,
                   false,
                   FIXTURE_DIR "/vlc4_registry"},
        Strand4HwndCase,
        ModuleCase{"Loom64",
                   {IMediaPlayer2::Loaded, IMediaPlayer2::LengthChanged},
                   {IMediaPlayer2::EndReached}}),
    moduleCaseName);

// The VLC modules announce the length again on every tick until the host has read a known one,
// so a host that reads it only when told learns it even when libvlc knew nothing at the load.
class VlcLengthAnnouncement : public PlayerContract
{
protected:
    // Loads, then waits for a LengthChanged from the player's clock and reads the length then.
    std::int64_t announcedLengthAfterLoading(const QString& clip)
    {
        load(clip, 0);
        m_log.events.clear();
        if (!runUntil([&] { return m_log.contains(IMediaPlayer2::LengthChanged); }, 3000))
            return -1;
        return m_player->length();
    }
};

TEST_P(VlcLengthAnnouncement, ASecondMovieAnnouncesItsOwnLength)
{
    EXPECT_NEAR(announcedLengthAfterLoading(ThreeSecondClip), 3000, LengthToleranceMs);
    // The first movie's length was read: the second, shorter one is news all the same.
    EXPECT_NEAR(announcedLengthAfterLoading(TwoSecondClip), 2000, LengthToleranceMs)
        << "no LengthChanged after the second load (-1), or the first movie's length";
}

INSTANTIATE_TEST_SUITE_P(Modules, VlcLengthAnnouncement,
                         ::testing::Values(Strand3Case, Strand4HwndCase), moduleCaseName);

TEST(PlayerContractTypes, RenderModeIsKnownToQtByItsQualifiedName)
{
    const int id = registerPlayerContractMetaTypes();
    EXPECT_EQ(QMetaType::type("IMediaPlayer2::RenderMode"), id);
    const QVariant value = QVariant::fromValue(IMediaPlayer2::VR);
    EXPECT_EQ(value.value<IMediaPlayer2::RenderMode>(), IMediaPlayer2::VR);
    EXPECT_EQ(sizeof(IMediaPlayer2::Event), 4u);
    EXPECT_EQ(sizeof(FrameStatistics), 24u);
}

TEST(MotionOnlyPlayer, HasNoPictureAndTakesTheGivenLength)
{
    auto player = player_test::createPlayer("Hush64");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->videoWidget(), nullptr);
    EventLog log;
    log.attachTo(*player);
    player->loadVideo(QString(), -5);
    EXPECT_EQ(log.events, std::vector<Event>{IMediaPlayer2::Error});
    player->loadVideo(QString(), 90 * 60 * 1000);
    EXPECT_EQ(player->length(), 90 * 60 * 1000);
    player->setCurrentTime(std::uint64_t(1) << 40); // beyond the end: held at the length
    EXPECT_EQ(player->currentTime(), player->length());
}

TEST(VlcPlayer, ShowsTheClipInItsWindow)
{
    player_test::keepVlcPluginsLoaded();
    auto player = player_test::createPlayer("Strand3_64");
    ASSERT_TRUE(player);
    QWidget* widget = player->videoWidget();
    ASSERT_NE(widget, nullptr);
    widget->resize(320, 240);
    widget->show();
    player->loadVideo(ThreeSecondClip, 0);
    ASSERT_TRUE(runUntil([&] { return player->isPlaying() && player->currentTime() > 800; }));
    player->pause();
    ASSERT_TRUE(runUntil([&] { return player->isPaused(); }));
    player_test::runFor(200);

    const QImage shot = widget->screen()->grabWindow(widget->winId()).toImage();
    shot.save(QStringLiteral(TEST_OUTPUT_DIR "/strand3_widget.png"));
    ASSERT_FALSE(shot.isNull());
    // The clip is colour bars: most of the window is bright and there are several colours.
    const player_test::PictureSummary picture = player_test::summarisePicture(shot);
    EXPECT_GT(picture.brightShare, 0.5) << "screenshot in " TEST_OUTPUT_DIR "/strand3_widget.png";
    EXPECT_GE(picture.colours, 5);
}

} // namespace

TEST(PlayerContractTypes, AFrameRateNoMovieHasIsTakenAsUnknown)
{
    const auto answer = [](double rate) {
        static double given;
        given = rate;
        return static_cast<PlayerFrameRateFunction>([](IMediaPlayer2*) { return given; });
    };
    static char notAPlayer; // only handed on, never called into
    auto* player = reinterpret_cast<IMediaPlayer2*>(&notAPlayer);
    const struct
    {
        double answered;
        double taken;
    } cases[] = {{25, 25},  {23.976, 23.976}, {0, 0},           {-25, 0},
                 {1000, 0}, {1e300, 0},       {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(reportedFrameRate(answer(c.answered), player), c.taken) << c.answered;
    EXPECT_EQ(reportedFrameRate(nullptr, player), 0) << "no export";
    EXPECT_EQ(reportedFrameRate(answer(25), nullptr), 0) << "no player";
}
