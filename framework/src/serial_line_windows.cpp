#include "ostra/serial_line.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

// Serial lines on Windows: a COM port opened for overlapped writes, so that a write never
// waits; the list of ports is the one the system keeps in the registry.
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

namespace {

// What m_handle points to: the port, opened for overlapped writes, and the one write that may
// still be going out (its bytes must stay put until the driver has taken them).
struct Port
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    bool pending = false;
    std::uint8_t bytes[4096];
};

std::string systemError(DWORD code)
{
    char text[256] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       text, sizeof text, nullptr) == 0)
        return "error " + std::to_string(code);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

constexpr std::uint32_t kBaudRates[] = {1200,  2400,   4800,   9600,   19200,  38400,
                                        57600, 115200, 230400, 460800, 500000, 921600};

} // namespace

SerialLine::~SerialLine()
{
    close();
}

bool SerialLine::isSupportedBaud(std::uint32_t baud)
{
    return std::find(std::begin(kBaudRates), std::end(kBaudRates), baud) != std::end(kBaudRates);
}

bool SerialLine::open(const std::string& device, std::uint32_t baud, std::string& error)
{
    close();
    if (!isSupportedBaud(baud)) {
        error = "unsupported baud rate " + std::to_string(baud);
        return false;
    }
    // "COM10" and above open only by their device path.
    const std::string path = device.rfind("\\\\.\\", 0) == 0 ? device : "\\\\.\\" + device;
    auto port = std::make_unique<Port>();
    port->handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
    if (port->handle == INVALID_HANDLE_VALUE) {
        error = device + ": " + systemError(GetLastError());
        return false;
    }
    port->overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DCB state{};
    state.DCBlength = sizeof state;
    COMMTIMEOUTS timeouts{}; // none: an overlapped write returns at once anyway
    const bool set = port->overlapped.hEvent && GetCommState(port->handle, &state);
    if (set) {
        // Raw 8N1, no flow control.
        state.BaudRate = baud;
        state.ByteSize = 8;
        state.Parity = NOPARITY;
        state.StopBits = ONESTOPBIT;
        state.fBinary = TRUE;
        state.fParity = FALSE;
        state.fOutxCtsFlow = FALSE;
        state.fOutxDsrFlow = FALSE;
        state.fDtrControl = DTR_CONTROL_ENABLE;
        state.fRtsControl = RTS_CONTROL_ENABLE;
        state.fOutX = FALSE;
        state.fInX = FALSE;
    }
    if (!set || !SetCommState(port->handle, &state) || !SetCommTimeouts(port->handle, &timeouts)) {
        error = device + ": cannot set the line up: " + systemError(GetLastError());
        if (port->overlapped.hEvent)
            CloseHandle(port->overlapped.hEvent);
        CloseHandle(port->handle);
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(port.release());
    return true;
}

void SerialLine::close()
{
    if (m_handle == -1)
        return;
    auto* port = reinterpret_cast<Port*>(m_handle);
    m_handle = -1;
    if (port->pending) {
        CancelIo(port->handle);
        DWORD done = 0;
        GetOverlappedResult(port->handle, &port->overlapped, &done,
                            TRUE); // the bytes are ours again
    }
    CloseHandle(port->overlapped.hEvent);
    CloseHandle(port->handle);
    delete port;
}

bool SerialLine::isOpen() const
{
    return m_handle != -1;
}

SerialLine::WriteResult SerialLine::write(const void* data, std::size_t size, std::size_t& written,
                                          std::string& error)
{
    written = 0;
    if (m_handle == -1) {
        error = "the line is not open";
        return WriteResult::Gone;
    }
    auto* port = reinterpret_cast<Port*>(m_handle);
    DWORD done = 0;
    if (port->pending) {
        // The last write still going out: the line is full for now.
        if (!GetOverlappedResult(port->handle, &port->overlapped, &done, FALSE)) {
            const DWORD code = GetLastError();
            if (code == ERROR_IO_INCOMPLETE)
                return WriteResult::Written;
            error = systemError(code);
            close();
            return WriteResult::Gone;
        }
        port->pending = false;
    }
    // Handed over whole or not at all: what the driver took goes out in one piece.
    const std::size_t take = size < sizeof port->bytes ? size : sizeof port->bytes;
    std::memcpy(port->bytes, data, take);
    ResetEvent(port->overlapped.hEvent);
    if (WriteFile(port->handle, port->bytes, DWORD(take), nullptr, &port->overlapped)) {
        written = take;
        return WriteResult::Written;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_IO_PENDING) {
        port->pending = true;
        written = take;
        return WriteResult::Written;
    }
    // An adapter pulled out answers with one of several errors; all mean the line is gone.
    error = systemError(code);
    close();
    return WriteResult::Gone;
}

} // namespace Ostra
