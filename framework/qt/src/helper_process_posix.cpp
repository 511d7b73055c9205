#include "ostra/helper_process.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace Ostra {

HelperProcess::HelperProcess() : m_parentId(qint64(::getpid())) {}

void HelperProcess::setupChildProcess()
{
    // Only calls that are safe between fork and exec. The signal follows the thread that
    // started the process: Qt starts it from the thread that owns this object.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (qint64(::getppid()) != m_parentId) // it ended before the signal was asked for
        ::raise(SIGTERM);
}

} // namespace Ostra
