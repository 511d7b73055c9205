/*
 * Owns one libvlc instance for its whole life, plus at most one media and player at a time. open()
 * always closes the previous pair first. Every control call does nothing, or returns 0, false or
 * libvlc_NothingSpecial, while no player exists. The last volume set is kept and applied to each
 * new player.
 */
#include "vlc_session.h"

#include "vlc_shared_api.h"

#include <QByteArray>
#include <QtGlobal>

VlcSession::VlcSession(const Vlc4Api& api, const char* verbosity)
    : m_api(api), m_instance(newVlcInstance(api, verbosity))
{
}

VlcSession::~VlcSession()
{
    // The player and its media are released before the instance they came from.
    close();
    if (m_instance)
        m_api.release(m_instance);
}

void VlcSession::close()
{
    if (m_player) {
        // Stopped before release; the player pointer is cleared so later calls see no player.
        m_api.media_player_stop_async(m_player);
        m_api.media_player_release(m_player);
        m_player = nullptr;
    }
    if (m_media) {
        m_api.media_release(m_media);
        m_media = nullptr;
    }
}

bool VlcSession::open(const QString& path, const AttachOutput& attachOutput)
{
    // Closed even when there is no instance, so a failed open leaves no player behind.
    close();
    if (!m_instance)
        return false;
    if (!openVlcMedia(m_api, m_instance, path, m_media, m_player))
        return false;
    attachOutput(m_player);
    // A new player takes the remembered volume; for example, after setVolume(40) the next media
    // starts at 40.
    m_api.audio_set_volume(m_player, m_volumePercent);
    m_api.media_player_play(m_player);
    return true;
}

std::int64_t VlcSession::time() const
{
    return m_player ? m_api.media_player_get_time(m_player) : 0;
}

std::int64_t VlcSession::length() const
{
    return m_player ? m_api.media_player_get_length(m_player) : 0;
}

int VlcSession::volume() const
{
    const int percent = m_player ? m_api.audio_get_volume(m_player) : -1;
    return percent >= 0 ? percent : m_volumePercent; // -1: no audio output yet
}

void VlcSession::setVolume(int percent)
{
    m_volumePercent = percent;
    if (m_player)
        m_api.audio_set_volume(m_player, percent);
}

bool VlcSession::isPlaying() const
{
    return m_player && m_api.media_player_is_playing(m_player);
}

libvlc_state_t VlcSession::state() const
{
    return m_player ? m_api.media_player_get_state(m_player) : libvlc_NothingSpecial;
}

void VlcSession::play()
{
    if (m_player)
        m_api.media_player_play(m_player);
}

void VlcSession::pause()
{
    // Pausing does nothing when set_pause was not resolved from this library.
    if (m_player && m_api.media_player_set_pause)
        m_api.media_player_set_pause(m_player, 1);
}

void VlcSession::stop()
{
    if (m_player)
        m_api.media_player_stop_async(m_player);
}

void VlcSession::setTime(std::int64_t timeMs)
{
    // fast is false.
    if (m_player)
        m_api.media_player_set_time(m_player, timeMs, false);
}
