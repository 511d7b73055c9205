#pragma once
// Keeps the horizontal scroll bar and the rows' shared view in step, both ways.
#include <QObject>
#include <QPoint>

class QScrollBar;
class TrackRowsController;

class ScrollConnector : public QObject
{
    Q_OBJECT
public:
    ScrollConnector(TrackRowsController& rows, QScrollBar& scrollBar, QObject* parent = nullptr);

public slots:
    void onVieportChanged(QPoint viewport);
    void onScrollBarValueChanged(int value);

private:
    void connectScrollBar();

    TrackRowsController& m_rows;
    QScrollBar& m_scrollBar;
    QMetaObject::Connection m_scrollBarConnection;
};
