#include "ostra/await.h"

#include <QThreadPool>

#include <stdexcept>

namespace __Ostra_Private {

BaseAwaitHelper::BaseAwaitHelper(std::function<void()> function) : m_function(std::move(function))
{
    setAutoDelete(false); // the waiting caller deletes it
}

void BaseAwaitHelper::run()
{
    m_function();
    emit finished();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
    m_condition.notify_all();
}

void BaseAwaitHelper::waitUntilDone()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait(lock, [this] { return m_done; });
}

} // namespace __Ostra_Private

namespace Ostra {

void await(QThread* thread, const std::function<void()>& function)
{
    if (thread == QThread::currentThread()) {
        function();
        return;
    }
    auto* helper = new __Ostra_Private::VoidAwaitHelper(function);
    if (!QObject::connect(helper, &__Ostra_Private::BaseAwaitHelper::startRequested, helper,
                          &__Ostra_Private::BaseAwaitHelper::run, Qt::QueuedConnection)) {
        delete helper;
        throw std::runtime_error("connection error");
    }
    if (thread) {
        helper->moveToThread(thread);
        emit helper->startRequested();
    } else {
        QThreadPool::globalInstance()->start(helper);
    }
    helper->waitUntilDone();
    // In a thread, Qt still holds the helper while the queued call unwinds: let that thread's
    // loop delete it. The pool does not touch a runnable after run() when auto-delete is off.
    if (thread)
        helper->deleteLater();
    else
        delete helper;
}

} // namespace Ostra
