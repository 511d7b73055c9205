// Windows: the UDP sender through Winsock, to a socket of the test's own on 127.0.0.1.
#include "ostra/udp_sender.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A socket on 127.0.0.1 and a port the system picks, waiting at most 2 s for each datagram.
class Receiver
{
public:
    // Binding to port 0 lets the system choose the port.
    Receiver()
    {
        WSADATA data;
        // WSAStartup must come before any socket call; the destructor's WSACleanup pairs with it.
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int size = sizeof address;
        // getsockname fills in the port chosen for port 0; if binding failed, sin_port keeps its
        // zero and the test's check on port() catches it.
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        DWORD timeoutMs = 2000;
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                   sizeof timeoutMs);
    }
    ~Receiver()
    {
        closesocket(m_socket);
        WSACleanup();
    }
    std::uint16_t port() const { return m_port; }
    std::string receive()
    {
        char buffer[2048];
        const int size = recv(m_socket, buffer, sizeof buffer, 0);
        // A timeout or an error makes recv return a non-positive size, which becomes an empty
        // string.
        return size > 0 ? std::string(buffer, std::size_t(size)) : std::string();
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
    std::uint16_t m_port = 0;
};

TEST(UdpSenderWindowsTest, DatagramsArriveWholeAndInOrder)
{
    Receiver receiver;
    ASSERT_NE(receiver.port(), 0);
    Ostra::UdpSender sender;
    std::string error;
    ASSERT_TRUE(sender.open("127.0.0.1", receiver.port(), error)) << error;
    // The first literal is split so that \x01 is not read together with the B as one hex escape.
    // The datagrams carry control bytes, a newline and embedded zeros (given an explicit length of
    // 3), so truncation at a zero would show.
    const std::string datagrams[] = {"A\x01"
                                     "B\x02\n",
                                     std::string("\0\xff\0", 3), "third"};
    for (const std::string& datagram : datagrams)
        ASSERT_EQ(sender.send(datagram.data(), datagram.size(), error),
                  Ostra::UdpSender::SendResult::Sent)
            << error;
    // Every datagram is sent before any is received, so the comparison also checks their order.
    for (const std::string& datagram : datagrams)
        EXPECT_EQ(receiver.receive(), datagram);
}

TEST(UdpSenderWindowsTest, HostNotFoundAndClosedSenderAreReported)
{
    Ostra::UdpSender sender;
    std::string error;
    // .invalid is a reserved top-level domain, so the lookup fails, and rfind at 0 checks that the
    // error begins with "cannot find" and the host name.
    EXPECT_FALSE(sender.open("no-such-host.invalid", 4500, error));
    EXPECT_EQ(error.rfind("cannot find no-such-host.invalid", 0), 0u) << error;
    EXPECT_FALSE(sender.isOpen());
    // send on a sender that never opened returns Failed.
    EXPECT_EQ(sender.send("x", 1, error), Ostra::UdpSender::SendResult::Failed);
}

} // namespace
