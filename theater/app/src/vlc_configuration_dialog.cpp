/*
 * The constructor builds a six-page QStackedWidget for a VLC setup wizard and one button row whose
 * visible buttons depend on the page. Each page is inserted at its Page value, so currentPage can
 * turn the stack index back into a Page. On the start page Next goes to the info page; on the info
 * page it only emits install() and the page stays as it is. The success, error, nothing-to-do and
 * unsupported pages appear when their show methods are called, and each shows only Close.
 */
#include "vlc_configuration_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A page of wrapped lines; the first one is the page's title.
QWidget* textPage(const QStringList& lines, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    // Only the first line gets the object name pageTitle.
    for (int i = 0; i < lines.size(); ++i) {
        QLabel* label = wrappedLabel(lines[i], page);
        if (i == 0)
            label->setObjectName(QStringLiteral("pageTitle"));
        layout->addWidget(label);
    }
    // The stretch keeps the labels at the top; the unsupported page later inserts its labels
    // before it.
    layout->addStretch(1);
    return page;
}

} // namespace

VlcConfigurationDialog::VlcConfigurationDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Rivelle Post-installation Wizard"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_pages = new QStackedWidget(this);
    // currentPage holds only while each page sits at the index of its Page value. An index past
    // the end appends, so the inserts must follow rising Page order.
    m_pages->insertWidget(
        StartPage, textPage({tr("Welcome to Rivelle post-installation wizard."),
                             tr("<html><head/><body><p>This wizard will make sure that the Rivelle "
                                "is correctly integrated with VLC. </p></body></html>")},
                            m_pages));
    m_pages->insertWidget(InfoPage, textPage({tr("The wizard will perform following steps:"),
                                              tr("1. The plug-in will be copied to the VLC "
                                                 "installation directory. You will be asked for "
                                                 "an administrator password here."),
                                              tr("2. VLC configuration will be changed so Rivelle "
                                                 "plug-in is started when VLC starts. You can "
                                                 "always change this in VLC global settings."),
                                              tr("Do you want to continue?")},
                                             m_pages));
    m_pages->insertWidget(
        SuccessPage,
        textPage({tr("Thank you. The Rivelle is fully configured and integrated with VLC.")},
                 m_pages));
    m_pages->insertWidget(ErrorPage,
                          textPage({tr("Unfortunately there has been unexpected error during VLC "
                                       "configuration. Please try following "
                                       "steps:"),
                                    tr("1) uninstall the Rivelle"), tr("2) uninstall VLC"),
                                    tr("3) install latest version of VLC and run it at least once"),
                                    tr("4) install the Rivelle again"),
                                    tr("If the problem still occurs, please contact support.")},
                                   m_pages));
    m_pages->insertWidget(
        NothingToDoPage,
        textPage({tr("Everything seems to be already configured. The Rivelle is fully integrated "
                     "with VLC.")},
                 m_pages));
    QWidget* unsupported = textPage(
        {tr("Unfortunately Rivelle does not support currently installed VLC version.")}, m_pages);
    // The cast holds because textPage always gives its page a QVBoxLayout.
    auto* unsupportedLayout = static_cast<QVBoxLayout*>(unsupported->layout());
    m_installedVersion = wrappedLabel(QString(), unsupported);
    m_supportedVersions = wrappedLabel(QString(), unsupported);
    // The final order is: title, installed version, "Supported versions:", the list, the uninstall
    // note, then the stretch.
    unsupportedLayout->insertWidget(1, m_installedVersion);
    unsupportedLayout->insertWidget(2, wrappedLabel(tr("Supported versions:"), unsupported));
    unsupportedLayout->insertWidget(3, m_supportedVersions);
    unsupportedLayout->insertWidget(
        4, wrappedLabel(tr("Please uninstall VLC and install a supported version."), unsupported));
    m_pages->insertWidget(UnsupportedVersionPage, unsupported);

    m_buttons = new QDialogButtonBox(this);
    m_back = m_buttons->addButton(tr("< Back"), QDialogButtonBox::ActionRole);
    m_next = m_buttons->addButton(tr("Next >"), QDialogButtonBox::ActionRole);
    // Cancel and Close both have the reject role, so either one reaches reject() through rejected;
    // Back and Next have the action role and do not.
    m_cancel = m_buttons->addButton(QDialogButtonBox::Cancel);
    m_close = m_buttons->addButton(QDialogButtonBox::Close);
    // Back shows only on the info page, so going back always means the start page.
    connect(m_back, &QPushButton::clicked, this, &VlcConfigurationDialog::showStartPage);
    // Next is visible only on the start and info pages, so any other click comes from the info
    // page.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (currentPage() == StartPage)
            showInfoPage();
        else
            onInstallButtonClicked();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_buttons);
    setMinimumSize(480, 300);
    showStartPage();
}

VlcConfigurationDialog::Page VlcConfigurationDialog::currentPage() const
{
    return static_cast<Page>(m_pages->currentIndex());
}

void VlcConfigurationDialog::showPage(Page page, Buttons buttons)
{
    m_pages->setCurrentIndex(page);
    // NextCancel is used on the start page, BackNextCancel on the info page, and CloseOnly on
    // every outcome page.
    m_back->setVisible(buttons == BackNextCancel);
    m_next->setVisible(buttons != CloseOnly);
    m_cancel->setVisible(buttons != CloseOnly);
    m_close->setVisible(buttons == CloseOnly);
    (buttons == CloseOnly ? m_close : m_next)->setDefault(true);
}

void VlcConfigurationDialog::showStartPage()
{
    showPage(StartPage, NextCancel);
}
void VlcConfigurationDialog::showInfoPage()
{
    showPage(InfoPage, BackNextCancel);
}
void VlcConfigurationDialog::showSuccessPage()
{
    showPage(SuccessPage, CloseOnly);
}
void VlcConfigurationDialog::showErrorPage()
{
    showPage(ErrorPage, CloseOnly);
}
void VlcConfigurationDialog::showNothingToDoPage()
{
    showPage(NothingToDoPage, CloseOnly);
}

void VlcConfigurationDialog::showUnsupportedVersionPage(const QString& installedVersion,
                                                        const QStringList& supportedVersions)
{
    m_installedVersion->setText(
        tr("Installed version: %1")
            .arg(installedVersion.isEmpty() ? tr("<b>not found</b>") : installedVersion));
    // One supported version per line.
    m_supportedVersions->setText(supportedVersions.join(QLatin1Char('\n')));
    showPage(UnsupportedVersionPage, CloseOnly);
}

void VlcConfigurationDialog::onInstallButtonClicked()
{
    // Only the signal is emitted; the dialog stays on the info page until an outcome page is
    // shown.
    emit install();
}
