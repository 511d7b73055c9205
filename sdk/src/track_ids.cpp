/*
 * Supplies translated display names for track ids and joystick input axes. The tables only mark
 * strings for translation; each lookup translates in the SDK context. Track names are indexed by
 * id from DownUpMovement to NoTrack, axis names by axis number, with a last entry for unknown
 * axes.
 */
#include "sdk/track_ids.h"

#include <QCoreApplication>

namespace SDK {
namespace {

const char* const TrackNames[] = {
    QT_TRANSLATE_NOOP("SDK", "Down-Up Movement"),
    QT_TRANSLATE_NOOP("SDK", "Rear-Front Rotation"),
    QT_TRANSLATE_NOOP("SDK", "Left-Right Rotation"),
    QT_TRANSLATE_NOOP("SDK", "Left-Right Horizontal Rotation"),
    QT_TRANSLATE_NOOP("SDK", "Left-Right Movement"),
    QT_TRANSLATE_NOOP("SDK", "Rear-Front Movement"),
    QT_TRANSLATE_NOOP("SDK", "Triggers"),
    QT_TRANSLATE_NOOP("SDK", "None"),
};

const char* const AxisNames[] = {
    QT_TRANSLATE_NOOP("SDK", "X"),        QT_TRANSLATE_NOOP("SDK", "Y"),
    QT_TRANSLATE_NOOP("SDK", "Z"),        QT_TRANSLATE_NOOP("SDK", "RX"),
    QT_TRANSLATE_NOOP("SDK", "RY"),       QT_TRANSLATE_NOOP("SDK", "RZ"),
    QT_TRANSLATE_NOOP("SDK", "Slider 1"), QT_TRANSLATE_NOOP("SDK", "Slider 2"),
    QT_TRANSLATE_NOOP("SDK", "Unknown"),
};

QString translated(const char* text)
{
    return QCoreApplication::translate("SDK", text);
}

} // namespace

QString trackDisplayName(int id)
{
    // Ids outside the table give an empty string instead of a read past its end.
    if (id < DownUpMovement || id > NoTrack)
        return QString();
    return translated(TrackNames[id]);
}

QMap<int, QString> trackDisplayNames()
{
    QMap<int, QString> names;
    for (int id = DownUpMovement; id <= NoTrack; ++id)
        names.insert(id, trackDisplayName(id));
    return names;
}

QString inputAxisName(int axis)
{
    // An out-of-range axis is shown under the Unknown name rather than rejected.
    if (axis < 0 || axis >= InputAxisCount)
        axis = UnknownInputAxis;
    return translated(AxisNames[axis]);
}

QMap<int, QString> inputAxisNames()
{
    QMap<int, QString> names;
    // The loop runs through UnknownInputAxis itself, so the Unknown name is in the map too.
    for (int axis = 0; axis <= UnknownInputAxis; ++axis)
        names.insert(axis, inputAxisName(axis));
    return names;
}

} // namespace SDK
