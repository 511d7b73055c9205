#pragma once
// "About" window: a picture, the program's name and version, a notice and the Qt licence line.
#include <QPixmap>
#include <QWidget>

namespace Ostra {

class SimpleAboutBox : public QWidget
{
    Q_OBJECT
public:
    SimpleAboutBox(const QPixmap& picture, const QString& version, QWidget* parent = nullptr);

    // Shows the box centred on the screen.
    void showCentered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace Ostra
