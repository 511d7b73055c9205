/*
 * Lists joysticks from the function it is given, by display name, with the identifier as item data
 * and tool tip, and returns the chosen identifier. fill rebuilds the list at construction and on
 * each Refresh; with nothing attached it shows one line that cannot be selected and turns OK off.
 */
#include "recorder_list_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

RecorderListDialog::RecorderListDialog(DeviceLister listDevices, const QString& currentIdentifier,
                                       QWidget* parent)
    : QDialog(parent), m_listDevices(std::move(listDevices)), m_list(new QListWidget(this))
{
    setWindowTitle(tr("Select motion path recorder"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* refresh = buttons->addButton(tr("Refresh"), QDialogButtonBox::ResetRole);
    refresh->setAutoDefault(false);
    // The current choice is passed back into fill, so a refresh keeps it selected while the device
    // is still listed.
    connect(refresh, &QPushButton::clicked, this, [this] { fill(selectedIdentifier()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The "No joysticks found" line has no flags, so double-clicking it does not accept.
        if (item->flags() & Qt::ItemIsSelectable)
            accept();
    });
    layout->addWidget(buttons);
    fill(currentIdentifier);
    resize(380, 240);
}

void RecorderListDialog::fill(const QString& currentIdentifier)
{
    m_list->clear();
    // An empty lister counts as no devices.
    const QVector<Ostra::JoystickDeviceInfo> devices =
        m_listDevices ? m_listDevices() : QVector<Ostra::JoystickDeviceInfo>();
    for (const Ostra::JoystickDeviceInfo& device : devices) {
        auto* item = new QListWidgetItem(device.second, m_list);
        item->setData(Qt::UserRole, device.first);
        item->setToolTip(device.first);
        if (device.first == currentIdentifier)
            m_list->setCurrentItem(item);
    }
    if (devices.isEmpty()) {
        // A line that cannot be chosen: OK stays disabled and nothing is selected.
        auto* note = new QListWidgetItem(tr("No joysticks found"), m_list);
        note->setFlags(Qt::NoItemFlags);
    } else if (!m_list->currentItem()) {
        m_list->setCurrentRow(0);
    }
    m_ok->setEnabled(!devices.isEmpty());
}

QString RecorderListDialog::selectedIdentifier() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}
