#pragma once
// The player's frame rates over the video: audio decoding, video decoding and drawing.
#include "players/imedia_player2.h"

#include <QWidget>

class QLabel;

class FPSDisplayWidget : public QWidget
{
    Q_OBJECT
public:
    // Shown over the top-left corner of the video widget.
    explicit FPSDisplayWidget(QWidget* video);
    void setStatistics(const FrameStatistics& statistics);

signals:
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* m_labels[3];
};
