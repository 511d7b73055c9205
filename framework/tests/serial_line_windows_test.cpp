// Windows: what the serial line says without a port to open (the writes need a real COM port).
#include "ostra/serial_line.h"

#include <gtest/gtest.h>

namespace {

TEST(SerialLineWindowsTest, APortThatIsNotThereAndAClosedLineAreReported)
{
    EXPECT_TRUE(Ostra::SerialLine::isSupportedBaud(115200));
    EXPECT_FALSE(Ostra::SerialLine::isSupportedBaud(12345));
    Ostra::SerialLine line;
    std::string error;
    EXPECT_FALSE(line.open("COM250", 115200, error));
    EXPECT_EQ(error.rfind("COM250: ", 0), 0u) << error;
    EXPECT_FALSE(line.isOpen());
    std::size_t written = 1;
    EXPECT_EQ(line.write("x", 1, written, error), Ostra::SerialLine::WriteResult::Gone);
    EXPECT_EQ(written, 0u);
    for (const std::string& device : Ostra::SerialLine::availableDevices())
        EXPECT_EQ(device.rfind("COM", 0), 0u) << device;
}

} // namespace
