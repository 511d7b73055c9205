// Sanitizer builds only, linked into every executable the project builds for tests and into the
// programs they start: allocations that system libraries keep for the life of the process (D-Bus,
// fonts, the GL drivers, the ALSA and VLC plugins a player loads, GLib's start-up allocations that
// GStreamer's players bring in) are not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:dri.so\n"
           "leak:libLLVM\n"
           "leak:libasound.so\n"
           "leak:libplacebo.so\n"
           "leak:libvlccore.so\n"
           "leak:/vlc/plugins/\n"
           "leak:libubsan.so\n"
           "leak:libglib-2.0.so\n"
           // SDL's joystick layer keeps a device record of a (virtual) stick that was opened
           // from a worker thread and unplugged while open; the tests unplug sticks on purpose.
           "leak:libSDL2\n"
           // Qt's offscreen platform (the tests' display) drops its screen at exit without
           // deleting it: the screen, its private part, its QObject data and a guarded pointer
           // to it, all unwound no further than Qt's own frames. Our leaks of QObjects still show
           // with our allocating frame.
           "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}
