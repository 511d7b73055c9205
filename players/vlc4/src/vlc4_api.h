#pragma once
// The libvlc 4 functions this module calls, resolved by name from the installed VLC at run time.
#include "libvlc4.h"

struct Vlc4Api
{
    decltype(&libvlc_new) new_;
    decltype(&libvlc_media_player_stop_async) media_player_stop_async;
    decltype(&libvlc_media_player_release) media_player_release;
    decltype(&libvlc_media_new_path) media_new_path;
    decltype(&libvlc_media_player_new_from_media) media_player_new_from_media;
    decltype(&libvlc_media_release) media_release;
    decltype(&libvlc_video_set_output_callbacks) video_set_output_callbacks;
    decltype(&libvlc_media_player_play) media_player_play;
    decltype(&libvlc_media_player_set_time) media_player_set_time;
    decltype(&libvlc_media_player_get_length) media_player_get_length;
    decltype(&libvlc_audio_get_volume) audio_get_volume;
    decltype(&libvlc_audio_set_volume) audio_set_volume;
    decltype(&libvlc_media_player_is_playing) media_player_is_playing;
    decltype(&libvlc_media_player_get_state) media_player_get_state;
    decltype(&libvlc_release) release;
    decltype(&libvlc_media_player_get_time) media_player_get_time;
    void* media_player_set_window; // set_hwnd on Windows, set_xwindow on X11
    decltype(&libvlc_video_take_snapshot) video_take_snapshot;
    // Beyond the required set: null when this VLC lacks it, which disables only pausing.
    decltype(&libvlc_media_player_set_pause) media_player_set_pause;
};
