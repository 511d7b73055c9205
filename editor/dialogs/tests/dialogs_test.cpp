// The dialogs driven as a user would (keys into spin boxes, clicks on check boxes), with a
// screenshot of each.
#include "duration_dialog.h"
#include "effect_dialog.h"
#include "recorder_list_dialog.h"
#include "tracks_configuration_dialog.h"

#include "editor/effect_producer.h"
#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMessageBox>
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
            GuiTest::expectTextsFit(&dialog, QStringLiteral("duration dialog"));
            GuiTest::shoot(&dialog, QStringLiteral("duration_dialog_warning"));
        }
    }
}

TEST_F(Dialogs, TracksDialogKeepsOneTrackChecked)
{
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
    QTimer::singleShot(200, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warned = box->text() == QStringLiteral("You need to have at least one track enabled.");
            QTest::keyClick(box, Qt::Key_Enter);
        }
    });
    QTest::keyClick(boxes[0], Qt::Key_Space);
    EXPECT_TRUE(warned);
    EXPECT_EQ(dialog.checkedTracks(), std::vector<int>{0});
}

TEST_F(Dialogs, RecorderListAndEffectDialogsShowTheirChoices)
{
    RecorderListDialog devices(
        {{QStringLiteral("{0300a1b2-0000-0000-0000-000000000000}"), QStringLiteral("Flight Stick")},
         {QStringLiteral("XI:0"), QStringLiteral("XInput Controller #1")}},
        QStringLiteral("XI:0"));
    devices.show();
    EXPECT_EQ(devices.selectedIdentifier(), QStringLiteral("XI:0"));
    GuiTest::shoot(&devices, QStringLiteral("recorder_list_dialog"));

    const QMap<int, QString> names{{EffectProducer::Smooth, QStringLiteral("Smooth")},
                                   {EffectProducer::Vibration, QStringLiteral("Vibration")},
                                   {EffectProducer::Custom, QStringLiteral("Custom effect")}};
    EffectDialog effects(names, {0, 1, 2, 6}, {1});
    effects.show();
    EXPECT_EQ(effects.selectedTracks(), std::vector<int>{1})
        << "the clicked row's track, never the triggers";
    GuiTest::expectTextsFit(&effects, QStringLiteral("effect dialog"));
    GuiTest::shoot(&effects, QStringLiteral("effect_dialog"));
}
