#include "sdk/rig_outputs.h"

#include "ostra/clock.h"
#include "ostra/crash_handler.h"
#include "ostra/log.h"
#include "ostra/repeated_failure_log.h"
#include "ostra/serial_line.h"
#include "ostra/thread_priority.h"
#include "ostra/udp_sender.h"

#include <array>
#include <cstring>

namespace SDK {

class RigOutput
{
public:
    explicit RigOutput(RigOutputFormat format) : m_format(std::move(format)) {}
    virtual ~RigOutput() = default;

    void send(const TelemetryRecord& record)
    {
        const std::size_t size = m_format.encode(record, m_bytes.data());
        if (write(m_bytes.data(), size))
            ++m_sent;
        else
            ++m_dropped;
    }
    RigOutputCounts counts() const { return {m_sent.load(), m_dropped.load()}; }

protected:
    // True when the whole record was taken (or will go whole, see the serial line).
    virtual bool write(const std::uint8_t* data, std::size_t size) = 0;

private:
    RigOutputFormat m_format;
    std::array<std::uint8_t, kMaxRigRecordBytes> m_bytes{};
    std::atomic<std::uint64_t> m_sent{0};
    std::atomic<std::uint64_t> m_dropped{0};
};

namespace {

class UdpOutput : public RigOutput
{
public:
    UdpOutput(RigOutputFormat format, const std::string& name)
        : RigOutput(std::move(format)),
          m_fullMessage("Rig output: UDP " + name + ": no room in the buffer, record dropped")
    {
    }
    Ostra::UdpSender& socket() { return m_socket; }

protected:
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        switch (m_socket.send(data, size, m_error)) {
        case Ostra::UdpSender::SendResult::Sent:
            m_failures.succeeded();
            return true;
        case Ostra::UdpSender::SendResult::Full:
            m_failures.failed(m_fullMessage);
            return false;
        case Ostra::UdpSender::SendResult::Failed:
            m_failures.failed("Rig output: UDP: " + m_error);
            return false;
        }
        return false;
    }

private:
    Ostra::UdpSender m_socket;
    std::string m_fullMessage;
    std::string m_error;
    Ostra::RepeatedFailureLog m_failures;
};

class SerialOutput : public RigOutput
{
public:
    SerialOutput(RigOutputFormat format, std::string device, std::uint32_t baud,
                 RigOutputs::Clock clock)
        : RigOutput(std::move(format)), m_device(std::move(device)), m_baud(baud),
          m_clock(std::move(clock)), m_fullMessage("Rig output: serial line " + m_device +
                                                   ": no room in the buffer, record dropped")
    {
    }

    bool open(std::string& error)
    {
        m_lastTryMs = m_clock();
        return m_line.open(m_device, m_baud, error);
    }
    // Logs once that the line is away and is tried again every few seconds.
    void reportAway(const std::string& why)
    {
        m_away.failed("Rig output: serial line " + m_device + " is not there (" + why +
                      "); trying again every " + std::to_string(RigOutputs::kSerialRetryMs / 1000) +
                      " s");
    }

protected:
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        if (!m_line.isOpen()) {
            if (m_clock() - m_lastTryMs < RigOutputs::kSerialRetryMs || !open(m_error))
                return false;
            m_away.succeeded();
            m_pendingSize = 0;
        }
        // The rest of a record the line took in part goes first: the rig must never get half a
        // record followed by the start of another.
        if (m_pendingSize > 0) {
            if (!writeSome(m_pending.data(), m_pendingSize))
                return false;
            if (m_pendingSize > 0) {
                m_full.failed(m_fullMessage);
                return false;
            }
        }
        std::size_t written = 0;
        if (m_line.write(data, size, written, m_error) == Ostra::SerialLine::WriteResult::Gone) {
            reportAway(m_error);
            return false;
        }
        if (written == 0) {
            m_full.failed(m_fullMessage);
            return false;
        }
        m_full.succeeded();
        m_pendingSize = size - written;
        std::memcpy(m_pending.data(), data + written, m_pendingSize);
        return true;
    }

private:
    // Writes what the line takes of the pending bytes; false when the line went away.
    bool writeSome(const std::uint8_t* data, std::size_t size)
    {
        std::size_t written = 0;
        if (m_line.write(data, size, written, m_error) == Ostra::SerialLine::WriteResult::Gone) {
            reportAway(m_error);
            m_pendingSize = 0;
            return false;
        }
        std::memmove(m_pending.data(), data + written, size - written);
        m_pendingSize = size - written;
        return true;
    }

    Ostra::SerialLine m_line;
    std::string m_device;
    std::uint32_t m_baud;
    RigOutputs::Clock m_clock;
    std::uint64_t m_lastTryMs = 0;
    std::array<std::uint8_t, kMaxRigRecordBytes> m_pending{};
    std::size_t m_pendingSize = 0;
    std::string m_fullMessage;
    std::string m_error;
    Ostra::RepeatedFailureLog m_full;
    Ostra::RepeatedFailureLog m_away;
};

bool parseFormat(const char* output, const std::string& text, RigOutputFormat& format,
                 std::vector<std::string>& problems)
{
    RigFormatError error;
    if (RigOutputFormat::parse(text, format, error))
        return true;
    problems.push_back(std::string("Rig output: ") + output + " format, " + error.text());
    return false;
}

} // namespace

RigOutputs::RigOutputs(const RigOutputSettings& settings, std::vector<std::string>& problems)
    : RigOutputs(settings, problems, [] { return Ostra::now(); })
{
}

RigOutputs::RigOutputs(const RigOutputSettings& settings, std::vector<std::string>& problems,
                       Clock clock)
{
    RigOutputFormat format;
    if (settings.udp.enabled && parseFormat("UDP", settings.udp.format, format, problems)) {
        const std::string name = settings.udp.host + ":" + std::to_string(settings.udp.port);
        auto udp = std::make_unique<UdpOutput>(format, name);
        std::string error;
        if (udp->socket().open(settings.udp.host, settings.udp.port, error)) {
            m_udp = udp.get();
            m_outputs.push_back(std::move(udp));
        } else {
            problems.push_back("Rig output: UDP " + name + ": " + error);
        }
    }
    if (settings.serial.enabled &&
        parseFormat("serial", settings.serial.format, format, problems)) {
        if (settings.serial.device.empty()) {
            problems.push_back("Rig output: no serial device chosen");
        } else {
            auto serial = std::make_unique<SerialOutput>(format, settings.serial.device,
                                                         settings.serial.baud, std::move(clock));
            std::string error;
            if (!serial->open(error)) {
                problems.push_back("Rig output: serial line " + settings.serial.device + ": " +
                                   error);
                serial->reportAway(error);
            }
            m_serial = serial.get();
            m_outputs.push_back(std::move(serial));
        }
    }
    if (!m_outputs.empty())
        m_writer = std::thread(&RigOutputs::writerLoop, this);
}

RigOutputs::~RigOutputs()
{
    m_stop.store(true);
    wakeWriter();
    if (m_writer.joinable())
        m_writer.join();
}

void RigOutputs::send(const TelemetryRecord& record)
{
    if (m_outputs.empty())
        return;
    // One writer, one reader: the ring needs no lock, and the pass never waits behind the
    // writer. The writer is woken only when it sleeps (nearly always at 100 records a second).
    const std::uint64_t pushed = m_pushed.load(std::memory_order_relaxed);
    if (pushed - m_popped.load(std::memory_order_acquire) == kQueueRecords) {
        m_queueDropped.fetch_add(1, std::memory_order_relaxed); // far behind: left out everywhere
        return;
    }
    m_queue[pushed % kQueueRecords] = record;
    m_pushed.store(pushed + 1, std::memory_order_seq_cst);
    if (m_sleeping.load(std::memory_order_seq_cst))
        wakeWriter();
}

void RigOutputs::wakeWriter()
{
    // Taking the lock orders the wake after the writer's last look at the ring: either it saw
    // the record or it is waiting and gets the wake.
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
    }
    m_wake.notify_one();
}

void RigOutputs::writerLoop()
{
    Ostra::installThreadCrashStack();
    // Below the pass's thread: woken by the pass, the writer must not take its core from it
    // (a writer of normal or raised priority often does, and the pass waits out its writes);
    // it runs as soon as the pass sleeps, well within a millisecond.
    Ostra::lowerCurrentThreadPriority();
    for (;;) {
        const std::uint64_t popped = m_popped.load(std::memory_order_relaxed);
        if (popped == m_pushed.load(std::memory_order_acquire)) {
            if (m_stop.load())
                return; // stopped, and everything queued went out
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            m_sleeping.store(true, std::memory_order_seq_cst);
            m_idle.notify_all();
            m_wake.wait(lock, [&] {
                return m_stop.load() || m_pushed.load(std::memory_order_seq_cst) != popped;
            });
            m_sleeping.store(false, std::memory_order_relaxed);
            continue;
        }
        const TelemetryRecord record = m_queue[popped % kQueueRecords];
        m_popped.store(popped + 1, std::memory_order_release);
        for (const auto& output : m_outputs)
            output->send(record);
    }
}

bool RigOutputs::waitIdle(int timeoutMs)
{
    if (!m_writer.joinable())
        return true;
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return m_sleeping.load() && m_popped.load() == m_pushed.load();
    });
}

RigOutputCounts RigOutputs::countsOf(const RigOutput* output) const
{
    if (!output)
        return {};
    RigOutputCounts counts = output->counts();
    counts.dropped += m_queueDropped;
    return counts;
}

RigOutputCounts RigOutputs::udpCounts() const
{
    return countsOf(m_udp);
}

RigOutputCounts RigOutputs::serialCounts() const
{
    return countsOf(m_serial);
}

RigOutputSender::RigOutputSender(std::unique_ptr<ITelemetrySender> block)
    : m_block(std::move(block))
{
}

bool RigOutputSender::send(const TelemetryRecord& record)
{
    if (!m_block->send(record))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_outputs)
        m_outputs->send(record);
    return true;
}

void RigOutputSender::setOutputs(std::unique_ptr<RigOutputs> outputs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_outputs, outputs);
    }
    // outputs (the old ones) close as it goes
}

} // namespace SDK
