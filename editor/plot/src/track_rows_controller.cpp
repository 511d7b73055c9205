/*
 * Owns the shared view state, the widget holding the rows and the time ruler, and builds one row
 * per track, forwarding row signals tagged with their track id. Repaints come in two modes:
 * repaintAll updates every row and the ruler. While media plays, a timer tick gathers cursor and
 * recording changes and repaints only the band between what was last painted and where things are
 * now. A viewport change sets m_dirty, so the next tick repaints everything. Zoom and scroll slots
 * change the state and then repaint everything.
 */
#include "track_rows_controller.h"
#include "linear_trajectory_creator_configuration_widget.h"
#include "painter_device.h"
#include "time_ruler.h"

#include "plot_geometry.h"

#include "sdk/track_storage.h"

#include <QVBoxLayout>

#include <algorithm>

namespace {

// Samples around the play position that recording may have written before the position
// reached the window.
constexpr int RecordingSlackSamples = 256;

} // namespace

TrackRowsController::TrackRowsController(SDK::ITrackStorage& storage, QObject* parent)
    : QObject(parent), m_storage(storage), m_rowsWidget(new QWidget()),
      m_layout(new QVBoxLayout(m_rowsWidget)), m_ruler(new TimeRuler(m_state))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_refresh.setInterval(PlayingRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &TrackRowsController::onRefreshTick);
    // While playing, a view change is shown whole at the next tick, not at once.
    connect(&m_state, &TrackPlotWidgetState::viewportChanged, this, [this] { m_dirty = true; });
}

TrackRowsController::~TrackRowsController()
{
    // A widget given a parent is deleted by that parent, so only an unparented one is deleted
    // here.
    if (!m_rowsWidget->parent())
        delete m_rowsWidget;
    if (!m_ruler->parent())
        delete m_ruler;
}

void TrackRowsController::setSampleCount(int sampleCount)
{
    m_state.setSampleCount(sampleCount);
    repaintAll();
}

void TrackRowsController::clear()
{
    // Deleting a row also ends its connections, so old lambdas no longer emit for its track id.
    for (TrackRowHolder* row : m_rows)
        delete row;
    m_rows.clear();
}

void TrackRowsController::rebuild(const QVector<int>& trackIds)
{
    clear();
    for (int trackId : trackIds) {
        TrackRowHolder* row = m_factory.create(m_state, {&m_storage, trackId}, m_rowsWidget);
        connect(row, &TrackRowHolder::plotWidgetPressEvent, this,
                [this, trackId](int position, Qt::MouseButton button, QPoint global) {
                    emit pressEvent(position, button, global, trackId);
                });
        connect(row, &TrackRowHolder::plotWidgetReleaseEvent, this,
                [this, trackId](int position, Qt::MouseButton button, QPoint global) {
                    emit releaseEvent(position, button, global, trackId);
                });
        connect(row, &TrackRowHolder::inputProcessorConfigurationChanged, this,
                [this, trackId](QVariant configuration) {
                    emit inputProcessorConfigurationChanged(trackId, configuration);
                });
        // Movement rows take their smoothing settings from the configuration callback when one is
        // set.
        if (auto* motion = qobject_cast<MotionTrackRowHolder*>(row);
            motion && m_processorConfiguration)
            motion->smoothingWidget()->setConfiguration(m_processorConfiguration(trackId));
        connect(row->plotWidget(), &TrackPlotWidget::wheelTurned, this,
                &TrackRowsController::onWheelTurned);
        connect(
            row->plotWidget(), &TrackPlotWidget::pointerEvent, this,
            [this, trackId](const PlotPointer& pointer) { emit pointerEvent(pointer, trackId); });
        connect(row, &TrackRowHolder::plotWidgetMoveEvent, this, &TrackRowsController::moveEvent);
        connect(row, &TrackRowHolder::plotWidgetMouseLeaveEvent, this,
                &TrackRowsController::mouseLeaveEvent);
        m_layout->addWidget(row);
        m_rows.push_back(row);
    }
    // The ruler lines its ticks up with the first row's plot; with no rows it follows none and
    // draws nothing.
    m_ruler->followPlot(m_rows.empty() ? nullptr : m_rows.front()->plotWidget());
    repaintAll();
}

void TrackRowsController::setCursor(int index, bool bySeek)
{
    m_state.setCursor(index, bySeek);
    // While playing, moves are gathered for the next tick instead of repainting every row at once.
    if (m_refresh.isActive())
        m_cursorMoved = true; // the next refresh tick shows it
    else
        repaintAll();
}

void TrackRowsController::setSelection(QPoint selection)
{
    m_state.setSelection(selection);
    repaintAll();
}

void TrackRowsController::setRecordedRange(int from, int to)
{
    for (TrackRowHolder* row : m_rows)
        row->plotWidget()->setRecordedRange(QPoint(from, to));
    // A changed start means a new recording: the whole view repaints at the next tick.
    if (from != m_recordedFrom) {
        m_dirty = true; // a new recording: the old band goes
        refreshRecordedSpans(from, to);
    } else {
        // Otherwise only the stretch between the last recorded index and the new one is announced,
        // e.g. 5000 to 5040, widened by the slack each side.
        refreshRecordedSpans(std::min(m_recordedIndex, to), std::max(m_recordedIndex, to));
    }
    m_recordedFrom = from;
    m_recordedIndex = to;
    m_cursorMoved = true;
}

void TrackRowsController::repaintAll()
{
    m_dirty = false;
    m_cursorMoved = false;
    // The painted markers record what is on screen; the next tick's band starts from them.
    m_paintedCursor = m_state.cursor();
    m_paintedRecorded = m_recordedIndex;
    for (TrackRowHolder* row : m_rows)
        row->plotWidget()->update();
    // The ruler's interval is refreshed from the storage on every full repaint.
    m_ruler->setIntervalMs(m_storage.interval());
    m_ruler->update();
}

void TrackRowsController::refreshRecordedSpans(int from, int to)
{
    RecordedSamplesNotice notice;
    // Every track of the storage is told, whether or not it has a row here.
    for (int trackId : m_storage.trackIds()) {
        if (SDK::IPainter* painter = m_storage.trackPainter(trackId))
            painter->paint(notice, {from - RecordingSlackSamples, to + RecordingSlackSamples},
                           QRect());
    }
}

void TrackRowsController::onRefreshTick()
{
    if (m_dirty) {
        repaintAll();
        return;
    }
    if (!m_cursorMoved)
        return;
    // While playing only the cursor and the end of the recorded part move: redraw the band
    // they crossed, not whole rows (a row is 1600 pixels wide, and 25 of them a second reach
    // the display).
    const int from =
        std::min({m_paintedCursor, m_state.cursor(), m_paintedRecorded, m_recordedIndex});
    const int to =
        std::max({m_paintedCursor, m_state.cursor(), m_paintedRecorded, m_recordedIndex});
    for (TrackRowHolder* row : m_rows) {
        TrackPlotWidget* plot = row->plotWidget();
        const int right = plot->rect().right();
        const int left = PlotGeometry::sampleX(right, std::max(from, m_state.first()),
                                               m_state.first(), m_state.last());
        const int end = PlotGeometry::sampleX(right, std::min(to, m_state.last()), m_state.first(),
                                              m_state.last());
        // Widened by 2 pixels on the left and 5 in all so lines at both ends are covered: left 100
        // and end 140 give 98 to 142.
        plot->update(QRect(left - 2, 0, end - left + 5, plot->height()));
    }
    m_ruler->update();
    m_cursorMoved = false;
    m_paintedCursor = m_state.cursor();
    m_paintedRecorded = m_recordedIndex;
}

void TrackRowsController::onZoomIn()
{
    if (m_state.zoomIn())
        repaintAll();
}

void TrackRowsController::onZoomOut()
{
    if (m_state.zoomOut())
        repaintAll();
}

void TrackRowsController::onZoomToSelection()
{
    m_state.zoomToSelection();
    repaintAll();
}

void TrackRowsController::moveVieportToIndex(int index)
{
    m_state.scrollTo(index);
    repaintAll();
}

void TrackRowsController::onWheelTurned(int position, int notches, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier) {
        if (m_state.zoomAround(position, notches))
            repaintAll();
        return;
    }
    // A positive notch moves the view toward the start by one scroll step: first 5000 with step
    // 1000 goes to 4000.
    moveVieportToIndex(m_state.first() - notches * m_state.scrollStep());
}

void TrackRowsController::reveal(int index)
{
    const int first = m_state.first();
    m_state.reveal(index);
    if (m_state.first() != first)
        repaintAll();
}

void TrackRowsController::onMediaPlaying(bool playing)
{
    if (playing) {
        m_refresh.start();
    } else {
        // Stopping repaints everything so gathered changes and any pending view change show at
        // once.
        m_refresh.stop();
        repaintAll();
    }
}

void TrackRowsForStorageController::rebuildForStorage()
{
    // Rows are built only for tracks the storage reports as enabled, in its order.
    QVector<int> enabled;
    for (int trackId : storage().trackIds()) {
        if (storage().isTrackEnabled(trackId))
            enabled.append(trackId);
    }
    rebuild(enabled);
}
