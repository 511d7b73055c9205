#pragma once
// "Add effect": which movement tracks, which effect and its parameter; opens on the last effect
// used with each effect's last parameter (both kept in the settings).
#include <QDialog>
#include <QMap>
#include <QVariant>

#include <vector>

class EffectConfigurationWidget;
class QAbstractButton;
class QComboBox;
class QListWidget;
class QStackedWidget;

class EffectDialog : public QDialog
{
    Q_OBJECT
public:
    // `tracks`: the motion path's movement tracks; `preselected`: those checked at first.
    EffectDialog(const QMap<int, QString>& effectNames, const std::vector<int>& tracks,
                 const std::vector<int>& preselected, QWidget* parent = nullptr);

    int effectIndex() const;
    QVariant parameter() const;
    std::vector<int> selectedTracks() const;
    // Keeps the chosen effect and its parameter for the next time.
    void storeChoice() const;

public slots:
    void onSelectedTrackChanged(int index);
    void onButtonClicked(QAbstractButton* button);

private:
    QListWidget* m_tracks;
    QComboBox* m_effects;
    QStackedWidget* m_pages;
    QMap<int, EffectConfigurationWidget*> m_widgets;
};
