// Windows: no backend yet for the console's and the session's end requests; says so in the log.
#include "ostra/quit_signals.h"

#include <QtDebug>

namespace Ostra {

void quitOnTerminationRequests(QCoreApplication*)
{
    qWarning("Quit requests: not available on this system");
}

} // namespace Ostra
