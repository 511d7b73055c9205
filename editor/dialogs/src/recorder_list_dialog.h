#pragma once
// Chooses the joystick that records: the attached devices by display name.
#include "ostra/joystick.h"

#include <QDialog>
#include <QVector>

class QListWidget;

class RecorderListDialog : public QDialog
{
    Q_OBJECT
public:
    // The device with `currentIdentifier` starts selected.
    RecorderListDialog(const QVector<Ostra::JoystickDeviceInfo>& devices,
                       const QString& currentIdentifier, QWidget* parent = nullptr);

    QString selectedIdentifier() const; // empty when nothing is chosen

private:
    QListWidget* m_list;
};
