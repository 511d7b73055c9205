// Windows: no backend yet for elevation, the file manager or the process list; each call says so
// in the log and reports failure.
#include "ostra/process.h"

#include <QtDebug>

namespace Ostra {
namespace {

void reportUnavailable(const char* what)
{
    qWarning("QtProcess: %s is not available on this system", what);
}

} // namespace

bool QtProcess::run(Mode, const QString&, const QStringList&, int&)
{
    reportUnavailable("running a program");
    return false;
}

bool QtProcess::copyFileElevated(const QString&, const QString&)
{
    reportUnavailable("copying with administrator rights");
    return false;
}

void QtProcess::showInFileManager(const QString&)
{
    reportUnavailable("showing a file in the file manager");
}

bool QtProcess::isProcessRunning(const QString&)
{
    reportUnavailable("the process list");
    return false;
}

} // namespace Ostra
