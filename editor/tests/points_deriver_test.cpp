// Points derived on the worker reach the tool only when no newer request (or a change of the
// path) overtook them.
#include "editor/points_deriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "editor_points_deriver_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

std::vector<int> wave(int count, double period, int amplitude)
{
    std::vector<int> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<int>(amplitude * std::sin(i * 2 * M_PI / period));
    return samples;
}

bool samePoints(const PathPoints& a, const PathPoints& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](PathPoint x, PathPoint y) {
        return x.index == y.index && x.value == y.value;
    });
}

// Runs the event loop until `done` or a few seconds passed.
template <typename Done> void waitFor(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        app().processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(PointsDeriver, OnlyTheNewestRequestsPointsArriveWhateverOvertookTheOthers)
{
    app();
    // A long busy track first (still deriving when the next request comes), then what an edit
    // or a change of the path brings: the first derive's points must never show.
    const std::vector<int> old = wave(600000, 37, 30000);
    const std::vector<int> newer = wave(5000, 900, 20000);
    const PathPoints wanted = PointEditing::derive(newer, 100, 4000);
    const struct
    {
        const char* name;
        bool supersedeFirst; // the path changed (supersede) before the new request
    } cases[] = {{"overtaken by a request", false}, {"superseded, then requested", true}};
    for (const auto& test : cases) {
        std::vector<std::vector<PointsDeriver::Derived>> deliveries;
        PointsDeriver deriver(
            [&](std::vector<PointsDeriver::Derived> derived) { deliveries.push_back(derived); });
        deriver.request({{3, old}}, 0, -1);
        if (test.supersedeFirst) {
            deriver.supersede();
            EXPECT_FALSE(deriver.isPending()) << test.name;
        }
        deriver.request({{3, newer}, {4, newer}}, 100, 4000);
        EXPECT_TRUE(deriver.isPending()) << test.name;
        waitFor([&] { return !deliveries.empty(); });
        app().processEvents(); // anything late would come now
        ASSERT_EQ(deliveries.size(), 1u) << test.name;
        ASSERT_EQ(deliveries[0].size(), 2u) << test.name;
        EXPECT_EQ(deliveries[0][0].trackId, 3) << test.name;
        EXPECT_EQ(deliveries[0][1].trackId, 4) << test.name;
        EXPECT_TRUE(samePoints(deliveries[0][0].points, wanted)) << test.name;
        EXPECT_FALSE(deriver.isPending()) << test.name;
    }
}

TEST(PointsDeriver, ASupersededDeriveAndOneUnderWayAtTheEndDeliverNothing)
{
    app();
    int delivered = 0;
    {
        PointsDeriver deriver([&](std::vector<PointsDeriver::Derived>) { ++delivered; });
        deriver.request({{1, wave(200000, 50, 30000)}}, 0, -1);
        deriver.supersede();
        // Long enough for the worker to finish and post what it found.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 1500)
            app().processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(delivered, 0);
        deriver.request({{1, wave(600000, 37, 30000)}}, 0, -1);
    } // destroyed under way: waits for the worker, delivers nothing
    app().processEvents();
    EXPECT_EQ(delivered, 0);
}
