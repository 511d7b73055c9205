/*
 * Runs one long operation at a time: run shows the modal spinner, builds the operation with a
 * completion callback and starts it. The first report schedules the end through the event loop, no
 * sooner than MinimumSpinnerMs after the start, where the spinner is hidden, the operation freed
 * and the running flag cleared before finish is called.
 */
#include "operation_runner.h"

#include "editor/spinner_dialog.h"

#include <QTimer>

OperationRunner::OperationRunner(SpinnerDialog& spinner, QObject* parent)
    : QObject(parent), m_spinner(spinner)
{
}

OperationRunner::~OperationRunner() = default;

bool OperationRunner::run(const QString& message, const Factory& factory, Finish finish)
{
    if (m_running)
        return false;
    m_running = true;
    m_reported = false;
    m_finish = std::move(finish);
    m_started.start();
    m_spinner.setMessage(message);
    m_spinner.setModal(true);
    m_spinner.show();
    // A factory that returns no operation counts as a failed one.
    m_operation = factory([this](bool success) { onReported(success); });
    if (m_operation)
        m_operation->start();
    else
        onReported(false);
    return true;
}

void OperationRunner::onReported(bool success)
{
    // Later reports from the same operation are ignored.
    if (m_reported)
        return;
    m_reported = true;
    // Always through the event loop: the operation may report from inside its own start().
    const qint64 remainingMs = qMax<qint64>(0, MinimumSpinnerMs - m_started.elapsed());
    QTimer::singleShot(static_cast<int>(remainingMs), this, [this, success] {
        m_spinner.hide();
        m_operation.reset();
        m_running = false;
        // Moved out and cleared before the call, so finish may start the next run.
        const Finish finish = std::move(m_finish);
        m_finish = nullptr;
        if (finish)
            finish(success);
    });
}
