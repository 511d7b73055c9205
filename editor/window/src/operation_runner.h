#pragma once
// Runs one long operation at a time behind the busy dialog, which stays up for at least a
// second so that it never just flickers.
#include "editor/operations.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>

class SpinnerDialog;

class OperationRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr int MinimumSpinnerMs = 1000;

    using Factory = std::function<std::unique_ptr<ITimeConsumingOperation>(BaseLoader::Completion)>;
    using Finish = std::function<void(bool success)>;

    explicit OperationRunner(SpinnerDialog& spinner, QObject* parent = nullptr);
    ~OperationRunner() override;

    bool isRunning() const { return m_running; }
    // False when another operation runs. `finish` runs from the event loop, after the spinner
    // has been up for MinimumSpinnerMs and has been hidden.
    bool run(const QString& message, const Factory& factory, Finish finish);

private:
    void onReported(bool success);

    SpinnerDialog& m_spinner;
    std::unique_ptr<ITimeConsumingOperation> m_operation;
    Finish m_finish;
    QElapsedTimer m_started;
    bool m_running = false;
    bool m_reported = false;
};
