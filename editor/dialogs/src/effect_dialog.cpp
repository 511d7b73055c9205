/*
 * Lets the user check movement tracks and pick an effect, with each effect's parameter editor on
 * its own page of a stacked widget. Pages are built in the same order as the combo box items, so a
 * combo index is also a page index. Parameters and the last chosen effect are read from the editor
 * settings when the dialog opens and written back by storeChoice. The caller reads effectIndex,
 * parameter and selectedTracks after the dialog closes.
 */
#include "effect_dialog.h"
#include "effect_configuration_widgets.h"

#include "editor/editor_settings.h"
#include "sdk/track_ids.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

EffectDialog::EffectDialog(const QMap<int, QString>& effectNames, const std::vector<int>& tracks,
                           const std::vector<int>& preselected, QWidget* parent)
    : QDialog(parent), m_tracks(new QListWidget(this)), m_effects(new QComboBox(this)),
      m_pages(new QStackedWidget(this))
{
    setWindowTitle(tr("Add effect"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Tracks:"), this));
    for (int track : tracks) {
        // The triggers track takes no effect and is never listed.
        if (track == SDK::Triggers)
            continue;
        auto* item = new QListWidgetItem(SDK::trackDisplayName(track), m_tracks);
        // The track id is kept in the item's user data, which selectedTracks reads back.
        item->setData(Qt::UserRole, track);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool checked =
            std::find(preselected.begin(), preselected.end(), track) != preselected.end();
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // Caps the list at about six rows plus its frame, so longer track lists scroll.
    m_tracks->setMaximumHeight(m_tracks->sizeHintForRow(0) * 6 + 2 * m_tracks->frameWidth() + 4);
    connect(m_tracks, &QListWidget::currentRowChanged, this, &EffectDialog::onSelectedTrackChanged);
    layout->addWidget(m_tracks);

    auto* effectRow = new QFormLayout();
    effectRow->addRow(tr("Effect:"), m_effects);
    layout->addLayout(effectRow);
    const auto settings = EditorSettings::open();
    for (auto it = effectNames.cbegin(); it != effectNames.cend(); ++it) {
        // The item data is the effect key, and that effect's page is added in the same iteration,
        // which keeps combo indexes and page indexes aligned.
        m_effects->addItem(it.value(), it.key());
        EffectConfigurationWidget* widget = createEffectConfigurationWidget(it.key(), m_pages);
        // An effect that was never stored reads as an invalid QVariant, which leaves the widget's
        // default in place.
        widget->setParameter(settings->value(EditorSettings::effectDataKey(it.key())));
        m_widgets.insert(it.key(), widget);
        m_pages->addWidget(widget);
    }
    layout->addWidget(m_pages);
    connect(m_effects, qOverload<int>(&QComboBox::currentIndexChanged), m_pages,
            &QStackedWidget::setCurrentIndex);
    const int last =
        m_effects->findData(settings->value(EditorSettings::LastEffectType, 0).toInt());
    m_effects->setCurrentIndex(last >= 0 ? last : 0);
    // Setting the page directly covers the case where the combo's index does not change and so
    // emits no signal.
    m_pages->setCurrentIndex(m_effects->currentIndex());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::clicked, this, &EffectDialog::onButtonClicked);
    layout->addWidget(buttons);
    onSelectedTrackChanged(m_tracks->currentRow());
}

void EffectDialog::onSelectedTrackChanged(int)
{
    if (auto* buttons = findChild<QDialogButtonBox*>())
        buttons->button(QDialogButtonBox::Ok)->setEnabled(true);
}

void EffectDialog::onButtonClicked(QAbstractButton* button)
{
    auto* buttons = findChild<QDialogButtonBox*>();
    // Any button without the accept role, such as Cancel, rejects the dialog.
    if (buttons && buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
        accept();
    else
        reject();
}

int EffectDialog::effectIndex() const
{
    return m_effects->currentData().toInt();
}

QVariant EffectDialog::parameter() const
{
    const EffectConfigurationWidget* widget = m_widgets.value(effectIndex());
    // A missing widget, as when no effect is listed, gives an invalid value.
    return widget ? widget->parameter() : QVariant();
}

std::vector<int> EffectDialog::selectedTracks() const
{
    std::vector<int> tracks;
    for (int row = 0; row < m_tracks->count(); ++row) {
        const QListWidgetItem* item = m_tracks->item(row);
        if (item->checkState() == Qt::Checked)
            tracks.push_back(item->data(Qt::UserRole).toInt());
    }
    return tracks;
}

void EffectDialog::storeChoice() const
{
    const auto settings = EditorSettings::open();
    const QVariant value = parameter();
    // An invalid parameter writes nothing, so an effect without one stores no data; the effect
    // type is always stored.
    if (value.isValid())
        settings->setValue(EditorSettings::effectDataKey(effectIndex()), value);
    settings->setValue(EditorSettings::LastEffectType, effectIndex());
}
