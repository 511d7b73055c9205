#pragma once
// Runs one background task at a time on its own thread and reports the result on the thread
// that owns the runner (through its event loop).
#include <QObject>

#include <deque>
#include <functional>
#include <thread>

namespace Ostra {

class AsyncTaskRunner : public QObject
{
    Q_OBJECT
public:
    using Task = std::function<bool()>;
    using StartCallback = std::function<void()>;
    using FinishCallback = std::function<void(bool)>;

    explicit AsyncTaskRunner(QObject* parent = nullptr);
    ~AsyncTaskRunner() override; // waits for a running task

    // Waits for a previous task, calls onStart here, then runs task on a new thread; onFinish
    // gets its result here once the event loop delivers it.
    void run(Task task, StartCallback onStart = nullptr, FinishCallback onFinish = nullptr);
    bool isBusy() const { return m_busy; }

signals:
    void started();
    void finished(bool result);

public slots:
    void onAboutToStart();
    void onFinished(bool result);

private:
    bool m_busy = false;
    std::thread m_thread;
    Task m_task;
    StartCallback m_onStart;
    // One per task whose result has not been delivered yet, oldest first: a second run may
    // start before the first result reaches this thread, and each result keeps its callback.
    std::deque<FinishCallback> m_pendingFinish;
};

} // namespace Ostra
