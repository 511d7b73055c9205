#pragma once
// One track row's plot: background, recorded part, the track's own drawing, selection, grid and
// play cursor over the shared view; mouse positions come out as sample indices.
#include <QWidget>

namespace SDK {
class ITrackStorage;
}
class TrackPlotWidgetState;

// What a row draws: one track of a storage.
struct TrackPlotWidgetSource
{
    SDK::ITrackStorage* storage = nullptr;
    int trackId = -1;
};

class TrackPlotWidget : public QWidget
{
    Q_OBJECT
public:
    TrackPlotWidget(TrackPlotWidgetState& state, TrackPlotWidgetSource source,
                    QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(400, 80); }
    void setRecordedIndex(int index) { m_recordedIndex = index; }
    int recordedIndex() const { return m_recordedIndex; }
    // Sample under x, or -1 with no track or motion path.
    int positionAt(int x) const;

signals:
    void pressEvent(int position, Qt::MouseButton button, QPoint cursorGlobalPos);
    void releaseEvent(int position, Qt::MouseButton button, QPoint cursorGlobalPos);
    void moveEvent(int position);
    void mouseLeaveEvent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TrackPlotWidgetState& m_state;
    TrackPlotWidgetSource m_source;
    int m_recordedIndex = 0;
};
