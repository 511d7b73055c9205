/*
 * Runs a task on a std::thread and reports back on the runner's own thread. The finished signal is
 * queued, so onFinished runs in the event loop of the thread that owns the runner. Finish
 * callbacks queue up in run order, and one is popped for each finished signal, which keeps m_busy
 * true until the queue empties.
 */
#include "ostra/async_task_runner.h"

#include "ostra/crash_handler.h"

namespace Ostra {

AsyncTaskRunner::AsyncTaskRunner(QObject* parent) : QObject(parent)
{
    connect(this, &AsyncTaskRunner::finished, this, &AsyncTaskRunner::onFinished,
            Qt::QueuedConnection);
}

AsyncTaskRunner::~AsyncTaskRunner()
{
    if (m_thread.joinable())
        m_thread.join();
}

void AsyncTaskRunner::run(Task task, StartCallback onStart, FinishCallback onFinish)
{
    m_busy = true;
    // Joining first means a new run waits until the previous task has ended.
    if (m_thread.joinable())
        m_thread.join();
    m_task = std::move(task);
    m_onStart = std::move(onStart);
    m_pendingFinish.push_back(std::move(onFinish));
    onAboutToStart();
    // The thread gets its own copy of the task: a later run may replace m_task meanwhile.
    m_thread = std::thread([this, task = m_task] {
        installThreadCrashStack();
        emit started();
        const bool result = task ? task() : false;
        emit finished(result);
    });
}

void AsyncTaskRunner::onAboutToStart()
{
    if (m_onStart)
        m_onStart();
}

void AsyncTaskRunner::onFinished(bool result)
{
    if (m_pendingFinish.empty())
        return;
    const FinishCallback onFinish = std::move(m_pendingFinish.front());
    m_pendingFinish.pop_front();
    m_busy = !m_pendingFinish.empty();
    if (onFinish)
        onFinish(result);
}

} // namespace Ostra
