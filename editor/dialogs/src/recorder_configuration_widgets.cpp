/*
 * Builds the two panels of the recorder configuration and the small helpers they share. Every
 * movement track gets a row of input combo box, mirror check box, dead-zone spin box and live bar,
 * and all the combo boxes are joined through one ComboBoxGroup whose change signal clears only the
 * changed row's bar. Joystick states reach onDataRecorded on the movement panel; the trigger panel
 * passes them on through its dataRecorded signal to a TriggerCfgDialog while one is open. Nothing
 * is written to either configuration until that panel's onDialogAccepted runs.
 */
#include "recorder_configuration_widgets.h"

#include "ostra/joystick.h"
#include "plot_legends.h"
#include "sdk/track_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

// Parented to the combo box, so it is deleted with it; every index change is re-emitted with the
// box and its new item data.
ComboBoxAdapter::ComboBoxAdapter(QComboBox* comboBox) : QObject(comboBox)
{
    connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this, comboBox](int) { emit dataChanged(comboBox, comboBox->currentData()); });
}

void ComboBoxGroup::add(QComboBox* comboBox)
{
    m_boxes.append(comboBox);
    // The adapter is owned by the combo box, not by the group; the group keeps only the box
    // pointer.
    connect(new ComboBoxAdapter(comboBox), &ComboBoxAdapter::dataChanged, this,
            &ComboBoxGroup::onChanged);
}

void ComboBoxGroup::onChanged(QComboBox* comboBox, const QVariant& data)
{
    // One input may drive several tracks (one stick axis for heave and pitch): the other boxes
    // keep theirs.
    emit dataChangedIn(comboBox, data);
}

std::uint32_t MovementTrackRoutinesConfigurationWidget::deadZoneFromPercent(int percent)
{
    // Integer arithmetic truncates: 10 gives 327670 / 100 = 3276, and 100 gives 32767, the whole
    // half-range.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(percent) * 32767 / 100);
}

int MovementTrackRoutinesConfigurationWidget::percentFromDeadZone(std::uint32_t deadZone)
{
    // Rounds up so a value made by deadZoneFromPercent comes back as its percent: 3276 gives
    // (327600 + 32766) / 32767 = 10, 32766 gives 100, 0 gives 0. The 64-bit product keeps large
    // values from overflowing.
    return static_cast<int>((static_cast<std::uint64_t>(deadZone) * 100 + 32766) / 32767);
}

MovementTrackRoutinesConfigurationWidget::MovementTrackRoutinesConfigurationWidget(
    MovementTrackRoutineConfiguration& configuration, QWidget* parent)
    : QWidget(parent), m_configuration(configuration)
{
    // Row 0 holds the headings; columns 2 (mirror) and 4 (live bar) have none.
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Track"), this), 0, 0);
    layout->addWidget(new QLabel(tr("Input"), this), 0, 1);
    layout->addWidget(new QLabel(tr("DZ[%]"), this), 0, 3);
    for (int track = SDK::FirstMovementTrack; track <= SDK::LastMovementTrack; ++track) {
        const MovementTrackRoutineConfiguration::Record record = configuration.record(track);
        Row row{new QComboBox(this), new QCheckBox(tr("Mirrored"), this), new QSpinBox(this),
                new AxisPlotWidget(QString(), this)};
        // The item data is the input number itself, so currentData() later yields the axis index
        // stored in the record.
        for (int input = 0; input <= SDK::UnknownInputAxis; ++input)
            row.input->addItem(Ostra::joystickAxisName(input), input);
        const int current = row.input->findData(record.input);
        // A stored input with no matching entry falls back to the UnknownInputAxis entry instead
        // of leaving the box empty.
        row.input->setCurrentIndex(current >= 0 ? current
                                                : row.input->findData(SDK::UnknownInputAxis));
        row.mirrored->setChecked(record.direction < 0);
        row.deadZone->setRange(0, 100);
        row.deadZone->setValue(percentFromDeadZone(record.deadZone));
        row.live->setMinimumWidth(120);
        // One below the track number, because grid row 0 is the heading.
        const int line = track + 1;
        layout->addWidget(new QLabel(SDK::trackDisplayName(track), this), line, 0);
        layout->addWidget(row.input, line, 1);
        layout->addWidget(row.mirrored, line, 2);
        layout->addWidget(row.deadZone, line, 3);
        layout->addWidget(row.live, line, 4);
        m_group.add(row.input);
        m_rows.insert(track, row);
    }
    connect(&m_group, &ComboBoxGroup::dataChangedIn, this,
            &MovementTrackRoutinesConfigurationWidget::onDataChangedIn);
}

void MovementTrackRoutinesConfigurationWidget::onDataChangedIn(QComboBox* comboBox, QVariant)
{
    // Only the row whose box changed is touched; its bar drops to 0 until the next state arrives
    // for the new input.
    for (const Row& row : m_rows) {
        if (row.input == comboBox)
            row.live->setValue(0);
    }
}

void MovementTrackRoutinesConfigurationWidget::onDataRecorded(Ostra::JoystickData state)
{
    for (const Row& row : m_rows) {
        const int input = row.input->currentData().toInt();
        // The bar shows the distance from the centre value 32767; an input outside 0 to AxisCount
        // - 1 shows 0, so the axes array is never read out of range.
        row.live->setValue(input >= 0 && input < Ostra::JoystickData::AxisCount
                               ? std::abs(state.axes[input] - 32767)
                               : 0);
    }
}

void MovementTrackRoutinesConfigurationWidget::onDialogAccepted()
{
    for (int track = SDK::FirstMovementTrack; track <= SDK::LastMovementTrack; ++track) {
        if (!m_rows.contains(track)) {
            // A track without a row is stored with no input, direction 1 and no dead zone.
            m_configuration.setRecord(track, {SDK::UnknownInputAxis, 1, 0});
            continue;
        }
        const Row& row = m_rows[track];
        // 100 % would leave the axis nothing to scale; the configuration refuses such a record
        // whole, which would also drop the input chosen here.
        const std::uint32_t deadZone = std::min(deadZoneFromPercent(row.deadZone->value()),
                                                MovementTrackRoutineConfiguration::MaxDeadZone);
        // A checked mirror box is stored as direction -1, otherwise 1.
        m_configuration.setRecord(track, {row.input->currentData().toInt(),
                                          row.mirrored->isChecked() ? -1 : 1, deadZone});
    }
}

TriggerCfgDialog::TriggerCfgDialog(int channel, int button, QWidget* parent)
    : QDialog(parent), m_button(button), m_label(new QLabel(this))
{
    // Channels are counted from 0 in code and shown from 1.
    setWindowTitle(tr("Trigger %1").arg(channel + 1));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Press the joystick button for this trigger."), this));
    layout->addWidget(m_label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* clear = buttons->addButton(tr("Clear"), QDialogButtonBox::ResetRole);
    clear->setAutoDefault(false); // Enter keeps what was captured
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(clear, &QPushButton::clicked, this, &TriggerCfgDialog::onClearButtonClicked);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    showButton();
}

void TriggerCfgDialog::showButton()
{
    m_label->setText(TriggersCfgWidget::buttonText(m_button));
}

void TriggerCfgDialog::onDataRecorded(Ostra::JoystickData state)
{
    // The first state is only the reference, so a button already held when the dialog opens is not
    // taken.
    if (!m_haveFirst) {
        m_first = state;
        m_haveFirst = true;
        return;
    }
    // Comparison is always against that first state: the lowest-numbered differing button wins,
    // and a release back to the reference state changes nothing.
    for (int button = 0; button < Ostra::JoystickData::ButtonCount; ++button) {
        if (state.buttons[button] != m_first.buttons[button]) {
            m_button = button;
            showButton();
            return;
        }
    }
}

void TriggerCfgDialog::onClearButtonClicked()
{
    // -1 means no button; OK then stores the channel as unassigned.
    m_button = -1;
    showButton();
}

QString TriggersCfgWidget::buttonText(int button)
{
    return button < 0 ? tr("None") : tr("Button %1").arg(button);
}

TriggersCfgWidget::TriggersCfgWidget(TriggerTrackRoutineConfiguration& configuration,
                                     QWidget* parent)
    : QWidget(parent), m_configuration(configuration), m_buttons(configuration.buttons())
{
    // Pads with -1 or cuts the stored list to exactly ChannelCount entries, so every channel below
    // has an index.
    m_buttons.resize(TriggerTrackRoutineConfiguration::ChannelCount, -1);
    auto* layout = new QGridLayout(this);
    for (int channel = 0; channel < TriggerTrackRoutineConfiguration::ChannelCount; ++channel) {
        auto* label = new QLabel(buttonText(m_buttons[std::size_t(channel)]), this);
        // Wide enough for "Button 63" plus a margin, so the layout does not shift when a captured
        // button replaces "None".
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(tr("Button %1").arg(63)) + 8);
        auto* configure = new QPushButton(tr("Configure"), this);
        // The channel travels on the button itself and is read back in onButtonClicked.
        configure->setProperty("channel", channel);
        connect(configure, &QPushButton::clicked, this, &TriggersCfgWidget::onButtonClicked);
        layout->addWidget(new TriggerPlotLegendSign(channel, this), channel, 0);
        layout->addWidget(label, channel, 1);
        layout->addWidget(configure, channel, 2);
        m_labels.append(label);
    }
}

void TriggersCfgWidget::onButtonClicked()
{
    // Without a sender, as on a direct call, channel 0 is configured.
    const int channel = sender() ? sender()->property("channel").toInt() : 0;
    TriggerCfgDialog dialog(channel, m_buttons[std::size_t(channel)], this);
    // While the modal dialog runs, states emitted on dataRecorded reach it; the connection ends
    // when the dialog goes out of scope.
    connect(this, &TriggersCfgWidget::dataRecorded, &dialog, &TriggerCfgDialog::onDataRecorded);
    // Cancel or closing leaves the channel's button and label as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_buttons[std::size_t(channel)] = dialog.button();
    m_labels[channel]->setText(buttonText(dialog.button()));
}

void TriggersCfgWidget::onDialogAccepted()
{
    // Writes every channel at once, including those never configured.
    m_configuration.setButtons(m_buttons);
}
