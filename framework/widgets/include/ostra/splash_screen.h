#pragma once
// A picture that fades in, stays for a few seconds and fades out.
#include <QPixmap>
#include <QWidget>

namespace Ostra {

class SplashScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(float opacity READ opacity WRITE setOpacity)
public:
    static constexpr int FadeInMs = 400;
    static constexpr int VisibleMs = 2900;
    static constexpr int FadeOutMs = 600;

    explicit SplashScreen(const QPixmap& picture, QWidget* parent = nullptr);

    float opacity() const { return m_opacity; }
    void setOpacity(float opacity); // 0.0 .. 1.0, the whole window's alpha
    void setCentered(bool centered) { m_centered = centered; }

public slots:
    void showFade();
    void closeFade();

private:
    float m_opacity = 1.0f;
    bool m_centered = true;
};

} // namespace Ostra
