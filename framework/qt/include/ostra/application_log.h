#pragma once
// Ties the process's log file to the Qt application and routes Qt's own debug, warning and
// critical output into it, with the user's home folder shown as "%USERPROFILE%".
#include <QString>

namespace Ostra {

// Creates the log NAME.log (LocalAppData folder, appending, header and footer) and installs the
// Qt message handler. The log is closed, with its footer, when the application object is
// destroyed. echo also copies each Qt message to the standard error stream.
void installApplicationLog(const QString& name, bool echo = false);

// An error line through the application's log when it exists, else through Qt's critical output.
void logCritical(const QString& text);

// Every occurrence of the profile folder, in either slash form and ignoring case, becomes
// "%USERPROFILE%" (so logs can be shared without the user's name).
QString hideProfilePath(QString message, const QString& profilePath);

} // namespace Ostra
