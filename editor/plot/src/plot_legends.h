#pragma once
// The small widgets beside each track row: the live input bar of an axis, the trigger channel
// signs and the rotated track name.
#include <QLabel>
#include <QWidget>

// An axis name above a bar showing the axis' current value over 0..32767.
class AxisPlotWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FullScale = 32767;

    explicit AxisPlotWidget(const QString& name, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(90, 36); }
    QSize minimumSizeHint() const override { return QSize(60, 30); }
    int value() const { return m_value; }
    void setName(const QString& name);

public slots:
    void setValue(int value); // clamped to 0..FullScale

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_value = 0;
};

// A coloured mark with the channel's number.
class TriggerPlotLegendSign : public QWidget
{
    Q_OBJECT
public:
    explicit TriggerPlotLegendSign(int channel, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(18, 9); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_channel;
};

// The eight channel signs, top to bottom as the channels are drawn.
class TriggersPlotLegendWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TriggersPlotLegendWidget(QWidget* parent = nullptr);
};

// A label whose text reads bottom to top.
class VerticalLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VerticalLabel(const QString& text, QWidget* parent = nullptr);
    // Narrow and short: a long name is elided to the row's height rather than stretching it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
