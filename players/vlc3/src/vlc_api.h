#pragma once
// The libvlc functions this module calls, resolved by name from the installed VLC at run time
// (the module is never linked against libvlc, so it loads even where VLC is missing).
#include <vlc/vlc.h>

struct VlcApi
{
    decltype(&libvlc_new) new_;
    decltype(&libvlc_media_player_stop) media_player_stop;
    decltype(&libvlc_media_player_pause) media_player_pause;
    decltype(&libvlc_media_player_release) media_player_release;
    decltype(&libvlc_media_new_path) media_new_path;
    decltype(&libvlc_media_player_new_from_media) media_player_new_from_media;
    decltype(&libvlc_media_release) media_release;
    decltype(&libvlc_media_add_option) media_add_option;
    decltype(&libvlc_media_player_set_media) media_player_set_media;
    decltype(&libvlc_media_player_play) media_player_play;
    decltype(&libvlc_media_player_set_time) media_player_set_time;
    decltype(&libvlc_media_player_get_length) media_player_get_length;
    decltype(&libvlc_audio_get_volume) audio_get_volume;
    decltype(&libvlc_audio_set_volume) audio_set_volume;
    decltype(&libvlc_media_player_is_playing) media_player_is_playing;
    decltype(&libvlc_media_player_get_state) media_player_get_state;
    decltype(&libvlc_release) release;
    decltype(&libvlc_media_player_get_time) media_player_get_time;
    void* media_player_set_window; // set_hwnd on Windows, set_xwindow on X11 (see vlc_shared_api.h)
    float (*media_player_get_fps)(
        libvlc_media_player_t*); // deprecated in the headers, still exported
    decltype(&libvlc_media_player_event_manager) media_player_event_manager;
    decltype(&libvlc_event_attach) event_attach;
    decltype(&libvlc_event_detach) event_detach;
};
