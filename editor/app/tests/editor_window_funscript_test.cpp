// Funscripts through the File menu: a set opened with "Open motion path" says where it came
// from, and "Export funscripts..." writes the open path as a set that reads back to its samples.
#include "editor_window_fixture.h"

#include "sdk/funscript.h"
#include "sdk/track_ids.h"

#include <QInputDialog>
#include <QLabel>

#include <cmath>

using namespace EditorWindowTest;

namespace {

// Writes the text to a new or truncated file; a failed open fails the test and returns from this
// helper.
void writeText(const QString& file, const char* text)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
}

// Finds the window's motion-path label by its prefix, or returns an empty string when no label has
// it.
QString fileLabelText(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Motion path file:")))
            return label->text();
    }
    return QString();
}

} // namespace

TEST_F(EditorWindow, FunscriptsImportedSayWhereFromAndExportThroughTheFileMenu)
{
    const QString film = path(QStringLiteral("film.funscript"));
    // The down-up axis, with positions 0, 100 and 50 at 0, 1000 and 2000 ms.
    writeText(film, R"({"actions":[{"at":0,"pos":0},{"at":1000,"pos":100},{"at":2000,"pos":50}]})");
    // A second axis file under the same stem, so the import reads two axes.
    writeText(path(QStringLiteral("film.roll.funscript")),
              R"({"actions":[{"at":0,"pos":50},{"at":2000,"pos":80}]})");
    start(MotionOnlyPlayerMode);
    // Before any import the label shows None.
    EXPECT_EQ(fileLabelText(m_window), QStringLiteral("Motion path file: None"));

    GuiTest::whenModal<QFileDialog>(
        [film](QFileDialog* dialog) { GuiTest::typeFileName(dialog, film); });
    chooseFromMenu(m_window, QStringLiteral("File"), QStringLiteral("Open motion path"));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return m_window->uiState() == Ready && !m_window->isOperationRunning(); }, 10000));
    // 2000 ms of actions at a 10 ms interval give samples 0 to 200, that is 201, with sample 100
    // at 1 s as checked below.
    ASSERT_EQ(storage().sampleCount(), 201u);
    EXPECT_TRUE(m_context->controller()->motionPathFile().isEmpty()) << "saving asks for a name";
    EXPECT_EQ(fileLabelText(m_window),
              QStringLiteral("Motion path file: not saved, imported from %1")
                  .arg(QDir::toNativeSeparators(film)));
    GuiTest::expectTextsFit(m_window, QStringLiteral("window after a funscript import"));
    GuiTest::shoot(m_window, QStringLiteral("window_funscript_imported"));

    // Per axis first, then the single file over the same name: the axis files the single file
    // now holds are removed, and the message says so.
    const QString out = path(QStringLiteral("out"));
    // downPresses picks the export form's entry: 0 keeps the first one (per axis) and 1 moves to
    // the second (single file). The single-file case runs second, so the per-axis files it
    // replaces already exist.
    const struct
    {
        int downPresses; // in the form's list
        const char* shot;
        bool removesAxisFiles;
    } cases[] = {{0, "dialog_funscript_export_per_axis", false},
                 {1, "dialog_funscript_export_single_file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        QString told;
        // The handlers are armed from the outside in: each one sets up the next dialog's handler
        // before acting, because that dialog opens modally only once this one is answered.
        GuiTest::whenModal<QInputDialog>([&](QInputDialog* form) {
            GuiTest::whenModal<QFileDialog>([&](QFileDialog* names) {
                GuiTest::whenModal<QMessageBox>([&](QMessageBox* box) {
                    told = box->text();
                    GuiTest::expectTextsFit(box, QStringLiteral("export message"));
                    GuiTest::shoot(box, QString::fromLatin1(c.shot));
                    QTest::keyClick(box, Qt::Key_Return);
                });
                // The name the user would take: the path's, in the folder used last.
                auto* edit = names->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->text(), QStringLiteral("Motion.funscript"));
                EXPECT_EQ(QDir(names->directory()).absolutePath(), QFileInfo(film).absolutePath());
                GuiTest::typeFileName(names, out);
            });
            auto* list = form->findChild<QComboBox*>();
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < c.downPresses; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        });
        chooseFromMenu(m_window, QStringLiteral("File"), QStringLiteral("Export funscripts..."));
        // Only the message box handler sets `told`, so a non-empty value means the export has
        // finished.
        ASSERT_TRUE(QTest::qWaitFor([&told] { return !told.isEmpty(); }, 20000));

        // The message reads "Written:" followed by one file per line, then, after a blank line, a
        // part naming the removed axis files.
        const QStringList parts = told.split(QStringLiteral("\n\n"));
        QStringList written = parts[0].split(QLatin1Char('\n'));
        ASSERT_EQ(written.takeFirst(), QStringLiteral("Written:"));
        ASSERT_FALSE(written.isEmpty());
        EXPECT_EQ(parts.size() > 1, c.removesAxisFiles) << qPrintable(told);
        if (c.removesAxisFiles) {
            // A single file is written as out.funscript, and the roll file from the per-axis run
            // is named as removed and no longer exists.
            EXPECT_EQ(written, QStringList{out + QStringLiteral(".funscript")});
            EXPECT_TRUE(parts[1].contains(out + QStringLiteral(".roll.funscript")));
            EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral(".roll.funscript")));
        } else {
            // Per axis, each axis gets its own file under the stem, the roll file among them.
            EXPECT_TRUE(written.contains(out + QStringLiteral(".roll.funscript")));
        }

        // What was written reads back to every movement track within the exporter's bound.
        std::vector<std::string> files;
        // QFile::encodeName gives the local 8-bit form of the name, which the reader takes as
        // std::string.
        for (const QString& file : written)
            files.push_back(QFile::encodeName(file).toStdString());
        SDK::FunscriptSet set;
        std::string error;
        ASSERT_TRUE(SDK::readFunscriptFiles(files, set, error)) << error;
        // The exporter's error bound is scaled by FunscriptMovementLimit / 50 into sample units,
        // with one unit of slack added.
        const double bound =
            SDK::FunscriptExportErrorBound * SDK::FunscriptMovementLimit / 50.0 + 1.0;
        int compared = 0;
        for (std::size_t i = 0; i < set.trackIds.size(); ++i) {
            // Each script is resampled at the open path's own interval and sample count, so `back`
            // and `held` line up sample for sample.
            const std::vector<int> back = SDK::sampleFunscript(
                set.scripts[i].actions, storage().interval(), storage().sampleCount());
            const std::vector<int> held = samplesOf(storage(), set.trackIds[i]);
            ASSERT_EQ(back.size(), held.size());
            for (std::size_t k = 0; k < held.size(); ++k)
                ASSERT_LE(std::abs(back[k] - held[k]), bound)
                    << "track " << set.trackIds[i] << " sample " << k;
            ++compared;
        }
        EXPECT_GE(compared, 2) << "at least the two imported axes";
        EXPECT_EQ(samplesOf(storage(), SDK::DownUpMovement)[100], SDK::FunscriptMovementLimit)
            << "the import itself: position 100 at 1 s";
    }
    // The imported path was never saved: closing asks, and No leaves without a motion path file.
    GuiTest::whenModal<QMessageBox>([](QMessageBox* box) { pressButton(box, QMessageBox::No); });
    // The handler is armed before close() because the question it answers is modal and would
    // otherwise block.
    m_window->close();
}
