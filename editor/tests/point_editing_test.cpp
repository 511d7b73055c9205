// Point editing of a movement track: what each edit makes of the samples (and of nothing else),
// points derived from a recorded path, undo and redo through the editor's history, and a saved
// and reloaded result.
#include "editor/effect_manager.h"
#include "editor/point_edit_effect.h"
#include "editor/point_editing.h"
#include "editor_fixture.h"

#include "sdk/funscript.h"
#include "sdk/motion_path_file.h"
#include "sdk/track_storage_bare.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

using TestSupport::samplesOf;
using TestSupport::setSamples;

namespace {

// Samples no line goes through: a sample an edit should not write keeps a value that shows it.
std::vector<int> background(int count)
{
    // The values lie in 5000..5310 and change irregularly from sample to sample, so they never
    // form a straight line with the edit's points.
    std::vector<int> samples(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        samples[std::size_t(i)] = 5000 + (i * 7919) % 311;
    return samples;
}

// A recorded-looking path: slow swells, a faster wobble and a little noise.
std::vector<int> recorded(int count)
{
    // A fixed-seed linear congruential generator makes the noise, so every run gets the same
    // samples: two sines of amplitude 20000 and 6000 plus noise in -200..199.
    std::vector<int> samples(static_cast<std::size_t>(count));
    unsigned noise = 12345;
    for (int i = 0; i < count; ++i) {
        noise = noise * 1103515245u + 12345u;
        samples[std::size_t(i)] = int(20000 * std::sin(i / 300.0) + 6000 * std::sin(i / 17.0) +
                                      int(noise >> 16) % 400 - 200);
    }
    return samples;
}

// The same points' curve over their whole extent.
std::vector<int> curveOf(const PathPoints& points, std::vector<int> samples)
{
    // Draws over one span from the first point to the last, on the copy taken by value, so the
    // caller's samples stay as they were.
    PointEditing::draw(points, {{points.front().index, points.back().index}}, samples);
    return samples;
}

// Scales a sample difference by FunscriptRestPosition / FunscriptMovementLimit, so it can be
// compared with the exporter's error bound.
double positionUnits(int samples)
{
    return std::abs(samples) * double(SDK::FunscriptRestPosition) / SDK::FunscriptMovementLimit;
}

} // namespace

// Each case lays its points on a 14-sample background, applies the edit, and draws only the edit's
// spans. Only the samples in written may change. For example, inserting {4, 400} between {0, 0}
// and {10, 0} rises 100 per sample to 400, then falls over six samples to 333, 267, 200 and so on,
// rounded to the nearest.
TEST(PointEditing, EditsRewriteTheSegmentsAroundThePointsAndNothingElse)
{
    const PathPoints three{{2, 0}, {6, 400}, {10, 0}};
    const struct
    {
        const char* what;
        PathPoints points;
        std::function<PointEdit(const PathPoints&)> edit;
        PathPoints pointsAfter;
        std::map<int, int> written; // every sample that changes, with its new value
    } cases[] = {
        {"insert between two points",
         {{0, 0}, {10, 0}},
         [](const PathPoints& p) {
             return PointEditing::insert(p, {4, 400});
         },
         {{0, 0}, {4, 400}, {10, 0}},
         {{0, 0},
          {1, 100},
          {2, 200},
          {3, 300},
          {4, 400},
          {5, 333},
          {6, 267},
          {7, 200},
          {8, 133},
          {9, 67},
          {10, 0}}},
        {"insert after the last point: the line to it only",
         three,
         [](const PathPoints& p) {
             return PointEditing::insert(p, {13, -300});
         },
         {{2, 0}, {6, 400}, {10, 0}, {13, -300}},
         {{10, 0}, {11, -100}, {12, -200}, {13, -300}}},
        {"insert on a point takes its value",
         three,
         [](const PathPoints& p) {
             return PointEditing::insert(p, {6, -400});
         },
         {{2, 0}, {6, -400}, {10, 0}},
         {{2, 0},
          {3, -100},
          {4, -200},
          {5, -300},
          {6, -400},
          {7, -300},
          {8, -200},
          {9, -100},
          {10, 0}}},
        {"insert beyond the value range is clamped",
         {{0, 0}, {2, 0}},
         [](const PathPoints& p) {
             return PointEditing::insert(p, {1, 90000});
         },
         {{0, 0}, {1, 32767}, {2, 0}},
         {{0, 0}, {1, 32767}, {2, 0}}},
        {"move in time and value",
         three,
         [](const PathPoints& p) {
             // The last argument, 14, is the track's sample count, which bounds moves past the
             // last point.
             return PointEditing::move(p, 1, {4, 800}, 14);
         },
         {{2, 0}, {4, 800}, {10, 0}},
         {{2, 0}, {3, 400}, {4, 800}, {5, 667}, {6, 533}, {7, 400}, {8, 267}, {9, 133}, {10, 0}}},
        {"a move stops beside the neighbour",
         three,
         [](const PathPoints& p) {
             return PointEditing::move(p, 1, {40, 900}, 14);
         },
         {{2, 0}, {9, 900}, {10, 0}},
         {{2, 0}, {3, 129}, {4, 257}, {5, 386}, {6, 514}, {7, 643}, {8, 771}, {9, 900}, {10, 0}}},
        {"the first point moved right leaves what it passed over",
         three,
         [](const PathPoints& p) {
             // Samples 2 and 3, which the first point left, keep their values: nothing is drawn
             // before the new first point.
             return PointEditing::move(p, 0, {4, 200}, 14);
         },
         {{4, 200}, {6, 400}, {10, 0}},
         {{4, 200}, {5, 300}, {6, 400}}},
        {"the last point moves within the track",
         three,
         [](const PathPoints& p) {
             // Index 99 stops at 13, the last sample of 14.
             return PointEditing::move(p, 2, {99, 0}, 14);
         },
         {{2, 0}, {6, 400}, {13, 0}},
         {{6, 400}, {7, 343}, {8, 286}, {9, 229}, {10, 171}, {11, 114}, {12, 57}, {13, 0}}},
        {"selected neighbours move together in time and value",
         {{2, 0}, {5, 300}, {7, 300}, {11, 0}},
         [](const PathPoints& p) {
             return PointEditing::moveTogether(p, {1, 2}, {1, 300}, 14);
         },
         {{2, 0}, {6, 600}, {8, 600}, {11, 0}},
         {{3, 150}, {4, 300}, {5, 450}, {6, 600}, {7, 600}, {8, 600}, {9, 400}, {10, 200}}},
        {"the whole group stops where one of it meets a point that stays",
         {{2, 0}, {4, 100}, {6, 400}, {8, 100}, {12, 0}},
         [](const PathPoints& p) {
             // Point 1 may move only one sample before meeting the point at 6, so the whole group
             // moves by 1: 4 to 5 and 8 to 9, with values unchanged.
             return PointEditing::moveTogether(p, {1, 3}, {5, 0}, 14);
         },
         {{2, 0}, {5, 100}, {6, 400}, {9, 100}, {12, 0}},
         {{3, 33}, {4, 67}, {5, 100}, {7, 300}, {8, 200}, {9, 100}, {10, 67}, {11, 33}}},
        {"the whole group stops where one of it reaches the value range's end",
         {{0, 0}, {3, 32000}, {6, -100}, {9, 0}},
         [](const PathPoints& p) {
             // 32000 + 2000 would pass 32767, so both points move by 767 only, and -100 becomes
             // 667.
             return PointEditing::moveTogether(p, {1, 2}, {0, 2000}, 14);
         },
         {{0, 0}, {3, 32767}, {6, 667}, {9, 0}},
         {{1, 10922},
          {2, 21845},
          {3, 32767},
          {4, 22067},
          {5, 11367},
          {6, 667},
          {7, 445},
          {8, 222}}},
        {"a group ending in the last point stops at the track's end",
         three,
         [](const PathPoints& p) {
             // The last point can go from 10 only to 13, so the group moves by 3 and point 1 goes
             // from 6 to 9.
             return PointEditing::moveTogether(p, {1, 2}, {5, 0}, 14);
         },
         {{2, 0}, {9, 400}, {13, 0}},
         {{3, 57},
          {4, 114},
          {5, 171},
          {6, 229},
          {7, 286},
          {8, 343},
          {9, 400},
          {10, 300},
          {11, 200},
          {12, 100},
          {13, 0}}},
        {"remove joins the neighbours",
         three,
         [](const PathPoints& p) { return PointEditing::remove(p, {1}); },
         {{2, 0}, {10, 0}},
         {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}},
        {"remove two neighbours at once",
         {{0, 0}, {3, 900}, {5, -900}, {8, 800}},
         [](const PathPoints& p) {
             // Indices may come in any order, and 7, which names no point, is ignored.
             return PointEditing::remove(p, {2, 1, 7});
         },
         {{0, 0}, {8, 800}},
         {{0, 0}, {1, 100}, {2, 200}, {3, 300}, {4, 400}, {5, 500}, {6, 600}, {7, 700}, {8, 800}}},
        {"remove the first point leaves the samples",
         three,
         [](const PathPoints& p) { return PointEditing::remove(p, {0}); },
         {{6, 400}, {10, 0}},
         {{6, 400}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The segments the edit does not touch are not straight: a stray write would show.
        std::vector<int> samples = background(14);
        for (const PathPoint& p : c.points)
            samples[std::size_t(p.index)] = p.value;
        const std::vector<int> before = samples;
        const PointEdit edit = c.edit(c.points);
        EXPECT_EQ(edit.points, c.pointsAfter);
        PointEditing::draw(edit.points, edit.spans, samples);
        std::vector<int> expected = before;
        for (const auto& [index, value] : c.written)
            expected[std::size_t(index)] = value;
        EXPECT_EQ(samples, expected);
    }
    // Edits that change nothing rewrite nothing.
    EXPECT_FALSE(PointEditing::insert(three, {6, 400}).changes());
    EXPECT_FALSE(PointEditing::move(three, 1, {6, 400}, 14).changes());
    EXPECT_FALSE(PointEditing::move(three, 7, {6, 400}, 14).changes());
    EXPECT_FALSE(PointEditing::moveTogether(three, {7}, {1, 100}, 14).changes());
    EXPECT_FALSE(PointEditing::moveTogether(three, {0, 1, 2}, {0, 0}, 14).changes());
    EXPECT_FALSE(PointEditing::remove(three, {5}).changes());
}

// Derived points must start at first and end at last, or at the last sample when last is beyond
// it, and there must be fewer than a quarter as many points as samples. Their curve must stay
// within the exporter's bound at every sample, with 1e-4 allowed for rounding. A start past the
// data, or no data, gives no points.
TEST(PointEditing, DerivedPointsHoldEverySampleWithinTheExportersBound)
{
    const std::vector<int> samples = recorded(6000);
    for (const auto& [first, last] : {std::pair{0, 5999}, {1234, 4321}, {5990, 9000}}) {
        SCOPED_TRACE(first);
        const PathPoints points = PointEditing::derive(samples, first, last);
        ASSERT_GE(points.size(), 2u);
        EXPECT_EQ(points.front().index, first);
        EXPECT_EQ(points.back().index, std::min(last, 5999));
        EXPECT_LT(points.size(), samples.size() / 4); // a path becomes editable points
        const std::vector<int> curve = curveOf(points, samples);
        for (int i = first; i <= points.back().index; ++i)
            ASSERT_LE(positionUnits(curve[std::size_t(i)] - samples[std::size_t(i)]),
                      SDK::FunscriptExportErrorBound + 1e-4)
                << i;
    }
    EXPECT_TRUE(PointEditing::derive(samples, 7000, 8000).empty());
    EXPECT_TRUE(PointEditing::derive({}, 0, 10).empty());
}

// The index is taken at 10 ms per sample, moved to the nearest frame time, and turned back into an
// index. For example, index 6 at 24 Hz is 60 ms, the nearest frame is at 41.7 ms, and that gives
// index 4. A frame rate of zero or less leaves the index as it is.
TEST(PointEditing, SnapsToTheNearestVideoFrame)
{
    const struct
    {
        int index;
        double frameRateHz;
        int snapped;
    } cases[] = {
        {3, 25.0, 4}, // 30 ms: the frame at 40 ms
        {1, 25.0, 0}, // 10 ms: the frame at 0
        {6, 24.0, 4}, // 60 ms: the frame at 41.7 ms
        {7, 24.0, 8}, // 70 ms: the frame at 83.3 ms
        {7, 0.0, 7},  // no frame rate known: the sample itself
        {7, -1.0, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointEditing::snapToFrame(c.index, 10, c.frameRateHz), c.snapped)
            << c.index << " at " << c.frameRateHz;
}

class PointEditSteps : public ::testing::Test
{
protected:
    // Track 1 gets a different pattern and is never edited, so a write into the wrong track would
    // show.
    void SetUp() override
    {
        m_storage->setSampleCount(3000);
        m_storage->createTrack(0);
        m_storage->createTrack(1);
        setSamples(*m_storage, 0, recorded(3000));
        setSamples(*m_storage, 1, background(3000));
    }

    // Derives the track's points over first..last and makes a few edits, one step each.
    std::vector<PathPoints> editRecordedRange(int first, int last)
    {
        const std::vector<int> samples = samplesOf(*m_storage, 0);
        // The derived points go into the shared PointTracks the effects edit. steps[0] is that
        // state, and each later entry is the state after one step.
        m_points->setPoints(0, PointEditing::derive(samples, first, last));
        std::vector<PathPoints> steps{m_points->points(0)};
        // Pushing the effect applies it, which updates m_points, so points(0) read right after is
        // the new state. p refers to the same points, so each edit starts from what the step
        // before left.
        const auto step = [&](PointEdit edit) {
            m_history.push(std::make_unique<PointEditEffect>(*m_storage, m_points, 0, edit));
            steps.push_back(m_points->points(0));
        };
        const PathPoints& p = m_points->points(0);
        // One insert near the middle at 31000, one move of point 3 two samples right to -20000,
        // and one removal of points 5, 6 and 9: three steps in all.
        step(PointEditing::insert(p, {(first + last) / 2 + 1, 31000}));
        step(PointEditing::move(p, 3, {p[3].index + 2, -20000}, 3000));
        step(PointEditing::remove(p, {5, 6, 9}));
        return steps;
    }

    std::unique_ptr<SDK::ITrackStorage> m_storage = SDK::createBareTrackStorage();
    std::shared_ptr<PointTracks> m_points = std::make_shared<PointTracks>();
    EffectManager m_history;
};

// Only the derived range 1000..2000 may change. Three undos give back the points of steps 2, 1 and
// 0 and the original samples exactly. Three redos give steps 1 to 3 and the edited samples, and
// track 1 never changes.
TEST_F(PointEditSteps, UndoAndRedoGiveBackSamplesAndPointsExactly)
{
    const std::vector<int> original = samplesOf(*m_storage, 0);
    const std::vector<int> other = samplesOf(*m_storage, 1);
    const std::vector<PathPoints> steps = editRecordedRange(1000, 2000);
    const std::vector<int> edited = samplesOf(*m_storage, 0);
    ASSERT_NE(edited, original);
    // Outside the derived range nothing changed.
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 1000, edited.begin()));
    EXPECT_TRUE(std::equal(original.begin() + 2001, original.end(), edited.begin() + 2001));

    for (int k = 2; k >= 0; --k) {
        m_history.undo();
        EXPECT_EQ(m_points->points(0), steps[std::size_t(k)]) << k;
    }
    EXPECT_EQ(samplesOf(*m_storage, 0), original);
    EXPECT_FALSE(m_history.canUndo());
    for (int k = 1; k <= 3; ++k) {
        m_history.redo();
        EXPECT_EQ(m_points->points(0), steps[std::size_t(k)]) << k;
    }
    EXPECT_EQ(samplesOf(*m_storage, 0), edited);
    EXPECT_EQ(samplesOf(*m_storage, 1), other);
}

// The edited path goes through a native file and back unchanged. Only the inserted and the moved
// point are absent from the derived points, and both lie exactly on the reloaded samples. The
// edited points' curve keeps within the exporter's bound with no tolerance, and a fresh derive
// keeps within it with 1e-4 allowed.
TEST_F(PointEditSteps, AnEditedPathSavesAndReloadsAsEdited)
{
    const std::vector<int> original = samplesOf(*m_storage, 0);
    const std::vector<PathPoints> steps = editRecordedRange(0, 2999);
    const std::vector<int> edited = samplesOf(*m_storage, 0);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("edited.sph"));
    QString error;
    ASSERT_TRUE(SDK::saveMotionPathFile(path, *m_storage, &error)) << qPrintable(error);
    auto reloaded = SDK::createBareTrackStorage();
    ASSERT_TRUE(SDK::loadMotionPathFile(path, *reloaded, &error)) << qPrintable(error);
    const std::vector<int> samples = samplesOf(*reloaded, 0);
    EXPECT_EQ(samples, edited);
    // The points put there by hand are on the path, and all of it is within the exporter's
    // bound of the points' curve, as derived; deriving the reloaded path again holds it as
    // closely.
    const PathPoints& points = steps.back();
    int placed = 0;
    for (const PathPoint& p : points) {
        const PathPoints& derived = steps.front();
        if (std::find(derived.begin(), derived.end(), p) != derived.end())
            continue;
        EXPECT_EQ(samples[std::size_t(p.index)], p.value) << p.index;
        ++placed;
    }
    EXPECT_EQ(placed, 2); // the inserted and the moved point
    const std::vector<int> curve = curveOf(points, samples);
    const std::vector<int> derivedCurve = curveOf(PointEditing::derive(samples, 0, 2999), samples);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_LE(positionUnits(curve[i] - samples[i]), SDK::FunscriptExportErrorBound) << i;
        ASSERT_LE(positionUnits(derivedCurve[i] - samples[i]),
                  SDK::FunscriptExportErrorBound + 1e-4)
            << i;
    }
    EXPECT_NE(samples, original);
}
