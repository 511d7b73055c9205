/*
 * Shows one picture in a frameless, always-on-top splash window that fades in and out. showFade
 * starts it fully transparent, shows it, and animates its opacity from 0 to 1 over FadeInMs. After
 * VisibleMs it calls closeFade, which animates from 1 to 0 over FadeOutMs and then closes the
 * window.
 */
#include "ostra/splash_screen.h"

#include "ostra/widget_placement.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace Ostra {

SplashScreen::SplashScreen(const QPixmap& picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* image = new QLabel(this);
    image->setPixmap(picture);
    layout->addWidget(image);
}

void SplashScreen::setOpacity(float opacity)
{
    // Out-of-range values are clamped, so 1.3 becomes 1 and -0.2 becomes 0.
    m_opacity = std::clamp(opacity, 0.0f, 1.0f);
    setWindowOpacity(m_opacity); // the compositor applies it as the window's constant alpha
}

void SplashScreen::showFade()
{
    setOpacity(0.0f);
    adjustSize();
    // centerOnScreen shows the window itself, so show() is needed only on the other branch.
    if (m_centered)
        centerOnScreen(this);
    else
        show();
    auto* fadeIn = new QPropertyAnimation(this, "opacity", this);
    fadeIn->setDuration(FadeInMs);
    fadeIn->setStartValue(0.0f);
    fadeIn->setEndValue(1.0f);
    // DeleteWhenStopped frees the animation once it ends.
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    // The timer starts together with the fade-in, so VisibleMs includes FadeInMs.
    QTimer::singleShot(VisibleMs, this, &SplashScreen::closeFade);
}

void SplashScreen::closeFade()
{
    auto* fadeOut = new QPropertyAnimation(this, "opacity", this);
    fadeOut->setDuration(FadeOutMs);
    fadeOut->setStartValue(1.0f);
    fadeOut->setEndValue(0.0f);
    connect(fadeOut, &QPropertyAnimation::finished, this, &QWidget::close);
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace Ostra
