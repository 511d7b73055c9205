#pragma once
// For window tests on a real X display (the editor's, Rivelle's dialogs): one QApplication for
// the whole test program, screenshots to look at, and a check that no visible text is cut off.
#include <QApplication>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace TestSupport {

// The application, made on first use with `programName` as its argv[0] and deleted after the
// last test (before static destructors run).
QApplication& guiApplication(const char* programName);

// Saves the window as <folder>/<name>.png once pending events are handled; a failed save fails
// the test. Returns the path.
QString shoot(QWidget* window, const QString& folder, const QString& name);

// Every visible label (with text, no picture) and button of the window shows its whole text; a
// label for which `checkedElsewhere` answers true is left to the caller (an elided one).
void expectTextsFit(QWidget* window, const QString& what,
                    const std::function<bool(QLabel*)>& checkedElsewhere = {});

} // namespace TestSupport
