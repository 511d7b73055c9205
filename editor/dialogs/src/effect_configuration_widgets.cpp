/*
 * Implements one parameter editor for each effect that has a parameter: a size for smoothing, a
 * factor for the low-pass filter, a frequency and amplitude pair for vibration, and a formula text
 * for the custom effect. Each widget starts at its own default, returns its value as a QVariant
 * through parameter(), and shows a stored value through setParameter(). The factory picks the
 * class from the effect index and falls back to the base widget, whose parameter is invalid.
 */
#include "effect_configuration_widgets.h"

#include "editor/effect_producer.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

SmoothEffectConfigurationWidget::SmoothEffectConfigurationWidget(QWidget* parent)
    : EffectConfigurationWidget(parent), m_size(new QSpinBox(this))
{
    // Sizes run from 1 to 15; the spin box clamps any stored value outside that range.
    m_size->setRange(1, 15);
    m_size->setValue(5);
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Size:"), m_size);
}

QVariant SmoothEffectConfigurationWidget::parameter() const
{
    return m_size->value();
}

void SmoothEffectConfigurationWidget::setParameter(const QVariant& value)
{
    // An invalid, never-stored value keeps the default of 5.
    if (value.isValid())
        m_size->setValue(value.toInt());
}

LowPassEffectConfigurationWidget::LowPassEffectConfigurationWidget(QWidget* parent)
    : EffectConfigurationWidget(parent), m_factor(new QDoubleSpinBox(this))
{
    // The spin box shows three decimals, so a stored factor is rounded to the nearest 0.001.
    m_factor->setRange(0.0, 1.0);
    m_factor->setDecimals(3);
    m_factor->setSingleStep(0.05);
    m_factor->setValue(0.1);
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Factor:"), m_factor);
}

QVariant LowPassEffectConfigurationWidget::parameter() const
{
    return m_factor->value();
}

void LowPassEffectConfigurationWidget::setParameter(const QVariant& value)
{
    if (value.isValid())
        m_factor->setValue(value.toDouble());
}

VibrationEffectConfigurationWidget::VibrationEffectConfigurationWidget(QWidget* parent)
    : EffectConfigurationWidget(parent), m_frequency(new QDoubleSpinBox(this)),
      m_amplitude(new QDoubleSpinBox(this))
{
    m_frequency->setRange(0.0, 2000.0);
    m_frequency->setSingleStep(10.0);
    m_frequency->setValue(10.0);
    m_amplitude->setRange(0.0, 32000.0);
    m_amplitude->setSingleStep(1000.0);
    m_amplitude->setValue(3000.0);
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Frequency:"), m_frequency);
    layout->addRow(tr("Amplitude:"), m_amplitude);
}

QVariant VibrationEffectConfigurationWidget::parameter() const
{
    // The order, frequency first, must match the indexes read in setParameter.
    return QVariantList{m_frequency->value(), m_amplitude->value()};
}

void VibrationEffectConfigurationWidget::setParameter(const QVariant& value)
{
    const QVariantList values = value.toList();
    // Anything other than a two-element list, including an invalid value, keeps both defaults.
    if (values.size() == 2) {
        m_frequency->setValue(values[0].toDouble());
        m_amplitude->setValue(values[1].toDouble());
    }
}

FormulaEffectConfigurationWidget::FormulaEffectConfigurationWidget(QWidget* parent)
    : EffectConfigurationWidget(parent), m_formula(new QPlainTextEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Input values: time, current_value"), this));
    layout->addWidget(m_formula);
    m_formula->setPlainText(QString::fromLatin1(DefaultFormula));
}

QVariant FormulaEffectConfigurationWidget::parameter() const
{
    return m_formula->toPlainText();
}

void FormulaEffectConfigurationWidget::setParameter(const QVariant& value)
{
    const QString text = value.toString();
    // An empty or absent stored formula falls back to the default, so the editor never opens
    // empty.
    m_formula->setPlainText(text.isEmpty() ? QString::fromLatin1(DefaultFormula) : text);
}

EffectConfigurationWidget* createEffectConfigurationWidget(int effectIndex, QWidget* parent)
{
    switch (effectIndex) {
    case EffectProducer::Smooth:
        return new SmoothEffectConfigurationWidget(parent);
    case EffectProducer::LowPass:
        return new LowPassEffectConfigurationWidget(parent);
    case EffectProducer::Vibration:
        return new VibrationEffectConfigurationWidget(parent);
    case EffectProducer::Custom:
        return new FormulaEffectConfigurationWidget(parent);
    // Effects without a parameter get an empty widget whose parameter() is invalid.
    default:
        return new EffectConfigurationWidget(parent);
    }
}
