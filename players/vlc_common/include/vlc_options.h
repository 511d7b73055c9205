#pragma once
// The arguments a player module gives libvlc_new.
#include <QByteArray>

#include <vector>

// `verbosity` ("--verbose=0"), then ARVENKO_VLC_OPTIONS (blank-separated) for headless or
// diagnostic runs, e.g. "--aout=dummy" where no sound server exists.
std::vector<QByteArray> vlcInstanceOptions(const char* verbosity);
