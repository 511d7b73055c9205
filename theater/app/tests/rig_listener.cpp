// Stands in for a home-built rig in the program tests: listens on a UDP port of 127.0.0.1 and on
// a pseudo-terminal, prints "PORT DEVICE" as its first line, then for SECONDS writes each
// datagram as one line to UDP_FILE and the serial bytes as they come to SERIAL_FILE.
//   rig_listener SECONDS UDP_FILE SERIAL_FILE
#include "loopback_peers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: rig_listener SECONDS UDP_FILE SERIAL_FILE\n");
        return 2;
    }
    TestSupport::UdpReceiver receiver;
    TestSupport::PseudoTerminal line;
    std::FILE* udp = std::fopen(argv[2], "wb");
    std::FILE* serial = std::fopen(argv[3], "wb");
    if (!udp || !serial)
        return 1;
    std::printf("%u %s\n", unsigned(receiver.port()), line.device().c_str());
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[1]));
    while (std::chrono::steady_clock::now() < end) {
        std::string bytes;
        while (receiver.receive(bytes, 5)) {
            std::fwrite(bytes.data(), 1, bytes.size(), udp);
            std::fputc('\n', udp);
        }
        bytes = line.read(0, 0);
        std::fwrite(bytes.data(), 1, bytes.size(), serial);
        std::fflush(udp);
        std::fflush(serial);
    }
    std::fclose(udp);
    std::fclose(serial);
    return 0;
}
