// The whole editor as the program builds it, in this process, on a real X display, driven by
// real input events only: keys, mouse clicks and drags on the real window and its dialogs, and
// an SDL virtual joystick as the recording device. Screenshots of each state to look at.
#include "editor_window_fixture.h"
#include "time_labels.h"

#include <QLabel>

#include <QLabel>

using namespace EditorWindowTest;

TEST_F(EditorWindow, MotionOnlyPathRecordedEditedSavedAndReopened)
{
    TestSupport::VirtualJoystick stick(TestSupport::VirtualJoystick::Kind::Joystick,
                                       "Editor Test Stick");
    ASSERT_TRUE(stick.ok());
    start(MotionOnlyPlayerMode);
    EXPECT_EQ(m_window->uiState(), NoMedia);
    EXPECT_EQ(m_window->actions()[Actions::OpenVideo]->text(), QStringLiteral("New motion path"));
    EXPECT_FALSE(m_window->menuBar()->actions().at(2)->isEnabled())
        << "no Video menu without video";
    GuiTest::shoot(m_window, QStringLiteral("window_motion_only_no_media"));

    // New motion path of 20 s: Ctrl+N, then the duration dialog filled in by keys.
    GuiTest::whenModal<QDialog>(
        [](QDialog* dialog) { typeDuration(dialog, 20, QStringLiteral("dialog_duration")); });
    key(Qt::Key_N);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Ready; }, 10000));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(storage().sampleCount(), 2000u);
    EXPECT_EQ(m_window->rows().rows().size(), 7u);
    EXPECT_EQ(EditorSettings::open()->value(EditorSettings::MotionDuration).toInt(), 20000);

    // The recording device from the list.
    chooseRecorder(QStringLiteral("Editor Test Stick"), QStringLiteral("dialog_recorder_list"));
    EXPECT_FALSE(
        EditorSettings::open()->value(EditorSettings::RecordingDeviceInfo).toString().isEmpty());

    // Record about a second and a half with the stick pushed on X and pulled on Y.
    stick.setAxis(0, 20000);
    stick.setAxis(1, -15000);
    QTest::mouseClick(button("recordButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Recording; }, 5000));
    QTest::qWait(1500);
    GuiTest::shoot(m_window, QStringLiteral("window_recording"));
    EXPECT_EQ(button("recordButton")->text(), QStringLiteral("Pause"));
    QTest::mouseClick(button("recordButton"),
                      Qt::LeftButton); // the recording ends, the clock pauses
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return !m_context->controller()->isRecording() && !m_context->controller()->isPlaying();
        },
        5000));
    QTest::qWait(100);
    EXPECT_TRUE(m_window->uiState() == RecordingStopped || m_window->uiState() == Paused)
        << m_window->uiState();
    EXPECT_EQ(button("recordButton")->text(), QStringLiteral("Record"));

    const std::vector<int> recorded = samplesOf(storage(), 0);
    const auto pushed =
        std::count_if(recorded.begin(), recorded.end(), [](int v) { return v > 15000; });
    EXPECT_GT(pushed, 50) << "track 0 follows X";
    const std::vector<int> recordedY = samplesOf(storage(), 1);
    EXPECT_GT(std::count_if(recordedY.begin(), recordedY.end(), [](int v) { return v < -10000; }),
              50);
    EXPECT_TRUE(m_window->actions()[Actions::Undo]->isEnabled()) << "a recording is one undo step";

    // Select the first part of the path by dragging over a row, zoom in and look.
    TrackPlotWidget* plot = row(0);
    const int right = plot->rect().right();
    dragOnRow(plot, 0, right / 20);
    const QPoint selection = m_window->rows().state().selection();
    ASSERT_NE(selection, QPoint(0, 0));
    EXPECT_EQ(selection, QPoint(plot->positionAt(0), plot->positionAt(right / 20)));
    // The header tells where the selection starts and ends, and its length.
    const QString header = m_window->findChild<QLabel*>(QStringLiteral("selectionLabel"))->text();
    const auto timeAt = [this](int index) {
        return formatTime(index * qint64(storage().interval()), TimePrecision::Hundredths, false);
    };
    EXPECT_TRUE(header.startsWith(timeAt(std::min(selection.x(), selection.y())) +
                                  QStringLiteral(" – ") +
                                  timeAt(std::max(selection.x(), selection.y()))))
        << qPrintable(header);
    EXPECT_TRUE(header.contains(QStringLiteral("Selection length: "))) << qPrintable(header);
    // Hovering a row, as the author looks for a time: the readout in the screenshot below.
    QMouseEvent hover(QEvent::MouseMove, QPoint(right / 3, 30), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(plot, &hover);
    EXPECT_TRUE(m_window->actions()[Actions::AddEffect]->isEnabled());
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("zoomInButton")),
                      Qt::LeftButton);
    EXPECT_EQ(m_window->rows().state().zoom(), 2);
    EXPECT_GT(m_window->findChild<QScrollBar*>()->maximum(), 0);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("zoomOutButton")),
                      Qt::LeftButton);
    chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Zoom to selection"));
    EXPECT_LE(m_window->rows().state().first(), std::min(selection.x(), selection.y()));
    EXPECT_GE(m_window->rows().state().last(), std::max(selection.x(), selection.y()));
    GuiTest::shoot(m_window, QStringLiteral("window_paused_selection_zoomed"));

    // Fade out over the selection on every movement track, through the effect dialog.
    GuiTest::whenModal<QDialog>([](QDialog* dialog) {
        auto* effects = dialog->findChild<QComboBox*>();
        ASSERT_NE(effects, nullptr);
        effects->setFocus();
        QTest::keyClick(effects, Qt::Key_Down); // Fade in
        QTest::keyClick(effects, Qt::Key_Down); // Fade out
        GuiTest::shoot(dialog, QStringLiteral("dialog_effect"));
        QTest::keyClick(effects, Qt::Key_Return);
    });
    chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Add effect"));
    ASSERT_TRUE(waitIdle());
    const std::vector<int> faded = samplesOf(storage(), 0);
    const int end = std::max(selection.x(), selection.y());
    EXPECT_NE(faded, recorded);
    const auto at = [](const std::vector<int>& samples, int index) {
        return samples[static_cast<std::size_t>(index)];
    };
    EXPECT_LT(std::abs(at(faded, end)), std::abs(at(recorded, end)) / 5)
        << "faded out towards the selection's end";
    EXPECT_EQ(faded[static_cast<std::size_t>(end + 1)],
              recorded[static_cast<std::size_t>(end + 1)]);
    EXPECT_EQ(EditorSettings::open()->value(EditorSettings::LastEffectType).toInt(), 2);

    key(Qt::Key_Z);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(samplesOf(storage(), 0), recorded) << "undo";
    key(Qt::Key_Y);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(samplesOf(storage(), 0), faded) << "redo";

    // Save under a new name (Ctrl+S asks for one), then close while saving again: refused.
    const QString saved = path(QStringLiteral("made.sph"));
    GuiTest::whenModal<QFileDialog>(
        [saved](QFileDialog* dialog) { GuiTest::typeFileName(dialog, saved); });
    key(Qt::Key_S);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(savedSamples(saved, 0), faded);
    EXPECT_FALSE(storage().isModified());

    key(Qt::Key_S);
    ASSERT_TRUE(m_window->isOperationRunning());
    QCloseEvent closeWhileSaving;
    QApplication::sendEvent(m_window, &closeWhileSaving);
    EXPECT_FALSE(closeWhileSaving.isAccepted()) << "closing during an operation is refused";
    ASSERT_TRUE(waitIdle());

    // An unsaved change, then Open motion path: Cancel keeps everything, No discards and opens.
    key(Qt::Key_Z);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(storage().isModified());
    GuiTest::whenModal<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->text(),
                  QStringLiteral("You have unsaved motion path. Would you like to save it now?"));
        GuiTest::shoot(box, QStringLiteral("dialog_unsaved"));
        pressButton(box, QMessageBox::Cancel);
    });
    key(Qt::Key_P);
    EXPECT_FALSE(m_window->isOperationRunning());
    EXPECT_EQ(samplesOf(storage(), 0), recorded);

    GuiTest::whenModal<QMessageBox>([saved](QMessageBox* box) {
        GuiTest::whenModal<QFileDialog>(
            [saved](QFileDialog* dialog) { GuiTest::typeFileName(dialog, saved); });
        pressButton(box, QMessageBox::No);
    });
    key(Qt::Key_P);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(samplesOf(storage(), 0), faded) << "reopened from the file";
    EXPECT_EQ(m_context->controller()->motionPathFile(), saved);

    // A change (the whole path cleared), then closing: Yes saves first and the window closes
    // after the save.
    key(Qt::Key_A);
    EXPECT_EQ(m_window->rows().state().selection(), QPoint(0, 1999));
    chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Clear"));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(storage().isModified());
    GuiTest::whenModal<QMessageBox>([](QMessageBox* box) { pressButton(box, QMessageBox::Yes); });
    QTimer::singleShot(0, m_window, [this] { m_window->close(); });
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_window.isNull() || !m_window->isVisible(); }, 15000));
    EXPECT_EQ(savedSamples(saved, 0), std::vector<int>(2000, 0)) << "saved on the way out";
}

TEST_F(EditorWindow, ALongEffectRunsBehindItsDialogAndCancelLeavesThePathAsItWas)
{
    start(MotionOnlyPlayerMode);
    newMotionPath(1, 0); // 360000 samples on each of the seven tracks
    ASSERT_EQ(storage().sampleCount(), 360000u);
    key(Qt::Key_A);
    const auto before = wholePath();
    auto* progress = m_window->findChild<SpinnerDialog*>(QStringLiteral("effectDialog"));
    ASSERT_NE(progress, nullptr);
    int ticks = 0; // the GUI thread's event loop, turning or not
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
    heartbeat.start(10);

    // A step that runs to its end: the window goes on, the dialog shows how far it has come.
    addFormulaEffect(QStringLiteral("for (var k = 0; k < 20; ++k) {} return current_value + 1"));
    ASSERT_TRUE(m_window->isOperationRunning()) << "the effect runs on, off the GUI thread";
    const int ticksAtStart = ticks;
    ASSERT_TRUE(waitIdle(60000));
    EXPECT_GT(ticks - ticksAtStart, 10) << "the window's event loop kept turning";
    const auto once = wholePath();
    EXPECT_EQ(once[0], std::vector<int>(360000, 1));
    EXPECT_EQ(once[6], before[6]) << "the trigger track is no movement track";
    EXPECT_TRUE(m_window->actions()[Actions::Undo]->isEnabled());

    // A second one, cancelled from its dialog. Meanwhile undo, play and closing do nothing.
    addFormulaEffect(QStringLiteral("for (var k = 0; k < 400; ++k) {} return current_value + 1"));
    ASSERT_TRUE(QTest::qWaitFor([progress] { return progress->isVisible(); }, 10000));
    EXPECT_TRUE(progress->cancelButton()->isVisible());
    GuiTest::shoot(progress, QStringLiteral("dialog_effect_progress"));
    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
    QTest::mouseClick(button("playButton"), Qt::LeftButton);
    QCloseEvent closeDuringEffect;
    QApplication::sendEvent(m_window, &closeDuringEffect);
    EXPECT_FALSE(closeDuringEffect.isAccepted()) << "closing waits for the end or a cancel";
    ASSERT_TRUE(m_window->isEffectRunning()) << "still running: the cancel is what ends it";
    QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(10000));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(m_window->uiState(), Ready) << "Play did not start";
    EXPECT_EQ(wholePath(), once) << "every sample as before the cancelled effect";

    // Undo and redo run the same way and give the same path as before.
    key(Qt::Key_Z);
    ASSERT_TRUE(waitIdle(60000));
    EXPECT_EQ(wholePath(), before) << "undo";
    EXPECT_FALSE(m_window->actions()[Actions::Undo]->isEnabled()) << "the cancelled one is no step";
    key(Qt::Key_Y);
    ASSERT_TRUE(waitIdle(60000));
    EXPECT_EQ(wholePath(), once) << "redo";
}

// File > "Recent motion paths": a listed file that is gone stays listed but disabled; choosing
// one that exists opens it, and the title names it with the unsaved mark following an edit.
TEST_F(EditorWindow, RecentMotionPathReopensAndTitleMarksUnsavedWork)
{
    const QString kept = path(QStringLiteral("kept.sph"));
    {
        auto storage = SDK::createBareTrackStorage();
        storage->setSampleCount(300);
        for (int id : {0, 1, 2, 3, 4, 5, 6})
            storage->createTrack(id);
        ASSERT_TRUE(SDK::saveMotionPathFile(kept, *storage));
    }
    const QString gone = path(QStringLiteral("gone.sph"));
    RecentFiles(*EditorSettings::open()).add(gone);
    RecentFiles(*EditorSettings::open()).add(kept);
    start(MotionOnlyPlayerMode);
    EXPECT_EQ(m_window->windowTitle(), QString()) << "nothing open";

    QMenuBar* bar = m_window->menuBar();
    QMenu* file = bar->actions().at(0)->menu();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 3000));
    QAction* recentItem = nullptr;
    for (QAction* action : file->actions()) {
        if (action->text() == QStringLiteral("Recent motion paths"))
            recentItem = action;
    }
    ASSERT_NE(recentItem, nullptr);
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(recentItem).center());
    QMenu* recent = recentItem->menu();
    ASSERT_TRUE(QTest::qWaitFor([recent] { return recent->isVisible(); }, 3000));
    const QList<QAction*> entries = recent->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0]->text().endsWith(kept)) << qPrintable(entries[0]->text());
    EXPECT_TRUE(entries[0]->isEnabled());
    EXPECT_TRUE(entries[1]->text().endsWith(gone));
    EXPECT_FALSE(entries[1]->isEnabled()) << "a missing file is shown disabled";
    GuiTest::shoot(recent, QStringLiteral("menu_recent_motion_paths"));
    QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(entries[0]).center());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return m_window->uiState() == Ready && !m_window->isOperationRunning(); }, 10000));
    EXPECT_EQ(m_context->controller()->motionPathFile(), kept);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("kept.sph[*]"));
    EXPECT_FALSE(m_window->isWindowModified());

    key(Qt::Key_A);
    chooseFromMenu(m_window, QStringLiteral("Edit"), QStringLiteral("Clear"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_window->isWindowModified(); }, 2000))
        << "the title's unsaved mark";
    key(Qt::Key_S);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(m_window->isWindowModified());
    EXPECT_EQ(RecentFiles(*EditorSettings::open()).list().first(), kept);
    m_window->close();
}

// The loaders go by the suffix, so a motion path is only ever written under a .sph name: a
// typed .funscript name gets the suffix, and when the name that makes is taken the window asks.
TEST_F(EditorWindow, SaveAsWritesMotionPathsUnderTheirOwnSuffixOnly)
{
    start(MotionOnlyPlayerMode);
    newMotionOnlyPath(5000);
    const QString typed = path(QStringLiteral("film.funscript"));
    const QString written = typed + QStringLiteral(".sph");
    GuiTest::whenModal<QFileDialog>(
        [typed](QFileDialog* dialog) { GuiTest::typeFileName(dialog, typed); });
    key(Qt::Key_S);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(QFileInfo::exists(typed)) << "no motion path bytes under a funscript's name";
    EXPECT_EQ(m_context->controller()->motionPathFile(), written);
    const std::vector<int> first = savedSamples(written, 0);
    EXPECT_EQ(first.size(), 500u);

    // Saved as the same typed name again: asked about the taken name, No keeps the file.
    QString asked;
    GuiTest::whenModal<QFileDialog>([typed, &asked](QFileDialog* dialog) {
        GuiTest::whenModal<QMessageBox>([&asked](QMessageBox* box) {
            asked = box->text();
            pressButton(box, QMessageBox::No);
        });
        GuiTest::typeFileName(dialog, typed);
    });
    chooseFromMenu(m_window, QStringLiteral("File"), QStringLiteral("Save motion path as..."));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(asked,
              QStringLiteral("film.funscript.sph already exists.\nDo you want to replace it?"));
    EXPECT_FALSE(QFileInfo::exists(written + QStringLiteral(".bak"))) << "not saved again";
    EXPECT_EQ(savedSamples(written, 0), first);
    m_window->close();
}

TEST_F(EditorWindow, VlcModeOpensAClipWithItsMotionPathBeside)
{
    player_test::keepVlcPluginsLoaded();
    start(VlcThreePlayerMode);
    openTestClip();
    QTest::qWait(500);
    GuiTest::shoot(m_window, QStringLiteral("window_vlc_playing"));
    if (m_window->uiState() == Playing)
        QTest::mouseClick(button("playButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Paused; }, 5000))
        << m_window->uiState();
    EXPECT_EQ(button("playButton")->text(), QStringLiteral("Play"));
    m_window->close();
}

// The VLC 4 modes on the libvlc 4 stand-in: a clip opens, plays at once, and the play button
// pauses and resumes it.
class EditorWindowVlc4 : public EditorWindow, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override { unsetenv("ARVENKO_REGISTRY_DIR"); }
};

TEST_P(EditorWindowVlc4, OpensAClipAndThePlayButtonPausesAndResumes)
{
    setenv("ARVENKO_REGISTRY_DIR", VLC4_STANDIN_REGISTRY_DIR, 1);
    start(GetParam());
    openTestClip();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Playing; }, 20000))
        << m_window->uiState();
    QTest::mouseClick(button("playButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Paused; }, 5000))
        << m_window->uiState();
    EXPECT_EQ(button("playButton")->text(), QStringLiteral("Play"));
    QTest::mouseClick(button("playButton"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Playing; }, 5000))
        << m_window->uiState();
    GuiTest::shoot(m_window, QStringLiteral("window_vlc4_mode_%1").arg(GetParam()));
    m_window->close();
}

INSTANTIATE_TEST_SUITE_P(Modes, EditorWindowVlc4, ::testing::Values(4, 5));

TEST_F(EditorWindow, QtMultimediaModeOpensAndPlaysAClip)
{
    start(QtMultimediaPlayerMode);
    ASSERT_EQ(m_context->controller()->playerMode(), 0);
    openTestClip();
    EXPECT_EQ(m_context->controller()->length(), 3000);
    ASSERT_TRUE(button("playButton")->isEnabled());
    QTest::mouseClick(button("playButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Playing; }, 5000))
        << m_window->uiState();
    auto& controller = *m_context->controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentTime() > 800; }, 5000))
        << controller.currentTime();
    const QString windowShot =
        GuiTest::shoot(m_window, QStringLiteral("window_qt_multimedia_playing"));
    // What the screen shows where the video is: the clip's colour bars.
    QWidget* video = controller.player().videoWidget();
    const QImage shot = video->screen()->grabWindow(video->winId()).toImage();
    const QString shotFile =
        QFileInfo(windowShot).dir().filePath(QStringLiteral("window_qt_multimedia_video.png"));
    shot.save(shotFile);
    // The 4:3 clip sits letterboxed in the wider widget with its own shape, not stretched: full
    // height, 4:3 of it wide, centred (measured along the middle row, away from the frame-rate
    // overlay in the corner).
    ASSERT_GT(shot.width() * 3, shot.height() * 4) << "the widget is wider than the clip";
    QRect across; // what is not black on the middle row (the clip's blue bar is dark in grey)
    for (int x = 0; x < shot.width(); ++x) {
        const QColor colour = shot.pixelColor(x, shot.height() / 2);
        if (std::max({colour.red(), colour.green(), colour.blue()}) > 40)
            across |= QRect(x, 0, 1, 1);
    }
    EXPECT_NEAR(across.width(), shot.height() * 4.0 / 3.0, 4) << qPrintable(shotFile);
    EXPECT_NEAR(across.center().x(), shot.width() / 2.0, 4) << qPrintable(shotFile);
    const QRect area(across.left(), 0, across.width(), shot.height());
    const player_test::PictureSummary picture = player_test::summarisePicture(shot.copy(area));
    EXPECT_GT(picture.brightShare, 0.4) << qPrintable(shotFile);
    EXPECT_GE(picture.colours, 5) << qPrintable(shotFile);
    QTest::mouseClick(button("playButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Paused; }, 5000))
        << m_window->uiState();
    // GStreamer's last position report may still come in just after the pause and correct the
    // clock by a millisecond to where the pipeline really stopped; from then on it stands.
    QTest::qWait(100);
    const std::int64_t pausedAtMs = controller.currentTime();
    QTest::qWait(300);
    EXPECT_EQ(controller.currentTime(), pausedAtMs) << "the clock stands while paused";
    EXPECT_LT(pausedAtMs, 3000);
    m_window->close();
}

// A movie found unplayable after it loaded: the author is told once, with the file's name, and
// the window stops and stays usable with its motion path.
TEST_F(EditorWindow, APlaybackFailureIsToldOnceAndTheWindowStaysUsable)
{
    start(QtMultimediaPlayerMode);
    openTestClip();
    QTest::mouseClick(button("playButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->uiState() == Playing; }, 5000))
        << m_window->uiState();
    QStringList told;
    GuiTest::whenModal<QMessageBox>([&told](QMessageBox* box) {
        told << box->text();
        GuiTest::shoot(box, QStringLiteral("dialog_playback_failed"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    m_window->onPlaybackFailed(); // as the player's Error after Loaded reaches the window
    m_window->onPlaybackFailed(); // and a second one while the first message is up
    EXPECT_EQ(m_window->uiState(), Stopped);
    ASSERT_TRUE(QTest::qWaitFor([&told] { return !told.isEmpty(); }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(told, QStringList{QStringLiteral("The video cannot be played: bars.mp4")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "one message, not one per error";
    EXPECT_TRUE(button("playButton")->isEnabled());
    EXPECT_TRUE(m_window->menuBar()->actions().at(1)->isEnabled()) << "the Edit menu";
    EXPECT_EQ(storage().sampleCount(), 300u) << "the motion path stays";
    m_window->close();
}

TEST_F(EditorWindow, ModeDialogPreselectsTheLastChoiceAndTheAboutWindowIsOne)
{
    // First start: the first engine; a stored choice is preselected and an accepted one stored.
    const struct
    {
        QVariant stored;
        int preselected;
    } cases[] = {{QVariant(), 0}, {6, 6}, {7, 7}, {4, 0}};
    for (const auto& c : cases) {
        if (c.stored.isValid())
            EditorSettings::open()->setValue(EditorSettings::AppMode, c.stored);
        else
            EditorSettings::open()->remove(EditorSettings::AppMode);
        int shown = -2;
        GuiTest::whenModal<QDialog>([&](QDialog* dialog) {
            auto* engines = dialog->findChild<QComboBox*>();
            ASSERT_NE(engines, nullptr);
            shown = engines->currentData().toInt();
            EXPECT_EQ(engines->itemText(0), QStringLiteral("Qt Multimedia (GStreamer)"));
            for (QLabel* label : dialog->findChildren<QLabel*>())
                EXPECT_FALSE(label->text().contains(QStringLiteral("Windows")))
                    << "nothing recommended here is Windows-only: " << qPrintable(label->text());
            GuiTest::expectTextsFit(dialog, QStringLiteral("mode dialog"));
            GuiTest::shoot(dialog, QStringLiteral("dialog_player_mode"));
            engines->setFocus();
            QTest::keyClick(engines, Qt::Key_End); // "Motion Only, No Video/Audio"
            QTest::keyClick(engines, Qt::Key_Return);
        });
        AppContext context;
        ASSERT_TRUE(context.selectMode(NoPlayerMode));
        EXPECT_EQ(shown, c.preselected) << c.stored.toInt();
        EXPECT_EQ(context.playerMode(), MotionOnlyPlayerMode);
        EXPECT_EQ(EditorSettings::open()->value(EditorSettings::AppMode).toInt(),
                  MotionOnlyPlayerMode);
    }

    GuiTest::whenModal<QDialog>([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    {
        AppContext cancelled;
        EXPECT_FALSE(cancelled.selectMode(NoPlayerMode)) << "cancelling ends the program";
    }

    start(MotionOnlyPlayerMode);
    chooseFromMenu(m_window, QStringLiteral("Help"), QStringLiteral("About"));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::topLevelWidgets().size() > 0; }));
    QWidget* about = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("SimpleAboutBox") && widget->isVisible())
                about = widget;
        return about != nullptr;
    }));
    GuiTest::expectTextsFit(about, QStringLiteral("about window"));
    GuiTest::shoot(about, QStringLiteral("dialog_about"));
    chooseFromMenu(m_window, QStringLiteral("Help"), QStringLiteral("About"));
    int boxes = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        boxes += widget->objectName() == QLatin1String("SimpleAboutBox") && widget->isVisible();
    EXPECT_EQ(boxes, 1) << "asking twice shows the same window";
    EXPECT_THROW(AppContext second, std::runtime_error);
    m_window->close();
}
