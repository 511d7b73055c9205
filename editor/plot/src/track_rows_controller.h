#pragma once
// The track rows of the main window: one row per enabled track over one shared view, zoom and
// scrolling, the play cursor, and the rows' mouse events tagged with their track.
#include "track_plot_widget_state.h"
#include "track_row_holder.h"

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <QVector>

#include <functional>
#include <vector>

class QVBoxLayout;
class TimeRuler;

class ITrackRowsController
{
public:
    virtual ~ITrackRowsController() = default;
    virtual void setSampleCount(int sampleCount) = 0;
    virtual void clear() = 0;
    virtual void rebuild(const QVector<int>& trackIds) = 0;
    virtual void setCursor(int index, bool bySeek) = 0;
    virtual void setSelection(QPoint selection) = 0;
    virtual void repaintAll() = 0;
};

class TrackRowsController : public QObject, public ITrackRowsController
{
    Q_OBJECT
public:
    // Rows repaint at this pace while the movie plays, however often the cursor moves.
    static constexpr int PlayingRefreshMs = 40;

    TrackRowsController(SDK::ITrackStorage& storage, QObject* parent = nullptr);
    ~TrackRowsController() override;

    // The widget that holds the rows (for the scroll area); owned by the caller's window.
    QWidget* rowsWidget() const { return m_rowsWidget; }
    // The time ruler over the rows' plots (for above the scroll area); owned like rowsWidget().
    TimeRuler* ruler() const { return m_ruler; }
    TrackPlotWidgetState& state() { return m_state; }
    const std::vector<TrackRowHolder*>& rows() const { return m_rows; }

    void setSampleCount(int sampleCount) override;
    void clear() override;
    void rebuild(const QVector<int>& trackIds) override;
    void setCursor(int index, bool bySeek) override;
    void setSelection(QPoint selection) override;
    void repaintAll() override;
    // Grays the rows from the index where the recording began up to the one it has reached.
    void setRecordedRange(int from, int to);
    // Where new movement rows read the input smoothing they show.
    void setInputProcessorConfigurationSource(std::function<QVariant(int trackId)> source)
    {
        m_processorConfiguration = std::move(source);
    }

public slots:
    void onZoomIn();
    void onZoomOut();
    void onZoomToSelection();
    void moveVieportToIndex(int index);
    void onMediaPlaying(bool playing);
    // Ctrl: zoom around the sample under the mouse; otherwise scroll in time, a tenth of the
    // view per notch (turning away from the user goes back in time).
    void onWheelTurned(int position, int notches, Qt::KeyboardModifiers modifiers);
    // Keeps `index` in view (a cursor moved by the keyboard).
    void reveal(int index);

signals:
    void pressEvent(int position, Qt::MouseButton button, QPoint cursorGlobalPos, int trackId);
    void releaseEvent(int position, Qt::MouseButton button, QPoint cursorGlobalPos, int trackId);
    void moveEvent(int position);
    void pointerEvent(const PlotPointer& pointer, int trackId);
    void mouseLeaveEvent();
    void inputProcessorConfigurationChanged(int trackId, QVariant configuration);

protected:
    SDK::ITrackStorage& storage() const { return m_storage; }

private:
    void onRefreshTick();
    // Recording writes samples without announcing it: the movement painters' block spans over
    // what it may have written since the last call are read again.
    void refreshRecordedSpans(int from, int to);

    SDK::ITrackStorage& m_storage;
    TrackPlotWidgetState m_state;
    TrackRowHolderFactory m_factory;
    QWidget* m_rowsWidget;
    QVBoxLayout* m_layout;
    TimeRuler* m_ruler;
    std::vector<TrackRowHolder*> m_rows;
    QTimer m_refresh;
    std::function<QVariant(int)> m_processorConfiguration;
    bool m_dirty = false;       // the view changed: whole rows
    bool m_cursorMoved = false; // only the cursor or the recorded part moved
    int m_paintedCursor = 0;
    int m_recordedFrom = 0;
    int m_recordedIndex = 0; // the end of the recorded part
    int m_paintedRecorded = 0;
};

// Rows for the tracks the storage has and enables, in identifier order.
class TrackRowsForStorageController : public TrackRowsController
{
    Q_OBJECT
public:
    using TrackRowsController::TrackRowsController;
    void rebuildForStorage();
};
