#include "media_data_receiver.h"

#include "ostra/clock.h"
#include "ostra/log.h"
#include "ostra/shared_memory.h"

#include <QThread>

#include <algorithm>

namespace {
QString playerNameOf(const MediaData& record)
{
    return QString::fromLatin1(mediaText(record.playerName).c_str());
}
} // namespace

MediaDataReceiver::MediaDataReceiver(std::string blockName, QObject* parent)
    : IMediaDataReceiver(parent), m_blockName(std::move(blockName))
{
}

MediaDataReceiver::~MediaDataReceiver()
{
    stopAsync();
    while (m_running)
        QThread::yieldCurrentThread();
}

void MediaDataReceiver::stopAsync()
{
    // Also before exec() has begun: a stop requested early must not be lost, or exec() would
    // block its thread for good.
    m_stopRequested = true;
    m_stop.set();
}

void MediaDataReceiver::exec()
{
    if (m_running.exchange(true))
        return;
    Ostra::SharedMemory<MediaData> block(m_blockName, Ostra::OpenRead);
    Ostra::Stopwatch pause;
    while (!m_stopRequested) {
        MediaData record;
        switch (block.waitAndRead(record, &m_stop, Ostra::kInfiniteTimeout)) {
        case Ostra::WaitResult::DataRead:
            processRecord(record);
            break;
        case Ostra::WaitResult::Error:
            Ostra::logError("MediaDataReceiver: Failed to read data");
            pause.sleep(kRetryMs, &m_stop);
            break;
        case Ostra::WaitResult::NotOpen: // no player has created the block yet
            pause.sleep(kRetryMs, &m_stop);
            break;
        case Ostra::WaitResult::Stopped:
        case Ostra::WaitResult::TimedOut:
            break;
        }
    }
    block.close();
    m_running = false;
}

void MediaDataReceiver::processRecord(const MediaData& record)
{
    const auto sameSource = [&record](const MediaData& known) {
        return known.processId == record.processId;
    };
    const bool isCurrent = m_sources.empty() || m_sources.front().processId == record.processId;

    if (record.state != PlayerPluginClosing) {
        if (std::none_of(m_sources.begin(), m_sources.end(), sameSource)) {
            if (m_sources.size() >= kMaxSources) {
                Ostra::logWarning("MediaDataReceiver: too many players, process %u ignored",
                                  unsigned(record.processId));
                return;
            }
            if (m_sources.empty() && record.state != PlayerPluginLoading)
                emit dataSourceLaunched(playerNameOf(record)); // joined without announcing itself
            m_sources.push_back(record);
        }
        if (!isCurrent)
            return; // remembered until the current player closes
        if (record.state == PlayerPluginLoading)
            emit dataSourceLaunched(playerNameOf(record));
        emit dataReceived(record);
        return;
    }

    m_sources.erase(std::remove_if(m_sources.begin(), m_sources.end(), sameSource), m_sources.end());
    if (m_sources.empty())
        emit closingDataSource();
    else if (isCurrent)
        emit dataSourceLaunched(playerNameOf(m_sources.front()));
}
