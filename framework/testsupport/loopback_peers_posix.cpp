#include "loopback_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

PseudoTerminal::PseudoTerminal()
{
    // Non-blocking, so read() drains whatever is there and returns -1 at once when nothing is;
    // O_NOCTTY keeps it from becoming this process's controlling terminal.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    m_device = ptsname(m_master);
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

std::string PseudoTerminal::read(std::size_t minBytes, int waitMs)
{
    std::string got;
    // Only the 10 ms poll slices count as waiting, not the time spent reading. With minBytes 0,
    // the call returns after the first empty read. After close() it returns empty.
    for (int waited = 0; m_master >= 0;) {
        char buffer[4096];
        const ssize_t size = ::read(m_master, buffer, sizeof buffer);
        if (size > 0) {
            got.append(buffer, std::size_t(size));
            continue;
        }
        if (got.size() >= minBytes || waited >= waitMs)
            break;
        pollfd wait{m_master, POLLIN, 0};
        poll(&wait, 1, 10);
        waited += 10;
    }
    return got;
}

void PseudoTerminal::close()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

UdpReceiver::UdpReceiver()
{
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets bind pick a free port, and getsockname then reads it back.
    socklen_t size = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no UDP socket");
    m_port = ntohs(address.sin_port);
    const int bufferBytes = 4 << 20; // a test that falls behind must not lose datagrams here
    setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
}

UdpReceiver::~UdpReceiver()
{
    ::close(m_socket);
}

bool UdpReceiver::receive(std::string& datagram, int waitMs)
{
    pollfd wait{m_socket, POLLIN, 0};
    if (poll(&wait, 1, waitMs) != 1)
        return false;
    char buffer[65536];
    const ssize_t size = recv(m_socket, buffer, sizeof buffer, 0);
    if (size < 0)
        return false;
    datagram.assign(buffer, std::size_t(size));
    return true;
}

} // namespace TestSupport
