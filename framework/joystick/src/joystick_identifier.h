#pragma once
// Which attached device an identifier names, and which number a pad gets: plain rules over a
// snapshot of the attached devices. The SDL back-end supplies the snapshots.
#include "ostra/joystick.h"

#include <QString>
#include <QUuid>
#include <QVector>

#include <array>

namespace Ostra {

// One attached device, as the back-end enumerates it.
struct AttachedJoystick
{
    QUuid model;    // SDL's GUID (bus, maker, product, version, name): equal for two of a kind
    QString path;   // the system's device path; empty when the back-end has none
    int instanceId; // one per connection: a device plugged in again gets a new one
};

// "{GUID}" names the first attached device of that model (the form stored before two of a kind
// could be told apart), "{GUID}@path" the one at that device path and "{GUID}#n" the n-th of that
// model in enumeration order, counted from 0.
struct JoystickIdentifier
{
    QUuid model;
    QString path;  // non-empty: the device at this path
    int order = 0; // without a path: the position among the attached devices of the model
};

// False when the text names no ordinary joystick.
bool parseJoystickIdentifier(const QString& text, JoystickIdentifier& identifier);

// The identifier the device list gives devices[index]: the bare GUID while the model is alone
// (it stays valid whatever path the device gets next time), otherwise the path, or the order
// when the back-end has no paths (the first of a model keeps the bare GUID then).
QString joystickIdentifierFor(const QVector<AttachedJoystick>& devices, int index);
// devices[index]'s position among the devices of its model, and how many there are.
int joystickOrderInModel(const QVector<AttachedJoystick>& devices, int index, int* modelCount);

// The index in devices of the device the identifier names; -1 when it is not attached.
int findJoystick(const QVector<AttachedJoystick>& devices, const JoystickIdentifier& identifier);
// After the open device went away: the index of the device of its model that came back, among
// those that were not attached when it left (their instance ids in presentWhenLost); the one at
// the identifier's path first (a device path may change on re-plugging), else the first. -1: none.
int findReturningJoystick(const QVector<AttachedJoystick>& devices,
                          const JoystickIdentifier& identifier,
                          const QVector<int>& presentWhenLost);

// Pad numbers ("XI:n") as XInput hands them out: a pad keeps its number while it stays attached,
// a pad that leaves frees its number, and a pad that arrives takes the lowest free one (so a pad
// plugged back takes its old number unless another took it meanwhile). Pads beyond kPadCount
// wait for a free number.
class PadNumbers
{
public:
    PadNumbers() { m_instances.fill(-1); }
    // attached: the instance ids of the attached pads, in enumeration order.
    void update(const QVector<int>& attached);
    // The instance id of pad n; -1 when no pad has that number.
    int instanceOf(int number) const;

private:
    std::array<int, kPadCount> m_instances;
};

} // namespace Ostra
