#include "editor/spinner_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

SpinnerDialog::SpinnerDialog(const QString& message, QWidget* parent)
    : QDialog(parent, (Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                          ~Qt::WindowContextHelpButtonHint & ~Qt::WindowCloseButtonHint),
      m_label(new QLabel(message, this)), m_progress(new QProgressBar(this))
{
    m_progress->setMaximum(0); // busy: no end, no value
    m_progress->setValue(-1);
    m_progress->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_progress);
}

void SpinnerDialog::setMessage(const QString& message)
{
    m_label->setText(message);
}

QString SpinnerDialog::message() const
{
    return m_label->text();
}
