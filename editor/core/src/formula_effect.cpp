#include "editor/formula_effect.h"

#include <QJSValueList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>

namespace {

// Interrupts the engine if the run outlives its limit; JavaScript cannot be stopped otherwise.
class RunWatchdog
{
public:
    RunWatchdog(QJSEngine& engine, int limitMs)
        : m_thread([this, &engine, limitMs] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::milliseconds(limitMs),
                                   [this] { return m_finished; })) {
                  m_fired = true;
                  engine.setInterrupted(true);
              }
          })
    {
    }
    ~RunWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    bool fired()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace

FormulaEffect::FormulaEffect(SDK::SampleIndexRange range, const QString& body, int timeLimitMs)
    : SDK::Transformation(range), m_timeLimitMs(timeLimitMs)
{
    const QString script = QStringLiteral("function effect(time, current_value) { %1}").arg(body);
    const QJSValue result = m_engine.evaluate(script, QString(), 1);
    if (result.isError()) {
        noteError(result.toString());
        return;
    }
    m_function = m_engine.globalObject().property(QStringLiteral("effect"));
    if (!m_function.isCallable()) {
        noteError(QStringLiteral("The formula does not define a function"));
        m_function = QJSValue();
    }
}

FormulaEffect::~FormulaEffect() = default;

bool FormulaEffect::sampleFromResult(double result, int& sample)
{
    if (!std::isfinite(result))
        return false;
    sample = static_cast<int>(std::trunc(std::clamp(result, -32767.0, 32767.0)));
    return true;
}

void FormulaEffect::noteError(const QString& text) const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    if (m_errorText.isEmpty())
        m_errorText = text;
}

QString FormulaEffect::errorText() const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_errorText;
}

void FormulaEffect::transformMovement(std::vector<int>& samples) const
{
    if (!m_function.isCallable() || !rangeFits(samples))
        return;
    QJSValue function = m_function;
    QJSValueList arguments{QJSValue(0), QJSValue(0)}; // reused: no list per call
    m_engine.setInterrupted(false);
    RunWatchdog watchdog(m_engine, m_timeLimitMs);
    for (int i = m_from; i <= m_to; ++i) {
        int& sample = samples[static_cast<std::size_t>(i)];
        arguments[0] = QJSValue(i);
        arguments[1] = QJSValue(sample);
        const QJSValue result = function.call(arguments);
        if (watchdog.fired()) {
            noteError(QStringLiteral("The formula ran longer than %1 ms and was stopped")
                          .arg(m_timeLimitMs));
            break;
        }
        if (result.isError()) {
            noteError(result.toString());
            continue;
        }
        int value = 0;
        if (!sampleFromResult(result.toNumber(), value)) {
            noteError(QStringLiteral("The formula returned %1 at time %2, which is not a number")
                          .arg(result.toString())
                          .arg(i));
            continue;
        }
        sample = value;
    }
    m_engine.setInterrupted(false);
}
