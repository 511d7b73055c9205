/*
 * Gives the widget its own native window without making its parents native, and paints its
 * background black.
 */
#include "vlc_video_window.h"

#include <QPalette>
#include <QWidget>

void prepareVlcVideoWindow(QWidget& widget)
{
    widget.setAttribute(Qt::WA_NativeWindow);
    widget.setAttribute(Qt::WA_DontCreateNativeAncestors);
    QPalette black = widget.palette();
    black.setColor(QPalette::Window, Qt::black);
    widget.setPalette(black);
    widget.setAutoFillBackground(true);
}
