#pragma once
// The editor window tests' fixture: the whole editor as the program builds it, in this process,
// on a real X display, with helpers that act as a user does (menus, file dialogs, drags).
#include "app_context.h"
#include "editor/player_modes.h"
#include "editor_fixture.h"
#include "editor_main_window.h"
#include "gui_test_support.h"
#include "picture_summary.h"
#include "track_rows_controller.h"
#include "virtual_joystick.h"
#include "vlc_plugin_pin.h"

#include "editor/editor_settings.h"
#include "editor/recent_files.h"
#include "editor/routine_configuration.h"
#include "editor/spinner_dialog.h"
#include "ostra/joystick.h"
#include "sdk/motion_path_file.h"
#include "sdk/track_storage_bare.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace EditorWindowTest {

using TestSupport::samplesOf;

inline void pressButton(QMessageBox* box, QMessageBox::StandardButton which)
{
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

// Opens a menu of the menu bar and clicks one of its items, as a user does with the mouse.
inline void chooseFromMenu(QMainWindow* window, const QString& menuTitle, const QString& itemText)
{
    QMenuBar* bar = window->menuBar();
    QMenu* menu = nullptr;
    for (QAction* action : bar->actions()) {
        if (QString(action->text()).remove(QLatin1Char('&')) == menuTitle) // without mnemonics
            menu = action->menu();
    }
    ASSERT_NE(menu, nullptr) << qPrintable(menuTitle);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000))
        << qPrintable(menuTitle);
    QAction* item = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == itemText)
            item = action;
    }
    ASSERT_NE(item, nullptr) << qPrintable(itemText);
    ASSERT_TRUE(item->isEnabled()) << qPrintable(itemText);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Fills the duration dialog by keys with whole seconds (under a minute), takes a screenshot
// when named, and presses Enter.
inline void typeDuration(QDialog* dialog, int seconds, const QString& shot = QString())
{
    const QList<QSpinBox*> boxes = dialog->findChildren<QSpinBox*>();
    ASSERT_EQ(boxes.size(), 4);
    for (QSpinBox* box : boxes) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, box == boxes[2] ? QString::number(seconds) : QStringLiteral("0"));
    }
    if (!shot.isEmpty())
        GuiTest::shoot(dialog, shot);
    QTest::keyClick(boxes[3], Qt::Key_Return);
}

inline void dragOnRow(QWidget* plot, int fromX, int toX)
{
    QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(fromX, 20));
    for (int x = fromX; x <= toX; x = x == toX ? toX + 1 : std::min(x + 20, toX)) {
        QMouseEvent move(QEvent::MouseMove, QPoint(x, 20), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
    }
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(toX, 20));
}

inline std::vector<int> savedSamples(const QString& path, int track)
{
    auto storage = SDK::createBareTrackStorage();
    EXPECT_TRUE(SDK::loadMotionPathFile(path, *storage)) << qPrintable(path);
    return samplesOf(*storage, track);
}

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto settings = EditorSettings::open();
        settings->clear();
        settings->setValue(EditorSettings::ForwardMovementToPlatform,
                           false); // the machine's seat stays still
        settings->setValue(EditorSettings::MotionDuration, 60000);
        registerRoutineConfigurationMetaTypes();
        Ostra::registerJoystickMetaType();
    }

    void start(int mode)
    {
        m_context = std::make_unique<AppContext>();
        ASSERT_TRUE(m_context->selectMode(mode));
        ASSERT_TRUE(m_context->onAppStartup());
        m_window = m_context->mainWindow();
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
        m_window->activateWindow();
        (void)QTest::qWaitForWindowActive(m_window); // no window manager: may stay inactive
    }

    // A shortcut on the main window. Without a window manager nothing gives the focus back
    // after a dialog closes, so the test does what the window manager would.
    void key(int keyCode, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        GuiTest::activate(m_window);
        QTest::keyClick(m_window, Qt::Key(keyCode), modifiers);
    }

    bool waitIdle(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return !m_window->isOperationRunning(); }, timeoutMs);
    }

    QPushButton* button(const char* name)
    {
        return m_window->findChild<QPushButton*>(QLatin1String(name));
    }
    SDK::ITrackStorage& storage() { return m_context->controller()->storage(); }
    TrackPlotWidget* row(int index)
    {
        return m_window->rows().rows().at(static_cast<std::size_t>(index))->plotWidget();
    }

    // Opens the test clip through the file dialog, as a user does, and checks that its motion
    // path beside it came along.
    void openTestClip()
    {
        EXPECT_EQ(m_window->actions()[Actions::OpenVideo]->text(), QStringLiteral("Open video"));
        GuiTest::whenModal<QFileDialog>([](QFileDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open movie file"));
            GuiTest::typeFileName(dialog, QStringLiteral(EDITOR_TEST_CLIP));
        });
        key(Qt::Key_O);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return m_window->uiState() != NoMedia && !m_window->isOperationRunning(); },
            20000));
        const QString motionPath = QString::fromLatin1(EDITOR_TEST_CLIP)
                                       .replace(QStringLiteral(".mp4"), QStringLiteral(".sph"));
        EXPECT_EQ(m_context->controller()->motionPathFile(), motionPath)
            << "the .sph beside the clip is found";
        EXPECT_EQ(storage().sampleCount(), 300u);
        EXPECT_EQ(m_window->windowTitle(), QStringLiteral("bars.sph[*] - " EDITOR_TEST_CLIP));
        EXPECT_FALSE(m_window->isWindowModified());
        EXPECT_TRUE(m_window->menuBar()->actions().at(2)->isEnabled()) << "the Video menu";
        EXPECT_TRUE(m_window->actions()[Actions::ShowFps]->isEnabled());
    }

    // A new motion-only path of the given duration: Ctrl+N and Enter on the duration dialog,
    // which shows the duration asked for last.
    void newMotionOnlyPath(int durationMs)
    {
        EditorSettings::open()->setValue(EditorSettings::MotionDuration, durationMs);
        GuiTest::whenModal<QDialog>(
            [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
        key(Qt::Key_N);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Ready; }, 10000));
        ASSERT_TRUE(waitIdle());
    }

    // A new one-minute motion-only path, and the Points tool's button (not pressed).
    QToolButton* newPathForPoints()
    {
        start(MotionOnlyPlayerMode);
        newMotionOnlyPath(60000);
        return m_window->findChild<QToolButton*>(QStringLiteral("pointsButton"));
    }

    // A new motion path (mode 7): Ctrl+N, then the duration dialog filled in by keys.
    void newMotionPath(int hours, int seconds)
    {
        GuiTest::whenModal<QDialog>([hours, seconds](QDialog* dialog) {
            const QList<QSpinBox*> boxes = dialog->findChildren<QSpinBox*>();
            ASSERT_EQ(boxes.size(), 4);
            const int values[] = {hours, 0, seconds, 0};
            for (int i = 0; i < 4; ++i) {
                boxes[i]->setFocus();
                QTest::keyClick(boxes[i], Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(boxes[i], QString::number(values[i]));
            }
            GuiTest::shoot(dialog, QStringLiteral("dialog_duration"));
            QTest::keyClick(boxes[3], Qt::Key_Return);
        });
        key(Qt::Key_N);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Ready; }, 10000));
        ASSERT_TRUE(waitIdle());
    }

    // Edit > Add effect with a custom formula, typed into the effect dialog; the effect starts.
    void addFormulaEffect(const QString& body)
    {
        GuiTest::whenModal<QDialog>([body](QDialog* dialog) {
            auto* effects = dialog->findChild<QComboBox*>();
            ASSERT_NE(effects, nullptr);
            effects->setFocus();
            for (int n = 0; n < 10 && effects->currentText() != QStringLiteral("Custom effect");
                 ++n)
                QTest::keyClick(effects, Qt::Key_Down);
            auto* formula = dialog->findChild<QPlainTextEdit*>();
            ASSERT_NE(formula, nullptr);
            formula->setFocus();
            QTest::keyClick(formula, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(formula, body);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Add effect"));
    }

    std::vector<std::vector<int>> wholePath()
    {
        std::vector<std::vector<int>> tracks;
        for (int id : storage().trackIds())
            tracks.push_back(samplesOf(storage(), id));
        return tracks;
    }

    // Edit > Set recorder, the device picked from the list by name (with a screenshot of the
    // list when named).
    void chooseRecorder(const QString& name, const QString& shot = QString())
    {
        GuiTest::whenModal<QDialog>([name, shot](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty());
            list->setFocus();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(found[0]).center());
            if (!shot.isEmpty())
                GuiTest::shoot(dialog, shot);
            QTest::keyClick(list, Qt::Key_Return);
        });
        chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Set recorder"));
    }

    QString path(const QString& name) const
    {
        return QDir(GuiTest::privateFolder()).filePath(name);
    }

    GuiTest::ApplicationFirst m_application;
    std::unique_ptr<AppContext> m_context;
    QPointer<EditorMainWindow> m_window;
};

} // namespace EditorWindowTest
