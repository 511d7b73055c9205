#pragma once
class QApplication;
class QString;

namespace Ostra {

// Applies the style sheet in the given file (usually a resource, ":/styles.qss"); a missing
// file leaves the application's look as it is.
void applyStyleSheet(QApplication& app, const QString& path);

} // namespace Ostra
