// The busy dialog: an endless bar without text, no close or help button.
#include "editor/spinner_dialog.h"

#include <QApplication>
#include <QProgressBar>

#include <gtest/gtest.h>

TEST(SpinnerDialog, BusyBarAndNoWayToCloseIt)
{
    static int argc = 1;
    static char name[] = "t";
    static char* argv[] = {name};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no display needed
    // Kept for the process: the offscreen platform does not free its screen when the
    // application object goes.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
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
