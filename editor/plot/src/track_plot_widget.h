#pragma once
// One track row's plot: background, recorded part, the track's own drawing, selection, grid and
// play cursor over the shared view; mouse positions come out as sample indices.
#include "point_handles.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cstddef>
#include <cstdint>

namespace SDK {
class ITrackStorage;
}
class QPainter;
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
    // The part recorded so far, from the sample where the recording began (x) to the last one
    // recorded (y); none while y is not beyond x.
    void setRecordedRange(QPoint range) { m_recordedRange = range; }
    QPoint recordedRange() const { return m_recordedRange; }
    // Sample under x, or -1 with no track or motion path.
    int positionAt(int x) const;
    // Whole samples that this many pixels span at the present zoom.
    int samplesAcross(int pixels) const;
    // What the readout under the mouse says at x: the time and the track's value there (empty
    // with no track or motion path).
    QString readoutAt(int x) const;
    // The movement value at y, and where a point of the track sits (for a movement track; 0 and
    // the middle otherwise).
    int valueAt(int y) const;
    QPoint pixelOf(int index, int value) const;

signals:
    void pressEvent(int position, Qt::MouseButton button, QPoint cursorGlobalPos);
    void releaseEvent(int position, Qt::MouseButton button, QPoint cursorGlobalPos);
    void moveEvent(int position);
    void mouseLeaveEvent();
    // Whole wheel notches (positive away from the user) over the sample at `position`. Shift
    // turns are left to the scroll area around the rows, which scrolls the rows.
    void wheelTurned(int position, int notches, Qt::KeyboardModifiers modifiers);
    // Every press, move and release with the sample and value under the mouse (point editing).
    void pointerEvent(const PlotPointer& pointer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TrackPlotWidgetState& m_state;
    TrackPlotWidgetSource m_source;
    // Black, the middle line, the recorded part and the track's drawing over `exposed` (and
    // what the track painter draws beside it); on `image` when the painter draws there.
    void paintTrack(QPainter& painter, QImage* image, const QRect& exposed);
    void paintReadout(QPainter& painter);
    void emitPointer(QMouseEvent* event);
    std::int64_t drawingRange() const;
    // Where the readout's box goes for the mouse at x, and all the readout covers there.
    QRect readoutBox(int x, const QString& text) const;
    QRect readoutArea(int x) const;

    // What paintTrack() drew for active tracks, for which view and samples, and where.
    struct TrackImageKey
    {
        bool known = false; // false: the painter cannot tell a change, the image is not kept
        const void* painter = nullptr;
        std::uint64_t generation = 0;
        std::uint64_t writes = 0;
        std::size_t trackSamples = 0;
        int first = 0;
        int last = 0;
        int sampleCount = 0;
        QPoint recordedRange;
        bool operator==(const TrackImageKey& other) const;
        bool operator!=(const TrackImageKey& other) const { return !(*this == other); }
    };
    TrackImageKey trackImageKey() const;
    QImage m_trackImage;
    TrackImageKey m_trackImageKey;
    QRegion m_trackImageValid;
    QPoint m_recordedRange;
    int m_hoverX = -1;      // where the mouse is over the plot; -1 when it is not
    QRect m_readoutArea;    // what the readout last covered
    int m_wheelEighths = 0; // a fine-grained wheel's turn not yet a whole notch
};
