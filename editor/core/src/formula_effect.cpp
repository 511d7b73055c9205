/*
 * Runs a user-written JavaScript body over each movement sample in a range. The body is wrapped as
 * function effect(time, current_value). Each sample's index and value are passed in, and the
 * returned number, clamped and truncated, replaces the sample. A watchdog thread interrupts the
 * engine when the time limit passes or a cancel is asked, since a script cannot be stopped from
 * inside. Only the first error is kept, under a mutex. A time-out or cancel ends the loop, while a
 * bad result skips just that sample.
 */
#include "editor/formula_effect.h"

#include <QJSEngine>
#include <QJSValue>
#include <QJSValueList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>

namespace {

// Interrupts the engine if the run outlives its limit or is cancelled; JavaScript cannot be
// stopped otherwise.
class RunWatchdog
{
public:
    // A cancel is noticed within about this many milliseconds.
    static constexpr int PollMs = 20;

    // The thread starts in the initializer list. m_thread is declared last, so the mutex,
    // condition and flags exist before it runs.
    RunWatchdog(QJSEngine& engine, int limitMs, const EffectProgress& progress)
        : m_thread([this, &engine, &progress, limitMs] {
              const auto deadline =
                  std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
              std::unique_lock<std::mutex> lock(m_mutex);
              while (!m_finished) {
                  const auto now = std::chrono::steady_clock::now();
                  if (now >= deadline) {
                      m_fired = true;
                      // Interrupting the engine makes the running call return an error value.
                      engine.setInterrupted(true);
                      return;
                  }
                  if (progress.cancelRequested()) {
                      engine.setInterrupted(true);
                      return;
                  }
                  // The wait is the smaller of the time left and the poll. For example, 50 ms left
                  // waits 20, and 5 ms left waits 5.
                  m_done.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                            deadline - now, std::chrono::milliseconds(PollMs)));
              }
          })
    {
    }
    ~RunWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // m_finished is set under the lock before notify_all, so the wait cannot miss the
            // wakeup. The join keeps the thread from outliving the members it uses.
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    // A cancel interrupts without setting m_fired, which keeps it apart from a time-out.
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

// Progress is told in blocks of samples: one atomic step per call would cost more than it tells.
constexpr int ProgressBlock = 4096;

} // namespace

FormulaEffect::FormulaEffect(SDK::SampleIndexRange range, const QString& body, int timeLimitMs)
    : SDK::Transformation(range),
      m_script(QStringLiteral("function effect(time, current_value) { %1}").arg(body)),
      m_timeLimitMs(timeLimitMs)
{
}

FormulaEffect::~FormulaEffect() = default;

bool FormulaEffect::sampleFromResult(double result, int& sample)
{
    if (!std::isfinite(result))
        return false;
    // For example, 40000.7 becomes 32767 and -1.9 becomes -1. NaN and infinities are refused.
    sample = static_cast<int>(std::trunc(std::clamp(result, -32767.0, 32767.0)));
    return true;
}

void FormulaEffect::noteError(const QString& text) const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    // Later errors are dropped so the first cause is shown.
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
    EffectProgress unwatched;
    transformWatched(samples, unwatched);
}

void FormulaEffect::transformWatched(std::vector<int>& samples, EffectProgress& progress) const
{
    // A range that does not fit returns with nothing changed and no error noted.
    if (!rangeFits(samples))
        return;
    // A fresh engine per call keeps no script state between runs.
    QJSEngine engine;
    const QJSValue compiled = engine.evaluate(m_script, QString(), 1);
    if (compiled.isError()) {
        noteError(compiled.toString());
        return;
    }
    QJSValue function = engine.globalObject().property(QStringLiteral("effect"));
    if (!function.isCallable()) {
        noteError(QStringLiteral("The formula does not define a function"));
        return;
    }
    QJSValueList arguments{QJSValue(0), QJSValue(0)}; // reused: no list per call
    // The limit starts after compiling and covers the whole loop, not each sample. The destructor
    // stops and joins the thread when the function returns.
    RunWatchdog watchdog(engine, m_timeLimitMs, progress);
    for (int i = m_from; i <= m_to; ++i) {
        // Progress is advanced once per full block. For example, with m_from 100 it is first
        // advanced at i = 4195. A trailing partial block is not reported.
        if ((i - m_from) % ProgressBlock == ProgressBlock - 1) {
            progress.advance(ProgressBlock);
            if (progress.cancelRequested())
                break;
        }
        int& sample = samples[static_cast<std::size_t>(i)];
        // time is the absolute sample index, not an offset from m_from.
        arguments[0] = QJSValue(i);
        arguments[1] = QJSValue(sample);
        const QJSValue result = function.call(arguments);
        // The call may have returned only because the watchdog interrupted it for a cancel.
        if (progress.cancelRequested())
            break; // what this run changed is thrown away
        if (watchdog.fired()) {
            noteError(QStringLiteral("The formula ran longer than %1 ms and was stopped")
                          .arg(m_timeLimitMs));
            break;
        }
        if (result.isError()) {
            noteError(result.toString());
            // A failing sample keeps its old value and the loop goes on.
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
}
