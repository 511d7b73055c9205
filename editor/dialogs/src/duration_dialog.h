#pragma once
// Asks for a duration of at most five hours, warning when it is shorter than the one before.
#include <QDialog>

class QLabel;
class QSpinBox;

class DurationDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaximumHours = 5;

    // `previousMs` is both the preset and the length below which the warning shows.
    DurationDialog(const QString& title, int previousMs, QWidget* parent = nullptr);

    int duration() const; // ms
    void setDuration(int ms);
    QString warning() const;

signals:
    void durationChanged(int duration);

public slots:
    void onHourChanged(int hour);
    void onDurationChanged();

private:
    QSpinBox* m_hours;
    QSpinBox* m_minutes;
    QSpinBox* m_seconds;
    QSpinBox* m_milliseconds;
    QLabel* m_warning;
    int m_previousMs;
};
