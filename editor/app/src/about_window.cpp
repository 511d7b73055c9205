/*
 * Builds the editor's about window: a splash picture painted at run time is cropped to its title
 * band and given, with the version text, to the shell's about box, and a notice label is then
 * slotted into the box's layout. The window deletes itself when closed.
 */
#include "about_window.h"
#include "arvenko_version.h"

#include "ostra/simple_about_box.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The splash picture (drawn, not shipped): a dark band with the program's name.
QPixmap splashPicture()
{
    QPixmap picture(445, 200);
    QPainter painter(&picture);
    QLinearGradient background(0, 0, 445, 200);
    background.setColorAt(0.0, QColor(18, 43, 74));
    background.setColorAt(1.0, QColor(40, 90, 140));
    painter.fillRect(picture.rect(), background);
    painter.setPen(QColor(250, 250, 250));
    QFont font = painter.font();
    font.setPointSize(24);
    font.setBold(true);
    painter.setFont(font);
    // This is the rectangle at y 30, 110 px high, that createEditorAboutWindow crops out, so the
    // name sits centred in what the box shows.
    painter.drawText(QRect(0, 30, 445, 110), Qt::AlignCenter, QStringLiteral("Rivelle Editor"));
    return picture;
}

} // namespace

QWidget* createEditorAboutWindow()
{
    // copy keeps rows 30 to 139 and drops the 30 px above and the 60 px below the name.
    auto* box = new Ostra::SimpleAboutBox(splashPicture().copy(0, 30, 445, 110),
                                          QStringLiteral(ARVENKO_VERSION_TEXT));
    auto* notice =
        new QLabel(QCoreApplication::translate(
                       "AppContext",
                       "This software uses libraries from the FFmpeg project under the LGPLv2.1"),
                   box);
    notice->setWordWrap(true);
    // Without a vertical layout the notice stays a child of the box but is placed in no layout;
    // count() - 1 puts it before the last item.
    if (auto* layout = qobject_cast<QVBoxLayout*>(box->layout()))
        layout->insertWidget(layout->count() - 1, notice); // above the OK button
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}
