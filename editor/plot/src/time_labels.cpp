/*
 * Formats times in milliseconds as clock text. It also picks the ruler's spacing from a fixed
 * ladder of steps, each paired with its small-tick spacing and the precision its labels need.
 */
#include "time_labels.h"

#include <QLatin1Char>

#include <algorithm>
#include <iterator>

QString formatTime(qint64 ms, TimePrecision precision, bool withHours)
{
    // Negative times are clamped to zero before formatting.
    const qint64 clamped = std::max<qint64>(ms, 0);
    const qint64 totalSeconds = clamped / 1000;
    // With hours, minutes wrap at 60; without them, minutes keep counting. For example, 3,725,000
    // ms reads 1:02:05 with hours and 62:05 without.
    const qint64 minutes = withHours ? totalSeconds / 60 % 60 : totalSeconds / 60;
    QString text = withHours ? QStringLiteral("%1:%2:%3")
                                   .arg(totalSeconds / 3600)
                                   .arg(minutes, 2, 10, QLatin1Char('0'))
                                   .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'))
                             : QStringLiteral("%1:%2")
                                   .arg(minutes, 2, 10, QLatin1Char('0'))
                                   .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
    // Tenths add one digit and hundredths two, zero-padded and truncated rather than rounded. For
    // example, 1,234 ms gives 00:01.2 or 00:01.23.
    if (precision == TimePrecision::Tenths)
        text += QStringLiteral(".%1").arg(clamped % 1000 / 100);
    else if (precision == TimePrecision::Hundredths)
        text += QStringLiteral(".%1").arg(clamped % 1000 / 10, 2, 10, QLatin1Char('0'));
    return text;
}

RulerScale chooseRulerScale(double msPerPixel, qint64 intervalMs,
                            const std::function<int(TimePrecision)>& labelWidthPx)
{
    static const RulerScale scales[] = {
        {10, 10, TimePrecision::Hundredths},       {20, 10, TimePrecision::Hundredths},
        {50, 10, TimePrecision::Hundredths},       {100, 20, TimePrecision::Tenths},
        {200, 100, TimePrecision::Tenths},         {500, 100, TimePrecision::Tenths},
        {1000, 200, TimePrecision::Seconds},       {2000, 1000, TimePrecision::Seconds},
        {5000, 1000, TimePrecision::Seconds},      {10000, 2000, TimePrecision::Seconds},
        {15000, 5000, TimePrecision::Seconds},     {30000, 10000, TimePrecision::Seconds},
        {60000, 10000, TimePrecision::Seconds},    {120000, 60000, TimePrecision::Seconds},
        {300000, 60000, TimePrecision::Seconds},   {600000, 120000, TimePrecision::Seconds},
        {900000, 300000, TimePrecision::Seconds},  {1800000, 600000, TimePrecision::Seconds},
        {3600000, 600000, TimePrecision::Seconds}, {7200000, 1800000, TimePrecision::Seconds},
    };
    for (const RulerScale& scale : scales) {
        // Steps shorter than one sample interval are skipped.
        if (scale.stepMs < intervalMs)
            continue;
        // A step is taken once it spans at least a label's width in pixels. For example, at 5 ms
        // per pixel with 60-pixel labels, 200 ms spans 40 pixels and fails, while 500 ms spans 100
        // and is chosen.
        if (static_cast<double>(scale.stepMs) / msPerPixel >= labelWidthPx(scale.precision))
            return scale;
    }
    // Longer than any path the storage can hold: whole hours.
    const RulerScale& widest = *std::prev(std::end(scales));
    // Past the ladder, the step is a whole multiple of the widest step, one more than the label
    // width needs. For example, a label spanning 1.5 widest steps gives 2 × 7,200,000 ms. Minor
    // equals step, so no small ticks are drawn.
    const double hours = static_cast<double>(labelWidthPx(TimePrecision::Seconds)) * msPerPixel /
                         static_cast<double>(widest.stepMs);
    const qint64 step = widest.stepMs * std::max<qint64>(1, static_cast<qint64>(hours) + 1);
    return {step, step, TimePrecision::Seconds};
}
