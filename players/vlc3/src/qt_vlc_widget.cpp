/*
 * Wraps one libvlc instance and at most one media with its media player, drawing the video into
 * this widget's native window. The constructor makes the instance. open() replaces media and
 * player, binds the window, subscribes the time event and starts playback. reopenPaused() swaps a
 * fresh media of the same path into the existing player. Queries fall back to a neutral value (0,
 * 100, nothing special) while there is no player, and cleanup() frees player, media and then the
 * instance.
 */
#include "qt_vlc_widget.h"

#include "vlc_shared_api.h"
#include "vlc_video_window.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

// Subscribed so that VLC keeps time-changed notifications flowing; the player polls instead,
// so no VLC thread ever enters this module's code beyond this empty function.
void onVlcTimeChanged(const libvlc_event_t*, void*) {}

} // namespace

QtVlcWidget::QtVlcWidget(const VlcApi& api) : m_api(api)
{
    prepareVlcVideoWindow(*this);

    // Left null if libvlc cannot make an instance; hasInstance() reports that, and open() then
    // returns false.
    m_instance = newVlcInstance(m_api, "--verbose=0");
}

QtVlcWidget::~QtVlcWidget()
{
    // cleanup() is also a public slot and may already have run; its null checks make a second pass
    // do nothing.
    cleanup();
}

void QtVlcWidget::releasePlayer()
{
    if (m_player) {
        // Detached with the same callback and user pointer that open() attached, before the player
        // they belong to is released.
        m_api.event_detach(m_api.media_player_event_manager(m_player),
                           libvlc_MediaPlayerTimeChanged, onVlcTimeChanged, this);
        m_api.media_player_release(m_player);
        m_player = nullptr;
    }
    if (m_media) {
        m_api.media_release(m_media);
        m_media = nullptr;
    }
}

void QtVlcWidget::cleanup()
{
    releasePlayer();
    if (m_instance) {
        m_api.release(m_instance);
        m_instance = nullptr;
    }
}

bool QtVlcWidget::open(const QString& path)
{
    // The previous media is released before the new file is tried, so a failed open does not keep
    // playing the old one.
    if (m_player)
        m_api.media_player_stop(m_player);
    releasePlayer();
    if (!m_instance)
        return false;

    if (!openVlcMedia(m_api, m_instance, path, m_media, m_player))
        return false;
    m_nativePath = vlcNativePath(path); // reopened from it after the end
    setVlcVideoWindow(m_api, m_player, winId());
    m_api.event_attach(m_api.media_player_event_manager(m_player), libvlc_MediaPlayerTimeChanged,
                       onVlcTimeChanged, this);
    m_api.media_player_play(m_player);
    return true;
}

bool QtVlcWidget::reopenPaused()
{
    // Needs media opened by open(), whose stored path is opened again here.
    if (!m_player || !m_media)
        return false;
    libvlc_media_t* media = m_api.media_new_path(m_instance, m_nativePath.constData());
    if (!media)
        return false;
    m_api.media_add_option(media, ":start-paused");
    m_api.media_player_stop(m_player);
    m_api.media_player_set_media(m_player, media); // the player holds its own reference
    // The old media is released only after the player has taken the new one, so the player has
    // moved off it by then.
    m_api.media_release(m_media);
    m_media = media;
    m_api.media_player_play(m_player);
    return true;
}

std::int64_t QtVlcWidget::time() const
{
    return m_player ? m_api.media_player_get_time(m_player) : 0;
}

std::int64_t QtVlcWidget::length() const
{
    return m_player ? m_api.media_player_get_length(m_player) : 0;
}

float QtVlcWidget::fps() const
{
    return m_player ? m_api.media_player_get_fps(m_player) : 0.0f;
}

int QtVlcWidget::volume() const
{
    if (!m_player)
        return 100;
    // libvlc answers negative while no audio output exists. Then the last requested value stands
    // in: 40 after setVolume(40) before playback starts, or 100 if none was ever set.
    const int percent = m_api.audio_get_volume(m_player);
    if (percent >= 0)
        return percent;
    return m_requestedVolumePercent >= 0 ? m_requestedVolumePercent : 100;
}

void QtVlcWidget::setVolume(int percent)
{
    m_requestedVolumePercent = percent;
    if (m_player)
        m_api.audio_set_volume(m_player, percent);
}

void QtVlcWidget::applyRequestedVolume()
{
    if (!m_player || m_requestedVolumePercent < 0)
        return;
    const int percent = m_api.audio_get_volume(m_player);
    // Skipped while there is no output or the volume already matches, so ticks do not set it again
    // each time.
    if (percent >= 0 && percent != m_requestedVolumePercent)
        m_api.audio_set_volume(m_player, m_requestedVolumePercent);
}

libvlc_state_t QtVlcWidget::state() const
{
    return m_player ? m_api.media_player_get_state(m_player) : libvlc_NothingSpecial;
}

bool QtVlcWidget::isPlaying() const
{
    return m_player && m_api.media_player_is_playing(m_player) != 0;
}

bool QtVlcWidget::isPaused() const
{
    return state() == libvlc_Paused;
}

bool QtVlcWidget::isStopped() const
{
    return state() == libvlc_Stopped;
}

bool QtVlcWidget::isStarting() const
{
    if (!m_player)
        return false;
    // Right after play libvlc may not have left "nothing special" yet.
    const libvlc_state_t now = state();
    return now == libvlc_NothingSpecial || now == libvlc_Opening || now == libvlc_Buffering;
}

bool QtVlcWidget::isEnded() const
{
    return state() == libvlc_Ended;
}

bool QtVlcWidget::isFailed() const
{
    return state() == libvlc_Error;
}

void QtVlcWidget::play()
{
    if (m_player)
        m_api.media_player_play(m_player);
}

void QtVlcWidget::pause()
{
    // libvlc's pause toggles: on a paused player it would resume.
    if (isPlaying())
        m_api.media_player_pause(m_player);
}

void QtVlcWidget::stop()
{
    if (m_player)
        m_api.media_player_stop(m_player);
}

void QtVlcWidget::setTime(std::int64_t timeMs)
{
    if (m_player)
        m_api.media_player_set_time(m_player, timeMs);
}
