#pragma once
// Runs a function on another thread's event loop (or the global thread pool when no thread is
// given) and blocks the caller until it has run. With the caller's own thread it runs inline.
#include <QObject>
#include <QRunnable>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <type_traits>

namespace __Ostra_Private {

class BaseAwaitHelper : public QObject, public QRunnable
{
    Q_OBJECT
public:
    explicit BaseAwaitHelper(std::function<void()> function);
    void waitUntilDone();

signals:
    void finished();
    void startRequested();

public slots:
    void run() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
    std::function<void()> m_function;
};

class VoidAwaitHelper : public BaseAwaitHelper
{
    Q_OBJECT
public:
    using BaseAwaitHelper::BaseAwaitHelper;
};

} // namespace __Ostra_Private

namespace Ostra {

// Throws std::runtime_error("connection error") if the helper cannot be wired (a programming
// error). The target thread must run an event loop, and must not itself be waiting for the
// caller.
void await(QThread* thread, const std::function<void()>& function);

// The same for a function with a result.
template <typename Function, typename Result = std::invoke_result_t<Function>,
          typename = std::enable_if_t<!std::is_void_v<Result>>>
Result await(QThread* thread, Function function)
{
    Result result{};
    await(thread, std::function<void()>([&] { result = function(); }));
    return result;
}

} // namespace Ostra
