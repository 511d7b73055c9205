#pragma once
// Chooses the joystick that records: the attached devices by display name. Refresh lists them
// again (a stick plugged in while the dialog is open); with none attached the list says so.
#include "ostra/joystick.h"

#include <QDialog>
#include <QVector>

#include <functional>

class QListWidget;
class QPushButton;

class RecorderListDialog : public QDialog
{
    Q_OBJECT
public:
    using DeviceLister = std::function<QVector<Ostra::JoystickDeviceInfo>()>;

    // The device with `currentIdentifier` starts selected.
    RecorderListDialog(DeviceLister listDevices, const QString& currentIdentifier,
                       QWidget* parent = nullptr);

    QString selectedIdentifier() const; // empty when nothing is chosen

private:
    void fill(const QString& currentIdentifier);

    DeviceLister m_listDevices;
    QListWidget* m_list;
    QPushButton* m_ok = nullptr;
};
