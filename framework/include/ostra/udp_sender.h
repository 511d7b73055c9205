#pragma once
// Sends datagrams to one host and port without ever waiting: meant for a 10 ms send pass.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Ostra {

class UdpSender
{
public:
    UdpSender() = default;
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    // Resolves host (a name is looked up once, here, so this may wait for the name service) and
    // opens a socket; false with the reason in error.
    bool open(const std::string& host, std::uint16_t port, std::string& error);
    void close();
    bool isOpen() const;

    enum class SendResult
    {
        Sent,
        Full,   // the socket's buffer has no room: the datagram is dropped
        Failed, // error says why; the socket stays open
    };
    SendResult send(const void* data, std::size_t size, std::string& error);

private:
    std::intptr_t m_socket = -1;       // a descriptor, or a SOCKET on Windows
    unsigned char m_address[128] = {}; // the resolved destination (a sockaddr of its family)
    std::uint32_t m_addressSize = 0;
};

} // namespace Ostra
