#pragma once
// Reads the playback records that players publish and passes on those of the current player.
#include "engine_interfaces.h"
#include "ostra/local_event.h"

#include <atomic>
#include <string>
#include <vector>

class MediaDataReceiver : public IMediaDataReceiver
{
    Q_OBJECT
public:
    // Sources beyond this many are not remembered (each writer process is one source).
    static constexpr std::size_t kMaxSources = 64;
    static constexpr std::uint32_t kRetryMs = 1000;

    explicit MediaDataReceiver(std::string blockName, QObject* parent = nullptr);
    ~MediaDataReceiver() override; // stops exec() and waits for it to return

    bool isRunning() const override { return m_running; }
    // One record as exec() handles it: the first known source is the current one.
    void processRecord(const MediaData& record);

public slots:
    void exec() override;
    void stopAsync() override;

private:
    std::string m_blockName;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    Ostra::LocalEvent m_stop;
    std::vector<MediaData> m_sources; // one per processId, in order of first appearance
};
