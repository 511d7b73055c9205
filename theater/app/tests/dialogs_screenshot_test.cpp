// The information dialog in each integration state and every wizard page, on a real X display:
// screenshots for a look, and checks that no text is cut off. The load motion path dialog: which
// files it offers.
#include "app_context.h"
#include "arvenko_version.h"
#include "axes_page.h"
#include "info_dialog.h"
#include "ostra/simple_about_box.h"
#include "outputs_page.h"
#include "qt_gui_support.h"
#include "rivelle/vlc_integration.h"
#include "rivelle_settings.h"
#include "sdk/shaping_settings.h"
#include "shaping_page.h"
#include "vlc_configuration_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <map>

namespace {

// Every test calls this first, so the widgets it builds have a GUI application to live in; the
// shared helper is given the name rivelle_dialog_tests.
QApplication& application()
{
    return TestSupport::guiApplication("rivelle_dialog_tests");
}

// The motion path is elided to its label's width on purpose: only a path too long for the label
// may be shortened, and what it shows fits.
void expectElidedOnlyWhenLong(QLabel* label, const QString& what)
{
    // The tool tip holds the whole path, so it is the measure that the shown text is checked
    // against.
    const QString full = label->toolTip();
    const QFontMetrics metrics = label->fontMetrics();
    // Example: on a 300-pixel label, a path 250 pixels wide must be shown unchanged; a path 400
    // pixels wide may be shortened, but what remains must fit within the 300.
    if (metrics.horizontalAdvance(full) <= label->width())
        EXPECT_EQ(label->text().toStdString(), full.toStdString())
            << qPrintable(what + ": cut although it fits");
    else
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << qPrintable(what);
}

// Every visible label and button shows its whole text; the motion path's may be elided.
void expectNothingClipped(QWidget* window, const QString& what)
{
    // The callback takes the motion path label out of the shared whole-text check. Returning true
    // marks that label as handled here, and false leaves every other label to the usual check.
    TestSupport::expectTextsFit(window, what, [&what](QLabel* label) {
        if (label->objectName() != QLatin1String("motionPathValue"))
            return false;
        expectElidedOnlyWhenLong(label, what);
        return true;
    });
}

void shoot(QWidget* window, const QString& name)
{
    // The window is shown first so that it is laid out and its widgets have their real sizes
    // before the shot and the size checks.
    window->show();
    TestSupport::shoot(window, QStringLiteral(SCREENSHOT_DIR), name);
    // This check runs after the shot, so a window with clipped text still leaves a picture in
    // SCREENSHOT_DIR.
    expectNothingClipped(window, name);
}

TEST(RivelleDialogs, InfoDialogInEveryIntegrationState)
{
    application();
    const VlcVersion old{3, 0, 17, 0, 1};
    // States are walked by number, 0 to 4, so five IntegrationState values are covered, shot as
    // info_dialog_state_0 to info_dialog_state_4.
    for (int number = 0; number <= 4; ++number) {
        const auto state = IntegrationState(number);
        // Only the Running state gets a loaded motion path; every other state is paired with
        // NotFound.
        InfoDialog dialog(QString(), 20.0,
                          QStringLiteral("/home/user/Movies/A rather long folder name/Clip.sph"),
                          state == IntegrationState::Running ? MotionAsyncLoader::Loaded
                                                             : MotionAsyncLoader::NotFound,
                          state, integrationStateText(state, old), true);
        shoot(&dialog, QStringLiteral("info_dialog_state_%1").arg(number));
        // Each state must still leave at least one push button in the dialog.
        EXPECT_EQ(dialog.findChild<QPushButton*>() != nullptr, true);
    }
}

// The VLC row: named so, "Install..." only while the plug-in is missing, and gone once a player
// connects through it; a long motion path is elided, a short one and "Not loaded" are not.
TEST(RivelleDialogs, InfoDialogVlcRowAndMotionPath)
{
    application();
    // The dialog starts with the plug-in missing and nothing loaded, which is the case where
    // Install... must appear.
    InfoDialog dialog(QString(), 0.0, QString(), MotionAsyncLoader::NotFound,
                      IntegrationState::PluginNotInstalled,
                      integrationStateText(IntegrationState::PluginNotInstalled, {}), true);
    dialog.show();
    QApplication::processEvents();
    // The button is found by its text together with an empty object name, which tells it apart
    // from named buttons such as mpvInstall.
    QPushButton* install = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Install...") && button->objectName().isEmpty())
            install = button;
    ASSERT_NE(install, nullptr);
    EXPECT_TRUE(install->isVisible());
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("statusValue"));
    ASSERT_NE(status, nullptr);
    QStringList rowNames;
    // Row captions are the labels that end in a colon. The VLC row must be captioned VLC:, and no
    // Status: caption may remain.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().endsWith(QLatin1Char(':')))
            rowNames << label->text();
    EXPECT_TRUE(rowNames.contains(QStringLiteral("VLC:"))) << qPrintable(rowNames.join(' '));
    EXPECT_FALSE(rowNames.contains(QStringLiteral("Status:")));
    auto* path = dialog.findChild<QLabel*>(QStringLiteral("motionPathValue"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->text(), QStringLiteral("Not loaded"));

    // A player connecting is simulated here; processEvents lets the dialog apply the change before
    // visibility is read.
    dialog.onMediaPlayerConnected(QStringLiteral("VLC"));
    QApplication::processEvents();
    EXPECT_FALSE(install->isVisible()) << "the plug-in is installed once a player connects";
    EXPECT_EQ(status->text(), QStringLiteral("VLC"));

    // Each case loads a path and states whether it should be elided. The short one must show as it
    // is, the long one must differ from its text, and the tool tip always carries the whole path.
    const struct
    {
        const char* file;
        bool elided;
    } cases[] = {{"/films/Clip.sph", false},
                 {"/home/user/Videos/A folder with a name much longer than the label is wide/"
                  "and another one/Clip.sph",
                  true}};
    for (const auto& c : cases) {
        const QString file = QString::fromLatin1(c.file);
        dialog.onMotionFilePathLoaded(MotionAsyncLoader::Loaded, file);
        EXPECT_EQ(path->text() != file, c.elided) << c.file;
        EXPECT_EQ(path->toolTip(), file);
    }
    // The shot is taken last, with the long path loaded, so the screenshot and the clipping check
    // both see the elided label.
    shoot(&dialog, QStringLiteral("info_dialog_vlc_connected"));
}

// The mpv row in each of its states; its button asks for the installation.
TEST(RivelleDialogs, InfoDialogMpvRow)
{
    application();
    // NoResult and NotRunning keep the VLC side fixed, so only the mpv row changes between shots.
    InfoDialog dialog(QString(), 0.0, QString(), MotionAsyncLoader::NoResult,
                      IntegrationState::NotRunning,
                      integrationStateText(IntegrationState::NotRunning, {}), true);
    // Emissions are counted so the test can check that one click makes exactly one request.
    int requests = 0;
    QObject::connect(&dialog, &InfoDialog::mpvPluginInstallationRequest, [&] { ++requests; });
    auto* install = dialog.findChild<QPushButton*>(QStringLiteral("mpvInstall"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("mpvStatusValue"));
    ASSERT_TRUE(install && status);
    for (const MpvIntegrationState state :
         {MpvIntegrationState::Installed, MpvIntegrationState::PluginNotInstalled,
          MpvIntegrationState::MpvNotInstalled}) {
        dialog.setMpvIntegration(state, mpvIntegrationStateText(state));
        // int(state) names each screenshot by the enum's numeric value.
        shoot(&dialog, QStringLiteral("info_dialog_mpv_%1").arg(int(state)));
        EXPECT_EQ(status->text(), mpvIntegrationStateText(state));
        EXPECT_EQ(install->isVisible(), state == MpvIntegrationState::PluginNotInstalled);
    }
    // The last state makes the button visible again, with an empty status text, before it is
    // clicked.
    dialog.setMpvIntegration(MpvIntegrationState::PluginNotInstalled, QString());
    install->click();
    EXPECT_EQ(requests, 1);
}

// The shaping page: a preset reaches every axis and the engine's side, the preview follows the
// limits (and the path itself when shaping is off).
TEST(RivelleDialogs, ShapingPagePresetsAndPreview)
{
    application();
    // Shaping starts on, with the default preset's limits on every axis, so the preset box must
    // first show kDefaultShapingPreset.
    SDK::ShapingSettings settings;
    settings.enabled = true;
    settings.limits.axes.fill(kShapingPresets[kDefaultShapingPreset].limits);
    InfoDialog dialog(QString(), 0.0, QString(), MotionAsyncLoader::NoResult,
                      IntegrationState::Running, QStringLiteral("VLC"), true, settings);
    std::vector<SDK::ShapingSettings> emitted;
    QObject::connect(&dialog, &InfoDialog::shapingChangedByUi,
                     [&](SDK::ShapingSettings s) { emitted.push_back(s); });
    // Tab index 1 is brought forward so that the shaping page is on screen when it is shot.
    dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
    ShapingPage* page = dialog.shapingPage();
    auto* preset = page->findChildren<QComboBox*>().at(0);
    EXPECT_EQ(preset->currentIndex(), kDefaultShapingPreset);

    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to stand for
    // a user's pick; exactly one shapingChangedByUi must follow.
    preset->setCurrentIndex(0); // the user picks "Gentle"
    emit preset->activated(0);
    ASSERT_EQ(emitted.size(), 1u);
    const SDK::AxisLimits gentle = kShapingPresets[0].limits;
    // Every axis must carry the Gentle preset's maximum speed, not only the axis being viewed.
    for (const SDK::AxisLimits& limits : emitted.back().limits.axes)
        EXPECT_EQ(limits.maxSpeed, gentle.maxSpeed);
    shoot(&dialog, QStringLiteral("info_dialog_shaping"));

    const std::vector<double>& shaped = page->preview()->shaped();
    const std::vector<double> target = ShapingPreview::target();
    double highest = 0;
    // Between neighbouring samples the shaped curve may step by at most maxSpeed times 0.01. For
    // example, a maxSpeed of 50 allows 0.5 per sample, plus 1e-6 for rounding.
    for (std::size_t pass = 1; pass < shaped.size(); ++pass) {
        EXPECT_LE(std::abs(shaped[pass] - shaped[pass - 1]), gentle.maxSpeed * 0.01 + 1e-6);
        highest = std::max(highest, shaped[pass]);
    }
    // Even with that limit the curve must still reach the full deflection, yet it must differ from
    // the unshaped target.
    EXPECT_EQ(highest, ShapingPreview::kDeflection);
    EXPECT_NE(shaped, target);

    // With false as the second argument, the preview must equal the target exactly.
    page->preview()->setLimits(gentle, false);
    EXPECT_EQ(page->preview()->shaped(), target);
}

// The outputs page, typed into like a user: a bad format is shown with its character as it is
// typed and nothing reaches the engine's side; the mended one does once the field is left.
TEST(RivelleDialogs, OutputsPageShowsFormatFaultsAndHandsOnChanges)
{
    application();
    InfoDialog dialog(QString(), 0.0, QString(), MotionAsyncLoader::NoResult,
                      IntegrationState::Running, QStringLiteral("VLC"), true, {}, nullptr,
                      SDK::RigOutputSettings());
    std::vector<SDK::RigOutputSettings> emitted;
    QObject::connect(&dialog, &InfoDialog::outputsChangedByUi,
                     [&](SDK::RigOutputSettings s) { emitted.push_back(s); });
    auto* tabs = dialog.findChild<QTabWidget*>();
    tabs->setCurrentWidget(dialog.outputsPage());
    dialog.show();
    // The test waits until the window is exposed so that the key clicks reach a mapped, focused
    // field.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* format = dialog.findChild<QLineEdit*>(QStringLiteral("udpFormat"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("outputsStatus"));
    ASSERT_TRUE(format && status);
    EXPECT_TRUE(status->text().isEmpty()) << qPrintable(status->text());

    format->setFocus();
    // Ctrl+A selects the field's text so that the typed format replaces it.
    QTest::keyClick(format, Qt::Key_A, Qt::ControlModifier);
    // B names axis 9, past the last axis, 5. The status points at character 10 because A{0:u8}B{
    // takes nine characters, so the 9 is the tenth, counting from 1.
    QTest::keyClicks(format, QStringLiteral("A{0:u8}B{9:u8}"));
    EXPECT_EQ(status->text(), QStringLiteral("UDP format, character 10: axes go from 0 to 5"));
    shoot(&dialog, QStringLiteral("info_dialog_outputs_error"));

    QTest::keyClick(format, Qt::Key_A, Qt::ControlModifier);
    // The mended format ends in a backslash and an n typed as two characters, and it must be
    // accepted with an empty status.
    QTest::keyClicks(format, QStringLiteral("A{0:u8}B{1:u8}\\n"));
    EXPECT_TRUE(status->text().isEmpty()) << qPrintable(status->text());
    // Typing alone emits nothing; Return finishes the edit and must produce exactly one
    // outputsChangedByUi.
    EXPECT_TRUE(emitted.empty()) << "nothing goes out while the field is being typed in";
    QTest::keyClick(format, Qt::Key_Return);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted.back().udp.format, "A{0:u8}B{1:u8}\\n");
    // Changing the format leaves UDP sending off, as it is in the default settings.
    EXPECT_FALSE(emitted.back().udp.enabled);

    auto* send = dialog.outputsPage()->findChildren<QCheckBox*>().at(0);
    // The click lands 8 pixels in from the left at mid-height, on the check box's indicator, and
    // must switch udp.enabled on in a second emission.
    QTest::mouseClick(send, Qt::LeftButton, {}, QPoint(8, send->height() / 2));
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_TRUE(emitted.back().udp.enabled);
    // A problem from the engine's side is shown on the page, and the dialog must stay visible
    // afterwards.
    dialog.outputsPage()->showProblems(
        {QStringLiteral("Rig output: UDP rig.local:4500: cannot "
                        "find rig.local: Name or service not known")});
    shoot(&dialog, QStringLiteral("info_dialog_outputs"));
    EXPECT_TRUE(dialog.isVisible());
}

// The serial device is picked from the system's ports or typed: the list offers them, the stored
// name stays as it was, a picked port and a typed name both reach the engine's side.
TEST(RivelleDialogs, OutputsPageOffersTheSerialPortsAndTakesATypedOne)
{
    application();
    SDK::RigOutputSettings stored;
    // The stored device is one the system list does not offer, so the test checks that it is kept
    // as the combo box's text and is not replaced by the first port.
    stored.serial.device = "/dev/ttyS9";
    OutputsPage page(stored, {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/ttyUSB0"});
    std::vector<SDK::RigOutputSettings> emitted;
    QObject::connect(&page, &OutputsPage::outputsChangedByUi,
                     [&](SDK::RigOutputSettings s) { emitted.push_back(s); });
    // A fixed size gives the page a known width for the clipping checks.
    page.resize(560, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* devices = page.findChild<QComboBox*>(QStringLiteral("serialDevice"));
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->count(), 2);
    EXPECT_EQ(devices->itemText(1), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(devices->currentText(), QStringLiteral("/dev/ttyS9")) << "the stored name stays";
    EXPECT_EQ(page.settings().serial.device, "/dev/ttyS9");

    devices->setFocus();
    // Alt+Down opens the popup. The click then lands on the centre of row 1, the second port, and
    // must emit once with that port.
    QTest::keyClick(devices, Qt::Key_Down, Qt::AltModifier); // the list opens
    QAbstractItemView* list = devices->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted.back().serial.device, "/dev/ttyUSB0");

    QLineEdit* field = devices->lineEdit();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("/dev/ttyAMA0"));
    // Return commits the typed name. That gives one more emission, and the list must still hold
    // only the two system ports.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted.back().serial.device, "/dev/ttyAMA0");
    EXPECT_EQ(devices->count(), 2) << "a typed name is not added to the system's ports";
    shoot(&page, QStringLiteral("outputs_page_devices"));
    expectNothingClipped(&page, QStringLiteral("outputs page"));
}

// The axes page, used like a user does: a click turns an axis round, a typed scale reaches the
// engine's side, and "Reset" brings back the trim that changes nothing.
TEST(RivelleDialogs, AxesPageHandsOnTheTrim)
{
    application();
    SDK::AxisAdjustments axes;
    // Axis 4 starts not inverted, scaled to 80 percent and offset by -250, so later emissions can
    // show that the other axes keep their trim.
    axes.axes[4] = {false, 80, -250};
    InfoDialog dialog(QString(), 0.0, QString(), MotionAsyncLoader::NoResult,
                      IntegrationState::Running, QStringLiteral("VLC"), true, {}, nullptr, {},
                      axes);
    std::vector<SDK::AxisAdjustments> emitted;
    QObject::connect(&dialog, &InfoDialog::axisAdjustmentsChangedByUi,
                     [&](SDK::AxisAdjustments a) { emitted.push_back(a); });
    dialog.findChild<QTabWidget*>()->setCurrentWidget(dialog.axesPage());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto boxes = dialog.axesPage()->findChildren<QCheckBox*>();
    const auto scales = dialog.axesPage()->findChildren<QSpinBox*>();
    // Six check boxes and six spin boxes, indexed below as axes 0 to 5.
    ASSERT_EQ(boxes.size(), 6);
    ASSERT_EQ(scales.size(), 6);
    EXPECT_EQ(scales[4]->value(), 80);

    // Clicking axis 1's box inverts that axis, and the emission must still carry axis 4's offset
    // of -250.
    QTest::mouseClick(boxes[1], Qt::LeftButton, {}, boxes[1]->rect().center());
    ASSERT_FALSE(emitted.empty());
    EXPECT_TRUE(emitted.back().axes[1].invert);
    EXPECT_EQ(emitted.back().axes[4].offset, -250);

    scales[0]->setFocus();
    scales[0]->selectAll();
    // With the old value selected, typing 35 replaces it, and the last emission must hold 35.
    QTest::keyClicks(scales[0], QStringLiteral("35"));
    EXPECT_EQ(emitted.back().axes[0].scalePercent, 35);
    shoot(&dialog, QStringLiteral("info_dialog_axes"));

    auto* reset = dialog.findChild<QPushButton*>(QStringLiteral("axesReset"));
    ASSERT_TRUE(reset);
    // Reset must emit a trim that changes nothing, and it must put axis 4's scale back to 100.
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_TRUE(emitted.back().changeNothing());
    EXPECT_EQ(scales[4]->value(), 100);
}

TEST(RivelleDialogs, WizardPages)
{
    application();
    // The wizard is built with no parent; each show slot then switches the page before the next
    // shot.
    VlcConfigurationDialog wizard;
    shoot(&wizard, QStringLiteral("wizard_start"));
    wizard.showInfoPage();
    shoot(&wizard, QStringLiteral("wizard_info"));
    wizard.showSuccessPage();
    shoot(&wizard, QStringLiteral("wizard_success"));
    wizard.showErrorPage();
    shoot(&wizard, QStringLiteral("wizard_error"));
    wizard.showNothingToDoPage();
    shoot(&wizard, QStringLiteral("wizard_nothing_to_do"));
    // A version that was found but is unsupported, then an empty version, which stands for VLC not
    // being found.
    wizard.showUnsupportedVersionPage(QStringLiteral("3.0.18 (x86)"), supportedVlcVersionTexts());
    shoot(&wizard, QStringLiteral("wizard_unsupported"));
    wizard.showUnsupportedVersionPage(QString(), supportedVlcVersionTexts());
    shoot(&wizard, QStringLiteral("wizard_not_found"));
}

TEST(RivelleDialogs, AboutBoxWithTheSplashBand)
{
    application();
    // Resources are registered first so that the :/ paths below resolve.
    ensureRivelleResources();
    const QPixmap splash(QStringLiteral(":/splash.png"));
    ASSERT_FALSE(splash.isNull());
    // The splash must be at least 445 by 140 pixels, because the about box takes a band 445 wide
    // and 110 high that starts 30 pixels down and so ends at row 140.
    EXPECT_GE(splash.width(), 445);
    EXPECT_GE(splash.height(), 140);
    EXPECT_FALSE(QIcon(QStringLiteral(":/AppIcon.ico")).isNull());
    Ostra::SimpleAboutBox about(splash.copy(0, 30, 445, 110), QStringLiteral(ARVENKO_VERSION_TEXT));
    shoot(&about, QStringLiteral("about_box"));
}

// The files of folder that the open file dialog lets the user pick, once it shows at least
// leastShown of them (the files it filters out may be hidden).
std::map<QString, bool> pickableFiles(QFileDialog* dialog, const QString& folder, int leastShown)
{
    std::map<QString, bool> pickable;
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    // An empty map comes back when the dialog has no Qt list view backed by a QFileSystemModel.
    auto* model = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
    if (!model)
        return pickable;
    QElapsedTimer waited;
    waited.start();
    const QModelIndex root = model->index(folder);
    // The model lists the folder asynchronously, so events are pumped in 50 ms slices until at
    // least leastShown rows exist or 10 seconds pass. One more 100 ms round follows before the
    // rows are read.
    while (model->rowCount(root) < leastShown && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents(QEventLoop::AllEvents, 100);
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex file = model->index(row, 0, root);
        // Filtered files are hidden, or shown disabled, depending on the platform.
        pickable[model->fileName(file)] = (model->flags(file) & Qt::ItemIsEnabled) != 0;
    }
    return pickable;
}

TEST(RivelleDialogs, LoadMotionPathOffersEveryKindOfMotionPath)
{
    application();
    // A temporary QSettings path keeps the stored last folder out of the user's own settings.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString folder = home.filePath(QStringLiteral("movies"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Four kinds of motion path, one of them with a double extension, plus a text file that the
    // dialog must not offer.
    const QStringList files = {QStringLiteral("film.sph"), QStringLiteral("old.mph"),
                               QStringLiteral("film.funscript"),
                               QStringLiteral("film.pitch.funscript"), QStringLiteral("notes.txt")};
    for (const QString& name : files) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The folder is stored as the last one used, so the dialog opens there.
    RivelleSettings::open().setValue(QLatin1String(RivelleSettings::LastFolderPath), folder);

    AppContext context(nullptr, true);
    QString requested;
    QObject::connect(&context, &IRivelleContext::loadMotionPathRequest,
                     [&](const QString& file, qint64) { requested = file; });
    std::map<QString, bool> pickable;
    bool dialogSeen = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    // The dialog is found and driven from a 50 ms timer whose ticks are handled while
    // onLoadMotionPath's dialog is up.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (waited.elapsed() > 10000) // a native dialog we cannot drive: end the test
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* other = qobject_cast<QDialog*>(window))
                        other->reject();
            return;
        }
        poll.stop();
        dialogSeen = true;
        // files.size() - 1 is four: every file except notes.txt must be listed, since a file that
        // is filtered out may be hidden.
        pickable = pickableFiles(dialog, folder, files.size() - 1);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Typing the name and then accepting stands for the user picking the double-extension
        // file.
        if (name)
            name->setText(QStringLiteral("film.pitch.funscript"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll.start(50);
    context.onLoadMotionPath();

    ASSERT_TRUE(dialogSeen) << "no file dialog of Qt's own came up";
    const std::map<QString, bool> expected = {{"film.sph", true},
                                              {"old.mph", true},
                                              {"film.funscript", true},
                                              {"film.pitch.funscript", true},
                                              {"notes.txt", false}};
    // A file counts as offered only if it is listed and enabled, so notes.txt passes whether it is
    // hidden or shown disabled.
    for (const auto& [file, offered] : expected)
        EXPECT_EQ(pickable.count(file) && pickable.at(file), offered) << qPrintable(file);
    // The request must carry the full path inside the chosen folder.
    EXPECT_EQ(requested, folder + QStringLiteral("/film.pitch.funscript"));
}

// The load dialog opens in the folder used last while it exists, otherwise in the user's video
// folder: never in the working folder, which is the program's when started from a menu.
TEST(RivelleDialogs, LoadMotionPathStartsInTheLastFolderOrTheVideoFolder)
{
    application();
    QTemporaryDir home;
    QTemporaryDir program;
    ASSERT_TRUE(home.isValid() && program.isValid());
    const QString videos = home.filePath(QStringLiteral("Videos"));
    const QString last = home.filePath(QStringLiteral("films"));
    ASSERT_TRUE(QDir().mkpath(videos) && QDir().mkpath(last) &&
                QDir().mkpath(program.filePath(QStringLiteral("films"))));
    const QByteArray savedHome = qgetenv("HOME");
    const QString savedFolder = QDir::currentPath();
    // HOME and the working folder are redirected so that the video folder is looked for under the
    // temporary home, and the working folder is program.
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir::setCurrent(program.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());

    const struct
    {
        QVariant stored;
        QString opened;
    } cases[] = {
        {last, last},
        {QVariant(), videos},
        {home.filePath(QStringLiteral("gone")), videos},
        {QStringLiteral("films"), videos}, // relative: would be the program's folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.stored.toString()));
        // An invalid QVariant stands for no stored folder, so the key is removed instead of being
        // set.
        if (c.stored.isValid())
            RivelleSettings::open().setValue(QLatin1String(RivelleSettings::LastFolderPath),
                                             c.stored);
        else
            RivelleSettings::open().remove(QLatin1String(RivelleSettings::LastFolderPath));
        // Each case builds a new context after its setting has been written.
        AppContext context(nullptr, true);
        QString opened;
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog) {
                // The folder is read and the dialog is rejected, so no file is requested.
                opened = dialog->directory().absolutePath();
                dialog->reject();
            } else if (waited.elapsed() > 10000) {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* other = qobject_cast<QDialog*>(window))
                        other->reject();
            }
        });
        poll.start(50);
        context.onLoadMotionPath();
        EXPECT_EQ(opened, c.opened);
    }
    // The working folder and HOME go back to their saved values after the last case.
    QDir::setCurrent(savedFolder);
    qputenv("HOME", savedHome);
}

} // namespace
