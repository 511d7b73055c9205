/*
 * Runs one effect job at a time on a QThread and hands it back to the owner's thread. run() stores
 * the job, the finish callback and a fresh progress object, installs an application-wide event
 * filter, then starts the worker and a poll timer. The timer shows the dialog once ShowAfterMs has
 * passed and copies the worker's percent into it, while cancel() only asks the progress object to
 * stop. When the thread ends, the queued onWorkerDone joins and deletes it, removes the filter,
 * resets the dialog and passes the job and m_completed to the finish callback. A non-null m_thread
 * is the busy flag that every method checks first.
 */
#include "effect_runner.h"

#include "editor/spinner_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QThread>
#include <QWidget>

EffectRunner::EffectRunner(SpinnerDialog& dialog, QWidget& guarded, QObject* parent)
    : QObject(parent), m_dialog(dialog), m_guarded(guarded)
{
    m_poll.setInterval(ProgressPollMs);
    connect(&m_poll, &QTimer::timeout, this, &EffectRunner::poll);
    connect(&m_dialog, &SpinnerDialog::cancelRequested, this, &EffectRunner::cancel);
}

EffectRunner::~EffectRunner()
{
    if (!m_thread)
        return;
    // The worker is asked to stop and then joined before the thread is deleted, so the lambda's
    // captured this is never used after destruction.
    m_progress->requestCancel();
    m_thread->wait();
    delete m_thread;
    qApp->removeEventFilter(this);
}

bool EffectRunner::run(const QString& message, EffectManager::Job job, Finish finish)
{
    if (m_thread)
        return false;
    m_job = std::move(job);
    m_finish = std::move(finish);
    // A new progress object for each step, so a cancel request left on the previous step's object
    // does not reach this one.
    m_progress = std::make_unique<EffectProgress>();
    m_completed = false;
    m_dialog.setMessage(message);
    m_dialog.setPercent(0);
    m_dialog.setCancellable(true);
    m_dialog.setModal(true);
    qApp->installEventFilter(this);
    m_started.start();
    m_thread = QThread::create([this] {
        m_completed = m_job.run(*m_progress);
        if (m_afterStep)
            m_afterStep();
    });
    // Queued to this thread: the worker never touches the window.
    connect(m_thread, &QThread::finished, this, &EffectRunner::onWorkerDone, Qt::QueuedConnection);
    m_thread->start();
    m_poll.start();
    return true;
}

void EffectRunner::cancel()
{
    if (!m_thread)
        return;
    m_progress->requestCancel();
    m_dialog.cancelButton()->setEnabled(false);
}

void EffectRunner::poll()
{
    if (!m_thread)
        return;
    if (!m_dialog.isVisible() && m_started.elapsed() >= ShowAfterMs)
        m_dialog.show();
    m_dialog.setPercent(m_progress->percent());
}

void EffectRunner::onWorkerDone()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_poll.stop();
    qApp->removeEventFilter(this);
    m_dialog.hide();
    m_dialog.setCancellable(false);
    m_dialog.setPercent(-1);
    // Finish and job are moved out before the call, so the callback can start another run():
    // m_thread is already null and m_finish is free again.
    const Finish finish = std::move(m_finish);
    m_finish = nullptr;
    EffectManager::Job job = std::move(m_job);
    if (finish)
        finish(std::move(job), m_completed);
}

bool EffectRunner::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_thread)
        return false;
    const QWidget* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
    if (widget && widget->window() == &m_dialog)
        return false; // Cancel stays within reach
    switch (event->type()) {
    case QEvent::Shortcut:
        return true; // Ctrl+Z, Space and the like: no action while the path is changing
    case QEvent::ShortcutOverride:
        event->accept(); // taken here, so that no shortcut fires
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        // Input is swallowed only when it is aimed at the guarded window's widgets; other windows
        // keep theirs.
        return widget && widget->window() == &m_guarded;
    default:
        return false;
    }
}
