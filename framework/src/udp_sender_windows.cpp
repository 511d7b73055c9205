#include "ostra/udp_sender.h"

// UDP outputs for rigs are not built for Windows yet: opening one says so.
namespace Ostra {

UdpSender::~UdpSender() = default;

bool UdpSender::open(const std::string& host, std::uint16_t port, std::string& error)
{
    (void)host;
    (void)port;
    error = "UDP outputs are not available on this system";
    return false;
}

void UdpSender::close() {}

bool UdpSender::isOpen() const
{
    return false;
}

UdpSender::SendResult UdpSender::send(const void* data, std::size_t size, std::string& error)
{
    (void)data;
    (void)size;
    error = "UDP outputs are not available on this system";
    return SendResult::Failed;
}

} // namespace Ostra
