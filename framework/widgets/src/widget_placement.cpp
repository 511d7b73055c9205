#include "ostra/widget_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Ostra {

void centerOnScreen(QWidget* widget)
{
    // Twice: the window frame is known only once the window has been shown.
    for (int pass = 0; pass < 2; ++pass) {
        widget->adjustSize();
        QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
        const QRect available = screen->availableGeometry();
        QRect frame = widget->frameGeometry();
        frame.moveCenter(available.center());
        widget->move(frame.topLeft());
        widget->showNormal();
    }
}

} // namespace Ostra
