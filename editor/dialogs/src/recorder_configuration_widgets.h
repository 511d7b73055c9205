#pragma once
// The recorder configuration's parts: which input drives each movement track (with mirroring
// and dead zone, and a live bar of that input) and which button drives each trigger channel.
#include "editor/routine_configuration.h"
#include "ostra/joystick_data.h"

#include <QDialog>
#include <QMap>
#include <QVariant>
#include <QVector>
#include <QWidget>

class AxisPlotWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

// Reports a change of input in any of the track rows' combo boxes.
class ComboBoxAdapter : public QObject
{
    Q_OBJECT
public:
    explicit ComboBoxAdapter(QComboBox* comboBox);
signals:
    void dataChanged(QComboBox* comboBox, QVariant data);
};

class ComboBoxGroup : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void add(QComboBox* comboBox);
signals:
    void dataChangedIn(QComboBox* comboBox, QVariant data);

private:
    void onChanged(QComboBox* comboBox, const QVariant& data);
    QVector<QComboBox*> m_boxes;
};

class MovementTrackRoutinesConfigurationWidget : public QWidget
{
    Q_OBJECT
public:
    MovementTrackRoutinesConfigurationWidget(MovementTrackRoutineConfiguration& configuration,
                                             QWidget* parent = nullptr);

    // Percent in the "DZ[%]" box -> axis units, truncated toward zero (10 % is 3276).
    static std::uint32_t deadZoneFromPercent(int percent);
    static int percentFromDeadZone(std::uint32_t deadZone);

public slots:
    void onDataRecorded(Ostra::JoystickData state);
    void onDialogAccepted();
    void onDataChangedIn(QComboBox* comboBox, QVariant data);

private:
    struct Row
    {
        QComboBox* input;
        QCheckBox* mirrored;
        QSpinBox* deadZone;
        AxisPlotWidget* live;
    };
    MovementTrackRoutineConfiguration& m_configuration;
    QMap<int, Row> m_rows;
    ComboBoxGroup m_group;
};

// Waits for a button: the first of the 64 whose state differs from the first state seen.
class TriggerCfgDialog : public QDialog
{
    Q_OBJECT
public:
    TriggerCfgDialog(int channel, int button, QWidget* parent = nullptr);
    int button() const { return m_button; }

public slots:
    void onDataRecorded(Ostra::JoystickData state);
    void onClearButtonClicked();

private:
    void showButton();

    int m_button;
    bool m_haveFirst = false;
    Ostra::JoystickData m_first{};
    QLabel* m_label;
};

class TriggersCfgWidget : public QWidget
{
    Q_OBJECT
public:
    TriggersCfgWidget(TriggerTrackRoutineConfiguration& configuration, QWidget* parent = nullptr);
    std::vector<int> buttons() const { return m_buttons; }
    static QString buttonText(int button); // "None" or "Button %1"

signals:
    void dataRecorded(Ostra::JoystickData data); // handed on to an open capture dialog

public slots:
    void onButtonClicked();
    void onDialogAccepted();

private:
    TriggerTrackRoutineConfiguration& m_configuration;
    std::vector<int> m_buttons;
    QVector<QLabel*> m_labels;
};
