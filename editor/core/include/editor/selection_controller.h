#pragma once
// The selection on the track plot's time axis, made and adjusted by dragging.
#include <QObject>
#include <QPoint>

class SelectionController : public QObject
{
    Q_OBJECT
public:
    explicit SelectionController(int tolerance, QObject* parent = nullptr)
        : QObject(parent), m_tolerance(tolerance)
    {
    }

    void press(int position);
    void move(int position);
    void release();
    void clear();
    void setSelection(int start, int end);
    QPoint selection() const { return m_selection; } // (0, 0): nothing selected
    int tolerance() const { return m_tolerance; }
    // Samples around an end within which a press grabs it (the window sets it from the zoom).
    void setTolerance(int tolerance) { m_tolerance = tolerance; }
    // Whether a press here would move the selection's start or end.
    bool nearEdge(int position) const;

signals:
    void selectionChanged(QPoint selection);

private:
    enum class Drag
    {
        NewRange,
        Start,
        End
    };
    bool hasSelection() const { return m_selection != QPoint(0, 0); }
    void restartAt(int position);

    int m_anchor = 0;
    int m_tolerance;
    bool m_pressed = false;
    Drag m_drag = Drag::NewRange;
    QPoint m_selection{0, 0};
};
