/*
 * Sends UDP datagrams without blocking to one address that is resolved once, in open. open looks
 * up the host, opens a socket of the first result's family and keeps that address. Each send then
 * passes the stored address to sendto.
 */
#include "ostra/udp_sender.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Ostra {

UdpSender::~UdpSender()
{
    close();
}

bool UdpSender::open(const std::string& host, std::uint16_t port, std::string& error)
{
    // Any previous socket is closed first, so a failed open leaves the sender closed.
    close();
    if (port == 0) {
        error = "no port";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // Only the first address returned by the lookup is used.
    const int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (lookup != 0 || !found) {
        error = "cannot find " + host + ": " + gai_strerror(lookup);
        return false;
    }
    const int fd = ::socket(found->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The resolved address must fit in m_address; if it does not, open fails and the socket is
    // closed.
    if (fd < 0 || found->ai_addrlen > sizeof m_address) {
        error = std::string("cannot open a socket: ") + std::strerror(errno);
        freeaddrinfo(found);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    std::memcpy(m_address, found->ai_addr, found->ai_addrlen);
    m_addressSize = std::uint32_t(found->ai_addrlen);
    freeaddrinfo(found);
    m_socket = fd;
    return true;
}

void UdpSender::close()
{
    // Closing twice does no harm, because the descriptor is reset to -1.
    if (m_socket >= 0)
        ::close(int(m_socket));
    m_socket = -1;
}

bool UdpSender::isOpen() const
{
    return m_socket >= 0;
}

UdpSender::SendResult UdpSender::send(const void* data, std::size_t size, std::string& error)
{
    if (m_socket < 0) {
        error = "the socket is not open";
        return SendResult::Failed;
    }
    for (;;) {
        // Not connected: a host that answers "port unreachable" does not fail the next send.
        const ssize_t sent =
            ::sendto(int(m_socket), data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(m_address), socklen_t(m_addressSize));
        if (sent >= 0)
            return SendResult::Sent;
        // A send interrupted by a signal is retried.
        if (errno == EINTR)
            continue;
        // A full socket buffer is reported as Full, not as an error.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)
            return SendResult::Full;
        error = std::strerror(errno);
        return SendResult::Failed;
    }
}

} // namespace Ostra
