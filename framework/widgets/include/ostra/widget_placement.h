#pragma once
class QWidget;

namespace Ostra {

// Sizes the widget to its contents and shows it, normal, with its frame centred in the
// available desktop area.
void centerOnScreen(QWidget* widget);

} // namespace Ostra
