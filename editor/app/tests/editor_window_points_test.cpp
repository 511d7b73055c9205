// The Points tool in the real window, driven as a user does: switched on with its button, a
// click adds a point, a drag moves it, Delete removes it, and Ctrl+Z takes each step back.
#include "editor_window_fixture.h"
#include "points_tool.h"

#include <QElapsedTimer>
#include <QToolButton>

#include <algorithm>

using namespace EditorWindowTest;

namespace {

void dragPlot(QWidget* plot, QPoint from, QPoint to)
{
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + (to - from) * step / 8;
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
    }
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
}

// Whether the samples from a to b (indices, values) follow the straight line between them.
bool straight(const std::vector<int>& samples, int a, int b)
{
    for (int i = a; i <= b; ++i) {
        const double line =
            samples[std::size_t(a)] +
            double(samples[std::size_t(b)] - samples[std::size_t(a)]) * (i - a) / (b - a);
        if (std::abs(samples[std::size_t(i)] - line) > 0.5)
            return false;
    }
    return true;
}

// Points are derived on a worker: runs the event loop until they are there.
bool waitForPoints(const PointsTool& tool)
{
    QElapsedTimer timer;
    timer.start();
    while (tool.isDeriving() && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return !tool.isDeriving();
}

} // namespace

TEST_F(EditorWindow, PointsToolAddsMovesAndDeletesPointsAsUndoableSteps)
{
    start(MotionOnlyPlayerMode);
    newMotionOnlyPath(60000);
    ASSERT_EQ(storage().sampleCount(), 6000u);
    TrackPlotWidget* plot = row(0);
    const int track = m_window->rows().rows().front()->trackId();
    const std::vector<int> empty = samplesOf(storage(), track);
    const std::vector<std::vector<int>> before = wholePath();
    ASSERT_EQ(storage().trackIds().front(), track); // wholePath()[0]

    auto* toolButton = m_window->findChild<QToolButton*>(QStringLiteral("pointsButton"));
    ASSERT_NE(toolButton, nullptr);
    QTest::mouseClick(toolButton, Qt::LeftButton);
    ASSERT_TRUE(m_window->actions()[Actions::PointsTool]->isChecked());
    const PointsTool& tool = m_window->pointsTool();
    ASSERT_TRUE(waitForPoints(tool));
    EXPECT_EQ(tool.points().points(track), (PathPoints{{0, 0}, {5999, 0}}));

    // A click adds a point with the value under the mouse; the path runs straight to it.
    const QPoint click(plot->width() / 2, plot->height() / 4);
    QTest::mouseClick(plot, Qt::LeftButton, {}, click);
    const PathPoints added = tool.points().points(track);
    ASSERT_EQ(added.size(), 3u);
    const PathPoint point = added[1];
    EXPECT_EQ(point.index, plot->positionAt(click.x()));
    EXPECT_GT(point.value, 10000);
    const std::vector<int> afterAdd = samplesOf(storage(), track);
    EXPECT_EQ(afterAdd[std::size_t(point.index)], point.value);
    EXPECT_TRUE(straight(afterAdd, 0, point.index));
    EXPECT_TRUE(straight(afterAdd, point.index, 5999));
    // The other tracks stay as they were.
    std::vector<std::vector<int>> path = before;
    path[0] = afterAdd;
    EXPECT_EQ(wholePath(), path);

    // Dragging the point moves it in time and value; it stays selected.
    const QPoint handle = plot->pixelOf(point.index, point.value);
    const QPoint target(handle.x() + plot->width() / 5, plot->height() * 3 / 4);
    dragPlot(plot, handle + QPoint(1, -1), target);
    const PathPoints moved = tool.points().points(track);
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[1].index, plot->positionAt(target.x()));
    EXPECT_LT(moved[1].value, -10000);
    EXPECT_EQ(tool.selectedIndices(), std::set<int>{moved[1].index});
    const std::vector<int> afterMove = samplesOf(storage(), track);
    EXPECT_EQ(afterMove[std::size_t(moved[1].index)], moved[1].value);
    EXPECT_TRUE(straight(afterMove, 0, moved[1].index));
    EXPECT_TRUE(straight(afterMove, moved[1].index, 5999));
    GuiTest::shoot(m_window, QStringLiteral("window_points"));
    GuiTest::expectTextsFit(m_window, QStringLiteral("window with the Points tool"));

    // Delete removes the selected point: the path is flat again.
    key(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(tool.points().points(track), (PathPoints{{0, 0}, {5999, 0}}));
    EXPECT_EQ(samplesOf(storage(), track), empty);

    // Each edit was one step: undo gives back every state exactly, points and samples.
    key(Qt::Key_Z);
    EXPECT_EQ(samplesOf(storage(), track), afterMove);
    EXPECT_EQ(tool.points().points(track), moved);
    key(Qt::Key_Z);
    EXPECT_EQ(samplesOf(storage(), track), afterAdd);
    EXPECT_EQ(tool.points().points(track), added);
    key(Qt::Key_Z);
    EXPECT_EQ(samplesOf(storage(), track), empty);
    EXPECT_FALSE(m_window->actions()[Actions::Undo]->isEnabled());

    // Pressed away from the points and dragged on, the new point goes with the mouse: two
    // steps, the second one the move.
    const QPoint press(plot->width() / 4, plot->height() / 2);
    dragPlot(plot, press, press + QPoint(plot->width() / 10, -plot->height() / 4));
    const PathPoints placed = tool.points().points(track);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[1].index, plot->positionAt(press.x() + plot->width() / 10));
    EXPECT_GT(placed[1].value, 10000);
    key(Qt::Key_Z);
    ASSERT_EQ(tool.points().points(track).size(), 3u);
    EXPECT_EQ(tool.points().points(track)[1].index, plot->positionAt(press.x()));
    key(Qt::Key_Z);
    EXPECT_EQ(samplesOf(storage(), track), empty);

    // Switched off, a click on the rows selects again and adds nothing.
    QTest::mouseClick(toolButton, Qt::LeftButton);
    EXPECT_FALSE(m_window->actions()[Actions::PointsTool]->isChecked());
    dragOnRow(plot, 100, 300);
    EXPECT_EQ(samplesOf(storage(), track), empty);
    EXPECT_TRUE(m_window->rows().state().hasSelection());
    EXPECT_EQ(wholePath(), before);
}

TEST_F(EditorWindow, PointsToolDerivesThePointsOfTheSelectedRangeAndEditsThemInPlace)
{
    QToolButton* toolButton = newPathForPoints();
    ASSERT_NE(toolButton, nullptr);
    TrackPlotWidget* plot = row(0);
    const int track = m_window->rows().rows().front()->trackId();
    const PointsTool& tool = m_window->pointsTool();

    // With the tool on, an effect over the whole path gives the whole path's points anew.
    QTest::mouseClick(toolButton, Qt::LeftButton);
    key(Qt::Key_A);
    addFormulaEffect(
        QStringLiteral("return 20000 * Math.sin(time / 150) + 3000 * Math.sin(time / 9)"));
    ASSERT_TRUE(waitIdle());
    plot->repaint();
    ASSERT_TRUE(waitForPoints(tool));
    EXPECT_GT(tool.points().points(track).size(), 50u);
    EXPECT_EQ(tool.points().points(track).back().index, 5999);

    // Switched on over a selection: that range's points only.
    QTest::mouseClick(toolButton, Qt::LeftButton);
    dragOnRow(plot, plot->width() / 3, plot->width() / 3 + plot->width() / 16);
    const QPoint selection = m_window->rows().state().selection();
    QTest::mouseClick(toolButton, Qt::LeftButton);
    ASSERT_TRUE(waitForPoints(tool));
    const PathPoints points = tool.points().points(track);
    ASSERT_GT(points.size(), 5u);
    EXPECT_EQ(points.front().index, std::min(selection.x(), selection.y()));
    EXPECT_EQ(points.back().index, std::max(selection.x(), selection.y()));
    chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Zoom to selection"));

    // A point dragged up: only the samples between its neighbours change.
    const std::vector<std::vector<int>> before = wholePath();
    const std::size_t k = points.size() / 2;
    const QPoint handle = plot->pixelOf(points[k].index, points[k].value);
    dragPlot(plot, handle, handle - QPoint(0, plot->height() / 5));
    GuiTest::shoot(m_window, QStringLiteral("window_points_derived"));
    const PathPoints edited = tool.points().points(track);
    ASSERT_EQ(edited.size(), points.size());
    EXPECT_EQ(edited[k].index, points[k].index);
    EXPECT_GT(edited[k].value, points[k].value);
    std::vector<std::vector<int>> after = wholePath();
    for (int i = points[k - 1].index; i <= points[k + 1].index; ++i)
        after[0][std::size_t(i)] = before[0][std::size_t(i)];
    EXPECT_EQ(after, before) << "nothing outside the two segments changed";
    EXPECT_NE(wholePath(), before);

    key(Qt::Key_Z);
    EXPECT_EQ(wholePath(), before);
    EXPECT_EQ(tool.points().points(track), points);
}

TEST_F(EditorWindow, PointsToolDragsTheSelectedPointsTogether)
{
    QToolButton* toolButton = newPathForPoints();
    ASSERT_NE(toolButton, nullptr);
    TrackPlotWidget* plot = row(0);
    const int track = m_window->rows().rows().front()->trackId();
    QTest::mouseClick(toolButton, Qt::LeftButton);
    const PointsTool& tool = m_window->pointsTool();
    ASSERT_TRUE(waitForPoints(tool));
    for (const QPoint at : {QPoint(plot->width() / 4, plot->height() / 3),
                            QPoint(plot->width() / 2, plot->height() * 2 / 3),
                            QPoint(plot->width() * 3 / 4, plot->height() / 2)})
        QTest::mouseClick(plot, Qt::LeftButton, {}, at);
    const PathPoints placed = tool.points().points(track);
    ASSERT_EQ(placed.size(), 5u);
    const auto handleOf = [&](const PathPoint& point) {
        return plot->pixelOf(point.index, point.value);
    };

    // A click selects the first, Ctrl+click adds the second; the third stays where it is.
    QTest::mouseClick(plot, Qt::LeftButton, {}, handleOf(placed[1]));
    QTest::mouseClick(plot, Qt::LeftButton, Qt::ControlModifier, handleOf(placed[2]));
    EXPECT_EQ(tool.selectedIndices(), (std::set<int>{placed[1].index, placed[2].index}));

    // Dragged right past the third and up, the second stops beside it; the first moves by as
    // much, and both keep their selection.
    const QPoint from = handleOf(placed[2]);
    dragPlot(plot, from, from + QPoint(plot->width() / 3, -plot->height() / 8));
    const PathPoints moved = tool.points().points(track);
    ASSERT_EQ(moved.size(), 5u);
    EXPECT_EQ(moved[2].index, placed[3].index - 1);
    const PathPoint by{moved[2].index - placed[2].index, moved[2].value - placed[2].value};
    EXPECT_GT(by.value, 1000);
    EXPECT_EQ(moved[1], (PathPoint{placed[1].index + by.index, placed[1].value + by.value}));
    EXPECT_EQ(moved[3], placed[3]);
    EXPECT_EQ(tool.selectedIndices(), (std::set<int>{moved[1].index, moved[2].index}));
    const std::vector<int> samples = samplesOf(storage(), track);
    for (std::size_t k = 0; k + 1 < moved.size(); ++k) {
        EXPECT_EQ(samples[std::size_t(moved[k].index)], moved[k].value) << k;
        EXPECT_TRUE(straight(samples, moved[k].index, moved[k + 1].index)) << k;
    }
    GuiTest::shoot(m_window, QStringLiteral("window_points_group"));

    // One step: undone, every point and sample is back.
    const std::vector<int> before = [&] {
        std::vector<int> flat(samples.size(), 0);
        PointEditing::draw(placed, {{placed.front().index, placed.back().index}}, flat);
        return flat;
    }();
    key(Qt::Key_Z);
    EXPECT_EQ(tool.points().points(track), placed);
    EXPECT_EQ(samplesOf(storage(), track), before);
}

TEST_F(EditorWindow, PointsSnapToVideoFramesWhenAsked)
{
    // The test clip: 25 frames per second over samples of 10 ms, a frame every 4 samples.
    start(PlexaSoftwarePlayerMode);
    openTestClip();
    ASSERT_NEAR(m_context->controller()->frameRateHz(), 25, 0.01);
    QAction* snap = m_window->actions()[Actions::SnapToFrames];
    ASSERT_FALSE(snap->isChecked());
    chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Snap to frames"));
    EXPECT_TRUE(snap->isChecked());
    EXPECT_TRUE(EditorSettings::open()->value(EditorSettings::SnapToFrames).toBool());

    auto* toolButton = m_window->findChild<QToolButton*>(QStringLiteral("pointsButton"));
    ASSERT_NE(toolButton, nullptr);
    QTest::mouseClick(toolButton, Qt::LeftButton);
    const PointsTool& tool = m_window->pointsTool();
    ASSERT_TRUE(waitForPoints(tool));
    TrackPlotWidget* plot = row(0);
    const int track = m_window->rows().rows().front()->trackId();
    // A column whose sample lies halfway between two frames, high above the path's curve.
    const auto betweenFrames = [&](int x) {
        while (plot->positionAt(x) % 4 != 2)
            ++x;
        return QPoint(x, 3);
    };
    const auto pointsAt = [&](int index) {
        const PathPoints& points = tool.points().points(track);
        return std::count_if(points.begin(), points.end(),
                             [index](const PathPoint& p) { return p.index == index; });
    };

    const QPoint click = betweenFrames(plot->width() / 3);
    const int under = plot->positionAt(click.x());
    QTest::mouseClick(plot, Qt::LeftButton, {}, click);
    ASSERT_EQ(tool.selectedIndices().size(), 1u);
    const int added = *tool.selectedIndices().begin();
    EXPECT_EQ(added % 4, 0) << added;
    EXPECT_EQ(std::abs(added - under), 2);
    EXPECT_EQ(pointsAt(added), 1);

    // Dragged on, it lands on a frame, also when a point it may not pass stops it.
    const PathPoints& points = tool.points().points(track);
    const auto it = PointEditing::firstAtOrAfter(points, added);
    ASSERT_NE(it, points.end());
    const QPoint from = plot->pixelOf(it->index, it->value);
    dragPlot(plot, from, betweenFrames(from.x() + plot->width() / 10));
    ASSERT_EQ(tool.selectedIndices().size(), 1u);
    const int dragged = *tool.selectedIndices().begin();
    EXPECT_GE(dragged, added);
    EXPECT_EQ(dragged % 4, 0) << dragged;

    // Off again (and stored so): the point lands on the sample under the mouse.
    chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Snap to frames"));
    EXPECT_FALSE(snap->isChecked());
    EXPECT_FALSE(EditorSettings::open()->value(EditorSettings::SnapToFrames).toBool());
    const QPoint plain = betweenFrames(plot->width() * 2 / 3);
    QTest::mouseClick(plot, Qt::LeftButton, {}, plain);
    EXPECT_EQ(tool.selectedIndices(), std::set<int>{plot->positionAt(plain.x())});
}
