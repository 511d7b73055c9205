// The signal handler only writes one byte into a pipe; the event loop reads it and quits.
#include "ostra/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Ostra {
namespace {

// Read end [0] and write end [1]. The value stays -1 until the pipe exists, which is also how a
// second setup call is refused.
int g_pipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    // Only write is used here because it is allowed in a signal handler. With the non-blocking
    // pipe, a full pipe drops the byte instead of blocking, and a quit is already pending then.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

void quitOnTerminationRequests(QCoreApplication* application)
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [application] {
        char buffer[16];
        // Drains every queued byte, so several signals lead to a single quit.
        while (::read(g_pipe[0], buffer, sizeof(buffer)) > 0) {
        }
        application->quit();
    });
    struct sigaction action
    {
    };
    action.sa_handler = onQuitSignal;
    // SA_RESTART makes system calls that the signal interrupts resume instead of failing.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace Ostra
