#pragma once
// The parameter editors of the effects, one per effect, shown in the effect dialog.
#include <QVariant>
#include <QWidget>

class QDoubleSpinBox;
class QPlainTextEdit;
class QSpinBox;

class EffectConfigurationWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The parameter the effect is made with; invalid for effects without one.
    virtual QVariant parameter() const { return QVariant(); }
    // Shows a stored parameter; an invalid value keeps the widget's own default.
    virtual void setParameter(const QVariant&) {}
};

class SmoothEffectConfigurationWidget : public EffectConfigurationWidget
{
    Q_OBJECT
public:
    explicit SmoothEffectConfigurationWidget(QWidget* parent = nullptr);
    QVariant parameter() const override;
    void setParameter(const QVariant& value) override;

private:
    QSpinBox* m_size;
};

class LowPassEffectConfigurationWidget : public EffectConfigurationWidget
{
    Q_OBJECT
public:
    explicit LowPassEffectConfigurationWidget(QWidget* parent = nullptr);
    QVariant parameter() const override;
    void setParameter(const QVariant& value) override;

private:
    QDoubleSpinBox* m_factor;
};

class VibrationEffectConfigurationWidget : public EffectConfigurationWidget
{
    Q_OBJECT
public:
    explicit VibrationEffectConfigurationWidget(QWidget* parent = nullptr);
    QVariant parameter() const override; // (frequency, amplitude)
    void setParameter(const QVariant& value) override;

private:
    QDoubleSpinBox* m_frequency;
    QDoubleSpinBox* m_amplitude;
};

class FormulaEffectConfigurationWidget : public EffectConfigurationWidget
{
    Q_OBJECT
public:
    static constexpr const char* DefaultFormula = "return 5000 * Math.sin(time) + current_value";

    explicit FormulaEffectConfigurationWidget(QWidget* parent = nullptr);
    QVariant parameter() const override;
    void setParameter(const QVariant& value) override;

private:
    QPlainTextEdit* m_formula;
};

// The widget of an effect index (an empty one for effects without a parameter).
EffectConfigurationWidget* createEffectConfigurationWidget(int effectIndex, QWidget* parent);
