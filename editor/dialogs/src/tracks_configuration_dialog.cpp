/*
 * Shows one check box per track id from DownUpMovement to Triggers, checked when the id is in the
 * given list, and refuses to let the last checked box be unchecked.
 */
#include "tracks_configuration_dialog.h"

#include "sdk/track_ids.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>

TracksConfigurationDialog::TracksConfigurationDialog(const std::vector<int>& enabledTracks,
                                                     QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Tracks"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    for (int id = SDK::DownUpMovement; id <= SDK::Triggers; ++id) {
        auto* box = new QCheckBox(SDK::trackDisplayName(id), this);
        // Duplicates or unknown ids in enabledTracks change nothing.
        box->setChecked(std::find(enabledTracks.begin(), enabledTracks.end(), id) !=
                        enabledTracks.end());
        connect(box, &QCheckBox::stateChanged, this,
                &TracksConfigurationDialog::onCheckboxStateChanged);
        m_boxes.insert(id, box);
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::vector<int> TracksConfigurationDialog::checkedTracks() const
{
    std::vector<int> tracks;
    // QMap iterates by key, so the result is in ascending track id order.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        if (it.value()->isChecked())
            tracks.push_back(it.key());
    }
    return tracks;
}

void TracksConfigurationDialog::onCheckboxStateChanged(int state)
{
    // Only an uncheck that leaves no box checked is acted on; the re-check below emits
    // stateChanged again with Checked, which returns here.
    if (state != Qt::Unchecked || !checkedTracks().empty())
        return;
    // The box just unchecked is checked again before the warning shows, so the last track stays
    // enabled.
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (box)
        box->setChecked(true);
    QMessageBox::warning(this, tr("Tracks"), tr("You need to have at least one track enabled."));
}
