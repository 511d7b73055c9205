#pragma once
// Reports once, in the log and by timeout(), when no playing record has reset it for longer
// than its time-out; it starts again with the next start().
#include "engine_interfaces.h"
#include "ostra/clock.h"

#include <atomic>
#include <cstdint>

class TimerWatchDog : public IWatchDog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kTimeoutMs = 1000;
    static constexpr std::uint32_t kCheckIntervalMs = 200;

    TimerWatchDog(std::uint32_t timeoutMs, std::uint32_t checkIntervalMs,
                  QObject* parent = nullptr);
    ~TimerWatchDog() override;

public slots:
    bool isRunning() const override { return m_running; }
    void start() override;
    void stop() override;
    void reset() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::atomic<bool> m_running{false};
    std::uint32_t m_timeoutMs;
    std::uint32_t m_checkIntervalMs;
    Ostra::Stopwatch m_elapsed;
    int m_timerId = 0;
};
