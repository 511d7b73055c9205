#pragma once
// A serial line (a USB adapter, a real port, a pseudo-terminal) opened for writing without ever
// waiting: raw 8N1 at the chosen baud rate, no flow control. Meant for a 10 ms send pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostra {

class SerialLine
{
public:
    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // The serial ports this system has, as names open() takes, for a user to pick from: on
    // Linux the stable names in /dev/serial/by-id first, then ttyUSB*, ttyACM* and the ttyS*
    // that have a port behind them, each group sorted; on Windows the COM ports the system
    // lists. devFolder stands for "/dev" (tests); empty means the system's own.
    static std::vector<std::string> availableDevices(const std::string& devFolder = {});
    // The rates the line can be set to (the usual ones from 1200 to 921600).
    static bool isSupportedBaud(std::uint32_t baud);
    // Opens device; false with the reason in error (also where this system has no serial lines).
    bool open(const std::string& device, std::uint32_t baud, std::string& error);
    void close();
    bool isOpen() const;

    enum class WriteResult
    {
        Written, // written counts the bytes taken, possibly fewer than size (full buffer)
        Gone,    // the device is no longer there (unplugged) or failed; the line is closed
    };
    // Never waits: a full buffer takes fewer bytes, or none.
    WriteResult write(const void* data, std::size_t size, std::size_t& written, std::string& error);

private:
    std::intptr_t m_handle = -1;
};

} // namespace Ostra
