#pragma once
// Beside a movement row: how much the recorded input is smoothed (the half-width of the
// recording's smoothing window, 0 to 10 samples).
#include <QVariant>
#include <QWidget>

class QSlider;

class InputProcessorConfigurationWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setConfiguration(const QVariant& configuration) = 0;

signals:
    void configurationChanged(QVariant configuration);
};

class LinearTrajectoryCreatorConfigurationWidget : public InputProcessorConfigurationWidget
{
    Q_OBJECT
public:
    static constexpr int MaximumHalfWidth = 10;

    explicit LinearTrajectoryCreatorConfigurationWidget(QWidget* parent = nullptr);
    void setConfiguration(const QVariant& configuration) override; // shows it, tells no one
    QSlider* slider() const { return m_slider; }

public slots:
    void onValueChanged(int value);

private:
    QSlider* m_slider;
};
