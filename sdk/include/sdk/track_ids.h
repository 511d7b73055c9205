#pragma once
// Track identifiers, their display names and the names of the joystick input axes.
#include <QMap>
#include <QString>

namespace SDK {

enum TrackId : int
{
    DownUpMovement = 0,
    RearFrontRotation = 1,
    LeftRightRotation = 2,
    LeftRightHorizontalRotation = 3,
    LeftRightMovement = 4,
    RearFrontMovement = 5,
    Triggers = 6,
    NoTrack = 7,
};

constexpr int FirstMovementTrack = DownUpMovement;
constexpr int LastMovementTrack = RearFrontMovement;

constexpr bool isMovementTrack(int id)
{
    return id >= FirstMovementTrack && id <= LastMovementTrack;
}

// Translated display name of a track ("Down-Up Movement", ..., "None"); identifiers outside
// 0..7 give an empty string.
QString trackDisplayName(int id);
// Identifier -> translated display name, for 0..7.
QMap<int, QString> trackDisplayNames();

constexpr int InputAxisCount = 8;   // 0 "X" .. 7 "Slider 2"
constexpr int UnknownInputAxis = 8; // and any other value: no axis

// Translated name of an input axis ("X", "Y", ..., "Slider 2"); anything else is "Unknown".
QString inputAxisName(int axis);
// Axis index -> translated name, for 0..8.
QMap<int, QString> inputAxisNames();

} // namespace SDK
