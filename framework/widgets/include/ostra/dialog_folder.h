#pragma once
// Where a file dialog opens: the folder used last while it still exists, otherwise the user's
// video folder (the home folder when there is none) - never the working folder, which for a
// program started from a menu or a desktop file is the program's own.
#include <QString>

namespace Ostra {

QString dialogFolder(const QString& lastUsedFolder);

} // namespace Ostra
