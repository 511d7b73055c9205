#pragma once
// The outputs for home-built rigs as Rivelle's settings store keeps them (docs/rig-outputs.md).
// The keys and defaults live here and in SDK::RigOutputSettings only.
#include "sdk/rig_outputs.h"

#include <QSettings>

namespace RigOutputKeys {
constexpr const char* UdpEnabled = "RigUdpEnabled";       // bool, false
constexpr const char* UdpHost = "RigUdpHost";             // text, "127.0.0.1"
constexpr const char* UdpPort = "RigUdpPort";             // 1..65535, 4500
constexpr const char* UdpFormat = "RigUdpFormat";         // format string
constexpr const char* SerialEnabled = "RigSerialEnabled"; // bool, false
constexpr const char* SerialDevice = "RigSerialDevice";   // text, empty
constexpr const char* SerialBaud = "RigSerialBaud";       // a supported rate, 115200
constexpr const char* SerialFormat = "RigSerialFormat";   // format string
} // namespace RigOutputKeys

// Reads the choice; a port or baud rate that cannot be used takes the default and is logged
// (a bad format string is kept: the outputs refuse it with its position).
SDK::RigOutputSettings loadRigOutputSettings(QSettings& store);
void saveRigOutputSettings(QSettings& store, const SDK::RigOutputSettings& settings);
