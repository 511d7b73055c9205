/*
 * Declares, with C linkage, the libvlc 4 handles, enums, callback shapes and functions that the
 * player code uses. Enum values and struct layouts cross into the loaded library, so they must
 * match its own numbering and field order. Vlc4Api turns each function into a pointer type through
 * decltype. VlcWidgetGL's static members follow the callback typedefs so that they can be handed
 * to libvlc_video_set_output_callbacks.
 */
#pragma once
// The part of libvlc 4's C interface (4.0 development series) that Strand4_64 calls. VLC 4 is not
// packaged for this system, so the declarations live here; the module never links them, it only
// takes their types for the functions it resolves at run time.
#include <cstddef>
#include <cstdint>

extern "C" {

// Opaque handles: they are only ever held and passed as pointers, so no definition is needed.
typedef struct libvlc_instance_t libvlc_instance_t;
typedef struct libvlc_media_t libvlc_media_t;
typedef struct libvlc_media_player_t libvlc_media_player_t;
typedef std::int64_t libvlc_time_t; // milliseconds

// VlcSession::state returns libvlc_NothingSpecial when no player exists; VlcSessionWidget maps
// Paused, Stopped, Ended and Error to its isPaused, isStopped, isEnded and isFailed answers.
typedef enum libvlc_state_t
{
    libvlc_NothingSpecial = 0,
    libvlc_Opening = 1,
    libvlc_Buffering = 2,
    libvlc_Playing = 3,
    libvlc_Paused = 4,
    libvlc_Stopped = 5,
    libvlc_Ended = 6,
    libvlc_Error = 7
} libvlc_state_t;

// VlcWidgetGL passes libvlc_video_engine_opengl when it installs its output callbacks.
typedef enum libvlc_video_engine_t
{
    libvlc_video_engine_disable = 0,
    libvlc_video_engine_opengl = 1,
    libvlc_video_engine_gles2 = 2,
    libvlc_video_engine_d3d11 = 3,
    libvlc_video_engine_d3d9 = 4
} libvlc_video_engine_t;

// VlcWidgetGL's update-output callback answers BT709 here, BT709 primaries and the SRGB transfer
// function.
typedef enum libvlc_video_color_space_t
{
    libvlc_video_colorspace_BT601 = 1,
    libvlc_video_colorspace_BT709 = 2,
    libvlc_video_colorspace_BT2020 = 3
} libvlc_video_color_space_t;

typedef enum libvlc_video_color_primaries_t
{
    libvlc_video_primaries_BT601_525 = 1,
    libvlc_video_primaries_BT601_625 = 2,
    libvlc_video_primaries_BT709 = 3,
    libvlc_video_primaries_BT2020 = 4,
    libvlc_video_primaries_DCI_P3 = 5,
    libvlc_video_primaries_BT470_M = 6
} libvlc_video_color_primaries_t;

typedef enum libvlc_video_transfer_func_t
{
    libvlc_video_transfer_func_LINEAR = 1,
    libvlc_video_transfer_func_SRGB = 2,
    libvlc_video_transfer_func_BT470_BG = 3,
    libvlc_video_transfer_func_BT470_M = 4,
    libvlc_video_transfer_func_BT709 = 5,
    libvlc_video_transfer_func_PQ = 6,
    libvlc_video_transfer_func_SMPTE_240 = 7,
    libvlc_video_transfer_func_HLG = 8
} libvlc_video_transfer_func_t;

// The only orientation declared, and the one VlcWidgetGL reports.
typedef enum libvlc_video_orient_t
{
    libvlc_video_orient_top_left = 0
} libvlc_video_orient_t;

// onSetup ignores this config.
typedef struct libvlc_video_setup_device_cfg_t
{
    bool hardware_decoding;
} libvlc_video_setup_device_cfg_t;

// Filled by a setup callback only for the Direct3D engines; the OpenGL setup leaves it untouched.
typedef struct libvlc_video_setup_device_info_t
{
    union {
        struct
        {
            void* device_context;
            void* context_mutex;
        } d3d11;
        struct
        {
            void* device;
            int adapter;
        } d3d9;
    } u;
} libvlc_video_setup_device_info_t;

// onUpdateOutput takes width and height from this to size its framebuffers.
typedef struct libvlc_video_render_cfg_t
{
    unsigned width;
    unsigned height;
    unsigned bitdepth;
    bool full_range;
    libvlc_video_color_space_t colorspace;
    libvlc_video_color_primaries_t primaries;
    libvlc_video_transfer_func_t transfer;
    void* device;
} libvlc_video_render_cfg_t;

// The union member in use depends on the engine; the OpenGL path writes opengl_format.
typedef struct libvlc_video_output_cfg_t
{
    union {
        int dxgi_format;
        std::uint32_t d3d9_format;
        int opengl_format; // GL_RGBA or GL_RGB
        void* p_surface;
    } u;
    bool full_range;
    libvlc_video_color_space_t colorspace;
    libvlc_video_color_primaries_t primaries;
    libvlc_video_transfer_func_t transfer;
    libvlc_video_orient_t orientation;
} libvlc_video_output_cfg_t;

// opaque arrives as a pointer to the value given to libvlc_video_set_output_callbacks, so onSetup
// dereferences it once.
typedef bool (*libvlc_video_output_setup_cb)(void** opaque,
                                             const libvlc_video_setup_device_cfg_t* cfg,
                                             libvlc_video_setup_device_info_t* out);
typedef void (*libvlc_video_output_cleanup_cb)(void* opaque);
// libvlc's own function; VlcWidgetGL stores it with report_opaque and calls it with the widget
// size in device pixels.
typedef void (*libvlc_video_output_resize_cb)(void* report_opaque, unsigned width, unsigned height);
// The three mouse reports are typed void* here because the widget never uses them.
typedef void (*libvlc_video_output_set_window_cb)(void* opaque,
                                                  libvlc_video_output_resize_cb report_size_change,
                                                  void* report_mouse_move,
                                                  void* report_mouse_pressed,
                                                  void* report_mouse_released, void* report_opaque);
typedef bool (*libvlc_video_update_output_cb)(void* opaque, const libvlc_video_render_cfg_t* cfg,
                                              libvlc_video_output_cfg_t* output);
typedef void (*libvlc_video_swap_cb)(void* opaque);
// Called with enter true before drawing and false after; VlcWidgetGL holds a mutex for the whole
// span between the two calls.
typedef bool (*libvlc_video_makeCurrent_cb)(void* opaque, bool enter);
typedef void* (*libvlc_video_getProcAddress_cb)(void* opaque, const char* fct_name);
// frameMetadata and select_plane are passed as null by VlcWidgetGL.
typedef void (*libvlc_video_frameMetadata_cb)(void* opaque, int type, const void* metadata);
typedef bool (*libvlc_video_output_select_plane_cb)(void* opaque, std::size_t plane, void* output);

libvlc_instance_t* libvlc_new(int argc, const char* const* argv);
void libvlc_release(libvlc_instance_t* instance);
const char* libvlc_get_version(void);

libvlc_media_t* libvlc_media_new_path(libvlc_instance_t* instance, const char* path);
void libvlc_media_release(libvlc_media_t* media);

libvlc_media_player_t* libvlc_media_player_new_from_media(libvlc_media_t* media);
void libvlc_media_player_release(libvlc_media_player_t* player);
int libvlc_media_player_play(libvlc_media_player_t* player);
void libvlc_media_player_set_pause(libvlc_media_player_t* player, int do_pause);
// VlcSession::close calls this before releasing the player.
int libvlc_media_player_stop_async(libvlc_media_player_t* player);
bool libvlc_media_player_is_playing(libvlc_media_player_t* player);
libvlc_state_t libvlc_media_player_get_state(libvlc_media_player_t* player);
libvlc_time_t libvlc_media_player_get_time(libvlc_media_player_t* player);
// VlcSession always passes fast as false.
int libvlc_media_player_set_time(libvlc_media_player_t* player, libvlc_time_t time, bool fast);
libvlc_time_t libvlc_media_player_get_length(libvlc_media_player_t* player);
// Vlc4Api keeps only one of these two, as an untyped pointer.
void libvlc_media_player_set_hwnd(libvlc_media_player_t* player, void* drawable);
void libvlc_media_player_set_xwindow(libvlc_media_player_t* player, std::uint32_t drawable);

// VlcSession::volume treats a negative result as having no audio output yet and falls back to its
// stored percent.
int libvlc_audio_get_volume(libvlc_media_player_t* player);
int libvlc_audio_set_volume(libvlc_media_player_t* player, int volume);

// opaque is given back to every callback; VlcWidgetGL passes its own this.
bool libvlc_video_set_output_callbacks(
    libvlc_media_player_t* player, libvlc_video_engine_t engine,
    libvlc_video_output_setup_cb setup_cb, libvlc_video_output_cleanup_cb cleanup_cb,
    libvlc_video_output_set_window_cb window_cb, libvlc_video_update_output_cb update_output_cb,
    libvlc_video_swap_cb swap_cb, libvlc_video_makeCurrent_cb makeCurrent_cb,
    libvlc_video_getProcAddress_cb getProcAddress_cb, libvlc_video_frameMetadata_cb metadata_cb,
    libvlc_video_output_select_plane_cb select_plane_cb, void* opaque);
int libvlc_video_take_snapshot(libvlc_media_player_t* player, unsigned num, const char* path,
                               unsigned width, unsigned height);
}
