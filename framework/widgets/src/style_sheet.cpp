/*
 * Loads a style sheet file as UTF-8 text and applies it to the whole application.
 */
#include "ostra/style_sheet.h"

#include <QApplication>
#include <QFile>

namespace Ostra {

void applyStyleSheet(QApplication& app, const QString& path)
{
    QFile styles(path);
    // A file that cannot be opened leaves the current style sheet in place.
    if (styles.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(styles.readAll()));
}

} // namespace Ostra
