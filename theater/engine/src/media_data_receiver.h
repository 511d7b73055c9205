#pragma once
// Reads the playback records that players publish and passes on those of the current player.
#include "engine_interfaces.h"
#include "ostra/local_event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MediaDataReceiver : public IMediaDataReceiver
{
    Q_OBJECT
public:
    // Sources beyond this many are not remembered (each writer process is one source).
    static constexpr std::size_t kMaxSources = 64;
    static constexpr std::uint32_t kRetryMs = 1000;
    // How often the known sources' processes are looked at while records are awaited.
    static constexpr std::uint32_t kSourceCheckMs = 100;

    // Whether the process that wrote a record stamped timestampMs is still that writer.
    using WriterCheck = std::function<bool(std::uint32_t processId, std::int64_t timestampMs)>;

    explicit MediaDataReceiver(std::string blockName, QObject* parent = nullptr,
                               WriterCheck writerAlive = nullptr);
    ~MediaDataReceiver() override; // stops exec() and waits for it to return

    bool isRunning() const override { return m_running; }
    // One record as exec() handles it: the first known source is the current one.
    void processRecord(const MediaData& record);
    // Forgets the sources whose writer has gone, as if each had sent its closing record.
    void forgetGoneSources();

public slots:
    void exec() override;
    void stopAsync() override;

private:
    // After sources were removed: the next one takes over, or no player is left.
    void afterRemoval(bool currentRemoved);

    std::string m_blockName;
    WriterCheck m_writerAlive;
    std::uint32_t m_loggedGoneWriter = 0; // the last writer whose record was ignored
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    Ostra::LocalEvent m_stop;
    std::vector<MediaData> m_sources; // one per processId, in order of first appearance
};
