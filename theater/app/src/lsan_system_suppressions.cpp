// Sanitizer builds only: allocations that the system's D-Bus and font libraries keep for the
// life of the process, and the sanitizer runtime's own, are not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libubsan.so\n";
}
