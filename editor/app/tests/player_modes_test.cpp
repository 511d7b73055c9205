// The mode table as the command line, the selection dialog and the module loader see it.
#include "editor/player_modes.h"
#include "module_signature.h"
#include "players/player_module.h"

#include <gtest/gtest.h>

// Mode names match only exactly, with case and spaces counted. "Video_Libvlc3" and "video_libvlc3
// " both fall to 7, and so do an empty name and an unknown one. "MOTION_ONLY" gets 7 only because
// every unmatched name does.
TEST(PlayerModes, NamesSelectTheirModeAndAnythingElseSelectsMotionOnly)
{
    const struct
    {
        const char* name;
        int mode;
    } cases[] = {
        {"video_wmf", 0},
        {"video_libav_sw", 1},
        {"video_libav_hw", 2},
        {"video_libvlc4_gl", 4},
        {"video_libvlc4_hwnd", 5},
        {"video_libvlc3", 6},
        {"motion_only", 7},
        {"MOTION_ONLY", 7},
        {"Video_Libvlc3", 7},
        {"", 7},
        {"vr", 7},
        {"video_libvlc3 ", 7},
    };
    // Each failure is reported with the name that caused it, so one run shows every mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(playerModeFromName(QString::fromLatin1(c.name)), c.mode) << c.name;
}

// Modes 1, 2 and 3 share one module and differ only in the factory they export. Modes 4 and 5
// share another in the same way.
TEST(PlayerModes, ModulesExportsAndOfferedEngines)
{
    const struct
    {
        int mode;
        const char* module;
        const char* factory;
    } cases[] = {
        {0, "Loom64", "Create"},       {1, "Plexa64", "CreateSw"},
        {2, "Plexa64", "CreateHw"},    {3, "Plexa64", "CreateHwVr"},
        {4, "Strand4_64", "CreateGL"}, {5, "Strand4_64", "CreateHWND"},
        {6, "Strand3_64", "Create"},   {7, "Hush64", "Create"},
    };
    for (const auto& c : cases) {
        const PlayerModeInfo* info = playerModeInfo(c.mode);
        ASSERT_NE(info, nullptr) << c.mode;
        EXPECT_STREQ(info->moduleName, c.module);
        EXPECT_STREQ(info->factoryExport, c.factory);
    }
    EXPECT_EQ(playerModeInfo(-1), nullptr);
    EXPECT_EQ(playerModeInfo(8), nullptr);

    // The offered order is the dialog's order, not numeric: 0, 6, 1, 2, 3, 7. Modes 4 and 5 are in
    // the table but are not offered, and mode 4 has no caption.
    EXPECT_EQ(offeredPlayerModes(), (QVector<int>{0, 6, 1, 2, 3, 7}));
    EXPECT_EQ(playerModeCaption(0), QStringLiteral("Qt Multimedia (GStreamer)"));
    EXPECT_EQ(playerModeCaption(6), QStringLiteral("VLC 3"));
    EXPECT_TRUE(playerModeCaption(4).isEmpty());
    EXPECT_EQ(listedPlayerModeNames(),
              QStringLiteral("video_wmf video_libav_sw video_libav_hw video_libvlc3 motion_only"));
}

// What the table names exists: each module is built beside the program, signed by a trusted
// key, and exports the factory its modes ask for.
TEST(PlayerModes, EveryModuleOfTheTableIsBuiltSignedAndExportsItsFactory)
{
    // The factory is resolved from the ModuleFile the check filled in, not from the path again. An
    // ASSERT inside the loop ends the test at the first module that is not trusted.
    const ModuleSignatureCheck check = ModuleSignatureCheck::builtIn();
    for (const PlayerModeInfo& info : playerModeTable()) {
        // Tags every failure below with the mode of the table entry being checked.
        SCOPED_TRACE(info.mode);
        const std::string file =
            std::string(PLAYER_MODULE_DIR) + "/" + PlayerModule::fileName(info.moduleName);
        ModuleFile module;
        ASSERT_EQ(check.check(file, module), ModuleSignatureResult::Trusted) << file;
        std::string error;
        EXPECT_NE(PlayerModule::resolveFactory(module, info.factoryExport, error), nullptr)
            << info.factoryExport << ": " << error;
    }
}
