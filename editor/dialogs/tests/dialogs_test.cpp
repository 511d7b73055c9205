// The dialogs driven as a user would (keys into spin boxes, clicks on check boxes), with a
// screenshot of each.
#include "duration_dialog.h"
#include "effect_dialog.h"
#include "recorder_configuration_dialog.h"
#include "recorder_configuration_widgets.h"
#include "recorder_list_dialog.h"
#include "recovery_dialog.h"
#include "tracks_configuration_dialog.h"

#include "editor/effect_producer.h"
#include "gui_test_support.h"
#include "plot_legends.h"
#include "virtual_joystick.h"

#include "editor/editor_settings.h"
#include "ostra/joystick.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// Types a value into a spin box the way a user does: select all, type, Enter.
void typeInto(QSpinBox* box, int value)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Enter);
}

QList<QSpinBox*> spinBoxes(QWidget* dialog)
{
    // The tests index these by position, in the order findChildren returns them.
    return dialog->findChildren<QSpinBox*>();
}

class Dialogs : public ::testing::Test
{
protected:
    GuiTest::ApplicationFirst m_application;
};

} // namespace

TEST_F(Dialogs, DurationDialogAddsItsFieldsCapsAtFiveHoursAndWarnsWhenShorter)
{
    // Each case is typed field by field into a fresh dialog; 5:59:59.999 would be 21599999 ms, but
    // the dialog caps it at 18000000, five hours.
    const struct
    {
        int hours, minutes, seconds, milliseconds;
        int expectedMs;
        bool warns;
    } cases[] = {
        {0, 1, 30, 500, 90500, false},
        {0, 0, 59, 999, 59999, true},
        {2, 0, 0, 0, 7200000, false},
        {5, 59, 59, 999, 18000000, false}, // five hours admit nothing more
    };
    for (const auto& c : cases) {
        // Started at one minute, so only the 59.999 s case is shorter and expected to warn.
        DurationDialog dialog(QStringLiteral("Set motion path duration"), 60000);
        dialog.show();
        const QList<QSpinBox*> boxes = spinBoxes(&dialog);
        ASSERT_EQ(boxes.size(), 4);
        typeInto(boxes[0], c.hours);
        typeInto(boxes[1], c.minutes);
        typeInto(boxes[2], c.seconds);
        typeInto(boxes[3], c.milliseconds);
        EXPECT_EQ(dialog.duration(), c.expectedMs)
            << c.hours << ":" << c.minutes << ":" << c.seconds;
        EXPECT_EQ(!dialog.warning().isEmpty(), c.warns) << c.expectedMs;
        if (c.warns) {
            // Text fit and screenshot are checked only in the warning case, while the warning text
            // is shown.
            GuiTest::expectTextsFit(&dialog, QStringLiteral("duration dialog"));
            GuiTest::shoot(&dialog, QStringLiteral("duration_dialog_warning"));
        }
    }
}

TEST_F(Dialogs, TracksDialogKeepsOneTrackChecked)
{
    // Tracks 0 and 6 start checked; box 6, the last of the seven, is the triggers track.
    TracksConfigurationDialog dialog({0, 6});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    GuiTest::shoot(&dialog, QStringLiteral("tracks_dialog"));
    QList<QCheckBox*> boxes = dialog.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 7);
    QTest::keyClick(boxes[6], Qt::Key_Space); // triggers off: track 0 stays
    EXPECT_EQ(dialog.checkedTracks(), std::vector<int>{0});

    // Unchecking the last one is refused with a warning, which the user closes.
    bool warned = false;
    // Registered before the click, because the warning is modal and the key click below returns
    // only once it is closed.
    GuiTest::whenModal<QMessageBox>([&](QMessageBox* box) {
        warned = box->text() == QStringLiteral("You need to have at least one track enabled.");
        QTest::keyClick(box, Qt::Key_Enter);
    });
    // Unchecking track 0 would leave no track, so it must be refused.
    QTest::keyClick(boxes[0], Qt::Key_Space);
    EXPECT_TRUE(warned);
    EXPECT_EQ(dialog.checkedTracks(), std::vector<int>{0});
}

TEST_F(Dialogs, RecorderListAndEffectDialogsShowTheirChoices)
{
    RecorderListDialog devices(
        [] {
            return QVector<Ostra::JoystickDeviceInfo>{
                {QStringLiteral("{0300a1b2-0000-0000-0000-000000000000}"),
                 QStringLiteral("Flight Stick")},
                {QStringLiteral("XI:0"), QStringLiteral("XInput Controller #1")}};
        },
        QStringLiteral("XI:0"));
    devices.show();
    // The preselected row is the one matching the given identifier, not the first.
    EXPECT_EQ(devices.selectedIdentifier(), QStringLiteral("XI:0"));
    GuiTest::shoot(&devices, QStringLiteral("recorder_list_dialog"));

    const QMap<int, QString> names{{EffectProducer::Smooth, QStringLiteral("Smooth")},
                                   {EffectProducer::Vibration, QStringLiteral("Vibration")},
                                   {EffectProducer::Custom, QStringLiteral("Custom effect")}};
    // Built with tracks 0, 1, 2 and 6 and track 1 chosen; the selection must come back as only
    // track 1.
    EffectDialog effects(names, {0, 1, 2, 6}, {1});
    effects.show();
    EXPECT_EQ(effects.selectedTracks(), std::vector<int>{1})
        << "the clicked row's track, never the triggers";
    GuiTest::expectTextsFit(&effects, QStringLiteral("effect dialog"));
    GuiTest::shoot(&effects, QStringLiteral("effect_dialog"));
}

TEST_F(Dialogs, RecorderListSaysWhenNoJoystickIsFoundAndRefreshFindsOnePluggedInLater)
{
    QVector<Ostra::JoystickDeviceInfo> attached;
    // The lister reads `attached` by reference, so changing it later changes what Refresh finds.
    RecorderListDialog dialog([&attached] { return attached; }, QString());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QListWidget*>();
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QPushButton* refresh = nullptr;
    for (QAbstractButton* button : buttons->buttons()) {
        if (button->text() == QStringLiteral("Refresh"))
            refresh = qobject_cast<QPushButton*>(button);
    }
    ASSERT_NE(refresh, nullptr);
    // Only the note line is listed while nothing is attached.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("No joysticks found"));
    // The note is no device: clicking it chooses nothing and OK stays off.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.selectedIdentifier().isEmpty());
    EXPECT_FALSE(buttons->button(QDialogButtonBox::Ok)->isEnabled());
    GuiTest::expectTextsFit(&dialog, QStringLiteral("empty recorder list"));
    GuiTest::shoot(&dialog, QStringLiteral("recorder_list_dialog_empty"));

    // A device plugged in after the dialog opened; Refresh must list it and, as the only one,
    // select it.
    attached = {{QStringLiteral("XI:1"), QStringLiteral("XInput Controller #2")}};
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("XInput Controller #2"));
    EXPECT_EQ(dialog.selectedIdentifier(), QStringLiteral("XI:1"));
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Ok)->isEnabled());
}

TEST_F(Dialogs, RecorderConfigurationStoresWhatTheUserSetAndCapturesAButton)
{
    TestSupport::VirtualJoystick stick(TestSupport::VirtualJoystick::Kind::Joystick,
                                       "Configuration Stick");
    ASSERT_TRUE(stick.ok());
    // The virtual stick is found among the attached devices by its display name; its identifier
    // opens the device handed to the dialog.
    QString identifier;
    for (const Ostra::JoystickDeviceInfo& device : Ostra::Joystick::devices()) {
        if (device.second == QLatin1String("Configuration Stick"))
            identifier = device.first;
    }
    ASSERT_FALSE(identifier.isEmpty());

    registerRoutineConfigurationMetaTypes();
    TrackRoutineConfiguration configuration;
    // Tracks 0 and 1 start on inputs 0 and 1, unmirrored, without dead zone; track 3 is never set
    // and so shows "None"; all eight trigger channels start unassigned.
    configuration.setRecord(0, {0, 1, 0});
    configuration.setRecord(1, {1, 1, 0});
    configuration.setButtons(std::vector<int>(8, -1));
    RecorderConfigurationDialog dialog(configuration,
                                       std::make_unique<Ostra::Joystick>(identifier));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // Track 0 mirrored with a 10 % dead zone; track 1 from Z with all of the axis dead (kept
    // just below full scale, where the axis would have nothing left).
    const QList<QCheckBox*> mirrored = dialog.findChildren<QCheckBox*>();
    const QList<QSpinBox*> deadZones = dialog.findChildren<QSpinBox*>();
    const QList<QComboBox*> inputs = dialog.findChildren<QComboBox*>();
    // One check box and one combo box per movement track, six of each.
    ASSERT_EQ(mirrored.size(), 6);
    ASSERT_EQ(inputs.size(), 6);
    QTest::keyClick(mirrored[0], Qt::Key_Space);
    // 10 % is stored as 3276; 100 % as 32766, clamped just below full scale.
    typeInto(deadZones[0], 10);
    typeInto(deadZones[1], 100);
    inputs[1]->setFocus();
    // Track 1 starts on item 1; one step down is item 2, Z.
    QTest::keyClick(inputs[1], Qt::Key_Down); // Y -> Z
    EXPECT_EQ(inputs[1]->currentText(), QStringLiteral("Z axis"));
    EXPECT_EQ(inputs[3]->currentText(), QStringLiteral("None")) << "no input chosen";
    // Item 3 confirms the entries follow the input numbers.
    EXPECT_EQ(inputs[3]->itemText(3), QStringLiteral("X rotation"));
    // Track 2 from X as well: one axis may drive two tracks, track 0 keeps it.
    inputs[2]->setFocus();
    // Home selects item 0 for track 2 while track 0 keeps the same input.
    QTest::keyClick(inputs[2], Qt::Key_Home);
    EXPECT_EQ(inputs[2]->currentData().toInt(), 0);
    EXPECT_EQ(inputs[0]->currentData().toInt(), 0);

    // The live bars of tracks 0 and 2 follow X.
    stick.setAxis(0, 32767);
    // Bars 0 and 2 both read input 0; the wait is needed because states arrive from the reading
    // thread, not at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<AxisPlotWidget*> bars = dialog.findChildren<AxisPlotWidget*>();
            return bars[0]->value() > 30000 && bars[2]->value() > 30000;
        },
        3000));

    // Channel 1's button: Configure, then the stick's button 5, then OK.
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    QPushButton* configure = nullptr;
    for (QPushButton* button : buttons) {
        if (button->text() == QStringLiteral("Configure") &&
            button->property("channel").toInt() == 1)
            configure = button;
    }
    ASSERT_NE(configure, nullptr);
    bool captured = false;
    // The capture dialog is modal, so it is driven from this handler once it opens; the click
    // below returns only after it closes.
    GuiTest::whenModal<TriggerCfgDialog>([&](TriggerCfgDialog* capture) {
        QTest::qWait(100); // the first state is the reference
        stick.setButton(5, true);
        // The press comes after the reference state was taken, so it shows up as a change to
        // button 5.
        captured = QTest::qWaitFor([capture] { return capture->button() == 5; }, 3000);
        GuiTest::shoot(capture, QStringLiteral("dialog_trigger_capture"));
        // Return presses the default OK, keeping button 5 for channel 1.
        QTest::keyClick(capture, Qt::Key_Return);
    });
    QTest::mouseClick(configure, Qt::LeftButton);
    EXPECT_TRUE(captured);
    GuiTest::expectTextsFit(&dialog, QStringLiteral("recorder configuration"));
    GuiTest::shoot(&dialog, QStringLiteral("dialog_recorder_configuration"));

    QDialogButtonBox* box = dialog.findChild<QDialogButtonBox*>();
    // OK writes both panels' settings; they are then read back from the stored settings.
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Track 0 mirrored with 3276; track 1 on input 2 with 32766; track 2 on input 0; track 3
    // untouched on input 8, the "None" entry.
    const struct
    {
        int track, input, direction;
        std::uint32_t deadZone;
    } expected[] = {{0, 0, -1, 3276}, {1, 2, 1, 32766}, {2, 0, 1, 0}, {3, 8, 1, 0}};
    TrackRoutineConfiguration reloaded;
    reloaded.load(*EditorSettings::open());
    for (const auto& e : expected) {
        // Each record is checked both in the object given to the dialog and in one loaded fresh
        // from the settings.
        for (const MovementTrackRoutineConfiguration* c :
             {static_cast<MovementTrackRoutineConfiguration*>(&configuration),
              static_cast<MovementTrackRoutineConfiguration*>(&reloaded)}) {
            EXPECT_EQ(c->inputAxis(e.track), e.input) << e.track;
            EXPECT_EQ(c->direction(e.track), e.direction) << e.track;
            EXPECT_EQ(c->deadZone(e.track), e.deadZone) << e.track;
        }
    }
    // Only channel 1 changed; the other seven stay -1.
    EXPECT_EQ(reloaded.buttons(), (std::vector<int>{-1, 5, -1, -1, -1, -1, -1, -1}));
}

// The recovery offer names each copy (its file, or "Untitled" with the video's name), Discard
// deletes the chosen one through the callback, Restore hands back the one chosen.
TEST_F(Dialogs, RecoveryOfferNamesCopiesDiscardsAndRestores)
{
    RecoveryCopy saved;
    saved.id = QStringLiteral("a");
    saved.note.originalFile = QStringLiteral("/work/ride.sph");
    saved.writtenAt = QDateTime(QDate(2026, 12, 13), QTime(14, 5));
    // 3723000 ms is 1 h 2 min 3 s, shown as 1:02:03.
    saved.durationMs = 3723000;
    RecoveryCopy untitled = saved;
    untitled.id = QStringLiteral("b");
    untitled.note = RecoveryNote{QString(), QStringLiteral("/films/ride.mp4")};
    RecoveryCopy bare = saved;
    // No file names at all, so the title is plain "Untitled"; this copy is never put in the
    // dialog.
    bare.note = RecoveryNote{};
    EXPECT_EQ(RecoveryDialog::copyLine(saved),
              QStringLiteral("ride.sph \u2014 written 2026-12-13 14:05 \u2014 1:02:03"));
    EXPECT_EQ(RecoveryDialog::copyTitle(untitled), QStringLiteral("Untitled (ride.mp4)"));
    EXPECT_EQ(RecoveryDialog::copyTitle(bare), QStringLiteral("Untitled"));

    QStringList discarded;
    // The saved copy is row 0 and the untitled one row 1; the one damaged name makes the note
    // appear.
    RecoveryDialog dialog({saved, untitled}, {QStringLiteral("old.sph")},
                          [&discarded](const RecoveryCopy& copy) { discarded.append(copy.id); });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 1) << "the newest is preselected";
    EXPECT_NE(dialog.findChild<QLabel*>(QStringLiteral("damagedNote")), nullptr);
    GuiTest::shoot(&dialog, QStringLiteral("dialog_recovery"));
    const auto button = [&dialog](const QString& text) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        // Null when no button has that text.
        return static_cast<QPushButton*>(nullptr);
    };
    // Row 0, copy "a", is chosen and discarded through the callback.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(button(QStringLiteral("Discard")), Qt::LeftButton);
    EXPECT_EQ(discarded, QStringList{QStringLiteral("a")});
    ASSERT_EQ(list->count(), 1);
    // The one remaining row is copy "b"; Restore accepts with it chosen.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(button(QStringLiteral("Restore")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_NE(dialog.chosen(), nullptr);
    EXPECT_EQ(dialog.chosen()->id, QStringLiteral("b"));
}
