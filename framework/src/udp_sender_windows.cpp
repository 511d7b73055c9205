/*
 * Sends UDP datagrams without blocking to one address resolved in open, using Winsock. Winsock is
 * started once for the whole process. The socket is made non-blocking with ioctlsocket, and each
 * send passes the stored address to sendto.
 */
#include "ostra/udp_sender.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

namespace Ostra {

namespace {

// Turns a system error code into its message, with trailing line breaks removed; if no message is
// found, the text is "error" followed by the number.
std::string socketError(int code)
{
    char text[256] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       DWORD(code), 0, text, sizeof text, nullptr) == 0)
        return "error " + std::to_string(code);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

// Winsock is started once for the process and left running: a sender may come and go with the
// settings, and the system tidies up at exit.
bool startWinsock(std::string& error)
{
    // The static runs WSAStartup only once, and the result is kept, so after a failure every open
    // reports the same error without trying again.
    static const int started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0)
        error = "cannot start Winsock: " + socketError(started);
    return started == 0;
}

// -1 marks a closed sender; an open one stores the SOCKET value in m_socket.
constexpr std::intptr_t kNoSocket = -1;

} // namespace

UdpSender::~UdpSender()
{
    close();
}

bool UdpSender::open(const std::string& host, std::uint16_t port, std::string& error)
{
    close();
    // A port of 0 is refused before Winsock is started or any lookup is made.
    if (port == 0) {
        error = "no port";
        return false;
    }
    if (!startWinsock(error))
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (lookup != 0 || !found) {
        // getaddrinfo returns its error code directly, and that code is formatted here.
        error = "cannot find " + host + ": " + socketError(lookup);
        return false;
    }
    const SOCKET socket = ::socket(found->ai_family, SOCK_DGRAM, IPPROTO_UDP);
    u_long nonBlocking = 1;
    // A failed socket, an address too long for m_address and a failed switch to non-blocking mode
    // all share one message, built from WSAGetLastError.
    if (socket == INVALID_SOCKET || found->ai_addrlen > sizeof m_address ||
        ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        error = "cannot open a socket: " + socketError(WSAGetLastError());
        freeaddrinfo(found);
        // Any socket already created is closed, so a failed open leaves nothing open.
        if (socket != INVALID_SOCKET)
            closesocket(socket);
        return false;
    }
    std::memcpy(m_address, found->ai_addr, found->ai_addrlen);
    m_addressSize = std::uint32_t(found->ai_addrlen);
    freeaddrinfo(found);
    m_socket = std::intptr_t(socket);
    return true;
}

void UdpSender::close()
{
    // Closing twice does no harm, because m_socket is reset to kNoSocket.
    if (m_socket != kNoSocket)
        closesocket(SOCKET(m_socket));
    m_socket = kNoSocket;
}

bool UdpSender::isOpen() const
{
    return m_socket != kNoSocket;
}

UdpSender::SendResult UdpSender::send(const void* data, std::size_t size, std::string& error)
{
    if (m_socket == kNoSocket) {
        error = "the socket is not open";
        return SendResult::Failed;
    }
    // Not connected: a host that answers "port unreachable" does not fail the next send.
    const int sent = ::sendto(SOCKET(m_socket), static_cast<const char*>(data), int(size), 0,
                              reinterpret_cast<const sockaddr*>(m_address), int(m_addressSize));
    if (sent != SOCKET_ERROR)
        return SendResult::Sent;
    const int code = WSAGetLastError();
    // WSAEWOULDBLOCK and WSAENOBUFS mean the socket buffer is full and are reported as Full;
    // unlike the POSIX sender, there is no retry loop.
    if (code == WSAEWOULDBLOCK || code == WSAENOBUFS)
        return SendResult::Full;
    error = socketError(code);
    return SendResult::Failed;
}

} // namespace Ostra
