/*
 * Builds the busy dialog from a label, a bar and a hidden Cancel button, and routes both the
 * button and Escape into cancelRequested without ever closing the dialog itself.
 */
#include "editor/spinner_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

SpinnerDialog::SpinnerDialog(const QString& message, QWidget* parent)
    : QDialog(parent, (Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                          ~Qt::WindowContextHelpButtonHint & ~Qt::WindowCloseButtonHint),
      m_label(new QLabel(message, this)), m_progress(new QProgressBar(this)),
      m_cancel(new QPushButton(tr("Cancel"), this))
{
    // Starts endless until a percentage arrives.
    setPercent(-1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_progress);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    m_cancel->setVisible(false);
    connect(m_cancel, &QPushButton::clicked, this, &SpinnerDialog::cancelRequested);
}

void SpinnerDialog::setPercent(int percent)
{
    // A minimum and maximum of 0 make QProgressBar show a busy animation; setPercent(40) instead
    // gives a range of 0..100, value 40 and visible text.
    const bool endless = percent < 0;
    m_progress->setMaximum(endless ? 0 : 100); // endless: no end, no value
    m_progress->setValue(endless ? -1 : percent);
    m_progress->setTextVisible(!endless);
}

void SpinnerDialog::setCancellable(bool cancellable)
{
    m_cancel->setVisible(cancellable);
    m_cancel->setEnabled(cancellable);
}

// Escape lands here; QDialog::reject is never called, so without a shown, enabled Cancel the key
// does nothing.
void SpinnerDialog::reject()
{
    if (m_cancel->isVisible() && m_cancel->isEnabled())
        emit cancelRequested();
}

void SpinnerDialog::setMessage(const QString& message)
{
    m_label->setText(message);
}

QString SpinnerDialog::message() const
{
    return m_label->text();
}
