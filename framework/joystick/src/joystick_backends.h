#pragma once
// The platform's joystick back-ends, chosen by CMake.
#include "ostra/joystick.h"

#include <QString>

namespace Ostra {

std::unique_ptr<IJoystickImpl> createPadJoystick(int padIndex);
std::unique_ptr<IJoystickImpl> createGuidJoystick(const QString& identifier);
QVector<JoystickDeviceInfo> listGuidJoysticks();
QVector<JoystickDeviceInfo> listPads();

// Trimmed names of the motion platforms that present themselves as game controllers: they are
// outputs, never recording devices, and are left out of the device list.
bool isSkippedDeviceName(const QString& trimmedName);

} // namespace Ostra
