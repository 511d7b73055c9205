// The Points tool in the real window, driven as a user does: switched on with its button, a
// click adds a point, a drag moves it, Delete removes it, and Ctrl+Z takes each step back.
#include "editor_window_fixture.h"
#include "points_tool.h"

#include <QToolButton>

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
    ASSERT_EQ(storage().trackIds().front(), track);

    auto* toolButton = m_window->findChild<QToolButton*>(QStringLiteral("pointsButton"));
    ASSERT_NE(toolButton, nullptr);
    QTest::mouseClick(toolButton, Qt::LeftButton);
    ASSERT_TRUE(m_window->actions()[Actions::PointsTool]->isChecked());
    const PointsTool& tool = m_window->pointsTool();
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

    // Switched off, a click on the rows selects again and adds nothing.
    QTest::mouseClick(toolButton, Qt::LeftButton);
    EXPECT_FALSE(m_window->actions()[Actions::PointsTool]->isChecked());
    dragOnRow(plot, 100, 300);
    EXPECT_EQ(samplesOf(storage(), track), empty);
    EXPECT_TRUE(m_window->rows().state().hasSelection());
    EXPECT_EQ(wholePath(), before);
}
