#pragma once
// Marks a player module's factory as an exported, undecorated C function.
#if defined(_WIN32)
#define PLAYER_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define PLAYER_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
