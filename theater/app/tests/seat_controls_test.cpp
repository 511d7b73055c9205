// What moves the seat apart from a movie, with the real Rivelle windows on an X display, a real
// engine on blocks of the test's own and player_sim: "Park seat" in the tray menu and the
// settings' "Test" page, driven by mouse clicks.
#include "app_context.h"
#include "engine_test_support.h"
#include "gui_test_support.h"
#include "info_dialog.h"
#include "movie_offsets.h"
#include "ostra/shared_memory.h"
#include "rivelle_settings.h"
#include "sdk/telemetry_record.h"
#include "sdk/track_ids.h"
#include "seat_view.h"
#include "test_page.h"
#include "tray_clicks.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

#include <unistd.h>

namespace {

class SeatControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiTest::application();
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(EngineTest::writeIndexedMotionPath(
            m_folder.filePath(QStringLiteral("Clip.sph")), 30000));
        startContext();
    }
    void TearDown() override
    {
        if (m_player.state() != QProcess::NotRunning) {
            m_player.kill();
            m_player.waitForFinished(5000);
        }
        m_context.reset();
        RivelleSettings::open().remove(QLatin1String(RivelleSettings::SeatParked));
    }
    void startContext()
    {
        m_context.reset();
        m_context = std::make_unique<AppContext>(
            std::make_unique<ControlEngineFactory>(m_blocks.names), false);
        m_context->onAppStartup();
    }
    // player_sim plays the clip from 0 for playMs, then pauses for pauseMs and closes.
    void play(int playMs, int pauseMs)
    {
        m_player.start(QStringLiteral(PLAYER_SIM_PATH),
                       {QStringLiteral("--name"), QString::fromStdString(m_blocks.names.mediaData),
                        QStringLiteral("open"),
                        QStringLiteral("file://") + m_folder.path() + QStringLiteral("/Clip.mp4"),
                        QStringLiteral("300000"), QStringLiteral("play"), QStringLiteral("wait"),
                        QString::number(playMs), QStringLiteral("pause"), QStringLiteral("wait"),
                        QString::number(pauseMs), QStringLiteral("close")});
        ASSERT_TRUE(m_player.waitForStarted());
    }
    // The record in the position block now, as the platform manager would read it.
    SDK::TelemetryRecord seat()
    {
        SDK::TelemetryRecord record{};
        Ostra::SharedMemory<SDK::TelemetryRecord> block(m_blocks.names.telemetry,
                                                        Ostra::CreateOrOpen);
        EXPECT_TRUE(block.peek(&record, sizeof record, 200));
        return record;
    }
    bool seatIsAtRest()
    {
        const SDK::TelemetryRecord record = seat();
        const SDK::TelemetryRecord rest{};
        return std::memcmp(&record, &rest, sizeof record) == 0;
    }
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return QTest::qWaitFor(condition, timeoutMs);
    }
    void clickTrayEntry(const QString& text)
    {
        TrayTest::click(m_context->trayIcon()->contextMenu(), text);
    }
    // Opens the settings dialog from the tray's "Show" on its "Test" page, runs act on it, then
    // closes it. The dialog is looked for among the windows once it shows, as a user waits.
    void onTestPage(const std::function<void(InfoDialog*, TestPage*)>& act)
    {
        bool done = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            InfoDialog* dialog = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* info = qobject_cast<InfoDialog*>(window); info && info->isVisible())
                    dialog = info;
            if (!dialog || done)
                return;
            done = true;
            poll.stop();
            GuiTest::activate(dialog);
            clickTabNamed(dialog, QStringLiteral("Test"));
            act(dialog, dialog->testPage());
            dialog->close();
        });
        poll.start(50);
        QTimer::singleShot(30000, [&] {
            if (done)
                return;
            ADD_FAILURE() << "the settings dialog did not show";
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* info = qobject_cast<InfoDialog*>(window))
                    info->close();
        });
        m_context->showMainWindow();
        EXPECT_TRUE(done);
    }
    static void clickTabNamed(InfoDialog* dialog, const QString& name)
    {
        QTabBar* bar = dialog->findChild<QTabWidget*>()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == name)
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }
    // A click towards the right end of the slider's groove, where the style draws it.
    static void clickRightOf(QSlider* slider)
    {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.tickPosition = slider->tickPosition();
        const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                             QStyle::SC_SliderGroove, slider);
        QTest::mouseClick(slider, Qt::LeftButton, {},
                          QPoint(groove.right() - 4, groove.center().y()));
    }

    EngineTest::UniqueBlocks m_blocks;
    QTemporaryDir m_folder;
    QProcess m_player;
    std::unique_ptr<AppContext> m_context;
};

// "Park seat" takes the seat to rest while a movie plays and holds it there, also across a
// restart of Rivelle (a player starts it again); un-parked, the movie moves the seat again.
TEST_F(SeatControlsTest, ParkSeatHoldsTheSeatAtRestWhileAMoviePlays)
{
    play(6000, 100);
    ASSERT_TRUE(waitFor([this] { return seat().downUpMovement > 20.0f; })) << "the movie moves";
    clickTrayEntry(QStringLiteral("Park seat"));
    EXPECT_TRUE(m_context->isSeatParked());
    ASSERT_TRUE(waitFor([this] { return seatIsAtRest(); }));
    QTest::qWait(400);
    EXPECT_TRUE(seatIsAtRest()) << "the parked seat moved with the movie";

    startContext(); // a new Rivelle while the movie goes on
    EXPECT_TRUE(m_context->isSeatParked());
    QTest::qWait(600);
    EXPECT_TRUE(seatIsAtRest()) << "a parked seat moved after a restart";

    clickTrayEntry(QStringLiteral("Park seat"));
    EXPECT_FALSE(m_context->isSeatParked());
    ASSERT_TRUE(waitFor([this] { return seat().downUpMovement > 100.0f; }))
        << "un-parked, the playing movie leads the seat again";
}

// The sliders and trigger buttons move the seat while nothing plays; leaving the page for another
// one returns it to rest, and so does closing the dialog.
TEST_F(SeatControlsTest, TestPageMovesTheSeatAndLeavingItReturnsToRest)
{
    ASSERT_TRUE(seatIsAtRest());
    onTestPage([this](InfoDialog* dialog, TestPage* page) {
        GuiTest::shoot(dialog, QStringLiteral("test_page"));
        GuiTest::expectTextsFit(dialog, QStringLiteral("test page"));
        ASSERT_TRUE(page->slider(SDK::DownUpMovement)->isEnabled());
        clickRightOf(page->slider(SDK::DownUpMovement));
        clickRightOf(page->slider(SDK::LeftRightMovement));
        QTest::mouseClick(page->triggerButton(2), Qt::LeftButton);
        EXPECT_TRUE(waitFor([this] {
            const SDK::TelemetryRecord record = seat();
            return record.downUpMovement > 0.0f && record.leftRightMovement > 0.0f &&
                   record.triggers == 0x04;
        })) << "the hand did not move the seat";
        EXPECT_EQ(float(seat().rearFrontRotation), 0.0f);

        clickTabNamed(dialog, QStringLiteral("General"));
        EXPECT_TRUE(waitFor([this] { return seatIsAtRest(); })) << "leaving the page";
        EXPECT_EQ(page->slider(SDK::DownUpMovement)->value(), 0);

        clickTabNamed(dialog, QStringLiteral("Test"));
        clickRightOf(page->slider(SDK::RearFrontRotation));
        EXPECT_TRUE(waitFor([this] { return seat().rearFrontRotation > 0.0f; }));
    });
    EXPECT_TRUE(waitFor([this] { return seatIsAtRest(); })) << "closing the dialog";
}

// While a movie plays the page's controls are disabled and a click on them does not reach the
// seat; once the movie pauses they work.
TEST_F(SeatControlsTest, TestPageIsDisabledWhileAMoviePlays)
{
    play(1500, 4000);
    ASSERT_TRUE(waitFor([this] { return seat().downUpMovement > 20.0f; }));
    onTestPage([this](InfoDialog* dialog, TestPage* page) {
        QSlider* slider = page->slider(SDK::LeftRightRotation);
        EXPECT_FALSE(slider->isEnabled());
        EXPECT_FALSE(page->triggerButton(0)->isEnabled());
        GuiTest::shoot(dialog, QStringLiteral("test_page_playing"));
        GuiTest::expectTextsFit(dialog, QStringLiteral("test page while playing"));
        clickRightOf(slider);
        QTest::mouseClick(page->triggerButton(0), Qt::LeftButton);
        QTest::qWait(100);
        EXPECT_EQ(float(seat().leftRightRotation), 0.0f);
        EXPECT_EQ(unsigned(seat().triggers), 0u);

        ASSERT_TRUE(waitFor([slider] { return slider->isEnabled(); })) << "paused: free again";
        clickRightOf(slider);
        EXPECT_TRUE(waitFor([this] { return seat().leftRightRotation > 0.0f; }));
    });
}

// "Seat view" from the tray draws what reached the block while a movie plays; closed, it leaves
// no timer and the sender stops copying for it.
TEST_F(SeatControlsTest, SeatViewShowsWhatTheSeatGotWhileOpenOnly)
{
    SeatRing& ring = m_context->engine()->seatRing();
    EXPECT_FALSE(ring.isWatched());
    play(3000, 100);
    ASSERT_TRUE(waitFor([this] { return seat().downUpMovement > 20.0f; }));
    clickTrayEntry(QStringLiteral("Seat view"));
    QPointer<SeatView> view = m_context->seatView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    EXPECT_TRUE(view->isWatching());
    EXPECT_TRUE(ring.isWatched());
    EXPECT_LE(view->frameIntervalMs(), 20) << "redrawn at the screen's rate";
    ASSERT_TRUE(waitFor([&] { return view->history().size() > 60; }));
    // The indexed path: each record holds its sample's index; they come in order, about one per
    // 10 ms, and the latest is what the block holds.
    const std::vector<SeatRing::Entry> history = view->history();
    for (std::size_t i = 1; i < history.size(); ++i) {
        ASSERT_GE(float(history[i].record.downUpMovement),
                  float(history[i - 1].record.downUpMovement));
        ASSERT_LE(float(history[i].record.downUpMovement - history[i - 1].record.downUpMovement),
                  30.0f);
    }
    EXPECT_NEAR(float(view->current().downUpMovement), float(seat().downUpMovement), 10.0f);
    GuiTest::shoot(view, QStringLiteral("seat_view"));

    view->close();
    ASSERT_TRUE(waitFor([&] { return view.isNull(); }));
    EXPECT_FALSE(ring.isWatched());
    std::uint64_t cursor = 0;
    std::vector<SeatRing::Entry> after;
    ring.readSince(cursor, after);
    after.clear();
    QTest::qWait(200);
    EXPECT_EQ(ring.readSince(cursor, after), 0u) << "copied for a closed view";
}

// A movie given an offset of its own in the settings dialog keeps it, stored under its key; another
// movie gets the global one, and the first gets its own again when it comes back.
TEST_F(SeatControlsTest, EachMovieRemembersItsOwnTimeOffset)
{
    const QString first = QStringLiteral("file://") + m_folder.path() + QStringLiteral("/Clip.mp4");
    const QString second =
        QStringLiteral("file://") + m_folder.path() + QStringLiteral("/Other.mp4");
    m_player.start(QStringLiteral(PLAYER_SIM_PATH),
                   {QStringLiteral("--name"), QString::fromStdString(m_blocks.names.mediaData),
                    QStringLiteral("open"),   first,
                    QStringLiteral("300000"), QStringLiteral("play"),
                    QStringLiteral("wait"),   QStringLiteral("4000"),
                    QStringLiteral("open"),   second,
                    QStringLiteral("300000"), QStringLiteral("play"),
                    QStringLiteral("wait"),   QStringLiteral("1500"),
                    QStringLiteral("open"),   first,
                    QStringLiteral("300000"), QStringLiteral("play"),
                    QStringLiteral("wait"),   QStringLiteral("3000"),
                    QStringLiteral("close")});
    ASSERT_TRUE(m_player.waitForStarted());
    ControlEngineStatus* status = m_context->engine()->status();
    ASSERT_TRUE(waitFor([&] { return status->movieUri() == first; }));

    onTestPage([](InfoDialog* dialog, TestPage*) {
        clickTabNamed(dialog, QStringLiteral("General"));
        auto* own = dialog->findChild<QCheckBox*>(QStringLiteral("movieOwnOffset"));
        auto* offset = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("movieOffset"));
        ASSERT_TRUE(own && offset);
        ASSERT_TRUE(own->isEnabled()) << "a movie plays: it may have its own offset";
        EXPECT_FALSE(offset->isEnabled());
        QTest::mouseClick(own, Qt::LeftButton, {}, QPoint(8, own->height() / 2));
        ASSERT_TRUE(offset->isEnabled());
        offset->setFocus();
        offset->selectAll();
        QTest::keyClicks(offset, QStringLiteral("200"));
        QTest::keyClick(offset, Qt::Key_Tab);
        GuiTest::shoot(dialog, QStringLiteral("movie_offset"));
        GuiTest::expectTextsFit(dialog, QStringLiteral("movie offset"));
    });
    EXPECT_EQ(status->timeOffset(), 200.0);
    EXPECT_EQ(RivelleSettings::open().value(MovieOffsets::key(first)).toDouble(), 200.0);

    ASSERT_TRUE(waitFor([&] { return status->movieUri() == second; }, 8000));
    EXPECT_TRUE(waitFor([&] { return status->timeOffset() == 0.0; })) << "the global offset";
    ASSERT_TRUE(waitFor([&] { return status->movieUri() == first; }, 8000));
    EXPECT_TRUE(waitFor([&] { return status->timeOffset() == 200.0; })) << "its own again";
    RivelleSettings::open().remove(QStringLiteral("MovieTimeOffsets"));
}

} // namespace
