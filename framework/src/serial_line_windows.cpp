#include "ostra/serial_line.h"

// Serial lines for rigs are not built for Windows yet: opening one says so.
namespace Ostra {

SerialLine::~SerialLine() = default;

bool SerialLine::isSupportedBaud(std::uint32_t baud)
{
    (void)baud;
    return false;
}

bool SerialLine::open(const std::string& device, std::uint32_t baud, std::string& error)
{
    (void)device;
    (void)baud;
    error = "serial lines are not available on this system";
    return false;
}

void SerialLine::close() {}

bool SerialLine::isOpen() const
{
    return false;
}

SerialLine::WriteResult SerialLine::write(const void* data, std::size_t size, std::size_t& written,
                                          std::string& error)
{
    (void)data;
    (void)size;
    written = 0;
    error = "serial lines are not available on this system";
    return WriteResult::Gone;
}

} // namespace Ostra
