#pragma once
// Outputs for home-built rigs: besides the position block, every position record the block got
// goes out as a datagram to a host and port, and down a serial line, each in the bytes its
// format string asks for (docs/rig-outputs.md). Sending never waits: the pass only queues the
// record for the outputs' own writer thread, whose writes never wait either; a full queue or
// buffer drops the record and counts it; a serial line that goes away is reported once and
// opened again every few seconds. No Qt.
#include "sdk/rig_output_format.h"
#include "sdk/telemetry_sender.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SDK {

// What the user chose; both outputs are off by default.
struct RigOutputSettings
{
    struct Udp
    {
        bool enabled = false;
        std::string host = "127.0.0.1";
        std::uint16_t port = 4500;
        std::string format = "{0:i16le}{1:i16le}{2:i16le}{3:i16le}{4:i16le}{5:i16le}{t:u8}";
    } udp;
    struct Serial
    {
        bool enabled = false;
        std::string device;
        std::uint32_t baud = 115200;
        std::string format = "{0:d},{1:d},{2:d},{3:d},{4:d},{5:d},{t:d}\\n";
    } serial;
};

struct RigOutputCounts
{
    std::uint64_t sent = 0;    // records handed over whole
    std::uint64_t dropped = 0; // records left out: a full buffer, or the line away
};

class RigOutput; // one destination

class RigOutputs
{
public:
    using Clock = std::function<std::uint64_t()>; // monotonic milliseconds
    static constexpr std::uint64_t kSerialRetryMs = 3000;
    static constexpr std::size_t kQueueRecords = 64; // 640 ms of positions

    // Opens the outputs settings switches on. A problem (a bad format, a host not found, a
    // device that does not open) is added to problems as one line each; an output with a bad
    // format or host is left out, a serial line that does not open now is tried again later.
    RigOutputs(const RigOutputSettings& settings, std::vector<std::string>& problems);
    RigOutputs(const RigOutputSettings& settings, std::vector<std::string>& problems, Clock clock);
    ~RigOutputs(); // what is queued still goes out (no write waits), then the writer ends

    bool empty() const { return m_outputs.empty(); }
    // The sender's thread: queues the record for every output and returns at once.
    void send(const TelemetryRecord& record);
    // Waits up to timeoutMs until every queued record has been handed to the outputs.
    bool waitIdle(int timeoutMs);
    RigOutputCounts udpCounts() const;
    RigOutputCounts serialCounts() const;

private:
    void writerLoop();
    void wakeWriter();
    RigOutputCounts countsOf(const RigOutput* output) const;

    std::vector<std::unique_ptr<RigOutput>> m_outputs;
    RigOutput* m_udp = nullptr;
    RigOutput* m_serial = nullptr;

    // A ring with one writer (the pass) and one reader (the writer thread).
    std::array<TelemetryRecord, kQueueRecords> m_queue{};
    std::atomic<std::uint64_t> m_pushed{0};
    std::atomic<std::uint64_t> m_popped{0};
    std::atomic<bool> m_sleeping{false}; // the writer waits, or is about to
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_queueDropped{0};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake; // a record queued, or stop
    std::condition_variable m_idle; // the writer has nothing left
    std::thread m_writer;
};

// The position block's sender with the rig outputs after it: a record the block took goes to
// the outputs too, in the same order.
class RigOutputSender : public ITelemetrySender
{
public:
    explicit RigOutputSender(std::unique_ptr<ITelemetrySender> block);
    bool send(const TelemetryRecord& record) override;
    // Any thread; the next record goes to the new outputs (none: nullptr). The old ones are
    // closed here, not on the sender's thread.
    void setOutputs(std::unique_ptr<RigOutputs> outputs);

private:
    std::unique_ptr<ITelemetrySender> m_block;
    std::mutex m_mutex; // held by a send for a few microseconds, by setOutputs for a swap
    std::unique_ptr<RigOutputs> m_outputs;
};

} // namespace SDK
