// The busy dialog: an endless bar without text, no close or help button.
#include "editor/spinner_dialog.h"

#include <QApplication>
#include <QProgressBar>

#include <gtest/gtest.h>

TEST(SpinnerDialog, BusyBarAndNoWayToCloseIt)
{
    int argc = 1;
    char name[] = "t";
    char* argv[] = {name};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no display needed
    QApplication application(argc, argv);
    SpinnerDialog dialog("Loading motion path...");
    EXPECT_EQ(dialog.message(), "Loading motion path...");
    dialog.setMessage("Saving...");
    EXPECT_EQ(dialog.message(), "Saving...");
    EXPECT_EQ(dialog.progressBar()->maximum(), 0);
    EXPECT_EQ(dialog.progressBar()->minimum(), 0);
    EXPECT_FALSE(dialog.progressBar()->isTextVisible());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    dialog.show();
    EXPECT_TRUE(dialog.isVisible());
}
