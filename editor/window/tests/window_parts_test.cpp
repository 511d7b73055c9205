// The main window's parts on their own: the busy dialog stays up a second, the seek bar turns a
// click into a position, the states enable what they should, the menus differ by mode.
#include "actions.h"
#include "funscript_export.h"
#include "main_menu.h"
#include "operation_runner.h"
#include "seek_widget.h"
#include "ui_state.h"

#include "editor/spinner_dialog.h"
#include "gui_test_support.h"
#include "sdk/funscript.h"
#include "sdk/set_track_data_transformation.h"
#include "sdk/track_ids.h"
#include "sdk/track_storage_bare.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

class WindowParts : public ::testing::Test
{
protected:
    GuiTest::ApplicationFirst m_application;
};

// An operation that reports after a given time, as a load would.
class TimedOperation : public ITimeConsumingOperation
{
public:
    // Holds what start needs in order to report later; reportAfterMs of 0 means it reports before
    // start returns.
    TimedOperation(int reportAfterMs, bool success, BaseLoader::Completion done)
        : m_reportAfterMs(reportAfterMs), m_success(success), m_done(std::move(done))
    {
    }
    void start() override
    {
        // The zero case checks that the runner copes with a result that arrives while run is still
        // inside start.
        if (m_reportAfterMs == 0)
            m_done(m_success); // from inside start(), as the synchronous players do
        else
            QTimer::singleShot(m_reportAfterMs,
                               [done = m_done, success = m_success] { done(success); });
    }

private:
    int m_reportAfterMs;
    bool m_success;
    BaseLoader::Completion m_done;
};

} // namespace

TEST_F(WindowParts, BusyDialogStaysUpForASecondAndTheResultComesOnce)
{
    const struct
    {
        int reportAfterMs;
        bool success;
        int minimumMs;
    } cases[] = {{0, true, 1000}, {200, false, 1000}, {1300, true, 1300}};
    for (const auto& c : cases) {
        SpinnerDialog spinner(QStringLiteral("..."));
        OperationRunner runner(spinner);
        int results = 0;
        // Starts at the opposite of the expected result, so the check below passes only when the
        // callback really wrote it.
        bool result = !c.success;
        qint64 finishedAfterMs = -1;
        bool spinnerHiddenAtFinish = false;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(runner.run(
            QStringLiteral("Loading video"),
            [&](BaseLoader::Completion done) {
                return std::make_unique<TimedOperation>(c.reportAfterMs, c.success, done);
            },
            [&](bool success) {
                ++results;
                result = success;
                finishedAfterMs = clock.elapsed();
                // Read inside the callback to pin down the order: the dialog must already be
                // hidden when the result is delivered.
                spinnerHiddenAtFinish = !spinner.isVisible();
            }));
        // Right after run returns, the dialog is up even in the zero case, where the operation has
        // already reported; the result is held back.
        EXPECT_TRUE(spinner.isVisible());
        EXPECT_EQ(spinner.message(), QStringLiteral("Loading video"));
        // A second run while one is pending returns false. Its null factory and completion are
        // never called, which the test relies on.
        EXPECT_FALSE(runner.run(QStringLiteral("again"), nullptr, nullptr))
            << "one operation at a time";
        // Spins the event loop for up to 5 s until the first result comes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return results > 0; }, 5000));
        // A further 50 ms lets a second, duplicate delivery arrive before the count is checked.
        QTest::qWait(50);
        EXPECT_EQ(results, 1);
        EXPECT_EQ(result, c.success);
        EXPECT_GE(finishedAfterMs, c.minimumMs) << c.reportAfterMs;
        EXPECT_TRUE(spinnerHiddenAtFinish);
        EXPECT_FALSE(runner.isRunning());
    }
}

TEST_F(WindowParts, SeekBarClickGivesItsShareOfTheLengthAndTimesPrint)
{
    SeekWidget seek;
    seek.resize(600, 30);
    seek.show();
    // Waits until the widget is shown, so the slider has its laid-out width rather than a default
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&seek));
    // The length is 3 h plus 62 s, 10862000 ms, which is also the last entry of the time table
    // below.
    seek.setLength(3 * 3600 * 1000 + 62000);
    QList<int> requests;
    QObject::connect(&seek, &IMediaPlayerSeekWidget::clicked,
                     [&](int position) { requests << position; });
    SeekSlider* slider = seek.slider();
    // The press is at half the slider's width, which should map to half its maximum.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 5));
    EXPECT_TRUE(requests.isEmpty()) << "a press alone does nothing";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 5));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0], slider->maximum() / 2);
    // The handle stays at 0 after the request, because only setPosition moves it.
    EXPECT_EQ(slider->value(), 0) << "the slider waits for the player";

    const struct
    {
        qint64 ms;
        const char* text;
    } times[] = {{0, "00:00"},       {59999, "00:59"},      {61000, "01:01"},
                 {3599999, "59:59"}, {3600000, "01:00:00"}, {10862000, "03:01:02"}};
    for (const auto& t : times)
        EXPECT_EQ(formatPlaybackTime(t.ms), QLatin1String(t.text)) << t.ms;
}

TEST_F(WindowParts, StatesEnableThePlayAndRecordButtonsAndTheEditMenu)
{
    const struct
    {
        int state;
        bool play, record, edit, playing;
    } cases[] = {
        {NoMedia, false, false, true, false},  {Ready, true, true, true, false},
        {Playing, true, false, false, true},   {Paused, true, true, true, false},
        {Recording, false, true, false, true}, {RecordingStopped, true, true, true, false},
        {Stopped, true, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiStateRules::playEnabled(c.state), c.play) << c.state;
        EXPECT_EQ(UiStateRules::recordEnabled(c.state), c.record) << c.state;
        EXPECT_EQ(UiStateRules::editMenuEnabled(c.state), c.edit) << c.state;
        EXPECT_EQ(UiStateRules::mediaPlaying(c.state), c.playing) << c.state;
    }
}

TEST_F(WindowParts, MotionOnlyMenusOfferNewAndResizeAndNoVideo)
{
    // Lists a menu's entries as their texts, with each separator written as "-" so that the layout
    // is compared too.
    const auto texts = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    for (bool motionOnly : {true, false}) {
        // Both modes are built: in motion-only mode the file menu starts with New and offers
        // Resize but has no Open video entry.
        Actions actions(motionOnly);
        MainMenu menu(actions, motionOnly);
        // The file menu is the menu of the first top-level action.
        QMenu* file = menu.actions().at(0)->menu();
        const QStringList expected = motionOnly ? QStringList{"New motion path",
                                                              "-",
                                                              "Open motion path",
                                                              "Recent motion paths",
                                                              "-",
                                                              "Resize motion path",
                                                              "-",
                                                              "Save motion path",
                                                              "Save motion path as...",
                                                              "Export funscripts...",
                                                              "-",
                                                              "Exit"}
                                                : QStringList{"Open video",
                                                              "-",
                                                              "New motion path",
                                                              "-",
                                                              "Open motion path",
                                                              "Recent motion paths",
                                                              "-",
                                                              "Save motion path",
                                                              "Save motion path as...",
                                                              "Export funscripts...",
                                                              "-",
                                                              "Exit"};
        EXPECT_EQ(texts(file), expected) << motionOnly;
        // The OpenVideo action is still created in motion-only mode, and there it carries Ctrl+N
        // instead of Ctrl+O.
        EXPECT_EQ(actions[Actions::OpenVideo]->shortcut(),
                  QKeySequence(motionOnly ? "Ctrl+N" : "Ctrl+O"));
        // The Video menu stays in the bar in both modes but is disabled in motion-only mode.
        EXPECT_EQ(menu.videoMenu()->isEnabled(), !motionOnly);
        // The edit menu is the same in both modes.
        EXPECT_EQ(texts(menu.editMenu()),
                  (QStringList{"Undo", "Redo", "-", "Select entire path", "Deselect",
                               "Zoom to selection", "Points", "Snap to frames", "-", "Add effect",
                               "Clear", "-", "Set recorder", "Recorder configuration", "Tracks"}));
    }
}

// The keys of the actions stay as they were, Redo answers Ctrl+Shift+Z as well, no key belongs to
// two actions or to the window's transport keys (Qt would then fire neither), and each menu opens
// with Alt and a letter of its own.
TEST_F(WindowParts, ShortcutsStayUniqueAndMenusHaveMnemonics)
{
    for (bool motionOnly : {true, false}) {
        Actions actions(motionOnly);
        MainMenu menu(actions, motionOnly);
        const struct
        {
            // The index into actions is paired with the full list of keys that action must answer,
            // in order.
            int index;
            QList<QKeySequence> keys;
        } expected[] = {
            {Actions::OpenVideo, {QKeySequence(motionOnly ? "Ctrl+N" : "Ctrl+O")}},
            {Actions::SaveMotionPath, {QKeySequence("Ctrl+S")}},
            {Actions::OpenMotionPath, {QKeySequence("Ctrl+P")}},
            {Actions::Undo, {QKeySequence("Ctrl+Z")}},
            {Actions::Redo, {QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}},
            {Actions::SelectEntirePath, {QKeySequence("Ctrl+A")}},
        };
        for (const auto& e : expected)
            EXPECT_EQ(actions[e.index]->shortcuts(), e.keys) << e.index;

        // Starts with the transport keys, so an action key that equals one of them fails just like
        // a key shared by two actions.
        QList<QKeySequence> taken{QKeySequence("Space"),       QKeySequence("Left"),
                                  QKeySequence("Right"),       QKeySequence("Shift+Left"),
                                  QKeySequence("Shift+Right"), QKeySequence("Home"),
                                  QKeySequence("End")};
        // Walks every action index from OpenVideo to ExportFunscripts. Each key must be unseen
        // before it is added, which catches clashes in either direction.
        for (int index = Actions::OpenVideo; index <= Actions::ExportFunscripts; ++index) {
            for (const QKeySequence& keys : actions[index]->shortcuts()) {
                EXPECT_FALSE(taken.contains(keys)) << qPrintable(keys.toString()) << " " << index;
                taken << keys;
            }
        }

        QStringList titles;
        QList<QChar> letters;
        for (QAction* title : menu.actions()) {
            // The shown title is the text with its ampersand removed, and the letter after the
            // ampersand is compared in lower case.
            titles << QString(title->text()).remove(QLatin1Char('&'));
            const int mark = title->text().indexOf(QLatin1Char('&'));
            // A title without an ampersand stops the loop here, since indexing after a missing
            // mark would be meaningless.
            ASSERT_GE(mark, 0) << qPrintable(title->text());
            const QChar letter = title->text().at(mark + 1).toLower();
            EXPECT_FALSE(letters.contains(letter)) << qPrintable(title->text());
            letters << letter;
        }
        // The Video menu appears in both modes, so every title, including the disabled one, needs
        // a letter of its own.
        EXPECT_EQ(titles, (QStringList{"File", "Edit", "Video", "VLC", "Help"}));
    }
}

// Export funscripts offers both forms: the first writes a file per axis, the second one file with
// the other axes in its list; either way the files read back to the tracks, and the message lists
// what was written.
TEST_F(WindowParts, FunscriptExportOffersBothForms)
{
    QTemporaryDir dir;
    auto storage = SDK::createBareTrackStorage();
    storage->setSampleCount(3);
    // Triggers is created too, but the files read back hold only the two movement tracks.
    for (int track : {SDK::DownUpMovement, SDK::LeftRightRotation, SDK::Triggers})
        storage->createTrack(track);
    // The rotation track ends at 32767, which has to come back as 100 in the second script.
    storage->applyTransformation(SDK::SetTrackDataTransformation({0, 32767, 32767}, {}),
                                 SDK::LeftRightRotation);
    const struct
    {
        int downPresses; // in the form's list
        const char* name;
        std::vector<std::string> files;
    } cases[] = {
        {0, "apart", {"apart.funscript", "apart.roll.funscript"}},
        {1, "together", {"together.funscript"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the name: the dialog opens in the suggested folder.
        const QString typed = QString::fromLatin1(c.name);
        QString shown;
        // Each handler is registered before the dialog it waits for can open: the file dialog's
        // handler inside the form's handler, and the message box's handler inside the file
        // dialog's.
        GuiTest::whenModal<QInputDialog>([&](QInputDialog* form) {
            GuiTest::whenModal<QFileDialog>([&](QFileDialog* names) {
                GuiTest::whenModal<QMessageBox>([&](QMessageBox* box) {
                    shown = box->text();
                    QTest::keyClick(box, Qt::Key_Return);
                });
                auto* edit = names->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(edit, nullptr);
                // The suggested name comes from the base path given to the export, "film" inside
                // the temporary folder.
                EXPECT_EQ(edit->text(), QStringLiteral("film.funscript"));
                GuiTest::typeFileName(names, typed);
            });
            auto* list = form->findChild<QComboBox*>();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->count(), 2);
            // The number of Down presses picks the form: none keeps the first (a file per axis),
            // one takes the second (a single file).
            for (int i = 0; i < c.downPresses; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        });
        exportFunscriptsInteractively(nullptr, *storage, dir.filePath(QStringLiteral("film")));

        std::vector<std::string> files;
        QStringList lines{QStringLiteral("Written:")};
        for (const std::string& name : c.files) {
            files.push_back(dir.filePath(QString::fromStdString(name)).toStdString());
            lines << QString::fromStdString(files.back());
        }
        // The message is "Written:" followed by each full path on a line of its own, in the order
        // of the case's files.
        EXPECT_EQ(shown, lines.join(QLatin1Char('\n')));
        SDK::FunscriptSet set;
        std::string error;
        ASSERT_TRUE(SDK::readFunscriptFiles(files, set, error)) << error;
        // Only the two movement tracks come back, the vertical one first, so scripts[1] is the
        // rotation.
        EXPECT_EQ(set.trackIds, (std::vector<int>{SDK::DownUpMovement, SDK::LeftRightRotation}));
        EXPECT_EQ(set.scripts[1].actions.back().position, 100);
    }
    // Both cases write into one folder, so the "apart" files are present; the check covers only
    // the file the single-file form must not write.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("together.roll.funscript"))));
}
