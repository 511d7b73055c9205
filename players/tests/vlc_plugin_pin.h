#pragma once
// VLC unloads its plugins when the last libvlc instance goes, so leak reports from inside them
// (ALSA, D-Bus, OpenGL drivers) would point into unmapped code that no suppression can name.
// Tests that run VLC keep one idle instance for the whole process; the plugins stay mapped and
// the sanitizer's suppressions for system libraries (cmake/sanitizer/) match them by library.
#include <dlfcn.h>

namespace player_test {

inline void keepVlcPluginsLoaded()
{
    static void* instance = []() -> void* {
        void* library = ::dlopen("libvlc.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        using NewInstance = void* (*)(int, const char* const*);
        auto newInstance = reinterpret_cast<NewInstance>(::dlsym(library, "libvlc_new"));
        const char* const arguments[] = {"--verbose=0"};
        return newInstance ? newInstance(1, arguments) : nullptr;
    }();
    (void)instance;
}

} // namespace player_test
