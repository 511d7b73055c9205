#include "ostra/serial_line.h"

#include <windows.h>

#include <algorithm>

// Serial lines for rigs are not built for Windows yet: opening one says so. The list of ports is
// the system's own, so that the name a user picks is already the one a later version opens.
namespace Ostra {

std::vector<std::string> SerialLine::availableDevices(const std::string& devFolder)
{
    (void)devFolder;
    std::vector<std::string> devices;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return devices;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameChars = 256;
        wchar_t port[64] = {};
        DWORD portBytes = sizeof port - sizeof(wchar_t); // room for a terminating zero
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, index, name, &nameChars, nullptr, &type,
                                          reinterpret_cast<BYTE*>(port), &portBytes);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        std::string text;
        for (const wchar_t* c = port; *c; ++c)
            text += char(*c < 128 ? *c : '?'); // port names are plain ASCII ("COM3")
        devices.push_back(text);
    }
    RegCloseKey(key);
    std::sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b; // COM2 before COM10
    });
    return devices;
}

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
