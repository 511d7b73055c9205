#pragma once
// Clicking a tray menu entry as a user would, for the Rivelle window tests.
#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace TrayTest {

// The entry of the menu with this text, or null.
inline QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Opens the tray menu where a user would and clicks the entry.
inline void click(QMenu* menu, const QString& text)
{
    menu->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* action = entry(menu, text);
    ASSERT_NE(action, nullptr) << qPrintable(text);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
}

} // namespace TrayTest
