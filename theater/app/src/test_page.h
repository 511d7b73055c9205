#pragma once
// The "Test" page of the settings dialog: one slider per movement axis and a button per trigger
// channel move the seat by hand while no movie plays and the seat is not parked. Leaving the page
// or closing the dialog lets go, and the seat returns to rest (under the shaping limits when
// shaping is on).
#include "sdk/telemetry_record.h"

#include <QWidget>

#include <array>

class QLabel;
class QAbstractButton;
class QSlider;

class TestPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAxisCount = 6;
    static constexpr int kTriggerCount = 8;
    static constexpr int kTravel = 32768; // each way from rest

    explicit TestPage(QWidget* parent = nullptr);

    // While a movie plays or the seat is parked the controls are disabled, at rest, and a note
    // says why.
    void setMoviePlaying(bool playing);
    void setParked(bool parked);
    // Puts the controls back to rest; released() follows when the hand had moved the seat.
    void letGo();
    // The place the controls ask for.
    SDK::TelemetryRecord position() const;
    QSlider* slider(int trackId) const { return m_sliders[std::size_t(trackId)]; }
    QAbstractButton* triggerButton(int channel) const { return m_triggers[std::size_t(channel)]; }

signals:
    void handMoved(SDK::TelemetryRecord target);
    void released();

private:
    void onControlChanged();
    void showState();

    std::array<QSlider*, kAxisCount> m_sliders{};
    std::array<QLabel*, kAxisCount> m_values{};
    std::array<QAbstractButton*, kTriggerCount> m_triggers{};
    QLabel* m_note = nullptr;
    bool m_playing = false;
    bool m_parked = false;
    bool m_handOn = false;    // the seat was moved since the last letting go
    bool m_resetting = false; // the controls are put back by the page itself
};
