#pragma once
// For the editor's window tests on a real X display: one QApplication for the whole test
// program, screenshots to look at, and a check that no visible text is cut off.
#include <QApplication>
#include <QString>
#include <QWidget>

namespace GuiTest {

// The application, made on first use and deleted after the last test.
QApplication& application();

// As the first member of a fixture: the application exists before any widget member.
struct ApplicationFirst
{
    ApplicationFirst() { application(); }
};

// Saves the window as SCREENSHOT_DIR/<name>.png and returns the path.
QString shoot(QWidget* window, const QString& name);

// Every visible label, button and check box shows its whole text.
void expectTextsFit(QWidget* window, const QString& what);

} // namespace GuiTest
