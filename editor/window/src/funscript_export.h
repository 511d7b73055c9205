#pragma once
// "Export funscripts...": asks for the form (one file per axis, or a single file with all axes)
// and the name, writes the motion path's movement tracks and says which files it wrote.
#include <QString>

class QWidget;

namespace SDK {
class ITrackStorage;
}

// suggestedBase is the path preselected in the name dialog, without a suffix.
void exportFunscriptsInteractively(QWidget* parent, SDK::ITrackStorage& storage,
                                   const QString& suggestedBase);
