#pragma once
// "Seat view": the six axes over the last 10 s as lines, each in a lane of its own with the rest
// line marked, and the eight trigger channels as lamps, from what the sender really sent (the
// engine's seat ring). Redrawn at the screen's rate while it shows; hidden or closed it runs no
// timer and the sender copies nothing for it.
#include "rivelle/seat_ring.h"

#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include <array>
#include <vector>

class SeatView : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::uint64_t kHistoryUs = 10000000;
    static constexpr int kAxisCount = 6;
    static constexpr int kTriggerCount = 8;

    explicit SeatView(SeatRing& ring, QWidget* parent = nullptr);
    ~SeatView() override;

    bool isWatching() const { return m_frame.isActive(); }
    // The records of the last 10 s and the latest one.
    const std::vector<SeatRing::Entry>& history() const { return m_history; }
    const SDK::TelemetryRecord& current() const { return m_current; }
    int frameIntervalMs() const { return m_frame.interval(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onFrame();
    QRect laneRect(int axis) const;
    QRect lampRect(int channel) const;
    void drawLane(QPainter& painter, int axis, const QRect& lane, std::uint64_t nowUs);

    SeatRing& m_ring;
    QTimer m_frame;
    std::uint64_t m_cursor = 0;
    std::vector<SeatRing::Entry> m_history;
    std::vector<SeatRing::Entry> m_incoming;
    SDK::TelemetryRecord m_current{};
    std::array<QStaticText, kAxisCount> m_names;
    std::array<QStaticText, kTriggerCount> m_lampNumbers;
    QStaticText m_triggersTitle;
    bool m_scrolling = false; // what shows still moves with the time
};
