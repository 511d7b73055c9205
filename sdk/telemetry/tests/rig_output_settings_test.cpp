// Reading the rig outputs' choice from a settings store: defaults, kept values, and values that
// cannot be used.
#include "sdk/rig_output_settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(RigOutputSettings, DefaultsKeptValuesAndUnusableNumbers)
{
    // A fresh temporary folder, so the first load sees an empty store and every value comes from
    // the defaults.
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("Rivelle Player.conf")), QSettings::IniFormat);
    // A default-constructed RigOutputSettings is the reference the loaded defaults are compared
    // with.
    const SDK::RigOutputSettings defaults;
    SDK::RigOutputSettings loaded = loadRigOutputSettings(store);
    EXPECT_FALSE(loaded.udp.enabled);
    EXPECT_FALSE(loaded.serial.enabled);
    EXPECT_EQ(loaded.udp.port, defaults.udp.port);
    EXPECT_EQ(loaded.serial.baud, 115200u);
    EXPECT_EQ(loaded.serial.format, defaults.serial.format);

    SDK::RigOutputSettings chosen;
    chosen.udp = {true, "rig.local", 5005, "X{0:u8}\\r\\n"};
    chosen.serial = {true, "/dev/ttyUSB0", 9600, "{{{t:x}}}"};
    saveRigOutputSettings(store, chosen);
    // sync writes the file and reread opens it anew, so the checks below see what was stored on
    // disk, not the first object's memory.
    store.sync();
    QSettings reread(store.fileName(), QSettings::IniFormat);
    loaded = loadRigOutputSettings(reread);
    EXPECT_TRUE(loaded.udp.enabled);
    EXPECT_EQ(loaded.udp.host, "rig.local");
    EXPECT_EQ(loaded.udp.port, 5005);
    EXPECT_EQ(loaded.udp.format, "X{0:u8}\\r\\n") << "backslashes stay as the user wrote them";
    EXPECT_TRUE(loaded.serial.enabled);
    EXPECT_EQ(loaded.serial.device, "/dev/ttyUSB0");
    EXPECT_EQ(loaded.serial.baud, 9600u);
    EXPECT_EQ(loaded.serial.format, "{{{t:x}}}");

    // Ports outside 1..65535 or not whole numbers fall back to the default port; each pass
    // overwrites the same key.
    for (const char* port : {"0", "65536", "-1", "abc", "80.5"}) {
        store.setValue(QLatin1String(RigOutputKeys::UdpPort), QLatin1String(port));
        EXPECT_EQ(loadRigOutputSettings(store).udp.port, defaults.udp.port) << port;
    }
    // 12345 is a whole number yet still falls back, and 4294967296 is one past the 32-bit range;
    // each gives 115200.
    for (const char* baud : {"0", "12345", "fast", "4294967296"}) {
        store.setValue(QLatin1String(RigOutputKeys::SerialBaud), QLatin1String(baud));
        EXPECT_EQ(loadRigOutputSettings(store).serial.baud, 115200u) << baud;
    }
    // The word off reads as false, even though the value stored just before was true.
    store.setValue(QLatin1String(RigOutputKeys::UdpEnabled), QStringLiteral("off"));
    EXPECT_FALSE(loadRigOutputSettings(store).udp.enabled);
}

} // namespace
