// The VLC 4 module on the libvlc 4 stand-in: finding and checking VLC 4, the picture its OpenGL
// widget shows, the transport, and tearing down while the stand-in renders.
#include "picture_summary.h"
#include "player_test_host.h"
#include "standin_libvlc4.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QOpenGLWidget>
#include <QString>
#include <QStringList>

#include <dlfcn.h>

#include <cstdlib>
#include <iterator>

#include <filesystem>
#include <fstream>

namespace {

using Event = IMediaPlayer2::Event;
using player_test::EventLog;
using player_test::runUntil;

const QString Clip = QStringLiteral(TEST_CLIP_DIR "/clip_3s.mp4");

QStringList g_messages;

void collectMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages.append(message);
}

// The stand-in's own functions, from the copy the module opened.
template <typename Function> Function standinFunction(const char* folder, const char* name)
{
    const std::string path = std::string(FIXTURE_DIR "/") + folder + "/libvlc.so.12";
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    return library ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
}

class Strand4 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        qInstallMessageHandler(collectMessage);
        m_registryDir =
            std::filesystem::temp_directory_path() / ("strand4_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_registryDir);
        setenv("ARVENKO_REGISTRY_DIR", m_registryDir.c_str(), 1);
        configure("vlc4", "4.0.0");
    }
    void TearDown() override
    {
        m_player.reset();
        qInstallMessageHandler(nullptr);
        std::filesystem::remove_all(m_registryDir);
    }
    // The "Software\\VideoLAN\\VLC" values: a fixture folder (or `folder` as is when it is
    // absolute) and a version; null leaves a value out.
    void configure(const char* folder, const char* version)
    {
        std::ofstream registry(m_registryDir / "registry.ini");
        registry << "[SOFTWARE\\VideoLAN\\VLC]\n";
        if (folder)
            registry << "InstallDir = "
                     << (folder[0] == '/' ? std::string(folder)
                                          : std::string(FIXTURE_DIR "/") + folder)
                     << "\n";
        if (version)
            registry << "Version = " << version << "\n";
    }
    bool create(const char* factory)
    {
        m_player = player_test::createPlayer("Strand4_64", factory);
        if (m_player)
            m_log.attachTo(*m_player);
        return m_player != nullptr;
    }
    QStringList criticalLines() const
    {
        QStringList lines;
        for (const QString& message : g_messages) {
            if (message.startsWith("VLC") || message.startsWith("Failed"))
                lines.append(message);
        }
        return lines;
    }
    std::string log() const { return g_messages.join('\n').toStdString(); }

    std::filesystem::path m_registryDir;
    std::unique_ptr<IMediaPlayer2> m_player;
    EventLog m_log;
};

TEST_F(Strand4, VersionCheckDecidesWhetherTheModuleLoads)
{
    const std::string emptyFolder = m_registryDir.string();
    const struct
    {
        const char* folder;
        const char* version;
        bool loads;
        QStringList lines; // the module's critical lines, in order
    } cases[] = {
        {"vlc4", "4.0.0", true, {}},
        {"vlc4", "4.0.1", true, {"VLC version is not supported"}},
        {"vlc4", " 4.0.0 ", true, {}}, // the values are trimmed
        {"vlc4", "4.0", true, {"VLC version is not supported"}},
        {"vlc4", nullptr, false, {"VLC installation version cannot be read"}},
        {"vlc4", "", false, {"VLC installation version cannot be read"}},
        // Without a configured folder the system's libvlc 12 is looked for; there is none here.
        {nullptr, "4.0.0", false, {"VLC installation direction has not been found"}},
        {emptyFolder.c_str(), "4.0.0", false, {"Failed to load VLC dlls"}},
        {"vlc4_without_snapshot", "4.0.0", false, {"Failed to resolve libvlc_video_take_snapshot"}},
    };
    for (const char* factory : {"CreateGL", "CreateHWND"}) {
        for (const auto& c : cases) {
            configure(c.folder, c.version);
            g_messages.clear();
            EXPECT_EQ(create(factory), c.loads) << factory << " " << (c.folder ? c.folder : "-")
                                                << " " << (c.version ? c.version : "-") << "\n"
                                                << log();
            EXPECT_EQ(criticalLines(), c.lines) << factory << "\n" << log();
            m_player.reset();
        }
    }
}

TEST_F(Strand4, TransportIsReportedFromTheTimer)
{
    ASSERT_TRUE(create("CreateHWND"));
    m_player->loadVideo(Clip, 0);
    EXPECT_EQ(m_log.stateEvents(), std::vector<Event>{IMediaPlayer2::Loaded});
    ASSERT_TRUE(runUntil([&] { return m_log.contains(IMediaPlayer2::Playing); }));
    m_player->pause();
    ASSERT_TRUE(runUntil([&] { return m_log.stateEvents().size() == 3; }));
    const std::int64_t pausedAtMs = m_player->currentTime();
    player_test::runFor(100);
    EXPECT_EQ(m_player->currentTime(), pausedAtMs);
    m_player->play();
    ASSERT_TRUE(runUntil([&] { return m_log.stateEvents().size() == 4; }));
    m_player->stop();
    ASSERT_TRUE(runUntil([&] { return m_log.stateEvents().size() == 5; }));
    EXPECT_EQ(
        m_log.stateEvents(),
        (std::vector<Event>{IMediaPlayer2::Loaded, IMediaPlayer2::Playing, IMediaPlayer2::Paused,
                            IMediaPlayer2::Playing, IMediaPlayer2::Stopped}));
    EXPECT_TRUE(m_player->isStopped());
    EXPECT_EQ(m_player->currentTime(), 0);
    EXPECT_EQ(m_player->frameStatistics().videoDecoderRate, 0);
    EXPECT_EQ(m_player->videoWidth(), 400);
    EXPECT_EQ(m_player->videoHeight(), 300);
}

TEST_F(Strand4, VlcWithoutPauseStillPlaysAndStops)
{
    configure("vlc4_without_set_pause", "4.0.0");
    ASSERT_TRUE(create("CreateHWND")) << log();
    EXPECT_TRUE(g_messages.contains("Failed to resolve libvlc_media_player_set_pause: pause is "
                                    "disabled"))
        << log();
    m_player->loadVideo(Clip, 0);
    ASSERT_TRUE(runUntil([&] { return m_player->isPlaying(); }));
    m_player->pause(); // nothing to pause with: playback goes on
    player_test::runFor(100);
    EXPECT_TRUE(m_player->isPlaying());
    m_player->stop();
    EXPECT_TRUE(runUntil([&] { return m_log.contains(IMediaPlayer2::Stopped); }));
}

TEST_F(Strand4, NativeWindowIsHandedToVlc)
{
    ASSERT_TRUE(create("CreateHWND"));
    QWidget* widget = m_player->videoWidget();
    ASSERT_NE(widget, nullptr);
    m_player->loadVideo(Clip, 0);
    auto lastWindow = standinFunction<StandinLastXWindowFunction>("vlc4", "standin_last_xwindow");
    ASSERT_NE(lastWindow, nullptr);
    EXPECT_EQ(lastWindow(), static_cast<std::uint32_t>(widget->winId()));
}

// Without a configured folder the module takes the system's libvlc 12 and asks it its version.
// Runs as its own ctest ("strand4_search_path") with the stand-in's folder on the search path.
TEST_F(Strand4, SystemLibVlcIsFoundWithoutAConfiguredFolder)
{
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    if (!searchPath || !QString(searchPath).contains(FIXTURE_DIR "/vlc4"))
        GTEST_SKIP() << "needs " FIXTURE_DIR "/vlc4 on LD_LIBRARY_PATH";
    configure(nullptr, nullptr);
    for (const char* factory : {"CreateGL", "CreateHWND"}) {
        g_messages.clear();
        EXPECT_TRUE(create(factory)) << log();
        EXPECT_EQ(criticalLines(), QStringList()) << log(); // "4.0.0-dev Fixture" is 4.0.0
        m_player.reset();
    }
}

// The colour at the centre of each quadrant of `area` of the widget's picture, as 0xRRGGBB.
std::vector<std::uint32_t> quadrantColours(const QImage& picture, const QRect& area)
{
    const int x = area.x();
    const int y = area.y();
    const int w = area.width();
    const int h = area.height();
    std::vector<std::uint32_t> colours;
    for (const QPoint& point :
         {QPoint(x + w / 4, y + h / 4), QPoint(x + 3 * w / 4, y + h / 4),
          QPoint(x + w / 4, y + 3 * h / 4), QPoint(x + 3 * w / 4, y + 3 * h / 4)})
        colours.push_back(picture.pixel(point) & 0xFFFFFF);
    return colours;
}

// The standin's quadrant colours moved round by `shift`, as 0xRRGGBB.
std::vector<std::uint32_t> pattern(unsigned shift)
{
    std::vector<std::uint32_t> colours;
    for (unsigned quadrant = 0; quadrant < 4; ++quadrant)
        colours.push_back(standin::QuadrantRgb[(quadrant + shift) % 4]);
    return colours;
}

// libvlc is told the widget's size and renders the picture in its shape between black bars at
// that size; the widget shows the frame as it is, never stretched to its own shape. Read back
// from the widget after each change of the picture's size and of the widget's shape (each needs
// new framebuffers: drawn into the old ones a frame would cover only part of them).
TEST_F(Strand4, OpenGlWidgetShowsThePictureInItsShapeBetweenBlackBars)
{
    ASSERT_TRUE(create("CreateGL"));
    auto setFrameSize =
        standinFunction<StandinSetFrameSizeFunction>("vlc4", "standin_set_frame_size");
    auto setPatternShift =
        standinFunction<StandinSetPatternShiftFunction>("vlc4", "standin_set_pattern_shift");
    auto framesRendered =
        standinFunction<StandinFramesRenderedFunction>("vlc4", "standin_frames_rendered");
    ASSERT_TRUE(setFrameSize && setPatternShift && framesRendered);
    auto* widget = qobject_cast<QOpenGLWidget*>(m_player->videoWidget());
    ASSERT_NE(widget, nullptr);
    widget->resize(320, 240);
    widget->show();
    const struct
    {
        QSize picture;
        QSize widget;
        QRect area; // where the picture shows, in widget pixels
    } cases[] = {
        {{320, 240}, {320, 240}, {0, 0, 320, 240}},   // the widget's own shape: all of it
        {{64, 48}, {480, 200}, {106, 0, 267, 200}},   // 4:3 in 12:5: full height, centred
        {{64, 48}, {200, 400}, {0, 125, 200, 150}},   // 4:3 standing: full width, centred
        {{180, 320}, {400, 300}, {115, 0, 169, 300}}, // 9:16 in 4:3: full height, centred
    };
    for (unsigned i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const QString name = QStringLiteral("%1x%2 in %3x%4")
                                 .arg(c.picture.width())
                                 .arg(c.picture.height())
                                 .arg(c.widget.width())
                                 .arg(c.widget.height());
        SCOPED_TRACE(qPrintable(name));
        setFrameSize(static_cast<unsigned>(c.picture.width()),
                     static_cast<unsigned>(c.picture.height()));
        setPatternShift(i);
        widget->resize(c.widget);
        if (i == 0)
            m_player->loadVideo(Clip, 0);
        const std::uint64_t before = framesRendered();
        QImage shot;
        // The expected picture: all its quadrants, nothing outside them.
        EXPECT_TRUE(runUntil([&] {
            shot = widget->grabFramebuffer();
            return framesRendered() > before + 2 && quadrantColours(shot, c.area) == pattern(i);
        }));
        const QString file = QStringLiteral(TEST_OUTPUT_DIR "/strand4_gl_%1x%2.png")
                                 .arg(c.widget.width())
                                 .arg(c.widget.height());
        shot.save(file);
        ASSERT_EQ(shot.size(), c.widget * widget->devicePixelRatio()) << qPrintable(file);
        const QRect area = player_test::pictureArea(shot);
        EXPECT_NEAR(area.left(), c.area.left(), 2) << qPrintable(file);
        EXPECT_NEAR(area.top(), c.area.top(), 2) << qPrintable(file);
        EXPECT_NEAR(area.width(), c.area.width(), 2) << qPrintable(file);
        EXPECT_NEAR(area.height(), c.area.height(), 2) << qPrintable(file);
        for (const QPoint corner : {QPoint(1, 1), QPoint(shot.width() - 2, shot.height() - 2)}) {
            if (!c.area.adjusted(-2, -2, 2, 2).contains(corner)) {
                EXPECT_EQ(shot.pixel(corner) & 0xFFFFFF, 0u) << corner.x() << "," << corner.y();
            }
        }
    }
    setFrameSize(320, 240);
    setPatternShift(0);
}

TEST_F(Strand4, DestroyingThePlayerWhileVlcRendersEndsCleanly)
{
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(create("CreateGL"));
        auto framesRendered =
            standinFunction<StandinFramesRenderedFunction>("vlc4", "standin_frames_rendered");
        ASSERT_NE(framesRendered, nullptr);
        QWidget* widget = m_player->videoWidget();
        widget->resize(160, 120);
        widget->show();
        m_player->loadVideo(Clip, 0);
        // Early rounds go while the first frame is on its way, later ones mid-stream, some after
        // a second load replaced the first player.
        if (round % 3 == 1) {
            const std::uint64_t before = framesRendered();
            ASSERT_TRUE(runUntil([&] { return framesRendered() > before + 2; }));
        } else if (round % 3 == 2) {
            player_test::runFor(30);
            m_player->loadVideo(Clip, 0);
            player_test::runFor(20 + round * 7);
        }
        m_player.reset();
        player_test::runFor(20);
    }
}

} // namespace
