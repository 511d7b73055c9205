// A program built on ApplicationEx, driven by the tests through its environment:
//   PROBE_KEY     instance key
//   PROBE_MODE    "run" (serve until killed),
//                 "crash:segv|abort|terminate|purevirtual|threadoverflow",
//                 "restart" (restarts itself; the restarted instance notes it and ends)
//   PROBE_OUTPUT  file that receives the text of the crash message box, or "restarted"
//                 (restarted instance)
// Prints "primary", "front", "kill", "custom:TEXT" as things happen; exit code 2 when refused.
#include "ostra/application_ex.h"

#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include "ostra/async_task_runner.h"

#include <csignal>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace {

struct Base
{
    Base() { callVirtual(); }
    virtual ~Base() = default;
    void callVirtual() { pure(); }
    virtual void pure() = 0;
};
struct Derived : Base
{
    void pure() override {}
};

void say(const QString& text)
{
    std::printf("%s\n", qUtf8Printable(text));
    std::fflush(stdout);
}

// Deep enough to exhaust any thread's stack; the padding keeps it from becoming a loop.
int overflow(int depth)
{
    volatile char padding[1024];
    padding[0] = static_cast<char>(depth);
    if (depth == std::numeric_limits<int>::max())
        return 0;
    return overflow(depth + 1) + padding[0];
}

[[noreturn]] void crash(const QString& how)
{
    if (how == QLatin1String("threadoverflow")) {
        // On a thread the framework started, not on the main thread.
        static Ostra::AsyncTaskRunner runner;
        runner.run([] { return overflow(0) != 0; });
        for (;;)
            QThread::sleep(1);
    }
    if (how == QLatin1String("segv"))
        std::raise(SIGSEGV);
    if (how == QLatin1String("abort"))
        std::abort();
    if (how == QLatin1String("purevirtual"))
        Derived derived;
    throw std::runtime_error("unhandled");
}

// Records and closes the crash message box the restarted instance shows.
void captureMessageBox()
{
    QTimer* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        QFile out(qEnvironmentVariable("PROBE_OUTPUT"));
        if (out.open(QIODevice::WriteOnly))
            out.write((box->windowTitle() + QLatin1Char('\n') + box->text()).toUtf8());
        out.close();
        box->accept();
        poll->stop();
    });
    poll->start(50);
}

} // namespace

int main(int argc, char** argv)
{
    Ostra::ApplicationEx app(argc, argv, QStringLiteral("application_probe"),
                             QStringLiteral("Probe"), qEnvironmentVariable("PROBE_KEY"),
                             QStringLiteral("1.2.3.4"));
    if (app.hasArgument(QLatin1String(Ostra::ApplicationEx::CrashReportArgument)))
        captureMessageBox();
    if (!app.mayRun()) {
        app.refuseSecondInstance();
        say(QStringLiteral("refused"));
        return 2;
    }
    const QString mode = qEnvironmentVariable("PROBE_MODE");
    if (mode.startsWith(QLatin1String("crash:")))
        crash(mode.mid(6));
    if (mode == QLatin1String("restart")) {
        if (app.hasArgument(QLatin1String(Ostra::ApplicationEx::DelayedArgument))) {
            QFile out(qEnvironmentVariable("PROBE_OUTPUT"));
            return out.open(QIODevice::WriteOnly) && out.write("restarted") == 9 ? 0 : 1;
        }
        QTimer::singleShot(0, &app, &Ostra::ApplicationEx::restart);
    }

    QObject::connect(&app, &Ostra::ApplicationEx::bringToFrontRequested,
                     [] { say(QStringLiteral("front")); });
    QObject::connect(&app, &Ostra::ApplicationEx::customMessageReceived,
                     [](const QString& text) { say(QStringLiteral("custom:") + text); });
    QObject::connect(&app, &Ostra::ApplicationEx::killRequested, [&app] {
        say(QStringLiteral("kill"));
        app.quit();
    });
    QTimer::singleShot(20000, &app, &QApplication::quit);
    say(QStringLiteral("primary"));
    return app.exec();
}
