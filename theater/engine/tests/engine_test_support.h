#pragma once
// Helpers for the engine tests: an event loop, block names of their own, a publisher of
// playback records, a reader of position records (as the platform manager reads them) and an
// application context that remembers what it heard.
#include "indexed_motion_path.h"
#include "media/media_data.h"
#include "ostra/clock.h"
#include "ostra/local_event.h"
#include "ostra/shared_memory.h"
#include "rivelle/control_engine.h"
#include "rivelle/rivelle_context.h"
#include "sdk/telemetry_record.h"
#include "sdk/track_storage_bare.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include "qt_application_fixture.h"
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <vector>

#include <unistd.h>

namespace EngineTest {

using QtFixture = TestSupport::QtApplicationFixture;

// Runs the event loop until condition holds; false after timeoutMs.
inline bool waitUntil(const std::function<bool()>& condition, std::uint32_t timeoutMs = 5000)
{
    Ostra::Stopwatch clock;
    while (!condition()) {
        if (clock.elapsedMs() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void runEventsFor(std::uint32_t ms)
{
    waitUntil([] { return false; }, ms);
}

// Block names of this test run, removed from the machine afterwards.
struct UniqueBlocks
{
    UniqueBlocks()
    {
        static int counter = 0;
        const std::string suffix = std::to_string(getpid()) + "_" + std::to_string(counter++);
        names.mediaData = "EngineTestMedia_" + suffix;
        names.telemetry = "EngineTestShMem_" + suffix;
    }
    ~UniqueBlocks()
    {
        Ostra::CoreSharedMemory::removeNamed(names.mediaData);
        Ostra::CoreSharedMemory::removeNamed(names.telemetry);
    }
    EngineBlockNames names;
};

// Publishes records the way a player does; each gets a new, strictly increasing timestamp of
// the monotonic clock unless one is given.
class Publisher
{
public:
    explicit Publisher(const std::string& blockName) : m_block(blockName, Ostra::CreateOrOpen) {}
    static MediaData record(std::uint32_t processId, std::uint8_t state,
                            const char* playerName = "VLC")
    {
        MediaData data;
        data.processId = processId;
        data.state = state;
        copyMediaText(data.playerName, playerName);
        return data;
    }
    void publish(MediaData data, bool keepTimestamp = false)
    {
        if (!keepTimestamp)
            data.timestamp = m_stamp = nextMediaTimestamp(m_stamp, std::int64_t(Ostra::now()));
        m_lastTimestamp = data.timestamp;
        ASSERT_TRUE(m_block.write(data, 50));
    }
    std::int64_t lastTimestamp() const { return m_lastTimestamp; }

private:
    Ostra::SharedMemory<MediaData> m_block;
    std::int64_t m_stamp = 0;
    std::int64_t m_lastTimestamp = 0;
};

// Reads the position block on its own thread like the platform manager, stamping each record
// with the local monotonic clock (us).
class TelemetryReader
{
public:
    struct Entry
    {
        std::uint64_t atUs;
        SDK::TelemetryRecord record;
    };
    explicit TelemetryReader(const std::string& blockName)
        : m_thread([this, blockName] { run(blockName); })
    {
    }
    ~TelemetryReader()
    {
        m_done = true;
        m_stop.set();
        m_thread.join();
    }
    std::vector<Entry> entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    std::size_t count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }
    // Waits until the count has not changed for quietMs (the sender has stopped).
    bool waitQuiet(std::uint32_t quietMs = 150, std::uint32_t timeoutMs = 5000) const
    {
        std::size_t last = count();
        Ostra::Stopwatch total;
        Ostra::Stopwatch quiet;
        while (total.elapsedMs() < timeoutMs) {
            runEventsFor(10);
            const std::size_t now = count();
            if (now != last) {
                last = now;
                quiet.restart();
            } else if (quiet.elapsedMs() >= quietMs) {
                return true;
            }
        }
        return false;
    }

private:
    void run(const std::string& blockName)
    {
        Ostra::SharedMemory<SDK::TelemetryRecord> block(blockName, Ostra::OpenRead);
        Ostra::Stopwatch pause;
        while (!m_done) {
            SDK::TelemetryRecord record;
            const Ostra::WaitResult result =
                block.waitAndRead(record, &m_stop, Ostra::kInfiniteTimeout);
            if (result == Ostra::WaitResult::DataRead) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_entries.push_back({Ostra::now(true), record});
            } else if (result != Ostra::WaitResult::Stopped) {
                pause.sleep(5, &m_stop);
            }
        }
    }
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::atomic<bool> m_done{false};
    Ostra::LocalEvent m_stop;
    std::thread m_thread;
};

class RecordingContext : public IRivelleContext
{
public:
    struct Load
    {
        MotionAsyncLoader::FinishResult result;
        QString motionFile;
    };
    void onMotionLoaded(MotionAsyncLoader::FinishResult result, QString motionFile) override
    {
        loads.push_back({result, motionFile});
    }
    void onPlayerPluginClosing() override { ++closings; }
    std::vector<Load> loads;
    int closings = 0;
};

} // namespace EngineTest
