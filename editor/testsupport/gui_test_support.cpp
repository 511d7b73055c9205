#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

namespace GuiTest {

namespace {

QApplication* g_app = nullptr;

class ApplicationEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        delete g_app;
        g_app = nullptr;
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

bool fits(const QSize& needed, const QSize& has)
{
    return needed.width() <= has.width() && needed.height() <= has.height();
}

} // namespace

QString privateFolder()
{
    static QTemporaryDir folder;
    return folder.path();
}

QApplication& application()
{
    if (!g_app) {
        // Settings, logs and SDL of the tests stay away from the user's own.
        qputenv("XDG_CONFIG_HOME", (privateFolder() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (privateFolder() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (privateFolder() + QStringLiteral("/cache")).toUtf8());
        qputenv("SDL_VIDEODRIVER", "dummy");
    }
    static int argc = 1;
    static char name[] = "editor_gui_tests";
    static char* argv[] = {name, nullptr};
    if (!g_app)
        g_app = new QApplication(argc, argv);
    return *g_app;
}

QString shoot(QWidget* window, const QString& name)
{
    QApplication::processEvents();
    const QString path =
        QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(window->grab().save(path)) << qPrintable(path);
    return path;
}

void expectTextsFit(QWidget* window, const QString& what)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() ||
            !label->pixmap(Qt::ReturnByValue).isNull())
            continue;
        const QSize needed = label->wordWrap()
                                 ? QSize(label->width(), label->heightForWidth(label->width()))
                                 : label->minimumSizeHint();
        EXPECT_TRUE(fits(needed, label->size()))
            << qPrintable(what + ": label \"" + label->text() + "\"");
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty()) {
            EXPECT_LE(button->sizeHint().width(), button->width())
                << qPrintable(what + ": " + button->text());
        }
    }
}

void activate(QWidget* window)
{
    if (QApplication::activeWindow() == window)
        return;
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window, 2000);
}

bool turnWheel(QWidget* widget, QPoint at, int eighths, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent wheel(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, eighths),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // Only the window system's events travel up to the parents; QTest delivers its own key and
    // mouse events the same way (sendEvent would clear the mark).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(widget, &wheel);
    return wheel.isAccepted();
}

void typeFileName(QFileDialog* dialog, const QString& name)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, name);
    const QPointer<QFileDialog> open(dialog);
    const auto closed = [&open] { return !open || !open->isVisible(); };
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
