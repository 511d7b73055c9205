#pragma once
// The "Outputs" page of the settings dialog: the outputs for home-built rigs (a UDP host and
// port, a serial line and its baud rate), each with its format string. A format is checked as
// it is typed; a bad one is shown with the character where it goes wrong. The serial device is
// picked from the system's serial ports or typed.
#include "sdk/rig_outputs.h"

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class OutputsPage : public QWidget
{
    Q_OBJECT
public:
    // The serial device is picked from the system's serial ports or typed.
    explicit OutputsPage(const SDK::RigOutputSettings& settings, QWidget* parent = nullptr);
    // The same with the given ports to pick from.
    OutputsPage(const SDK::RigOutputSettings& settings, const std::vector<std::string>& devices,
                QWidget* parent = nullptr);
    SDK::RigOutputSettings settings() const;
    // What opening the outputs ran into (empty: all well), shown below them.
    void showProblems(const QStringList& problems);

signals:
    void outputsChangedByUi(SDK::RigOutputSettings settings);

private:
    // Checks both formats and shows the first fault; true when both parse.
    bool checkFormats();
    void changed();

    QCheckBox* m_udpEnabled;
    QLineEdit* m_udpHost;
    QSpinBox* m_udpPort;
    QLineEdit* m_udpFormat;
    QCheckBox* m_serialEnabled;
    QComboBox* m_serialDevices;
    QLineEdit* m_serialDevice; // the combo box's own field

    QComboBox* m_serialBaud;
    QLineEdit* m_serialFormat;
    QLabel* m_status;
};
