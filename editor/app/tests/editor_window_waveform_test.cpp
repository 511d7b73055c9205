// The waveform lane in the real window: a movie whose sound begins at 1.5 s is opened as a
// user does; the lane fills with its sound, and where the sound begins stays at 1.5 s on the
// rows' time axis as the rows are zoomed and scrolled with the wheel. A movie without sound
// opened next leaves the lane empty with a note.
#include "editor_window_fixture.h"
#include "plot_geometry.h"
#include "waveform_builder.h"
#include "waveform_lane.h"

using namespace EditorWindowTest;

class EditorWindowWaveform : public EditorWindow
{
protected:
    // Opens a movie through the file dialog, as a user does, and waits for its waveform.
    void openMovie(WaveformLane* lane, const QString& path)
    {
        GuiTest::whenModal<QFileDialog>(
            [path](QFileDialog* dialog) { GuiTest::typeFileName(dialog, path); });
        key(Qt::Key_O);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return m_window->uiState() != NoMedia && !m_window->isOperationRunning(); },
            20000));
        ASSERT_TRUE(QTest::qWaitFor(
            [lane] { return lane->builder().state() != WaveformBuilder::State::Building; }, 20000));
        QTest::qWait(100); // the lane's repaint
    }

    // The lane's first column with sound well above its middle line (the tone is at 0.8).
    int soundStartX(WaveformLane* lane)
    {
        const QImage image = lane->grab().toImage();
        const int y = image.height() / 2 - 10;
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.blue() > 150 && colour.red() < 150)
                return x;
        }
        return -1;
    }

    // The time in ms under the lane's column x, by the rows' own arithmetic.
    double timeAtLaneX(WaveformLane* lane, int x)
    {
        TrackPlotWidget* plot = m_window->rows().rows().front()->plotWidget();
        const int plotX = x - lane->mapFromGlobal(plot->mapToGlobal(QPoint(0, 0))).x();
        const TrackPlotWidgetState& view = m_window->rows().state();
        const double right = plot->rect().right();
        return (view.first() + (view.last() - view.first()) * plotX / right) *
               static_cast<double>(storage().interval());
    }
};

TEST_F(EditorWindowWaveform, TheLaneShowsTheSoundOnTheRowsTimeAxisAsTheyZoomAndScroll)
{
    start(QtMultimediaPlayerMode);
    auto* lane = m_window->findChild<WaveformLane*>(QStringLiteral("waveformLane"));
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->builder().state(), WaveformBuilder::State::None);
    openMovie(lane, QStringLiteral(EDITOR_HALF_TONE_CLIP));
    ASSERT_EQ(lane->builder().state(), WaveformBuilder::State::Sound)
        << qPrintable(lane->builder().error());
    EXPECT_TRUE(lane->note().isEmpty());
    ASSERT_GT(storage().sampleCount(), 250u);
    const QString shot = GuiTest::shoot(m_window, QStringLiteral("window_waveform"));

    const int startX = soundStartX(lane);
    ASSERT_GE(startX, 0) << qPrintable(shot);
    EXPECT_NEAR(timeAtLaneX(lane, startX), 1500, 20) << qPrintable(shot);
    // Silence before it, sound from there to the lane's end of the rows' columns.
    TrackPlotWidget* plot = m_window->rows().rows().front()->plotWidget();
    const int plotLeft = lane->mapFromGlobal(plot->mapToGlobal(QPoint(0, 0))).x();
    EXPECT_GT(startX, plotLeft + plot->width() / 3);

    // Zoomed four times around 1.4 s, then scrolled on by a tenth of the view.
    const QPoint at(
        PlotGeometry::sampleX(plot->rect().right(), 140, 0, m_window->rows().state().last()), 20);
    GuiTest::turnWheel(plot, at, 120, Qt::ControlModifier);
    GuiTest::turnWheel(plot, at, 120, Qt::ControlModifier);
    ASSERT_EQ(m_window->rows().state().zoom(), 4);
    QTest::qWait(100);
    const int zoomedX = soundStartX(lane);
    ASSERT_GE(zoomedX, 0);
    EXPECT_GT(zoomedX, startX + 50) << "the sound's start moved away from 1.4 s with the zoom";
    EXPECT_NEAR(timeAtLaneX(lane, zoomedX), 1500, 8);
    GuiTest::turnWheel(plot, at, -120);
    QTest::qWait(100);
    const int scrolledX = soundStartX(lane);
    ASSERT_GE(scrolledX, 0);
    EXPECT_LT(scrolledX, zoomedX - 20) << "scrolled later in time, the start moved left";
    EXPECT_NEAR(timeAtLaneX(lane, scrolledX), 1500, 8);
    GuiTest::shoot(m_window, QStringLiteral("window_waveform_zoomed"));

    // Another movie, without sound: the lane is empty and says so.
    openMovie(lane, QStringLiteral(EDITOR_SILENT_CLIP));
    EXPECT_EQ(lane->builder().state(), WaveformBuilder::State::NoSound);
    EXPECT_EQ(lane->note(), QStringLiteral("No sound"));
    const QString silentShot = GuiTest::shoot(m_window, QStringLiteral("window_waveform_no_sound"));
    EXPECT_EQ(soundStartX(lane), -1) << qPrintable(silentShot);
    m_window->close();
}
