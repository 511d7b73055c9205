// Moving through the editor with the keyboard and the wheel, as a user does: real key and wheel
// events on the real window, checked against the play position, the zoom and the scrolling.
#include "editor_window_fixture.h"

#include <QStatusBar>

using namespace EditorWindowTest;

class EditorWindowKeys : public EditorWindow
{
protected:
    // A paused 60 s motion-only path (6000 samples): played and paused with Space.
    void startPaused()
    {
        start(MotionOnlyPlayerMode);
        newMotionOnlyPath(60000);
        ASSERT_EQ(storage().sampleCount(), 6000u);
        key(Qt::Key_Space, Qt::NoModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller().isPlaying(); }, 5000));
        key(Qt::Key_Space, Qt::NoModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Paused; }, 5000));
    }
    EditorController& controller() { return *m_context->controller(); }
    int cursor() { return m_window->rows().state().cursor(); }
};

TEST_F(EditorWindowKeys, ArrowsHomeAndEndMoveThePlayPositionAndTheViewFollows)
{
    startPaused();
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int index; // where the play position is afterwards
    } moves[] = {
        {Qt::Key_Home, {}, 0},
        {Qt::Key_Right, {}, 1},
        {Qt::Key_Right, Qt::ShiftModifier, 101}, // one second at 10 ms a sample
        {Qt::Key_Left, {}, 100},
        {Qt::Key_Left, Qt::ShiftModifier, 0},
        {Qt::Key_Left, {}, 0}, // the start holds
        {Qt::Key_Left, Qt::ShiftModifier, 0},
        {Qt::Key_End, {}, 5999},
        {Qt::Key_Right, {}, 5999}, // so does the end
        {Qt::Key_Right, Qt::ShiftModifier, 5999},
        {Qt::Key_Left, Qt::ShiftModifier, 5899},
        {Qt::Key_Home, {}, 0},
    };
    for (const auto& m : moves) {
        key(m.key, m.modifiers);
        EXPECT_EQ(cursor(), m.index) << m.key << " " << int(m.modifiers);
        EXPECT_EQ(controller().currentTime(), m.index * 10);
    }

    // Zoomed in, the view follows a position that the keys move out of it.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(button("zoomInButton"), Qt::LeftButton);
    const TrackPlotWidgetState& view = m_window->rows().state();
    ASSERT_EQ(view.zoom(), 16);
    for (int k : {Qt::Key_End, Qt::Key_Home}) {
        key(k, Qt::NoModifier);
        EXPECT_TRUE(cursor() >= view.first() && cursor() <= view.last())
            << cursor() << " in " << view.first() << ".." << view.last();
    }
    for (int i = 0; i < 40; ++i)
        key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(cursor(), 4000);
    EXPECT_GT(view.last(), 4000);
    EXPECT_LT(view.first(), 4000);
    GuiTest::shoot(m_window, QStringLiteral("window_keys_zoomed"));
}

TEST_F(EditorWindowKeys, SpacePlaysAndPausesOutsideTextFieldsOnly)
{
    startPaused();
    // With the Play button focused Space toggles once, not once for the key and once for the
    // button.
    button("playButton")->setFocus();
    QTest::keyClick(button("playButton"), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller().isPlaying(); }, 5000));
    QTest::qWait(100);
    EXPECT_TRUE(controller().isPlaying());
    QTest::keyClick(button("playButton"), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Paused; }, 5000));

    // A text field in the window keeps Space and its editing keys.
    auto* line = new QLineEdit(m_window->statusBar());
    auto* spin = new QSpinBox(m_window->statusBar());
    spin->setRange(0, 99);
    m_window->statusBar()->addWidget(line);
    m_window->statusBar()->addWidget(spin);
    key(Qt::Key_End, Qt::NoModifier);
    ASSERT_EQ(cursor(), 5999);
    for (QWidget* field : {static_cast<QWidget*>(line), static_cast<QWidget*>(spin)}) {
        GuiTest::activate(m_window);
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 2000));
        for (int k : {Qt::Key_Space, Qt::Key_Home, Qt::Key_Left})
            QTest::keyClick(field, Qt::Key(k));
        QTest::qWait(100);
        EXPECT_FALSE(controller().isPlaying()) << field->metaObject()->className();
        EXPECT_EQ(cursor(), 5999) << field->metaObject()->className();
    }
    EXPECT_EQ(line->text(), QStringLiteral(" "));
}

TEST_F(EditorWindowKeys, RedoAnswersCtrlShiftZAndMenusOpenWithAlt)
{
    startPaused();
    key(Qt::Key_A);
    addFormulaEffect(QStringLiteral("return 1000"));
    ASSERT_TRUE(waitIdle());
    const std::vector<int> changed = samplesOf(storage(), 0);
    ASSERT_EQ(changed.front(), 1000);
    key(Qt::Key_Z);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(samplesOf(storage(), 0).front(), 0);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(samplesOf(storage(), 0), changed);

    const struct
    {
        int key;
        int menu; // in the menu bar
    } menus[] = {{Qt::Key_F, 0}, {Qt::Key_E, 1}, {Qt::Key_H, 4}};
    for (const auto& m : menus) {
        QMenu* menu = m_window->menuBar()->actions().at(m.menu)->menu();
        key(m.key, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000))
            << qPrintable(menu->title());
        if (m.menu == 1)
            GuiTest::shoot(menu, QStringLiteral("window_keys_edit_menu"));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(m_window->menuBar(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 3000));
    }
}

TEST_F(EditorWindowKeys, CtrlWheelZoomsAtTheMouseAndTheWheelScrollsInTime)
{
    startPaused();
    TrackPlotWidget* plot = row(0);
    const QPoint at(plot->rect().right() / 4, 20);
    const int under = plot->positionAt(at.x());
    GuiTest::turnWheel(plot, at, 120, Qt::ControlModifier);
    GuiTest::turnWheel(plot, at, 120, Qt::ControlModifier);
    const TrackPlotWidgetState& view = m_window->rows().state();
    EXPECT_EQ(view.zoom(), 4);
    EXPECT_NEAR(plot->positionAt(at.x()), under, 2) << "the sample under the mouse stays";
    const int first = view.first();
    const int width = view.last() - view.first();
    GuiTest::turnWheel(plot, at, -120); // towards the user: later in time
    EXPECT_EQ(view.first(), first + width / 10);
    auto* bar = m_window->findChild<QScrollBar*>(QStringLiteral("timeScrollBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), view.first());
    EXPECT_EQ(bar->singleStep(), width / 10);
    EXPECT_EQ(bar->pageStep(), width);
    GuiTest::shoot(m_window, QStringLiteral("window_wheel_zoomed"));
}
