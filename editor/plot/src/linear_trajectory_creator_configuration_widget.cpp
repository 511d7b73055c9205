/*
 * Builds a vertical "Input smoothness" slider beside a movement row and passes each value the user
 * picks on as configurationChanged. setConfiguration() only shows a stored value and does not echo
 * it back.
 */
#include "linear_trajectory_creator_configuration_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

LinearTrajectoryCreatorConfigurationWidget::LinearTrajectoryCreatorConfigurationWidget(
    QWidget* parent)
    : InputProcessorConfigurationWidget(parent), m_slider(new QSlider(Qt::Vertical, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(tr("Input\nsmoothness"), this);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    label->setFont(small);
    layout->addWidget(label);
    // The slider runs from 0 to MaximumHalfWidth (10), and QSlider clamps any stored value outside
    // that range; a value that does not convert to an int arrives as 0.
    m_slider->setRange(0, MaximumHalfWidth);
    m_slider->setPageStep(1);
    m_slider->setToolTip(label->text());
    layout->addWidget(m_slider);
    connect(m_slider, &QSlider::valueChanged, this,
            &LinearTrajectoryCreatorConfigurationWidget::onValueChanged);
}

void LinearTrajectoryCreatorConfigurationWidget::setConfiguration(const QVariant& configuration)
{
    // Blocking valueChanged keeps a loaded configuration from being reported back as a change the
    // user made.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(configuration.toInt());
}

void LinearTrajectoryCreatorConfigurationWidget::onValueChanged(int value)
{
    emit configurationChanged(value);
}
