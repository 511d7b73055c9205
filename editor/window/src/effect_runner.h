#pragma once
// Runs one effect step (a new effect, an undo, a redo) at a time on a worker thread, so that the
// window keeps painting and answering however long the step takes. The busy dialog, with the
// step's progress and a Cancel button, comes up only once the step has run ShowAfterMs: short
// steps do not flash it. While a step runs, the guarded window takes no input (keys, shortcuts,
// mouse): nothing else can change the motion path under the worker.
#include "editor/effect_manager.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QThread;
class QWidget;
class SpinnerDialog;

class EffectRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr int ShowAfterMs = 250;
    static constexpr int ProgressPollMs = 40;

    using Finish = std::function<void(EffectManager::Job job, bool completed)>;

    EffectRunner(SpinnerDialog& dialog, QWidget& guarded, QObject* parent = nullptr);
    // Cancels a running step and waits for it: the path is left as it was before the step.
    ~EffectRunner() override;

    bool isRunning() const { return m_thread != nullptr; }
    // False (and nothing runs) while another step runs. `finish` gets the job back on this
    // thread, from the event loop, with whether the step completed (false: it was cancelled and
    // the path is exactly as before).
    bool run(const QString& message, EffectManager::Job job, Finish finish);
    // Work for the worker after each step, before `finish` (the painters' scans of the changed
    // samples, which would otherwise fall to the next paint).
    void setAfterStep(std::function<void()> afterStep) { m_afterStep = std::move(afterStep); }
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onWorkerDone();
    void poll();

    SpinnerDialog& m_dialog;
    QWidget& m_guarded;
    EffectManager::Job m_job;
    std::unique_ptr<EffectProgress> m_progress;
    bool m_completed = false; // written by the worker, read after it has ended
    QThread* m_thread = nullptr;
    QTimer m_poll;
    QElapsedTimer m_started;
    Finish m_finish;
    std::function<void()> m_afterStep;
};
