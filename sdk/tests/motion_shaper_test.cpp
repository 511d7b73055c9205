// The shaping stage: what passes unchanged, and that every larger step becomes a ramp that keeps
// both limits and arrives on the target.
#include "sdk/motion_shaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using SDK::AxisLimits;
using SDK::MotionShaper;
using SDK::TelemetryRecord;

constexpr double kPeriodS = 0.010;

TelemetryRecord recordWith(float value, std::uint8_t triggers = 0)
{
    TelemetryRecord r{};
    for (int axis = 0; axis < SDK::ShapedAxisCount; ++axis)
        SDK::setMovementField(r, axis, value + float(axis)); // each axis its own value
    r.triggers = triggers;
    return r;
}

SDK::ShapingLimits allAxes(AxisLimits limits)
{
    SDK::ShapingLimits all;
    all.axes.fill(limits);
    return all;
}

// A limit of 0 is no limit.
double orNone(double limit)
{
    return limit > 0 ? limit : HUGE_VAL;
}

// One axis driven through a list of targets (one per pass); checks the limits at every pass and
// returns the positions put out.
std::vector<double> drive(double start, const std::vector<double>& targets, AxisLimits limits,
                          double elapsedS = kPeriodS)
{
    std::vector<double> out;
    double position = start;
    double speed = 0;
    bool following = true;
    for (double target : targets) {
        const double before = speed;
        const double next =
            MotionShaper::stepAxis(position, speed, following, target, limits, elapsedS);
        const double tolerance = 1e-9 * (1.0 + std::fabs(next));
        EXPECT_LE(std::fabs(next - position), orNone(limits.maxSpeed) * elapsedS + tolerance)
            << "speed limit at pass " << out.size();
        EXPECT_LE(std::fabs(speed - before), orNone(limits.maxAcceleration) * elapsedS + 1e-9)
            << "acceleration limit at pass " << out.size();
        position = next;
        out.push_back(next);
    }
    return out;
}

std::vector<double> hold(double target, int passes)
{
    return std::vector<double>(std::size_t(passes), target);
}

const AxisLimits kLimits{20000.0, 100000.0}; // per second, per second squared

TEST(MotionShaper, StepsWithinTheLimitsPassUnchangedAndAtOnce)
{
    struct Case
    {
        const char* what;
        double from;
        double to;
        double elapsedS;
    };
    const Case cases[] = {
        {"no change", 1234, 1234, kPeriodS},
        {"small step up", 0, 9, kPeriodS}, // 900/s, speed change 900/s < 1000/s
        {"small step down", -500, -509.5, kPeriodS},
        {"longer pass, larger step", 0, 39, 0.020}, // 1950/s < 2000/s allowed change
        {"no limits at all", 0, 32768, kPeriodS},
    };
    for (const Case& c : cases) {
        const AxisLimits limits =
            std::string(c.what) == "no limits at all" ? AxisLimits{} : kLimits;
        double speed = 0;
        bool following = true;
        const double next =
            MotionShaper::stepAxis(c.from, speed, following, c.to, limits, c.elapsedS);
        EXPECT_EQ(next, c.to) << c.what;
    }

    // A whole path within the limits comes out bit for bit, triggers and flag included.
    MotionShaper shaper;
    shaper.setLimits(allAxes(kLimits));
    shaper.hold(recordWith(1000));
    for (int pass = 0; pass < 200; ++pass) {
        // A wave of amplitude 1000 at 1 Hz from rest: at most 6283/s and 39478/s².
        TelemetryRecord target = recordWith(
            float(std::round(1000 * std::cos(2 * M_PI * pass * kPeriodS))), std::uint8_t(pass));
        target.flag = 3;
        TelemetryRecord out{};
        EXPECT_TRUE(shaper.step(target, kPeriodS, out)) << pass;
        EXPECT_EQ(std::memcmp(&out, &target, sizeof out), 0) << pass;
    }
}

TEST(MotionShaper, LargeStepsBecomeRampsThatKeepTheLimitsAndArrive)
{
    struct Case
    {
        const char* what;
        double from;
        double to;
        AxisLimits limits;
    };
    const Case cases[] = {
        {"seek into a deflected scene", 0, 20000, kLimits},
        {"full travel down", 32768, -32768, kLimits},
        {"short hop, acceleration bound", 0, 300, kLimits},
        {"speed limit only", 0, 5000, {20000, 0}},
        {"acceleration limit only", 0, 5000, {0, 100000}},
        {"gentle preset", -10000, 10000, {8000, 20000}},
    };
    for (const Case& c : cases) {
        const std::vector<double> out = drive(c.from, hold(c.to, 1000), c.limits);
        SCOPED_TRACE(c.what);
        EXPECT_NE(out.front(), c.to); // not at once
        EXPECT_EQ(out.back(), c.to);  // but exactly in the end
        for (double p : out) {        // never beyond it
            EXPECT_LE(std::fabs(p - c.from), std::fabs(c.to - c.from) + 1e-9);
        }
        // And without dawdling: arrival within the time an ideal ramp needs plus a few passes.
        const double distance = std::fabs(c.to - c.from);
        const double v = orNone(c.limits.maxSpeed), a = orNone(c.limits.maxAcceleration);
        const double idealS =
            distance * a < v * v ? 2 * std::sqrt(distance / a) : distance / v + v / a;
        std::size_t arrived = 0;
        while (out[arrived] != c.to)
            ++arrived;
        EXPECT_LE(double(arrived) * kPeriodS, idealS + 5 * kPeriodS);
    }
}

TEST(MotionShaper, ReversalMidRampBrakesTurnsAndArrives)
{
    std::vector<double> targets = hold(15000, 30); // still accelerating upwards
    const std::vector<double> back = hold(-15000, 400);
    targets.insert(targets.end(), back.begin(), back.end());
    const std::vector<double> out = drive(0, targets, kLimits);
    EXPECT_LT(out[29], 15000);
    EXPECT_GT(out[31], out[29]); // it cannot turn at once
    EXPECT_EQ(out.back(), -15000);
}

TEST(MotionShaper, TriggersPassUntouchedDuringARamp)
{
    MotionShaper shaper;
    shaper.setLimits(allAxes(kLimits));
    shaper.hold(recordWith(0));
    for (int pass = 0; pass < 5; ++pass) {
        TelemetryRecord target = recordWith(30000, std::uint8_t(1u << pass));
        target.flag = 1;
        TelemetryRecord out{};
        EXPECT_FALSE(shaper.step(target, kPeriodS, out));
        EXPECT_EQ(out.triggers, target.triggers);
        EXPECT_EQ(out.flag, 1);
        EXPECT_LT(float(out.downUpMovement), 30000.0f);
    }
}

TEST(MotionShaper, NoTimeNoMovement)
{
    for (double elapsedS : {0.0, -0.01, std::nan("")}) {
        double speed = 5;
        bool following = true;
        EXPECT_EQ(MotionShaper::stepAxis(100, speed, following, 200, kLimits, elapsedS), 100);
    }
}

} // namespace
