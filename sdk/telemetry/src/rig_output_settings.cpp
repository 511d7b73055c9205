/*
 * Loads and saves the settings of the UDP and serial rig outputs under the keys in RigOutputKeys.
 * A value that is absent or unusable falls back to what a default-constructed RigOutputSettings
 * holds. Switches go through readSettingsSwitch, texts are taken as stored, and the port and the
 * baud rate must be whole numbers that pass a check. Saving writes all eight values as they are.
 */
#include "sdk/rig_output_settings.h"

#include "sdk/settings_values.h"

#include "ostra/log.h"
#include "ostra/serial_line.h"

namespace {

constexpr const char* kArea = "Rig outputs";

QString readText(QSettings& store, const char* key, const std::string& fallback)
{
    // Any stored value is read as text; a missing key gives the fallback.
    return store.value(QLatin1String(key), QString::fromStdString(fallback)).toString();
}

// A whole number that check accepts, else fallback (logged when something was stored).
template <typename Check>
std::uint32_t readNumber(QSettings& store, const char* key, std::uint32_t fallback, Check check)
{
    const QVariant stored = store.value(QLatin1String(key));
    // A missing key is the ordinary default case and is not logged.
    if (!stored.isValid())
        return fallback;
    bool ok = false;
    // Surrounding spaces are allowed, so " 8080 " reads as 8080. Negative, non-numeric or
    // over-32-bit values fail before check runs; a port of 70000 passes those tests but fails its
    // check, so it is logged and the fallback is used.
    const qlonglong value = stored.toString().trimmed().toLongLong(&ok);
    if (ok && value >= 0 && value <= 0xFFFFFFFFll && check(std::uint32_t(value)))
        return std::uint32_t(value);
    Ostra::logWarning("%s: %s=%s cannot be used; %u is used", kArea, key,
                      stored.toString().toUtf8().constData(), unsigned(fallback));
    return fallback;
}

} // namespace

SDK::RigOutputSettings loadRigOutputSettings(QSettings& store)
{
    using namespace RigOutputKeys;
    SDK::RigOutputSettings settings;
    settings.udp.enabled = readSettingsSwitch(store, UdpEnabled, false, kArea);
    // The host is trimmed; the formats are kept as typed, since every character of a format,
    // spaces included, is part of the record.
    settings.udp.host = readText(store, UdpHost, settings.udp.host).trimmed().toStdString();
    settings.udp.port = std::uint16_t(readNumber(
        store, UdpPort, settings.udp.port, [](auto port) { return port >= 1 && port <= 65535; }));
    settings.udp.format = readText(store, UdpFormat, settings.udp.format).toStdString();
    settings.serial.enabled = readSettingsSwitch(store, SerialEnabled, false, kArea);
    settings.serial.device = readText(store, SerialDevice, settings.serial.device).toStdString();
    settings.serial.baud = readNumber(store, SerialBaud, settings.serial.baud, [](auto baud) {
        return Ostra::SerialLine::isSupportedBaud(baud);
    });
    settings.serial.format = readText(store, SerialFormat, settings.serial.format).toStdString();
    return settings;
}

void saveRigOutputSettings(QSettings& store, const SDK::RigOutputSettings& settings)
{
    using namespace RigOutputKeys;
    store.setValue(QLatin1String(UdpEnabled), settings.udp.enabled);
    store.setValue(QLatin1String(UdpHost), QString::fromStdString(settings.udp.host));
    store.setValue(QLatin1String(UdpPort), settings.udp.port);
    store.setValue(QLatin1String(UdpFormat), QString::fromStdString(settings.udp.format));
    store.setValue(QLatin1String(SerialEnabled), settings.serial.enabled);
    store.setValue(QLatin1String(SerialDevice), QString::fromStdString(settings.serial.device));
    store.setValue(QLatin1String(SerialBaud), settings.serial.baud);
    store.setValue(QLatin1String(SerialFormat), QString::fromStdString(settings.serial.format));
}
