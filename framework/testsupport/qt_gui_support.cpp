/*
 * Keeps one QApplication per test program, created on first use and deleted by a Google Test
 * environment's TearDown after the last test. It also checks windows, saving screenshots and
 * expecting every visible text label and button to show its whole text.
 */
#include "qt_gui_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QWidget>

namespace TestSupport {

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
// Registered during static initialisation, so Google Test calls TearDown once after all tests have
// run; Google Test owns the environment object.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

bool fits(const QSize& needed, const QSize& has)
{
    return needed.width() <= has.width() && needed.height() <= has.height();
}

} // namespace

QApplication& guiApplication(const char* programName)
{
    // Static because QApplication keeps references to argc and argv for its whole life; only the
    // first call's programName is used.
    static std::string name = programName;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    if (!g_app)
        g_app = new QApplication(argc, argv);
    return *g_app;
}

QString shoot(QWidget* window, const QString& folder, const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(window->grab().save(path)) << qPrintable(path);
    return path;
}

void expectTextsFit(QWidget* window, const QString& what,
                    const std::function<bool(QLabel*)>& checkedElsewhere)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() ||
            !label->pixmap(Qt::ReturnByValue).isNull())
            continue;
        if (checkedElsewhere && checkedElsewhere(label))
            continue;
        // A wrapping label needs its heightForWidth at its current width. An unwrapped one needs
        // its minimum size hint in both directions.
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

} // namespace TestSupport
