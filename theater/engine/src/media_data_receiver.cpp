#include "media_data_receiver.h"

#include "ostra/clock.h"
#include "ostra/log.h"
#include "ostra/process_info.h"
#include "ostra/shared_memory.h"

#include <QThread>

#include <algorithm>

namespace {
QString playerNameOf(const MediaData& record)
{
    return QString::fromLatin1(mediaText(record.playerName).c_str());
}
} // namespace

MediaDataReceiver::MediaDataReceiver(std::string blockName, QObject* parent,
                                     WriterCheck writerAlive)
    : IMediaDataReceiver(parent), m_blockName(std::move(blockName)),
      m_writerAlive(writerAlive ? std::move(writerAlive) : WriterCheck(&Ostra::writerAlive))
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
    Ostra::Stopwatch sinceSourceCheck;
    while (!m_stopRequested) {
        MediaData record;
        // A player that dies sends nothing more: the wait ends now and then to look for it.
        switch (block.waitAndRead(record, &m_stop, kSourceCheckMs)) {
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
        if (sinceSourceCheck.elapsedMs() >= kSourceCheckMs) {
            sinceSourceCheck.restart();
            forgetGoneSources();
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
    const bool known = std::any_of(m_sources.begin(), m_sources.end(), sameSource);

    // The block keeps the last record after its writer is gone (or its process id belongs to a
    // newer process by now): such a record speaks for no player. A closing record may arrive
    // just after its writer exited; it still withdraws the source.
    if (!m_writerAlive(record.processId, record.timestamp) &&
        !(record.state == PlayerPluginClosing && known)) {
        if (m_loggedGoneWriter != record.processId)
            Ostra::logWarning(
                "MediaDataReceiver: record of process %u ignored, its writer is gone (%s)",
                unsigned(record.processId), playerStateName(record.state).c_str());
        m_loggedGoneWriter = record.processId;
        return;
    }

    if (record.state != PlayerPluginClosing) {
        if (!known) {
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

    m_sources.erase(std::remove_if(m_sources.begin(), m_sources.end(), sameSource),
                    m_sources.end());
    afterRemoval(known && isCurrent);
}

void MediaDataReceiver::forgetGoneSources()
{
    if (m_sources.empty())
        return;
    const std::uint32_t current = m_sources.front().processId;
    const auto gone = [this](const MediaData& source) {
        if (m_writerAlive(source.processId, source.timestamp))
            return false;
        Ostra::logWarning("MediaDataReceiver: player process %u is gone",
                          unsigned(source.processId));
        return true;
    };
    const auto end = std::remove_if(m_sources.begin(), m_sources.end(), gone);
    if (end == m_sources.end())
        return;
    m_sources.erase(end, m_sources.end());
    afterRemoval(m_sources.empty() || m_sources.front().processId != current);
}

void MediaDataReceiver::afterRemoval(bool currentRemoved)
{
    if (currentRemoved)
        emit currentSourceEnded();
    if (m_sources.empty())
        emit closingDataSource();
    else if (currentRemoved)
        emit dataSourceLaunched(playerNameOf(m_sources.front()));
}
