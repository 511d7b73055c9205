// Times as the ruler and the readouts write them, and the ruler's spacing: labels never closer
// than their width, finer as the zoom deepens, never finer than a sample.
#include "time_labels.h"

#include <gtest/gtest.h>

TEST(TimeLabels, FormatsByPrecisionAndPathLength)
{
    const struct
    {
        qint64 ms;
        TimePrecision precision;
        bool hours;
        const char* text;
    } cases[] = {
        {0, TimePrecision::Seconds, false, "00:00"},
        {83450, TimePrecision::Seconds, false, "01:23"},
        {83450, TimePrecision::Tenths, false, "01:23.4"},
        {83459, TimePrecision::Hundredths, false, "01:23.45"},
        {600000 * 9 + 5, TimePrecision::Hundredths, false, "90:00.00"},
        {3 * 3600000 + 83450, TimePrecision::Seconds, true, "3:01:23"},
        {83450, TimePrecision::Hundredths, true, "0:01:23.45"},
        {-5, TimePrecision::Seconds, false, "00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatTime(c.ms, c.precision, c.hours), QString::fromUtf8(c.text)) << c.ms;
}

TEST(TimeLabels, RulerSpacingLeavesRoomForEveryLabel)
{
    // Labels 40 px wide in seconds, 60 px with hundredths.
    const auto width = [](TimePrecision precision) {
        return precision == TimePrecision::Seconds  ? 40
               : precision == TimePrecision::Tenths ? 50
                                                    : 60;
    };
    const struct
    {
        double msPerPixel;
        qint64 intervalMs;
        qint64 stepMs;
        TimePrecision precision;
    } cases[] = {
        {0.15, 10, 10, TimePrecision::Hundredths},       // 66 px a sample
        {0.2, 10, 20, TimePrecision::Hundredths},        // 10 ms would be 50 px
        {0.2, 40, 50, TimePrecision::Hundredths},        // never finer than a sample
        {5, 10, 500, TimePrecision::Tenths},             // 200 ms would be 40 px
        {30, 10, 2000, TimePrecision::Seconds},          // 1 s would be 33 px
        {6750, 10, 300000, TimePrecision::Seconds},      // three hours over 1600 px
        {1e6, 10, 3600000 * 12, TimePrecision::Seconds}, // beyond the table: whole two hours
    };
    for (const auto& c : cases) {
        const RulerScale scale = chooseRulerScale(c.msPerPixel, c.intervalMs, width);
        EXPECT_EQ(scale.stepMs, c.stepMs) << c.msPerPixel;
        EXPECT_EQ(scale.precision, c.precision) << c.msPerPixel;
        EXPECT_GE(static_cast<double>(scale.stepMs) / c.msPerPixel, width(scale.precision));
        EXPECT_EQ(scale.stepMs % scale.minorMs, 0);
    }
}
