// Fails on purpose after installing the crash handlers (no restart), for the crash report tests.
//   crash_probe FOLDER access|abort|terminate
#include "ostra/crash_handler.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 || !Ostra::installCrashHandlers(argv[1], "probe", std::string(), std::string()))
        return 2;
    const std::string failure = argv[2];
    if (failure == "access") {
        // Not null: the undefined-behaviour sanitizer would end the program itself first.
        volatile std::uintptr_t address = 16;
        *reinterpret_cast<volatile int*>(address) = 1;
    } else if (failure == "abort") {
        std::abort();
    } else if (failure == "terminate") {
        std::terminate();
    }
    return 2;
}
