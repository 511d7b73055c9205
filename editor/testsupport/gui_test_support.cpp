/*
 * Sets up the editor's window tests and lets them act on widgets as a user and the window system
 * would. application() points the XDG folders and SDL's video driver into privateFolder() before
 * the first QApplication is made. shoot and expectTextsFit pass their work to TestSupport, adding
 * the screenshot folder. activate, turnWheel and typeFileName wait, mark or retry where plain
 * QTest calls would not reach the widget as real input does.
 */
#include "gui_test_support.h"

#include "qt_gui_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

namespace GuiTest {

QString privateFolder()
{
    // A function-local static, made on the first call and removed at program exit, so every path
    // built from it stays valid for the whole test program.
    static QTemporaryDir folder;
    return folder.path();
}

QApplication& application()
{
    // The variables are set only while no application exists, so later calls leave the environment
    // as it is.
    if (!QApplication::instance()) {
        // Settings, logs and SDL of the tests stay away from the user's own.
        qputenv("XDG_CONFIG_HOME", (privateFolder() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (privateFolder() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (privateFolder() + QStringLiteral("/cache")).toUtf8());
        // SDL's dummy video driver needs no display of its own.
        qputenv("SDL_VIDEODRIVER", "dummy");
    }
    return TestSupport::guiApplication("editor_gui_tests");
}

QString shoot(QWidget* window, const QString& name)
{
    return TestSupport::shoot(window, QStringLiteral(SCREENSHOT_DIR), name);
}

void expectTextsFit(QWidget* window, const QString& what)
{
    TestSupport::expectTextsFit(window, what);
}

void activate(QWidget* window)
{
    // Returns early when the window is already active, so a window in front costs no wait.
    if (QApplication::activeWindow() == window)
        return;
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window, 2000);
}

bool turnWheel(QWidget* widget, QPoint at, int eighths, Qt::KeyboardModifiers modifiers)
{
    // No pixel delta and a vertical angle delta of `eighths`, so 120 is one notch.
    QWheelEvent wheel(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, eighths),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // Only the window system's events travel up to the parents; QTest delivers its own key and
    // mouse events the same way (sendEvent would clear the mark).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // notify delivers the event directly; sendEvent would clear the spontaneous mark set just
    // above.
    QApplication::instance()->notify(widget, &wheel);
    return wheel.isAccepted();
}

void typeFileName(QFileDialog* dialog, const QString& name)
{
    // Relies on the field's object name in Qt's own dialog; the ASSERT returns from this function
    // when the field is absent.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // Ctrl+A selects any text already in the field, so the typed name replaces it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, name);
    // QPointer turns null if the dialog is deleted once accepted, so closed() never touches a dead
    // widget.
    const QPointer<QFileDialog> open(dialog);
    const auto closed = [&open] { return !open || !open->isVisible(); };
    // At most 20 Returns with up to 500 ms each, so about 10 s before the failure below.
    for (int attempt = 0; attempt < 20 && !closed(); ++attempt) {
        if (QCompleter* completer = edit->completer(); completer && completer->popup()->isVisible())
            completer->popup()->hide();
        if (edit->text() != name) // an entry the list picked
            edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
        (void)QTest::qWaitFor(closed, 500);
    }
    EXPECT_TRUE(closed()) << "the file dialog did not take " << qPrintable(name);
}

} // namespace GuiTest
