#pragma once
// For the editor's window tests on a real X display: one QApplication for the whole test
// program, screenshots to look at, and a check that no visible text is cut off.
#include <QApplication>
#include <QFileDialog>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace GuiTest {

// The application, made on first use and deleted after the last test. Before it is made, the
// user's settings and data folders and SDL's video driver are pointed at private ones.
QApplication& application();

// A folder for the whole test program, removed at its end.
QString privateFolder();

// As the first member of a fixture: the application exists before any widget member.
struct ApplicationFirst
{
    ApplicationFirst() { application(); }
};

// Saves the window as SCREENSHOT_DIR/<name>.png and returns the path.
QString shoot(QWidget* window, const QString& name);

// Every visible label, button and check box shows its whole text.
void expectTextsFit(QWidget* window, const QString& what);

// Types `name` into the file dialog's name field and presses Return until the dialog closes.
// The field's completer lists matching files a moment after the typing, from a thread; while its
// list is up, Return picks an entry instead of accepting, and a user presses Return again.
void typeFileName(QFileDialog* dialog, const QString& name);

// Makes `window` the active one, as a window manager does for a dialog that comes up; on a bare
// X server a busy moment can leave the focus with the window below, which then takes the keys.
void activate(QWidget* window);

// Turns the wheel over `widget` at `at` by `eighths` of a degree (120 a notch, positive away from
// the user) as the window system delivers it: an event the widget ignores goes on to its parents.
// Answers whether some widget took it.
bool turnWheel(QWidget* widget, QPoint at, int eighths, Qt::KeyboardModifiers modifiers = {});

// Runs `act` on the next modal window of type T once it is up (polling, as a user would wait).
template <typename T> void whenModal(std::function<void(T*)> act, int timeoutMs = 10000)
{
    auto* timer = new QTimer();
    auto* waited = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act, timeoutMs] {
        *waited += 50;
        if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            if (modal->isVisible()) {
                timer->stop();
                timer->deleteLater();
                delete waited;
                activate(modal);
                act(modal);
                return;
            }
        }
        if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete waited;
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
            // Whatever modal window is up instead would hold the test forever.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        }
    });
    timer->start(50);
}

} // namespace GuiTest
