#include "scroll_connector.h"
#include "track_rows_controller.h"

#include <QScrollBar>

ScrollConnector::ScrollConnector(TrackRowsController& rows, QScrollBar& scrollBar, QObject* parent)
    : QObject(parent), m_rows(rows), m_scrollBar(scrollBar)
{
    connect(&m_rows.state(), &TrackPlotWidgetState::viewportChanged, this,
            &ScrollConnector::onVieportChanged);
    connectScrollBar();
}

void ScrollConnector::connectScrollBar()
{
    m_scrollBarConnection = connect(&m_scrollBar, &QScrollBar::valueChanged, this,
                                    &ScrollConnector::onScrollBarValueChanged);
}

void ScrollConnector::onVieportChanged(QPoint viewport)
{
    // Setting the range or value must not scroll the view back.
    disconnect(m_scrollBarConnection);
    const int maximum = m_rows.state().scrollMaximum();
    m_scrollBar.setRange(0, maximum);
    // An arrow or a wheel notch moves a tenth of the view, a page the whole view.
    m_scrollBar.setSingleStep(m_rows.state().scrollStep());
    m_scrollBar.setPageStep(qMax(1, viewport.y() - viewport.x()));
    if (maximum > 0)
        m_scrollBar.setValue(viewport.x());
    connectScrollBar();
}

void ScrollConnector::onScrollBarValueChanged(int value)
{
    if (m_scrollBar.maximum() < 1)
        return;
    m_rows.moveVieportToIndex(value);
}
