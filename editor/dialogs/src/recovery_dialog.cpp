/*
 * Shows one list line per recovery copy, in the order given, with Restore, Discard and Later
 * buttons. m_copies and the list rows stay aligned index for index: onDiscard removes from both at
 * the same row, and chosen reads m_copies at the current row. Copies that could not be read are
 * named in a note under the list, with the recovery folder.
 */
#include "recovery_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

RecoveryDialog::RecoveryDialog(std::vector<RecoveryCopy> copies, const QStringList& damaged,
                               std::function<void(const RecoveryCopy&)> discard, QWidget* parent)
    : QDialog(parent), m_copies(std::move(copies)), m_discard(std::move(discard))
{
    setWindowTitle(tr("Recover unsaved motion paths"));
    setObjectName(QStringLiteral("recoveryDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        tr("The Editor did not end normally. These motion paths had unsaved changes:"), this));
    m_list = new QListWidget(this);
    for (const RecoveryCopy& copy : m_copies)
        m_list->addItem(copyLine(copy));
    layout->addWidget(m_list);
    if (!damaged.isEmpty()) {
        auto* note = new QLabel(tr("These recovery copies could not be read and were set aside "
                                   "in %1:\n%2")
                                    .arg(QDir::toNativeSeparators(RecoveryStore::defaultFolder()),
                                         damaged.join(QLatin1Char('\n'))),
                                this);
        note->setObjectName(QStringLiteral("damagedNote"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    auto* buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(tr("Restore"), QDialogButtonBox::AcceptRole);
    m_discardButton = buttons->addButton(tr("Discard"), QDialogButtonBox::DestructiveRole);
    buttons->addButton(tr("Later"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_discardButton, &QPushButton::clicked, this, &RecoveryDialog::onDiscard);
    connect(m_list, &QListWidget::currentRowChanged, this, &RecoveryDialog::updateButtons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    m_restore->setDefault(true);
    // With no copies nothing is selected, so updateButtons leaves Restore and Discard disabled.
    if (!m_copies.empty())
        m_list->setCurrentRow(int(m_copies.size()) - 1); // the newest
    updateButtons();
    resize(560, sizeHint().height());
}

const RecoveryCopy* RecoveryDialog::chosen() const
{
    const int row = m_list->currentRow();
    // Null unless the dialog was accepted with a row chosen; the pointer points into m_copies and
    // is valid only while the dialog lives and no copy is discarded.
    if (result() != Accepted || row < 0 || row >= int(m_copies.size()))
        return nullptr;
    return &m_copies[std::size_t(row)];
}

QString RecoveryDialog::copyTitle(const RecoveryCopy& copy)
{
    // The recovered file's name wins over the video's; with neither, plain "Untitled".
    if (!copy.note.originalFile.isEmpty())
        return QFileInfo(copy.note.originalFile).fileName();
    if (!copy.note.videoFile.isEmpty())
        return tr("Untitled (%1)").arg(QFileInfo(copy.note.videoFile).fileName());
    return tr("Untitled");
}

QString RecoveryDialog::copyLine(const RecoveryCopy& copy)
{
    // 3723000 ms gives 3723 s, shown as 1:02:03; hours are neither padded nor wrapped, minutes and
    // seconds always have two digits.
    const qint64 seconds = copy.durationMs / 1000;
    const QString duration = QStringLiteral("%1:%2:%3")
                                 .arg(seconds / 3600)
                                 .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return tr("%1 \u2014 written %2 \u2014 %3")
        .arg(copyTitle(copy), copy.writtenAt.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
             duration);
}

void RecoveryDialog::onDiscard()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_copies.size()))
        return;
    // The callback runs before the copy leaves m_copies, so the reference it gets is still valid.
    if (m_discard)
        m_discard(m_copies[std::size_t(row)]);
    m_copies.erase(m_copies.begin() + row);
    delete m_list->takeItem(row);
    // Discarding the last copy closes the dialog as rejected, as "Later" does.
    if (m_copies.empty())
        reject();
    updateButtons();
}

void RecoveryDialog::updateButtons()
{
    const bool any = m_list->currentRow() >= 0;
    m_restore->setEnabled(any);
    m_discardButton->setEnabled(any);
}
