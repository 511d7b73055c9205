#include "ostra/simple_about_box.h"

#include "ostra/widget_placement.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ostra {

SimpleAboutBox::SimpleAboutBox(const QPixmap& picture, const QString& version, QWidget* parent)
    : QWidget(parent, Qt::Dialog)
{
    setWindowTitle(tr("About"));
    setObjectName(QStringLiteral("SimpleAboutBox"));

    auto* layout = new QVBoxLayout(this);
    auto* image = new QLabel(this);
    image->setPixmap(picture);
    image->setAlignment(Qt::AlignCenter);
    layout->addWidget(image);

    // The name is HTML-escaped because the bold tags make the label render rich text, where a name
    // such as "A<B" would otherwise be read as markup.
    auto* name = new QLabel(
        QStringLiteral("<b>%1</b>").arg(QApplication::applicationDisplayName().toHtmlEscaped()),
        this);
    layout->addWidget(name);
    layout->addWidget(new QLabel(tr("Version: %1").arg(version), this));
    layout->addWidget(new QLabel(
        tr("Copyright \u00A9 %1 Arvenko. All rights reserved.").arg(QDate::currentDate().year()),
        this));
    // The link is clickable only because setOpenExternalLinks is enabled below. Word wrap keeps
    // this long line from widening the dialog.
    auto* qtLine =
        new QLabel(tr("Built with Qt %1, used under the GNU LGPL version 3; licence terms: "
                      "<a href=\"https://www.qt.io/licensing/\">qt.io/licensing</a>")
                       .arg(QLatin1String(QT_VERSION_STR)),
                   this);
    qtLine->setOpenExternalLinks(true);
    qtLine->setWordWrap(true);
    layout->addWidget(qtLine);

    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // SetFixedSize fixes the window at the layout's size hint, so the dialog cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SimpleAboutBox::showCentered()
{
    centerOnScreen(this);
}

void SimpleAboutBox::keyPressEvent(QKeyEvent* event)
{
    // These four keys close the dialog. Every other key goes to the base class.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace Ostra
