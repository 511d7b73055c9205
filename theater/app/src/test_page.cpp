/*
 * The constructor builds a slider and a value label for each axis and a checkable button for each
 * trigger channel. Every control change lands in onControlChanged, which refreshes the labels and,
 * unless the page is resetting itself, marks the hand as on and emits the record that position()
 * builds from all controls. letGo and showState return the controls to rest. m_resetting keeps
 * that reset from being emitted as a hand move, and released() comes only once after a move.
 */
#include "test_page.h"

#include "sdk/motion_shaper.h"
#include "sdk/track_ids.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

TestPage::TestPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("testNote"));
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    auto* grid = new QGridLayout;
    for (int id = 0; id < kAxisCount; ++id) {
        auto* name = new QLabel(SDK::trackDisplayName(id), this);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("axisSlider%1").arg(id));
        // The range is -32768 to 32768, so with a tick interval of kTravel the ticks fall at both
        // ends and at rest.
        slider->setRange(-kTravel, kTravel);
        slider->setSingleStep(512);
        slider->setPageStep(4096);
        slider->setTickPosition(QSlider::TicksBelow); // marks rest and both ends
        slider->setTickInterval(kTravel);
        slider->setAccessibleName(SDK::trackDisplayName(id));
        auto* value = new QLabel(QStringLiteral("0"), this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Sized for the widest value so that the label keeps its width as the number changes.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-32768")));
        name->setBuddy(slider);
        grid->addWidget(name, id, 0);
        grid->addWidget(slider, id, 1);
        grid->addWidget(value, id, 2);
        m_sliders[std::size_t(id)] = slider;
        m_values[std::size_t(id)] = value;
        connect(slider, &QSlider::valueChanged, this, &TestPage::onControlChanged);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* triggers = new QHBoxLayout;
    triggers->addWidget(new QLabel(tr("Triggers:"), this));
    for (int channel = 0; channel < kTriggerCount; ++channel) {
        // Tool buttons: eight of them fit the page's width where push buttons would not.
        auto* button = new QToolButton(this);
        button->setText(QString::number(channel + 1));
        button->setObjectName(QStringLiteral("triggerButton%1").arg(channel));
        button->setCheckable(true);
        button->setMinimumWidth(button->sizeHint().height()); // square at least
        button->setToolTip(tr("Trigger channel %1 on or off").arg(channel + 1));
        triggers->addWidget(button);
        m_triggers[std::size_t(channel)] = button;
        connect(button, &QAbstractButton::toggled, this, &TestPage::onControlChanged);
    }
    triggers->addStretch(1);
    layout->addLayout(triggers);
    layout->addStretch(1);
    // Sets the first note and the enabled state; while the controls are free, letGo is not run.
    showState();
}

SDK::TelemetryRecord TestPage::position() const
{
    SDK::TelemetryRecord record{};
    for (int id = 0; id < kAxisCount; ++id)
        SDK::setMovementField(record, id, float(m_sliders[std::size_t(id)]->value()));
    for (int channel = 0; channel < kTriggerCount; ++channel)
        if (m_triggers[std::size_t(channel)]->isChecked())
            record.triggers |= std::uint8_t(1u << channel);
    return record;
}

void TestPage::onControlChanged()
{
    // The labels are refreshed even during a reset, so they end showing 0.
    for (int id = 0; id < kAxisCount; ++id)
        m_values[std::size_t(id)]->setText(QString::number(m_sliders[std::size_t(id)]->value()));
    if (m_resetting)
        return;
    m_handOn = true;
    emit handMoved(position());
}

void TestPage::letGo()
{
    // Each setValue and setChecked below can land in onControlChanged. The flag keeps them from
    // sending handMoved and from setting m_handOn.
    m_resetting = true;
    for (QSlider* slider : m_sliders)
        slider->setValue(0);
    for (QAbstractButton* button : m_triggers)
        button->setChecked(false);
    m_resetting = false;
    // A second letGo with no move in between emits nothing.
    if (m_handOn) {
        m_handOn = false;
        emit released();
    }
}

void TestPage::setMoviePlaying(bool playing)
{
    m_playing = playing;
    showState();
}

void TestPage::setParked(bool parked)
{
    m_parked = parked;
    showState();
}

void TestPage::showState()
{
    const bool free = !m_playing && !m_parked;
    // The seat is let go before the controls are disabled, so a parked or playing state never
    // keeps a hand position.
    if (!free)
        letGo();
    for (QSlider* slider : m_sliders)
        slider->setEnabled(free);
    for (QAbstractButton* button : m_triggers)
        button->setEnabled(free);
    if (m_parked)
        m_note->setText(tr("The seat is parked. Un-park it from the tray menu to test it."));
    else if (m_playing)
        m_note->setText(tr("A movie is playing and moves the seat. Testing is possible while "
                           "nothing plays."));
    else
        m_note->setText(tr("Move the seat by hand. Leaving this page returns it to rest."));
}
