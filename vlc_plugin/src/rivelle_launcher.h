#pragma once
// Starts Rivelle from its installation folder when VLC opens the plug-in. Rivelle keeps a single
// instance, so starting it while it runs is harmless.
#include <string>

// Reads the installation path, starts "<path>/Rivelle" ("Rivelle.exe" on Windows) there and logs
// the outcome. Returns the launch result: 0 started, a system error code otherwise, -1 when the
// path is not configured.
int launchRivelle();
