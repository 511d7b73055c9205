// Sanitizer builds only: allocations that the system's D-Bus, font and GL libraries keep for the
// life of the process are not ours to report (Mesa's GLX keeps one when Qt creates a window).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libGLX\n"
           "leak:dri.so\n";
}
