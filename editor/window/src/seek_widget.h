#pragma once
// The seek bar: elapsed time, a slider over the movie's length and the length. A click or drag
// on the slider asks for that position; the slider itself never moves the player.
#include <QSlider>
#include <QWidget>

class QLabel;

class IMediaPlayerSeekWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setLength(qint64 ms) = 0;
    virtual void setPosition(qint64 ms) = 0;

signals:
    void clicked(int position);
};

// "mm:ss", or "hh:mm:ss" from one hour on.
QString formatPlaybackTime(qint64 ms);

// The slider that turns a release or a drag into a position and swallows the rest.
class SeekSlider : public QSlider
{
    Q_OBJECT
public:
    explicit SeekSlider(QWidget* parent = nullptr);
    // maximum / width × x in single precision, truncated.
    int positionAt(int x) const;

signals:
    void positionRequested(int position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void request(int x);
};

class SeekWidget : public IMediaPlayerSeekWidget
{
    Q_OBJECT
public:
    explicit SeekWidget(QWidget* parent = nullptr);
    void setLength(qint64 ms) override;
    void setPosition(qint64 ms) override;
    SeekSlider* slider() const { return m_slider; }

private:
    QLabel* m_elapsed;
    SeekSlider* m_slider;
    QLabel* m_length;
};
