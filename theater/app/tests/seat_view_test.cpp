// The seat view on a real X display with a clock of the test's own: what the window shows after
// frames that move the lanes on and paint only what changed is what painting it whole from the
// same state gives, and a frame with nothing new paints nothing.
#include "qt_gui_support.h"
#include "rivelle/seat_ring.h"
#include "sdk/motion_shaper.h"
#include "seat_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QtTest/QTest>

#include <cmath>
#include <functional>

namespace {

// Counts the window's paints and the area they covered.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    qint64 area = 0;
    void reset()
    {
        paints = 0;
        area = 0;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                area += qint64(r.width()) * r.height();
        }
        return false;
    }
};

class SeatViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::guiApplication("rivelle_seat_view_tests");
        m_view = std::make_unique<SeatView>(m_ring, [this] { return m_nowUs; });
        m_view->installEventFilter(&m_counter);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // Lets the clock run for ms (the test's clock, in steps of one frame), the sender sending a
    // record every 10 ms with the value wave(t) on every axis; the window's frames run meanwhile.
    void run(int ms, const std::function<float(std::uint64_t)>& wave, std::uint8_t triggers = 0)
    {
        const std::uint64_t endUs = m_nowUs + std::uint64_t(ms) * 1000;
        while (m_nowUs < endUs) {
            m_nowUs += 16667;
            for (; m_sentUs + 10000 <= m_nowUs; m_sentUs += 10000)
                send(m_sentUs + 10000, wave(m_sentUs + 10000), triggers);
            QTest::qWait(m_view->frameIntervalMs() + 2);
        }
        m_sentUs = std::max(m_sentUs, m_nowUs - m_nowUs % 10000);
    }
    void send(std::uint64_t atUs, float value, std::uint8_t triggers)
    {
        SDK::TelemetryRecord record{};
        for (int axis = 0; axis < SeatView::kAxisCount; ++axis)
            SDK::setMovementField(record, axis, axis % 2 ? -value : value);
        record.triggers = triggers;
        m_ring.push(atUs, record);
    }
    // What the X server shows of the window against the window painted whole from its state.
    void expectScreenMatchesWholePaint(const char* when)
    {
        QTest::qWait(3 * m_view->frameIntervalMs()); // the clock stands: the last frame is out
        QApplication::sync();
        const QImage shown = m_view->screen()
                                 ->grabWindow(m_view->winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage whole = m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), whole.size()) << when;
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                if (shown.pixel(x, y) != whole.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
            }
        }
        EXPECT_EQ(differing, 0) << when << ": pixels differ, the first at " << first.x() << ","
                                << first.y();
        if (differing) { // both pictures beside the test program, to look at
            shown.save(QString::fromLatin1("seat_view_shown_%1.png").arg(m_shots));
            whole.save(QString::fromLatin1("seat_view_whole_%1.png").arg(m_shots++));
        }
    }

    SeatRing m_ring;
    std::uint64_t m_nowUs = 1000000000;
    std::uint64_t m_sentUs = 1000000000;
    PaintCounter m_counter;
    std::unique_ptr<SeatView> m_view;
    int m_shots = 0;
};

float sine(std::uint64_t atUs)
{
    return float(30000.0 * std::sin(double(atUs) / 400000.0));
}

TEST_F(SeatViewTest, LanesMovedOnShowWhatAWholePaintShows)
{
    // Each step leaves the window as the frames left it; the clock then stands still.
    run(2500, sine, 0x05);
    expectScreenMatchesWholePaint("a moving seat");

    // A record that went out before the last frame but is read only now: its column was drawn
    // as the seat holding still and must be drawn again.
    send(m_nowUs - 30000, 32000.0f, 0x05);
    expectScreenMatchesWholePaint("a late record");

    run(
        700, [](std::uint64_t atUs) { return (atUs / 100000) % 2 ? 25000.0f : -25000.0f; }, 0x80);
    expectScreenMatchesWholePaint("steps, other triggers");

    // Nothing sent for longer than the lanes hold: the line runs out at the left.
    run(11000, [](std::uint64_t) { return 0.0f; });
    expectScreenMatchesWholePaint("a gap as long as the window");

    m_nowUs += 3 * SeatView::kHistoryUs; // the window got no frame for a while
    m_sentUs = m_nowUs;
    run(400, sine, 0x01);
    expectScreenMatchesWholePaint("a jump of more than the width");
}

TEST_F(SeatViewTest, FramesPaintOnlyWhatChanged)
{
    run(1500, sine);
    // Moving on: a few columns and labels a frame, not the window.
    m_counter.reset();
    run(500, sine);
    ASSERT_GT(m_counter.paints, 0);
    const qint64 window = qint64(m_view->width()) * m_view->height();
    EXPECT_LT(m_counter.area / m_counter.paints, window / 10) << "painted per frame";

    // The clock stands and nothing comes: no frame paints.
    QTest::qWait(100);
    m_counter.reset();
    QTest::qWait(300);
    EXPECT_EQ(m_counter.paints, 0);
}

} // namespace
