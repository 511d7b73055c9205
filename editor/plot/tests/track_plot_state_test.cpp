// The shared view's arithmetic: zoom limits, zoom to selection, following the cursor, scrolling.
#include "plot_geometry.h"
#include "track_plot_widget_state.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Snapshot of the view's first and last visible sample and its zoom, compared as one value so a
// failed check prints all three.
struct View
{
    int first;
    int last;
    int zoom;
};

View viewOf(const TrackPlotWidgetState& state)
{
    return {state.first(), state.last(), state.zoom()};
}

bool operator==(const View& a, const View& b)
{
    return a.first == b.first && a.last == b.last && a.zoom == b.zoom;
}

// Lets gtest print a View as "(first..last xzoom)" in failure messages instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const View& v)
{
    return out << "(" << v.first << ".." << v.last << " x" << v.zoom << ")";
}

} // namespace

TEST(TrackPlotWidgetState, ZoomInStopsNearAHundredSamplesAndZoomOutAtOne)
{
    // count 1001: widths 1000, 500, 250, 125, 62 — zooming in needs half the width to be >= 51.
    TrackPlotWidgetState state;
    state.setSampleCount(1001);
    EXPECT_EQ(viewOf(state), (View{0, 1000, 1}));
    EXPECT_FALSE(state.zoomOut()) << "zoom 1 stays";
    // Each zoom in halves the width around the centre sample 500: 1000 wide gives 250..750, then
    // 375..625, 438..563 and 469..531.
    const View afterZoomIns[] = {{250, 750, 2}, {375, 625, 4}, {438, 563, 8}, {469, 531, 16}};
    for (const View& expected : afterZoomIns) {
        EXPECT_TRUE(state.zoomIn());
        EXPECT_EQ(viewOf(state), expected);
    }
    EXPECT_FALSE(state.zoomIn()) << "62 samples visible: half is below 51";
    EXPECT_EQ(state.zoom(), 16);
    EXPECT_TRUE(state.zoomOut());
    EXPECT_EQ(viewOf(state), (View{438, 563, 8}));
    state.resetZoom();
    EXPECT_EQ(viewOf(state), (View{0, 1000, 1}));

    // A state that never got a sample count; both zoom directions refuse.
    TrackPlotWidgetState empty;
    EXPECT_FALSE(empty.zoomIn()) << "no motion path";
    EXPECT_FALSE(empty.zoomOut());
}

TEST(TrackPlotWidgetState, ZoomToSelectionPicksTheZoomAndCentresTheSelection)
{
    const struct
    {
        QPoint selection;
        View expected;
    } cases[] = {
        {{0, 10000}, {0, 10000, 1}},        // the whole path
        {{2000, 4000}, {1750, 4250, 4}},    // 2000 samples: zoom 4 shows 2500
        {{4000, 2000}, {1750, 4250, 4}},    // ends in either order
        {{9900, 10000}, {9844, 10000, 64}}, // at the end: clamped to the last sample
        {{100, 140}, {81, 159, 128}},       // 40 samples: the narrowest zoom that still holds them
        {{5000, 5000}, {4981, 5020, 256}},  // empty selection: as far in as allowed
    };
    // Every case starts from a fresh state over 10001 samples, so zoom 1 spans 0..10000.
    for (const auto& c : cases) {
        TrackPlotWidgetState state;
        state.setSampleCount(10001);
        state.setSelection(c.selection);
        state.zoomToSelection();
        EXPECT_EQ(viewOf(state), c.expected) << c.selection.x() << ".." << c.selection.y();
    }
}

TEST(TrackPlotWidgetState, CursorPastNinetyPercentScrollsTheViewAndSeeksDoNot)
{
    const struct
    {
        int cursor;
        bool bySeek;
        int expectedFirst;
    } cases[] = {
        // view 3000..4249 (1249 wide): the follow mark is 4249 - 124 = 4125
        {3500, false, 3000}, // inside, before the mark
        {4125, false, 3000}, // at the mark: scrolls by nothing
        {4186, false, 3061}, // at 95 %: now at 90 %
        {4186, true, 3000},  // a seek leaves the view
        {7000, false, 7000}, // outside: the view starts at the cursor
        {9900, false, 8750}, // outside, near the end: clamped
        {100, false, 100},
    };
    for (const auto& c : cases) {
        // With 10000 samples the last index is 9999, so zoom 8 shows 9999 / 8 = 1249 samples.
        TrackPlotWidgetState state;
        state.setSampleCount(10000);
        state.zoomIn();
        state.zoomIn();
        state.zoomIn(); // zoom 8: 1249 samples wide
        state.scrollTo(3000);
        ASSERT_EQ(viewOf(state), (View{3000, 4249, 8}));
        // Width before the cursor moves, checked afterwards to prove that following the cursor
        // only shifts the view.
        const int width = state.last() - state.first();
        // A cursor past the mark shifts the view by its overshoot: 4186 - 4125 = 61 moves first
        // from 3000 to 3061.
        state.setCursor(c.cursor, c.bySeek);
        EXPECT_EQ(state.first(), c.expectedFirst) << c.cursor;
        EXPECT_EQ(state.last() - state.first(), width) << "scrolling keeps the width";
        EXPECT_EQ(state.cursor(), c.cursor);
    }
}

TEST(TrackPlotWidgetState, ScrollingClampsAndReportsTheViewport)
{
    TrackPlotWidgetState state;
    state.setSampleCount(10001);
    // Samples 0..10000 at zoom 2 give a width of 5000, so first can range over 0..5000.
    state.zoomIn(); // 5000 wide
    QSignalSpy changes(&state, &TrackPlotWidgetState::viewportChanged);
    EXPECT_EQ(state.scrollMaximum(), 5000);
    const struct
    {
        int to;
        int first;
    } cases[] = {{-50, 0}, {1234, 1234}, {5000, 5000}, {7000, 5000}};
    for (const auto& c : cases) {
        state.scrollTo(c.to);
        EXPECT_EQ(state.first(), c.first) << c.to;
        EXPECT_EQ(state.last(), c.first + 5000);
    }
    ASSERT_FALSE(changes.isEmpty());
    // viewportChanged carries first and last as a QPoint; the last emission reports 5000..10000.
    EXPECT_EQ(changes.last().at(0).toPoint(), QPoint(5000, 10000));
    const int before = changes.count();
    // Already at 5000, so the state emits nothing.
    state.scrollTo(5000);
    EXPECT_EQ(changes.count(), before) << "no change, no signal";
}

TEST(PlotGeometry, MousePositionsAndSampleColumns)
{
    const struct
    {
        int x, right, first, last, index;
    } toIndex[] = {
        {0, 799, 0, 1079999, 0},        {799, 799, 0, 1079999, 1079999},
        {400, 799, 0, 1079999, 540675}, {-20, 799, 100, 200, 100},
        {900, 799, 100, 200, 200},      {1599, 1599, 0, 2147483000, 2147483000},
    };
    // sampleAt maps x in 0..right linearly onto first..last and clamps outside: 400 of 799 over
    // 0..1079999 gives 1079999 * 400 / 799 = 540675. The last case expects x = right to give last
    // exactly, even with last close to the int limit.
    for (const auto& c : toIndex)
        EXPECT_EQ(PlotGeometry::sampleAt(c.x, c.right, c.first, c.last), c.index)
            << c.x << " " << c.last;

    const struct
    {
        int right, index, first, last, x;
    } toX[] = {{799, 0, 0, 100, 0},
               {799, 100, 0, 100, 799},
               {799, 50, 0, 100, 399},
               {799, 150, 100, 200, 399},
               {799, 5, 5, 5, 0}};
    // sampleX runs the other way: sample 50 of 0..100 at right 799 lands on 399. A one-sample view
    // puts it at 0.
    for (const auto& c : toX)
        EXPECT_EQ(PlotGeometry::sampleX(c.right, c.index, c.first, c.last), c.x) << c.index;
    // 1080000 samples over 1600 pixels give 675 per pixel. 101 samples give 1, since the step is
    // never below one sample.
    EXPECT_EQ(PlotGeometry::sampleStep(0, 1079999, 1600), 675);
    EXPECT_EQ(PlotGeometry::sampleStep(0, 100, 1600), 1);
}
