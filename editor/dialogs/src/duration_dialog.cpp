/*
 * Builds a dialog of four spin boxes for hours, minutes, seconds and milliseconds, whose combined
 * value is the duration in milliseconds. setDuration splits a millisecond value across the boxes
 * and duration() adds them back up. onHourChanged locks the smaller units at zero once the hours
 * reach the maximum. onDurationChanged refreshes the red warning and emits durationChanged after
 * each edit.
 */
#include "duration_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

DurationDialog::DurationDialog(const QString& title, int previousMs, QWidget* parent)
    : QDialog(parent), m_hours(new QSpinBox(this)), m_minutes(new QSpinBox(this)),
      m_seconds(new QSpinBox(this)), m_milliseconds(new QSpinBox(this)),
      m_warning(new QLabel(this)), m_previousMs(previousMs)
{
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout();
    const struct
    {
        QSpinBox* box;
        QString label;
        int maximum;
    } rows[] = {{m_hours, tr("Hours:"), MaximumHours},
                {m_minutes, tr("Minutes:"), 59},
                {m_seconds, tr("Seconds:"), 59},
                {m_milliseconds, tr("Milliseconds:"), 999}};
    int column = 0;
    for (const auto& row : rows) {
        // Hours take their maximum from MaximumHours; the other boxes use the normal carry limits.
        row.box->setRange(0, row.maximum);
        fields->addWidget(new QLabel(row.label, this), 0, column);
        fields->addWidget(row.box, 1, column++);
    }
    layout->addLayout(fields);
    m_warning->setStyleSheet(QStringLiteral("color: red"));
    m_warning->setWordWrap(true);
    m_warning->setMinimumWidth(320);
    layout->addWidget(m_warning);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The preset is applied before the signals are connected, so it emits nothing; the explicit
    // onDurationChanged call below sets the first warning and sends the first signal.
    setDuration(previousMs);
    connect(m_hours, qOverload<int>(&QSpinBox::valueChanged), this, &DurationDialog::onHourChanged);
    for (QSpinBox* box : {m_hours, m_minutes, m_seconds, m_milliseconds})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this,
                &DurationDialog::onDurationChanged);
    onDurationChanged();
}

int DurationDialog::duration() const
{
    // For 1 h 2 min 3 s 4 ms: ((1*60 + 2)*60 + 3)*1000 + 4 = 3723004.
    return ((m_hours->value() * 60 + m_minutes->value()) * 60 + m_seconds->value()) * 1000 +
           m_milliseconds->value();
}

void DurationDialog::setDuration(int ms)
{
    // Out-of-range input is clamped to the range 0 to 18000000 ms, the five-hour limit.
    ms = qBound(0, ms, MaximumHours * 3600 * 1000);
    m_hours->setValue(ms / 3600000);
    // This is called directly because the signal is not yet connected when the constructor calls
    // setDuration. It must run before the smaller units are set, since a maximum of 0 left over
    // from a five-hour value would clamp them.
    onHourChanged(m_hours->value());
    // 3723004 splits back into 1 h, 62 % 60 = 2 min, 3723 % 60 = 3 s and 4 ms.
    m_minutes->setValue(ms / 60000 % 60);
    m_seconds->setValue(ms / 1000 % 60);
    m_milliseconds->setValue(ms % 1000);
}

QString DurationDialog::warning() const
{
    return m_warning->text();
}

void DurationDialog::onHourChanged(int hour)
{
    // Five hours is the longest duration: nothing may be added to it.
    const bool atMaximum = hour >= MaximumHours;
    m_minutes->setMaximum(atMaximum ? 0 : 59);
    m_seconds->setMaximum(atMaximum ? 0 : 59);
    m_milliseconds->setMaximum(atMaximum ? 0 : 999);
}

void DurationDialog::onDurationChanged()
{
    const int ms = duration();
    // A duration equal to the previous one shows no warning, and the empty text clears any earlier
    // warning.
    m_warning->setText(
        ms < m_previousMs
            ? tr("Selected duration is smaller than previous one. Some part of data may be lost.")
            : QString());
    emit durationChanged(ms);
}
