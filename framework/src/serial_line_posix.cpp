/*
 * Lists and drives POSIX serial lines for output only. availableDevices gives the by-id entries
 * first, then ttyUSB, ttyACM and ttyS nodes. open sets a non-blocking raw line at one of a fixed
 * set of speeds. write makes a single attempt and closes the line on a hard error. close sets
 * m_handle to -1, which isOpen and write treat as closed.
 */
#include "ostra/serial_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/serial.h>
#endif

namespace Ostra {

namespace {

// Pairs a numeric rate with the termios speed constant that cfsetispeed and cfsetospeed take.
struct BaudRate
{
    std::uint32_t baud;
    speed_t speed;
};
// Only the rates listed here can be opened; isSupportedBaud and open both search this table.
constexpr BaudRate kBaudRates[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {500000, B500000}, {921600, B921600},
};

const BaudRate* findBaud(std::uint32_t baud)
{
    for (const BaudRate& rate : kBaudRates)
        if (rate.baud == baud)
            return &rate;
    return nullptr;
}

std::string reason(const std::string& what, int code)
{
    return what + ": " + std::strerror(code);
}

// The names in folder (no "." entries), sorted; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            // Hidden names are skipped along with "." and "..".
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // ttyUSB2 before ttyUSB10
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The kernel makes a ttyS node for every port a driver might have; only those with a UART found
// behind them are ports.
bool hasPortBehind(const std::string& path)
{
#if defined(__linux__)
    // Non-blocking, so the probe never waits for carrier; a node that cannot be opened counts as
    // no port.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    // TIOCGSERIAL reports the UART type; PORT_UNKNOWN means no hardware was found.
    const bool found = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return found;
#else
    return access(path.c_str(), F_OK) == 0;
#endif
}

} // namespace

std::vector<std::string> SerialLine::availableDevices(const std::string& devFolder)
{
    // An empty folder argument means /dev.
    const std::string dev = devFolder.empty() ? std::string("/dev") : devFolder;
    std::vector<std::string> devices;
    for (const std::string& name : namesIn(dev + "/serial/by-id"))
        devices.push_back(dev + "/serial/by-id/" + name);
    const std::vector<std::string> names = namesIn(dev);
    // The prefix order sets the grouping: all ttyUSB names, then ttyACM, then ttyS, each group in
    // namesIn's sorted order.
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        for (const std::string& name : names) {
            if (!startsWith(name, prefix))
                continue;
            const std::string path = dev + "/" + name;
            // Only ttyS nodes are probed, because those exist even where no port does.
            if (std::string(prefix) != "ttyS" || hasPortBehind(path))
                devices.push_back(path);
        }
    }
    return devices;
}

SerialLine::~SerialLine()
{
    close();
}

bool SerialLine::isSupportedBaud(std::uint32_t baud)
{
    return findBaud(baud) != nullptr;
}

bool SerialLine::open(const std::string& device, std::uint32_t baud, std::string& error)
{
    // Any line already open is closed first, even if the new open then fails.
    close();
    const BaudRate* rate = findBaud(baud);
    if (!rate) {
        error = "unsupported baud rate " + std::to_string(baud);
        return false;
    }
    // Non-blocking from the start: a line waiting for carrier would hold the open itself.
    const int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot open " + device, errno);
        return false;
    }
    termios settings{};
    // isatty refuses regular files and other devices before their settings are read.
    if (!isatty(fd) || tcgetattr(fd, &settings) != 0) {
        error = device + " is not a serial line";
        ::close(fd);
        return false;
    }
    // Raw mode turns off line editing and byte translation; then one stop bit, no parity, no
    // hardware or software flow control, eight data bits, and CLOCAL so modem status lines are
    // ignored.
    cfmakeraw(&settings);
    settings.c_cflag &= ~tcflag_t(CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD | CS8;
    settings.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    if (cfsetispeed(&settings, rate->speed) != 0 || cfsetospeed(&settings, rate->speed) != 0 ||
        tcsetattr(fd, TCSANOW, &settings) != 0) {
        error = reason("cannot set up " + device, errno);
        ::close(fd);
        return false;
    }
    // The handle is stored only after every setting took, so a failed open leaves the line closed.
    m_handle = fd;
    return true;
}

void SerialLine::close()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
    m_handle = -1;
}

bool SerialLine::isOpen() const
{
    return m_handle >= 0;
}

SerialLine::WriteResult SerialLine::write(const void* data, std::size_t size, std::size_t& written,
                                          std::string& error)
{
    written = 0;
    if (m_handle < 0) {
        error = "the line is not open";
        return WriteResult::Gone;
    }
    for (;;) {
        // A single write call: written may be less than size, and the caller must send the rest.
        const ssize_t result = ::write(int(m_handle), data, size);
        if (result >= 0) {
            written = std::size_t(result);
            return WriteResult::Written;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return WriteResult::Written; // full: nothing taken
        // Any other error closes the line, so later writes return Gone without touching the
        // device.
        error = std::strerror(errno);
        close();
        return WriteResult::Gone;
    }
}

} // namespace Ostra
