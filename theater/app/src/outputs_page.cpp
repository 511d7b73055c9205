/*
 * Builds the outputs page from RigOutputSettings and reads the same structure back from its
 * widgets in settings(). Every committed edit runs changed(), which checks both format strings,
 * shows the first fault in the status label and emits outputsChangedByUi with the whole current
 * settings. Typing in a format field only rechecks it, without emitting. showProblems writes the
 * problems reported after opening the outputs into that same label, but only while both formats
 * parse.
 */
#include "outputs_page.h"

#include "ostra/serial_line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The rates offered in the baud list; a rate read from the settings that is not here is appended
// in the constructor.
constexpr std::uint32_t kBaudRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

QLineEdit* formatEdit(const std::string& text, const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(QString::fromStdString(text), parent);
    edit->setObjectName(QLatin1String(name));
    // The field's length is capped at SDK::kMaxRigFormatChars, so a format typed here can never be
    // longer than that.
    edit->setMaxLength(int(SDK::kMaxRigFormatChars));
    edit->setToolTip(OutputsPage::tr("Text and placeholders such as {0:u8} (axis 0 as one byte), "
                                     "{1:i16le}, {2:d}, {t:u8} (triggers); \\n for a new line"));
    return edit;
}

// Two fields in one row of a form, the second with its label: the page stays short enough.
QHBoxLayout* besideEachOther(QWidget* first, const QString& label, QWidget* second)
{
    auto* row = new QHBoxLayout;
    row->addWidget(first, 1);
    // The label takes the first field's parent, the group box, so it lives and dies with the
    // fields beside it.
    row->addWidget(new QLabel(label, first->parentWidget()));
    row->addWidget(second);
    return row;
}

} // namespace

// Delegates with the serial devices the system reports at construction time; the list is not
// refreshed later.
OutputsPage::OutputsPage(const SDK::RigOutputSettings& settings, QWidget* parent)
    : OutputsPage(settings, Ostra::SerialLine::availableDevices(), parent)
{
}

OutputsPage::OutputsPage(const SDK::RigOutputSettings& settings,
                         const std::vector<std::string>& devices, QWidget* parent)
    : QWidget(parent)
{
    auto* udp = new QGroupBox(tr("Network (UDP)"), this);
    m_udpEnabled = new QCheckBox(tr("Send each position"), udp);
    m_udpEnabled->setChecked(settings.udp.enabled);
    m_udpHost = new QLineEdit(QString::fromStdString(settings.udp.host), udp);
    m_udpPort = new QSpinBox(udp);
    // A port of 0 cannot be chosen, which lets settings() cast the value to uint16 without loss.
    m_udpPort->setRange(1, 65535);
    m_udpPort->setValue(settings.udp.port);
    m_udpFormat = formatEdit(settings.udp.format, "udpFormat", udp);
    auto* udpForm = new QFormLayout(udp);
    udpForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    udpForm->addRow(m_udpEnabled);
    udpForm->addRow(tr("Host:"), besideEachOther(m_udpHost, tr("Port:"), m_udpPort));
    udpForm->addRow(tr("Format:"), m_udpFormat);

    auto* serial = new QGroupBox(tr("Serial port"), this);
    m_serialEnabled = new QCheckBox(tr("Send each position"), serial);
    m_serialEnabled->setChecked(settings.serial.enabled);
    // The system's ports to pick from; any other name can still be typed.
    m_serialDevices = new QComboBox(serial);
    m_serialDevices->setObjectName(QStringLiteral("serialDevice"));
    m_serialDevices->setEditable(true);
    // NoInsert keeps a typed name out of the list; it lives only in the line edit that
    // m_serialDevice reads.
    m_serialDevices->setInsertPolicy(QComboBox::NoInsert);
    m_serialDevices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_serialDevices->setMinimumContentsLength(12);
    for (const std::string& device : devices)
        m_serialDevices->addItem(QString::fromStdString(device));
    // The editable combo box's line edit, so a picked item and a typed name are both read from one
    // text.
    m_serialDevice = m_serialDevices->lineEdit();
    m_serialDevice->setText(QString::fromStdString(settings.serial.device));
    m_serialDevice->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    m_serialBaud = new QComboBox(serial);
    for (std::uint32_t baud : kBaudRates)
        m_serialBaud->addItem(QString::number(baud), baud);
    // Example: a file holding 250000 gets that rate appended, so findData below always finds an
    // index and the combo box never shows a different rate than the file.
    if (m_serialBaud->findData(settings.serial.baud) < 0) // another rate from the settings file
        m_serialBaud->addItem(QString::number(settings.serial.baud), settings.serial.baud);
    m_serialBaud->setCurrentIndex(m_serialBaud->findData(settings.serial.baud));
    m_serialFormat = formatEdit(settings.serial.format, "serialFormat", serial);
    auto* serialForm = new QFormLayout(serial);
    serialForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    serialForm->addRow(m_serialEnabled);
    serialForm->addRow(tr("Device:"),
                       besideEachOther(m_serialDevices, tr("Baud rate:"), m_serialBaud));
    serialForm->addRow(tr("Format:"), m_serialFormat);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("outputsStatus"));
    m_status->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(udp);
    layout->addWidget(serial);
    layout->addWidget(m_status);
    layout->addStretch(1);
    // Run before the connections are made, so a bad format from the settings shows at once without
    // emitting a change.
    checkFormats();

    for (QCheckBox* box : {m_udpEnabled, m_serialEnabled})
        connect(box, &QCheckBox::toggled, this, &OutputsPage::changed);
    for (QLineEdit* edit : {m_udpHost, m_udpFormat, m_serialDevice, m_serialFormat})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // editingFinished comes on Return and on losing focus; the modified flag keeps a visit
            // without typing from emitting, and clearing it keeps a second focus loss from
            // emitting the same text again.
            if (edit->isModified()) {
                edit->setModified(false);
                changed();
            }
        });
    for (QLineEdit* edit : {m_udpFormat, m_serialFormat})
        connect(edit, &QLineEdit::textEdited, this, &OutputsPage::checkFormats);
    connect(m_udpPort, &QSpinBox::editingFinished, this, &OutputsPage::changed);
    connect(m_serialBaud, qOverload<int>(&QComboBox::activated), this, &OutputsPage::changed);
    connect(m_serialDevices, qOverload<int>(&QComboBox::activated), this, [this] {
        // The pick already emits the device's text, so any earlier typing must not emit again when
        // the field's editing finishes.
        m_serialDevice->setModified(false);
        changed();
    });
}

SDK::RigOutputSettings OutputsPage::settings() const
{
    SDK::RigOutputSettings settings;
    settings.udp.enabled = m_udpEnabled->isChecked();
    // Host and device are trimmed; the formats are not, since their spaces are part of what is
    // sent.
    settings.udp.host = m_udpHost->text().trimmed().toStdString();
    settings.udp.port = std::uint16_t(m_udpPort->value());
    settings.udp.format = m_udpFormat->text().toStdString();
    settings.serial.enabled = m_serialEnabled->isChecked();
    settings.serial.device = m_serialDevice->text().trimmed().toStdString();
    settings.serial.baud = m_serialBaud->currentData().toUInt();
    settings.serial.format = m_serialFormat->text().toStdString();
    return settings;
}

// UDP is checked before serial, and the first failing one is the only fault shown.
bool OutputsPage::checkFormats()
{
    for (const auto& [name, edit] :
         {std::pair<QString, QLineEdit*>{tr("UDP format"), m_udpFormat},
          std::pair<QString, QLineEdit*>{tr("Serial format"), m_serialFormat}}) {
        SDK::RigOutputFormat format;
        SDK::RigFormatError error;
        if (!SDK::RigOutputFormat::parse(edit->text().toStdString(), format, error)) {
            // error.position counts from 0; the label counts from 1, so a fault at position 4
            // reads "character 5".
            m_status->setText(tr("%1, character %2: %3")
                                  .arg(name)
                                  .arg(error.position + 1)
                                  .arg(QString::fromStdString(error.message)));
            return false;
        }
    }
    // Clearing on success also removes any problems shown earlier by showProblems.
    m_status->clear();
    return true;
}

void OutputsPage::changed()
{
    // The status is refreshed before the settings go out, whatever the format check finds.
    checkFormats();
    emit outputsChangedByUi(settings());
}

void OutputsPage::showProblems(const QStringList& problems)
{
    if (!checkFormats())
        return; // the format's fault is the one to mend first
    // An empty list joins to an empty text, which clears the label.
    m_status->setText(problems.join(QLatin1Char('\n')));
}
