#pragma once
// Times as an author reads them on the ruler and in the readouts: mm:ss (h:mm:ss on paths of an
// hour or more), then tenths and hundredths of a second as the zoom deepens.
#include <QString>
#include <QtGlobal>

#include <functional>

enum class TimePrecision
{
    Seconds,
    Tenths,
    Hundredths
};

QString formatTime(qint64 ms, TimePrecision precision, bool withHours);

// The ruler's spacing: a labelled tick every stepMs, a small one every minorMs.
struct RulerScale
{
    qint64 stepMs;
    qint64 minorMs;
    TimePrecision precision;
};

// The finest spacing whose labels (as wide as labelWidthPx says, gap included) never overlap at
// msPerPixel; never finer than one sample (intervalMs).
RulerScale chooseRulerScale(double msPerPixel, qint64 intervalMs,
                            const std::function<int(TimePrecision)>& labelWidthPx);
