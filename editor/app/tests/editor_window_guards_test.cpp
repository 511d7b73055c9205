// The window keeps the author's work: Edit shortcuts sleep while playing or recording, a record
// without a recorder is refused with a way to choose one, flows that replace the path end a
// recording first (one undoable step), removing a track with motion asks and can be undone, as
// can shortening the path, selection edges are grabbed within a few pixels at every zoom.
// All through real key and mouse events on the real window.
#include "editor_window_fixture.h"
#include "plot_geometry.h"
#include "sdk/track_ids.h"

#include <QCheckBox>
#include <QSignalSpy>

using namespace EditorWindowTest;

namespace {

class EditorWindowGuards : public EditorWindow
{
protected:
    // A motion-only path of 20 s, the virtual stick as recorder, pushed on X.
    void startWithStick()
    {
        ASSERT_TRUE(m_stick.ok());
        start(MotionOnlyPlayerMode);
        newMotionOnlyPath(20000);
        chooseRecorder(QStringLiteral("Guard Test Stick"));
        ASSERT_TRUE(m_context->controller()->recorder().hasDevice());
        m_stick.setAxis(0, 20000);
    }

    EditorController& controller() { return *m_context->controller(); }

    void clickButton(const char* name, int expectedState)
    {
        QTest::mouseClick(button(name), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->uiState() == expectedState; }, 5000))
            << name << " gave " << m_window->uiState();
    }

    void startRecording()
    {
        clickButton("recordButton", Recording);
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller().isRecording(); }, 5000));
    }

    void stopRecording()
    {
        QTest::mouseClick(button("recordButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !controller().isRecording() && !controller().isPlaying(); }, 5000));
    }

    // Paused with the play cursor at this share of the first row's width.
    void pauseAt(double share)
    {
        clickButton("playButton", Playing);
        clickButton("playButton", Paused);
        TrackPlotWidget* plot = row(0);
        QTest::mouseClick(plot, Qt::LeftButton, {},
                          QPoint(int(plot->rect().right() * share), plot->height() / 2));
    }

    TestSupport::VirtualJoystick m_stick{TestSupport::VirtualJoystick::Kind::Joystick,
                                         "Guard Test Stick"};
};

} // namespace

TEST_F(EditorWindowGuards, RecordWithoutRecorderIsRefusedAndOffersTheChoice)
{
    ASSERT_TRUE(m_stick.ok());
    start(MotionOnlyPlayerMode);
    newMotionOnlyPath(20000);
    ASSERT_FALSE(controller().recorder().hasDevice());

    // Ready, then paused after playing (Record is off while playing): Record says why it
    // cannot, and the window stays as it was.
    for (const int state : {Ready, Paused}) {
        if (state == Paused) {
            clickButton("playButton", Playing);
            clickButton("playButton", Paused);
        }
        QString text;
        GuiTest::whenModal<QMessageBox>([&text](QMessageBox* box) {
            text = box->text();
            pressButton(box, QMessageBox::Close);
        });
        QTest::mouseClick(button("recordButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&text] { return !text.isEmpty(); }, 12000));
        EXPECT_EQ(text, QStringLiteral("No recorder is set. Choose one in Edit > Set recorder."));
        QTest::qWait(200);
        EXPECT_EQ(m_window->uiState(), state);
        EXPECT_FALSE(controller().isRecording());
        EXPECT_FALSE(controller().isPlaying());
    }

    // The message's own button opens Edit > Set recorder.
    GuiTest::whenModal<QMessageBox>([this](QMessageBox* box) {
        QAbstractButton* choose = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Set recorder"))
                choose = b;
        ASSERT_NE(choose, nullptr);
        GuiTest::whenModal<QDialog>([](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            const QList<QListWidgetItem*> found =
                list->findItems(QStringLiteral("Guard Test Stick"), Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty());
            list->setCurrentItem(found[0]);
            QTest::keyClick(list, Qt::Key_Return);
        });
        QTest::mouseClick(choose, Qt::LeftButton);
    });
    QTest::mouseClick(button("recordButton"), Qt::LeftButton);
    ASSERT_TRUE(controller().recorder().hasDevice());
    EXPECT_EQ(m_window->uiState(), Paused);

    // A recording from the path's second half: the grey band starts there, not at 0.
    m_stick.setAxis(0, 20000);
    pauseAt(0.75);
    const int startIndex = int(controller().currentTime() / controller().interval());
    ASSERT_GT(startIndex, 1000);
    startRecording();
    QTest::qWait(600);
    stopRecording();
    TrackPlotWidget* plot = row(0);
    const QImage image = plot->grab().toImage();
    const int right = plot->rect().right();
    const int count = int(controller().sampleCount());
    const auto grey = [&image](int x) { return qGray(image.pixel(x, 3)); };
    EXPECT_LT(grey(PlotGeometry::sampleX(right, startIndex / 2, 0, count - 1)), 10)
        << "nothing recorded before the start";
    EXPECT_GT(grey(PlotGeometry::sampleX(right, startIndex + 20, 0, count - 1)), 60)
        << "the recorded part";
    GuiTest::shoot(m_window, QStringLiteral("window_recorded_band"));
}

TEST_F(EditorWindowGuards, EditShortcutsSleepWhilePlayingOrRecording)
{
    startWithStick();
    // A history with a step to undo and one to redo, and no selection.
    key(Qt::Key_A);
    chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Clear"));
    ASSERT_TRUE(waitIdle());
    chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Clear"));
    ASSERT_TRUE(waitIdle());
    key(Qt::Key_Z);
    ASSERT_TRUE(waitIdle());
    chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Deselect"));
    ASSERT_TRUE(controller().canUndo());
    ASSERT_TRUE(controller().canRedo());

    const int shortcuts[] = {Qt::Key_Z, Qt::Key_Y, Qt::Key_A};
    const int actions[] = {Actions::Undo, Actions::Redo, Actions::SelectEntirePath};
    const struct
    {
        const char* name;
        int state;
        std::function<void()> enter;
        std::function<void()> leave;
    } states[] = {
        {"playing", Playing, [this] { clickButton("playButton", Playing); },
         [this] { clickButton("playButton", Paused); }},
        {"recording", Recording,
         [this] {
             startRecording();
             QTest::qWait(500); // something recorded before the keys
         },
         [this] { stopRecording(); }},
    };
    for (const auto& s : states) {
        s.enter();
        ASSERT_EQ(m_window->uiState(), s.state) << s.name;
        const bool canUndo = controller().canUndo();
        const bool canRedo = controller().canRedo();
        for (std::size_t i = 0; i < std::size(shortcuts); ++i) {
            QSignalSpy triggered(m_window->actions()[actions[i]], &QAction::triggered);
            key(shortcuts[i]);
            EXPECT_EQ(triggered.count(), 0) << s.name << " key " << i;
            EXPECT_FALSE(m_window->actions()[actions[i]]->isEnabled()) << s.name << " key " << i;
        }
        EXPECT_EQ(controller().canUndo(), canUndo) << s.name;
        EXPECT_EQ(controller().canRedo(), canRedo) << s.name;
        EXPECT_EQ(m_window->rows().state().selection(), QPoint(0, 0)) << s.name;
        for (int other :
             {Actions::Clear, Actions::AddEffect, Actions::Tracks, Actions::SetRecorder})
            EXPECT_FALSE(m_window->actions()[other]->isEnabled()) << s.name << " " << other;
        s.leave();
        // Paused again: each action as its own condition says, and the shortcuts work.
        EXPECT_EQ(m_window->actions()[Actions::Undo]->isEnabled(), controller().canUndo())
            << s.name;
        EXPECT_EQ(m_window->actions()[Actions::Redo]->isEnabled(), controller().canRedo())
            << s.name;
        EXPECT_TRUE(m_window->actions()[Actions::SelectEntirePath]->isEnabled()) << s.name;
        EXPECT_FALSE(m_window->actions()[Actions::Clear]->isEnabled()) << "nothing selected";
        EXPECT_TRUE(m_window->actions()[Actions::Tracks]->isEnabled()) << s.name;
    }
    // The recording became the newest step and emptied the redo history.
    EXPECT_FALSE(controller().canRedo());
    const std::vector<int> recorded = samplesOf(storage(), 0);
    key(Qt::Key_A);
    EXPECT_EQ(m_window->rows().state().selection(), QPoint(0, 1999));
    key(Qt::Key_Z);
    ASSERT_TRUE(waitIdle());
    EXPECT_NE(samplesOf(storage(), 0), recorded) << "undo works when paused";
    key(Qt::Key_Y);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(samplesOf(storage(), 0), recorded) << "redo works when paused";
}

TEST_F(EditorWindowGuards, FlowsThatReplaceThePathEndTheRecordingFirst)
{
    startWithStick();
    // New motion path (Ctrl+N here), Open motion path and closing, each during a recording and
    // cancelled at the unsaved question: the recording has ended and is one undoable step.
    const struct
    {
        const char* name;
        std::function<void()> act;
    } flows[] = {
        {"new motion path", [this] { key(Qt::Key_N); }},
        {"open motion path", [this] { key(Qt::Key_P); }},
        {"close", [this] { m_window->close(); }},
    };
    for (const auto& flow : flows) {
        const std::vector<int> before = samplesOf(storage(), 0);
        startRecording();
        QTest::qWait(400);
        bool asked = false;
        GuiTest::whenModal<QMessageBox>([&asked](QMessageBox* box) {
            asked = true;
            pressButton(box, QMessageBox::Cancel);
        });
        flow.act();
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, 10000)) << flow.name;
        EXPECT_FALSE(controller().isRecording()) << flow.name;
        EXPECT_NE(m_window->uiState(), Recording) << flow.name;
        EXPECT_TRUE(m_window->isVisible()) << flow.name;
        const std::vector<int> recorded = samplesOf(storage(), 0);
        EXPECT_NE(recorded, before) << flow.name;
        QTest::qWait(300);
        EXPECT_EQ(samplesOf(storage(), 0), recorded) << flow.name << ": nothing more is written";
        key(Qt::Key_Z);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(samplesOf(storage(), 0), before) << flow.name << ": the recording is undone";
    }

    // Going on after No: the new path stays empty, the recorder writes nothing into it.
    startRecording();
    QTest::qWait(300);
    GuiTest::whenModal<QMessageBox>([](QMessageBox* box) {
        GuiTest::whenModal<QDialog>(
            [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
        pressButton(box, QMessageBox::No);
    });
    key(Qt::Key_N);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !storage().isModified() && !m_window->isOperationRunning(); }, 15000));
    EXPECT_FALSE(controller().isRecording());
    QTest::qWait(400);
    EXPECT_EQ(samplesOf(storage(), 0), std::vector<int>(2000, 0));
}

TEST_F(EditorWindowGuards, RemovingATrackWithMotionAsksAndTrackAndLengthChangesUndo)
{
    startWithStick();
    pauseAt(0.8);
    startRecording();
    QTest::qWait(500);
    stopRecording();
    const std::vector<int> recorded = samplesOf(storage(), SDK::DownUpMovement);
    ASSERT_TRUE(std::any_of(recorded.begin() + 1500, recorded.end(), [](int v) { return v; }));

    // Untick Down-Up Movement (with motion) and Left-Right Movement (without): one question.
    const auto untickInTracks = [this](QMessageBox::StandardButton answer) {
        QStringList questions;
        GuiTest::whenModal<QDialog>([&questions, answer](QDialog* dialog) {
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                if (box->text() == QStringLiteral("Down-Up Movement") ||
                    box->text() == QStringLiteral("Left-Right Movement"))
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            GuiTest::whenModal<QMessageBox>([&questions, answer](QMessageBox* question) {
                questions << question->text();
                pressButton(question, answer);
            });
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Tracks"));
        QTest::qWait(100);
        return questions;
    };
    EXPECT_EQ(untickInTracks(QMessageBox::No),
              QStringList{QStringLiteral("Remove Down-Up Movement and its motion?")});
    EXPECT_TRUE(storage().hasTrack(SDK::DownUpMovement)) << "No keeps it";
    EXPECT_FALSE(storage().hasTrack(SDK::LeftRightMovement)) << "nothing to lose: no question";
    EXPECT_EQ(samplesOf(storage(), SDK::DownUpMovement), recorded);
    key(Qt::Key_Z);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(storage().hasTrack(SDK::LeftRightMovement));

    EXPECT_EQ(untickInTracks(QMessageBox::Yes).size(), 1);
    EXPECT_FALSE(storage().hasTrack(SDK::DownUpMovement));
    EXPECT_EQ(m_window->rows().rows().size(), 5u);
    key(Qt::Key_Z);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(storage().hasTrack(SDK::LeftRightMovement));
    ASSERT_TRUE(storage().hasTrack(SDK::DownUpMovement));
    EXPECT_EQ(samplesOf(storage(), SDK::DownUpMovement), recorded) << "undo brings the motion";
    EXPECT_EQ(m_window->rows().rows().size(), 7u);
    key(Qt::Key_Y);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(storage().hasTrack(SDK::DownUpMovement)) << "redo";
    key(Qt::Key_Z);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(samplesOf(storage(), SDK::DownUpMovement), recorded);

    // File > Resize motion path to 10 s cuts the recording off; undo brings it back, and the
    // clock's length follows the path.
    GuiTest::whenModal<QDialog>([](QDialog* dialog) { typeDuration(dialog, 10); });
    chooseFromMenu(m_window, QStringLiteral("File"), QStringLiteral("Resize motion path"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return storage().sampleCount() == 1000u; }, 5000));
    EXPECT_EQ(controller().length(), 10000);
    key(Qt::Key_Z);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(storage().sampleCount(), 2000u);
    EXPECT_EQ(samplesOf(storage(), SDK::DownUpMovement), recorded) << "undo brings the tail";
    EXPECT_TRUE(QTest::qWaitFor([this] { return controller().length() == 20000; }, 3000));
    EXPECT_EQ(m_window->rows().state().sampleCount(), 2000);
    key(Qt::Key_Y);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(storage().sampleCount(), 1000u) << "redo";
}

TEST_F(EditorWindowGuards, SelectionEdgesAreGrabbedWithinAFewPixelsAtEveryZoom)
{
    start(MotionOnlyPlayerMode);
    newMotionOnlyPath(3600 * 1000); // an hour: hundreds of samples a pixel at zoom 1
    TrackPlotWidget* plot = row(0);
    ASSERT_TRUE(QTest::qWaitFor([plot] { return plot->width() > 500; }, 5000)) << plot->width();
    // Zoom 1, then as far in as it goes (a few pixels a sample).
    const struct
    {
        bool zoomedIn;
        int pressX; // the selection ends at x 300
        bool grabsEnd;
    } cases[] = {{false, 303, true}, {false, 320, false}, {true, 300, true}, {true, 340, false}};
    for (const auto& c : cases) {
        if (c.zoomedIn) {
            auto* zoomIn = m_window->findChild<QPushButton*>(QStringLiteral("zoomInButton"));
            for (int zoom = 0; zoom != m_window->rows().state().zoom();) {
                zoom = m_window->rows().state().zoom();
                QTest::mouseClick(zoomIn, Qt::LeftButton);
            }
        }
        if (m_window->rows().state().hasSelection())
            chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Deselect"));
        dragOnRow(plot, 100, 300);
        const int start = plot->positionAt(100);
        ASSERT_EQ(m_window->rows().state().selection(), QPoint(start, plot->positionAt(300)));
        dragOnRow(plot, c.pressX, 400);
        const QPoint expected(c.grabsEnd ? start : plot->positionAt(c.pressX),
                              plot->positionAt(400));
        EXPECT_EQ(m_window->rows().state().selection(), expected)
            << "zoom " << m_window->rows().state().zoom() << ", press at x " << c.pressX;
    }
}
