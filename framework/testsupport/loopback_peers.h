#pragma once
// The far ends a rig output talks to, for the tests (not on Windows): a pseudo-terminal whose other
// side stands in for the rig's serial line, and a UDP socket on 127.0.0.1.
#include <cstdint>
#include <string>

namespace TestSupport {

class PseudoTerminal
{
public:
    PseudoTerminal(); // opens a new pair; device() is the line's side
    ~PseudoTerminal();
    const std::string& device() const { return m_device; }
    // What the rig side has received so far, waiting up to waitMs for at least minBytes.
    std::string read(std::size_t minBytes, int waitMs);
    void close(); // the device goes away: writes to it fail

private:
    int m_master = -1;
    std::string m_device;
};

class UdpReceiver
{
public:
    UdpReceiver(); // bound to 127.0.0.1 on a free port
    ~UdpReceiver();
    std::uint16_t port() const { return m_port; }
    // The next datagram within waitMs; false when none came.
    bool receive(std::string& datagram, int waitMs);

private:
    int m_socket = -1;
    std::uint16_t m_port = 0;
};

} // namespace TestSupport
