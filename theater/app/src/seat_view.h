#pragma once
// "Seat view": the six axes over the last 10 s as lines, each in a lane of its own with the rest
// line marked, and the eight trigger channels as lamps, from what the sender really sent (the
// engine's seat ring). Updated at the screen's rate while it shows; hidden or closed it runs no
// timer and the sender copies nothing for it.
//
// Cheap to keep open: time runs on whole pixel columns, so a frame moves what the lanes show
// by the columns that passed (a copy the window system makes) and paints only the columns that
// changed, the value labels whose text changed and the lamps when a channel changed. A frame in
// which no column passed and nothing arrived paints nothing.
#include "rivelle/seat_ring.h"

#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class SeatView : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::uint64_t kHistoryUs = 10000000;
    static constexpr int kAxisCount = 6;
    static constexpr int kTriggerCount = 8;
    using Clock = std::function<std::uint64_t()>; // monotonic microseconds, as the ring's stamps

    explicit SeatView(SeatRing& ring, QWidget* parent = nullptr);
    SeatView(SeatRing& ring, Clock clock, QWidget* parent = nullptr);
    ~SeatView() override;

    bool isWatching() const { return m_frame.isActive(); }
    // The records of the last 10 s and the latest one.
    const std::vector<SeatRing::Entry>& history() const { return m_history; }
    const SDK::TelemetryRecord& current() const { return m_current; }
    int frameIntervalMs() const { return m_frame.interval(); }
    // Where lane axis draws its line.
    QRect plotRect(int axis) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onFrame();
    void measureTexts();
    QRect laneRect(int axis) const;
    QRect valueRect(int axis) const;
    QRect lampRowRect() const;
    QRect lampRect(int channel) const;
    std::int64_t columnOf(std::uint64_t atUs) const;
    // The x of column in the lanes as they show now.
    int xOfColumn(const QRect& plot, std::int64_t column) const;
    void drawLane(QPainter& painter, int axis, const QRect& dirty);
    void drawLamps(QPainter& painter);
    void drawNumber(QPainter& painter, int right, int top, const QString& number);
    static std::size_t digitIndex(QChar c);
    void updateColumnsFrom(std::int64_t column);

    SeatRing& m_ring;
    Clock m_clock;
    QTimer m_frame;
    std::uint64_t m_cursor = 0;
    std::vector<SeatRing::Entry> m_history;
    std::vector<SeatRing::Entry> m_incoming;
    SDK::TelemetryRecord m_current{};
    std::array<QStaticText, kAxisCount> m_names;
    std::array<QStaticText, kTriggerCount> m_lampNumbers;
    QStaticText m_triggersTitle;
    std::array<QStaticText, 11> m_digits; // 0 to 9 and the minus sign
    int m_valueWidth = 0;
    double m_usPerColumn = 1.0;
    std::int64_t m_rightColumn = 0; // the column the lanes' right edge shows
    std::int64_t m_inkColumn = 0;   // the rightmost column a line was drawn to
    std::array<QString, kAxisCount> m_shownValues;
    std::uint8_t m_shownTriggers = 0;
};
