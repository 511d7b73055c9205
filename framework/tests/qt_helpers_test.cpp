/*
 * Each test uses the QCoreApplication owned by the fixture. Worker objects are handed to
 * WorkerThread or WorkerThreadEx, which run them on a thread of their own. AsyncTaskRunner must
 * report its results in order through queued callbacks while the main event loop runs. await must
 * run a function on a given thread and hand back its result.
 */
#include "ostra/async_task_runner.h"
#include "ostra/await.h"
#include "ostra/worker_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "qt_application_fixture.h"

#include <atomic>
#include <vector>

namespace {

using QtTest = TestSupport::QtApplicationFixture;

// A worker like the media data receiver: exec() blocks until stopAsync().
class BlockingWorker : public QObject
{
public:
    // Polls in 1 ms steps until stopRequested is set. running is set first so the test can tell
    // that the loop has begun.
    void exec()
    {
        running = true;
        while (!stopRequested)
            QThread::msleep(1);
    }
    void stopAsync() { stopRequested = true; }
    // Both flags cross threads: the test polls running, and stopRequested is set from outside the
    // worker's thread.
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
};

TEST_F(QtTest, WorkerThreadExStopsABlockedExecBeforeWaiting)
{
    auto* worker = new BlockingWorker;
    {
        Ostra::WorkerThreadEx<BlockingWorker> thread(worker);
        thread.start();
        // Waiting for running makes sure exec() is already blocked when the scope ends and the
        // thread is destroyed.
        while (!worker->running)
            QThread::msleep(1);
        EXPECT_EQ(worker->thread(), thread.thread());
    } // returns only because stopAsync released exec()
}

TEST_F(QtTest, WorkerThreadRunsSlotsInItsThreadAndDetachesTheParent)
{
    QObject parent;
    auto* worker = new QObject(&parent);
    Ostra::WorkerThread<QObject> thread(worker);
    thread.start();
    // The parent must be cleared because Qt refuses to move an object that has a parent to another
    // thread.
    EXPECT_EQ(worker->parent(), nullptr);
    const Qt::HANDLE workerThreadId =
        Ostra::await(thread.thread(), [] { return QThread::currentThreadId(); });
    EXPECT_NE(workerThreadId, QThread::currentThreadId());
}

TEST_F(QtTest, AsyncTaskRunnerDeliversEachResultToItsOwnCallbackInOrder)
{
    Ostra::AsyncTaskRunner runner;
    std::vector<std::string> events;
    // The first task sleeps 20 ms and the second returns at once. Still, both start callbacks are
    // expected before either result, and the results must arrive in submission order.
    runner.run(
        [] {
            QThread::msleep(20);
            return true;
        },
        [&] { events.push_back("start 1"); },
        [&](bool result) { events.push_back(result ? "done 1 true" : "done 1 false"); });
    runner.run([] { return false; }, [&] { events.push_back("start 2"); },
               [&](bool result) {
                   events.push_back(result ? "done 2 true" : "done 2 false");
                   // The last result ends exec() with code 0.
                   QCoreApplication::quit();
               });
    EXPECT_TRUE(runner.isBusy());
    // If the results never come, exec() returns 1 after 10 s, and the assertion fails instead of
    // hanging.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    ASSERT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(events,
              (std::vector<std::string>{"start 1", "start 2", "done 1 true", "done 2 false"}));
    EXPECT_FALSE(runner.isBusy());
}

TEST_F(QtTest, AwaitRunsInlineOnTheCallersThreadAndElsewhereBlocksUntilDone)
{
    bool ranInline = false;
    // The target is the caller's own thread, so the function runs inline with no event loop
    // involved.
    Ostra::await(QThread::currentThread(), [&] { ranInline = true; });
    EXPECT_TRUE(ranInline);

    QThread thread;
    thread.start();
    EXPECT_EQ(Ostra::await(&thread, [&] { return QThread::currentThread() == &thread ? 1 : 2; }),
              1);
    thread.quit();
    thread.wait();

    std::atomic<int> poolRuns{0};
    // With no thread given, the function still runs exactly once before await returns.
    Ostra::await(nullptr, [&] { ++poolRuns; });
    EXPECT_EQ(poolRuns, 1);
}

} // namespace
