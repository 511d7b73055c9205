#pragma once
// Asks which playback engine (player mode) the editor uses.
#include <QDialog>

class QComboBox;

class AppModeSelectionDialog : public QDialog
{
    Q_OBJECT
public:
    // The first offered engine whose mode equals `preselectedMode` is current; otherwise the first.
    explicit AppModeSelectionDialog(int preselectedMode, QWidget* parent = nullptr);

    int selectedMode() const;

private:
    QComboBox* m_engines;
};
