// Linux: the serial ports offered to the user, from a /dev of the test's own.
#include "ostra/serial_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SerialLineDevicesTest, ListsPortsStableNamesFirstAndLeavesOutTheRest)
{
    char folder[] = "/tmp/serial_devices_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dev = folder;
    EXPECT_TRUE(Ostra::SerialLine::availableDevices(dev).empty()) << "an empty /dev";
    // ttyS0 is a plain file here: no port behind it, as with the many ttyS nodes of a PC
    // without serial ports.
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "tty1", "console"})
        std::ofstream(dev + "/" + name).put('\n');
    ASSERT_EQ(mkdir((dev + "/serial").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dev + "/serial/by-id").c_str(), 0700), 0);
    ASSERT_EQ(symlink("../../ttyUSB2", (dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0").c_str()),
              0);

    const std::vector<std::string> expected = {
        dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0",
        dev + "/ttyUSB2",
        dev + "/ttyUSB10",
        dev + "/ttyACM0",
    };
    EXPECT_EQ(Ostra::SerialLine::availableDevices(dev), expected);
    EXPECT_TRUE(Ostra::SerialLine::availableDevices(dev + "/missing").empty());
    std::filesystem::remove_all(dev);
}

} // namespace
