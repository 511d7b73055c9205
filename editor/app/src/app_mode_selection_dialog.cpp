/*
 * Lets the user pick a playback engine from the offered player modes; each combo item carries its
 * mode number as data, which selectedMode reads back from the current item once the dialog has
 * closed.
 */
#include "app_mode_selection_dialog.h"
#include "editor/player_modes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

// CustomizeWindowHint with only WindowTitleHint leaves a title bar without the usual close,
// minimise and maximise buttons.
AppModeSelectionDialog::AppModeSelectionDialog(int preselectedMode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_engines(new QComboBox(this))
{
    setWindowTitle(QCoreApplication::applicationName());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Select playback engine:"), this));
    for (int mode : offeredPlayerModes())
        m_engines->addItem(playerModeCaption(mode), mode);
    // findData gives -1 for a mode that is not offered, which falls back to the first item; with
    // no items the combo stays at -1 either way.
    const int index = m_engines->findData(preselectedMode);
    m_engines->setCurrentIndex(index >= 0 ? index : 0);
    layout->addWidget(m_engines);

    auto* explanation = new QLabel(tr("Even if you plan to use VLC to play the finished video, you "
                                      "don't need to select VLC as the playback engine for "
                                      "the Editor. Qt Multimedia usually plays most smoothly; "
                                      "use VLC or LibAV only if it does not recognize your "
                                      "video's codec.\nIf you wish to create only a motion "
                                      "path without video, select the Motion Only option."),
                                   this);
    explanation->setWordWrap(true);
    explanation->setFixedWidth(420);
    layout->addWidget(explanation);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // fixed size, fitted to the contents
}

// With no items currentData is invalid and toInt yields 0.
int AppModeSelectionDialog::selectedMode() const
{
    return m_engines->currentData().toInt();
}
