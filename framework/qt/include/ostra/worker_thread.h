#pragma once
// A thread that owns one Qt object and runs its slots in the thread's event loop.
#include <QObject>
#include <QThread>

#include "ostra/crash_handler.h"

namespace Ostra {

template <typename T> class WorkerThread : public QObject
{
public:
    explicit WorkerThread(T* worker) : m_worker(worker)
    {
        // Connected first, so it runs before a worker's blocking exec() starts on the thread.
        QObject::connect(&m_thread, &QThread::started, [] { installThreadCrashStack(); });
    }
    ~WorkerThread() override
    {
        if (m_thread.isRunning()) {
            m_thread.quit();
            m_thread.wait();
        }
        delete m_worker;
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void start()
    {
        if (m_worker->parent())
            m_worker->setParent(nullptr); // an object with a parent cannot change threads
        m_worker->moveToThread(&m_thread);
        m_thread.start(QThread::InheritPriority);
    }
    T* worker() const { return m_worker; }
    QThread* thread() { return &m_thread; }

protected:
    QThread m_thread;
    T* m_worker;
};

// For a worker with a blocking exec() loop and a stopAsync() that ends it from another thread:
// exec() starts with the thread, and destruction stops it before waiting for the thread.
template <typename T> class WorkerThreadEx : public WorkerThread<T>
{
public:
    using WorkerThread<T>::WorkerThread;
    ~WorkerThreadEx() override { this->m_worker->stopAsync(); }

    void start()
    {
        QObject::connect(&this->m_thread, &QThread::started, this->m_worker, &T::exec);
        WorkerThread<T>::start();
    }
};

} // namespace Ostra
