#pragma once
// The system's polite requests to end (logout, shutdown, Ctrl+C) quit the event loop, so the
// program shuts down in its normal order instead of dying mid-way.
class QCoreApplication;

namespace Ostra {

// Makes the interrupt and termination requests call the application's quit(). Call once, after
// the application object exists.
void quitOnTerminationRequests(QCoreApplication* application);

} // namespace Ostra
