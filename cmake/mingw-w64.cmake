# Cross-builds the Qt-free parts for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model,
# for std::thread and std::mutex). Programs link their runtime statically, so they run under Wine
# (or on Windows) without MinGW's DLLs beside them. Tests run through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ARVENKO_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ARVENKO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ARVENKO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ARVENKO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ARVENKO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# printf and friends with the C99 conversions (%zu, %lld) that the code uses everywhere.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
