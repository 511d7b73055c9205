#pragma once
// Colours of the track rows.
#include <QColor>

namespace PlotColours {

inline QColor grid()
{
    return QColor(60, 60, 60, 200);
}
inline QColor selection()
{
    return QColor(60, 60, 150, 100);
}
// A dark gray: the track's line stays readable on it.
inline QColor recorded()
{
    return QColor(70, 70, 70);
}
inline QColor cursor()
{
    return QColor(Qt::lightGray);
}
inline QColor movement()
{
    return QColor(80, 220, 120);
}
// One per trigger channel 0..7, told apart on black.
QColor triggerChannel(int channel);

} // namespace PlotColours
