#pragma once
// Which tracks the motion path has: one check box per track; at least one stays checked.
#include <QDialog>
#include <QMap>
#include <vector>

class QCheckBox;

class TracksConfigurationDialog : public QDialog
{
    Q_OBJECT
public:
    TracksConfigurationDialog(const std::vector<int>& enabledTracks, QWidget* parent = nullptr);

    std::vector<int> checkedTracks() const;

public slots:
    void onCheckboxStateChanged(int state);

private:
    QMap<int, QCheckBox*> m_boxes;
};
