// The rows as real widgets: a row per enabled track, mouse input turned into sample indices of
// the right track, the scroll bar and the shared view in step, the ruler over the same columns,
// the readout under the mouse, and screenshots to look at.
#include "gui_test_support.h"
#include "plot_colours.h"
#include "plot_test_storage.h"
#include "scroll_connector.h"
#include "time_ruler.h"
#include "track_rows_controller.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace {

class TrackRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<int> wave(SampleCount);
        for (int i = 0; i < SampleCount; ++i)
            wave[static_cast<std::size_t>(i)] = static_cast<int>(30000 * std::sin(i / 300.0));
        for (int id = 0; id < 6; ++id)
            m_test.setMovement(id, wave);
        std::vector<unsigned char> pulses(SampleCount, 0);
        for (int i = 0; i < SampleCount; ++i)
            pulses[static_cast<std::size_t>(i)] =
                static_cast<unsigned char>((i / 500) % 2 ? 0xA5 : 0x18);
        m_test.setTriggers(pulses);

        m_window.resize(820, 760);
        auto* layout = new QVBoxLayout(&m_window);
        layout->addWidget(m_rows.ruler());
        layout->addWidget(m_rows.rowsWidget(), 1);
        layout->addWidget(&m_scrollBar);
        m_scrollBar.setOrientation(Qt::Horizontal);
        m_rows.setSampleCount(SampleCount);
        m_rows.rebuildForStorage();
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    static constexpr int SampleCount = 6001;
    GuiTest::ApplicationFirst m_application;
    PlotTestStorage m_test{SampleCount};
    QWidget m_window;
    QScrollBar m_scrollBar;
    TrackRowsForStorageController m_rows{*m_test.storage};
    ScrollConnector m_connector{m_rows, m_scrollBar};
};

} // namespace

TEST_F(TrackRows, MouseOnARowGivesSampleIndicesOfThatTrack)
{
    ASSERT_EQ(m_rows.rows().size(), 7u);
    struct Click
    {
        int position;
        Qt::MouseButton button;
        int trackId;
    };
    std::vector<Click> presses;
    std::vector<Click> releases;
    QObject::connect(&m_rows, &TrackRowsController::pressEvent,
                     [&](int position, Qt::MouseButton button, QPoint, int trackId) {
                         presses.push_back({position, button, trackId});
                     });
    QObject::connect(&m_rows, &TrackRowsController::releaseEvent,
                     [&](int position, Qt::MouseButton button, QPoint, int trackId) {
                         releases.push_back({position, button, trackId});
                     });
    QSignalSpy moves(&m_rows, &TrackRowsController::moveEvent);

    TrackPlotWidget* plot = m_rows.rows()[2]->plotWidget();
    const int right = plot->rect().right();
    QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(right / 4, 10));
    // A drag step as the window system delivers it (QTest's cursor moves are unreliable on xcb).
    QMouseEvent drag(QEvent::MouseMove, QPoint(right / 2, 10), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plot, &drag);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(right / 2, 10));
    QTest::mouseRelease(m_rows.rows()[6]->plotWidget(), Qt::RightButton, {}, QPoint(right, 10));

    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].position, (SampleCount - 1) * (right / 4) / right);
    EXPECT_EQ(presses[0].button, Qt::LeftButton);
    EXPECT_EQ(presses[0].trackId, 2);
    ASSERT_FALSE(moves.isEmpty());
    EXPECT_EQ(moves.last()[0].toInt(), (SampleCount - 1) * (right / 2) / right);
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases[1].position, SampleCount - 1);
    EXPECT_EQ(releases[1].button, Qt::RightButton);
    EXPECT_EQ(releases[1].trackId, 6);
}

TEST_F(TrackRows, ScrollBarAndViewFollowEachOther)
{
    EXPECT_EQ(m_scrollBar.maximum(), 0) << "zoom 1: nothing to scroll";
    m_rows.onZoomIn();
    m_rows.onZoomIn(); // 1500 samples wide
    EXPECT_EQ(m_scrollBar.maximum(), SampleCount - 1500 - 1);
    EXPECT_EQ(m_scrollBar.value(), m_rows.state().first());

    m_scrollBar.setValue(100); // as a drag would
    EXPECT_EQ(m_rows.state().first(), 100);
    EXPECT_EQ(m_rows.state().last(), 1600);

    m_rows.setCursor(1500, false); // past 90 % of the view: the view and the bar move
    EXPECT_GT(m_rows.state().first(), 100);
    EXPECT_EQ(m_scrollBar.value(), m_rows.state().first());

    m_rows.setSelection(QPoint(2000, 2600));
    m_rows.onZoomToSelection();
    m_rows.setCursor(2300, true);
    GuiTest::shoot(&m_window, QStringLiteral("track_rows_zoomed_selection"));
    m_rows.onZoomOut();
    m_rows.onZoomOut();
    m_rows.onZoomOut();
    m_rows.onZoomOut();
    GuiTest::shoot(&m_window, QStringLiteral("track_rows_whole_path"));
    EXPECT_EQ(m_rows.state().zoom(), 1);
}

namespace {

// Columns of the image drawn in that colour from top to bottom.
std::vector<int> fullColumns(const QImage& image, QColor colour)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        bool all = true;
        for (int y = 0; y < image.height() && all; ++y)
            all = image.pixelColor(x, y) == colour;
        if (all)
            columns.push_back(x);
    }
    return columns;
}

bool hasWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(Qt::white))
                return true;
    return false;
}

} // namespace

TEST_F(TrackRows, RulerLinesUpWithTheRowsAndRefinesAsTheZoomDeepens)
{
    TimeRuler* ruler = m_rows.ruler();
    TrackPlotWidget* plot = m_rows.rows()[3]->plotWidget();
    EXPECT_EQ(ruler->scale().precision, TimePrecision::Seconds) << "a minute over the width";
    const qint64 wholeStep = ruler->scale().stepMs;
    for (int step = 0; step < 5; ++step)
        m_rows.onZoomIn();
    m_rows.moveVieportToIndex(2400);
    m_rows.setCursor(2450, true);
    QApplication::processEvents();
    EXPECT_LT(ruler->scale().stepMs, wholeStep);
    EXPECT_NE(ruler->scale().precision, TimePrecision::Seconds) << "about 2 s over the width";

    // The play position crosses ruler and row at the same x of the window.
    const std::vector<int> inRuler = fullColumns(ruler->grab().toImage(), PlotColours::cursor());
    const std::vector<int> inRow = fullColumns(plot->grab().toImage(), PlotColours::cursor());
    ASSERT_EQ(inRuler.size(), 1u);
    ASSERT_EQ(inRow.size(), 1u);
    EXPECT_EQ(ruler->mapTo(&m_window, QPoint(inRuler[0], 0)).x(),
              plot->mapTo(&m_window, QPoint(inRow[0], 0)).x());
    GuiTest::shoot(&m_window, QStringLiteral("track_rows_ruler_zoomed"));
}

TEST_F(TrackRows, HoveringARowTellsTimeAndValueUntilTheMouseLeaves)
{
    const int x = m_rows.rows()[0]->plotWidget()->rect().right() / 5;
    const int index = m_rows.rows()[0]->plotWidget()->positionAt(x);
    std::vector<int> values(SampleCount, 0);
    values[static_cast<std::size_t>(index)] = 4321;
    m_test.setMovement(0, values);
    std::vector<unsigned char> triggers(SampleCount, 0);
    triggers[static_cast<std::size_t>(index)] = 0x20;
    m_test.setTriggers(triggers);
    m_rows.repaintAll(); // as the window does after a change
    const QString time = formatTime(index * 10, TimePrecision::Hundredths, false);
    const struct
    {
        int row;
        const char* value;
    } cases[] = {{0, "4321"}, {6, "channels 3"}};
    for (const auto& c : cases) {
        TrackPlotWidget* plot = m_rows.rows()[static_cast<std::size_t>(c.row)]->plotWidget();
        const QImage before = plot->grab().toImage();
        QMouseEvent move(QEvent::MouseMove, QPoint(x, 30), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        EXPECT_EQ(plot->readoutAt(x), time + QStringLiteral("   ") + QString::fromUtf8(c.value));
        const QImage hovered = plot->grab().toImage();
        EXPECT_TRUE(hasWhite(hovered)) << "the readout's text is drawn";
        EXPECT_FALSE(hasWhite(before));
        if (c.row == 0) {
            GuiTest::shoot(&m_window, QStringLiteral("track_rows_hover_readout"));
            // On to another place: only the readout's old and new places are redrawn, and
            // the screen shows no trace of the old one.
            QMouseEvent further(QEvent::MouseMove, QPoint(x + 250, 30), Qt::NoButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(plot, &further);
            QTest::qWait(50);
            QApplication::processEvents();
            const QPoint at = plot->mapTo(&m_window, QPoint(0, 0));
            const QImage onScreen =
                plot->screen()
                    ->grabWindow(m_window.winId(), at.x(), at.y(), plot->width(), plot->height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(onScreen, plot->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(plot, &leave);
        EXPECT_EQ(plot->grab().toImage(), before) << "gone with the mouse";
    }
}

TEST_F(TrackRows, APartialRepaintDrawsWhatAWholeOneDrawsThere)
{
    // Single trigger firings and a fast wave, so that marks and bands end inside the band.
    std::vector<unsigned char> triggers(SampleCount, 0);
    for (int i = 0; i < SampleCount; i += 97)
        triggers[static_cast<std::size_t>(i)] = static_cast<unsigned char>(0x80 >> (i % 8));
    m_test.setTriggers(triggers);
    std::vector<int> fast(SampleCount);
    for (int i = 0; i < SampleCount; ++i)
        fast[static_cast<std::size_t>(i)] = static_cast<int>(30000 * std::sin(i / 3.0));
    m_test.setMovement(0, fast);
    for (int row : {0, 6}) {
        TrackPlotWidget* plot = m_rows.rows()[static_cast<std::size_t>(row)]->plotWidget();
        QImage whole(plot->size(), QImage::Format_RGB32);
        plot->render(&whole);
        for (const QRect band : {QRect(3, 0, 40, plot->height()),
                                 QRect(plot->width() / 2 + 1, 0, 7, plot->height())}) {
            QImage part(plot->size(), QImage::Format_RGB32);
            part.fill(Qt::magenta);
            plot->render(&part, QPoint(), QRegion(band)); // the band lands at the offset
            EXPECT_EQ(part.copy(QRect(QPoint(), band.size())), whole.copy(band))
                << "row " << row << " at " << band.x();
        }
    }
}

// A row keeps what it drew while the view and its samples stay as they were: whatever changed
// them since (an announced change, a recording's writes heard of through the recorded range, the
// trigger track) shows in the next paint.
TEST_F(TrackRows, ARowDrawnAgainShowsWhatChangedSince)
{
    TrackPlotWidget* movement = m_rows.rows().front()->plotWidget();
    TrackPlotWidget* triggers = m_rows.rows().back()->plotWidget();
    const auto render = [](TrackPlotWidget* plot) {
        QImage image(plot->size(), QImage::Format_RGB32);
        plot->render(&image);
        return image;
    };
    const auto hasColour = [](const QImage& image, const QColor& colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    const int peakX = movement->pixelOf(2500, 0).x();
    const int topY = movement->pixelOf(2500, 32767).y();
    ASSERT_TRUE(hasColour(render(movement), PlotColours::movement()));
    ASSERT_TRUE(hasColour(render(triggers), PlotColours::triggerChannel(0)));

    std::vector<int> peak(SampleCount, 0);
    for (int i = 2490; i < 2510; ++i)
        peak[static_cast<std::size_t>(i)] = 32767;
    m_test.setMovement(0, peak);
    EXPECT_EQ(render(movement).pixelColor(peakX, topY), PlotColours::movement()) << "announced";
    m_test.setTriggers(std::vector<unsigned char>(SampleCount, 0));
    EXPECT_FALSE(hasColour(render(triggers), PlotColours::triggerChannel(0))) << "triggers";

    m_test.storage->applyTransformation(
        SDK::SetTrackDataTransformation(std::vector<int>(SampleCount, 0), {}), 0);
    m_rows.setRecordedRange(2400, 2520);
    EXPECT_NE(render(movement).pixelColor(peakX, topY), PlotColours::movement()) << "recorded";
}

// Ctrl+wheel zooms with the sample under the mouse staying under it, as far as the path's ends
// allow; it stops at the zoom limits like the buttons.
TEST_F(TrackRows, CtrlWheelZoomsAroundTheSampleUnderTheMouse)
{
    TrackPlotWidget* plot = m_rows.rows()[0]->plotWidget();
    const int right = plot->rect().right();
    const struct
    {
        int x;
        int notches;
        int zoom;
        bool keepsSample; // false where the whole path comes into view
    } turns[] = {
        {right / 4, 1, 2, true},    {right / 4, 2, 8, true}, {right * 3 / 4, -1, 4, true},
        {right, -2, 1, false},      {right, 3, 8, true},     {0, 10, 64, true},
        {right / 2, -10, 1, false},
    };
    for (const auto& t : turns) {
        const int under = plot->positionAt(t.x);
        GuiTest::turnWheel(plot, QPoint(t.x, 10), 120 * t.notches, Qt::ControlModifier);
        EXPECT_EQ(m_rows.state().zoom(), t.zoom) << t.x << " " << t.notches;
        const int samplesPerPixel = (m_rows.state().last() - m_rows.state().first()) / right + 1;
        if (t.keepsSample) {
            EXPECT_NEAR(plot->positionAt(t.x), under, samplesPerPixel) << t.x << " " << t.notches;
        }
        EXPECT_EQ(m_scrollBar.value(), m_rows.state().first());
    }
    // Zoomed in at the right edge, the view ends at the path's end.
    GuiTest::turnWheel(plot, QPoint(right, 10), 120 * 2, Qt::ControlModifier);
    EXPECT_EQ(m_rows.state().last(), SampleCount - 1);
}

// The plain wheel scrolls in time by a tenth of the view per notch (a fine wheel adds up its
// small turns); Shift is left to the scroll area around the rows, which scrolls them.
TEST_F(TrackRows, WheelScrollsInTimeAndShiftWheelScrollsTheRows)
{
    m_rows.onZoomIn();
    m_rows.onZoomIn(); // 1500 samples wide
    m_scrollBar.setValue(3000);
    TrackPlotWidget* plot = m_rows.rows()[3]->plotWidget();
    const QPoint at(100, 10);
    const struct
    {
        int eighths;
        int first;
    } turns[] = {{-120, 3150}, {-240, 3450}, {120, 3300},
                 {60, 3300},   {60, 3150},   {-1200, SampleCount - 1500 - 1},
                 {12000, 0}};
    for (const auto& t : turns) {
        GuiTest::turnWheel(plot, at, t.eighths);
        EXPECT_EQ(m_rows.state().first(), t.first) << t.eighths;
        EXPECT_EQ(m_scrollBar.value(), t.first);
    }

    QScrollArea area;
    area.setWidgetResizable(true);
    TrackRowsForStorageController rows{*m_test.storage};
    rows.setSampleCount(SampleCount);
    rows.rebuildForStorage();
    area.setWidget(rows.rowsWidget());
    area.resize(600, 250);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QScrollBar* vertical = area.verticalScrollBar();
    ASSERT_GT(vertical->maximum(), 0);
    GuiTest::turnWheel(rows.rows()[1]->plotWidget(), at, -120, Qt::ShiftModifier);
    EXPECT_GT(vertical->value(), 0) << "the rows scrolled";
    EXPECT_EQ(rows.state().first(), 0) << "time stays";
}

// A click on the scroll bar's arrow moves a tenth of the view, a click beside the handle a view.
TEST_F(TrackRows, ScrollBarArrowStepsATenthAndAPageAView)
{
    m_rows.onZoomIn();
    m_rows.onZoomIn(); // 1500 samples wide
    m_scrollBar.setValue(0);
    EXPECT_EQ(m_scrollBar.singleStep(), 150);
    EXPECT_EQ(m_scrollBar.pageStep(), 1500);
    const auto rectOf = [this](QStyle::SubControl part) {
        QStyleOptionSlider option;
        option.initFrom(&m_scrollBar);
        option.orientation = Qt::Horizontal;
        option.minimum = m_scrollBar.minimum();
        option.maximum = m_scrollBar.maximum();
        option.sliderPosition = m_scrollBar.sliderPosition();
        option.sliderValue = m_scrollBar.value();
        option.singleStep = m_scrollBar.singleStep();
        option.pageStep = m_scrollBar.pageStep();
        option.subControls = QStyle::SC_All;
        return m_scrollBar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part,
                                                   &m_scrollBar);
    };
    const struct
    {
        QStyle::SubControl part;
        int first;
    } clicks[] = {{QStyle::SC_ScrollBarAddLine, 150},
                  {QStyle::SC_ScrollBarAddLine, 300},
                  {QStyle::SC_ScrollBarAddPage, 1800},
                  {QStyle::SC_ScrollBarSubLine, 1650},
                  {QStyle::SC_ScrollBarSubPage, 150}};
    for (const auto& c : clicks) {
        const QRect part = rectOf(c.part);
        ASSERT_TRUE(part.isValid()) << c.part;
        QTest::mouseClick(&m_scrollBar, Qt::LeftButton, {}, part.center());
        EXPECT_EQ(m_rows.state().first(), c.first) << c.part;
    }
}
