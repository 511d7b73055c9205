// Why a player module refuses to work, and that it says so.
#include "player_test_host.h"
#include "vlc_version.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <filesystem>
#include <fstream>

namespace {

// Every Qt message since SetUp, in order; tests look for exact lines or count them.
QStringList g_messages;

void collectMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages.append(message);
}

class ModuleFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        // Routes Qt messages into g_messages until TearDown restores the default handler.
        qInstallMessageHandler(collectMessage);
        // A folder per process holds the registry file the module is pointed at through the
        // environment.
        m_registryDir = std::filesystem::temp_directory_path() /
                        ("strand3_failure_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_registryDir);
        setenv("ARVENKO_REGISTRY_DIR", m_registryDir.c_str(), 1);
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        unsetenv("ARVENKO_REGISTRY_DIR");
        std::filesystem::remove_all(m_registryDir);
    }
    // Each call overwrites the file with a single VLC InstallDir value.
    void setVlcFolder(const std::string& folder)
    {
        std::ofstream(m_registryDir / "registry.ini")
            << "[SOFTWARE\\VideoLAN\\VLC]\nInstallDir = " << folder << "\n";
    }
    // Only a whole message matches, not part of one.
    bool logged(const QString& text) const { return g_messages.contains(text); }

    std::filesystem::path m_registryDir;
};

TEST_F(ModuleFailure, ModuleWithoutTheFactoryExportIsRefused)
{
    std::string error;
    // Both failures must fill error, and the test expects exactly one Qt message for each.
    EXPECT_EQ(PlayerModule::resolveFactory(FIXTURE_DIR "/no_factory_module.so", "Create", error),
              nullptr);
    EXPECT_NE(error.find("Create"), std::string::npos) << error;
    EXPECT_EQ(PlayerModule::resolveFactory(FIXTURE_DIR "/missing_module.so", "Create", error),
              nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(g_messages.size(), 2);
}

TEST_F(ModuleFailure, ModuleBuiltForAnotherContractIsRefusedAndOursAreAccepted)
{
    std::string error;
    EXPECT_EQ(
        PlayerModule::resolveFactory(FIXTURE_DIR "/wrong_contract_module.so", "Create", error),
        nullptr);
    EXPECT_NE(error.find("contract 999"), std::string::npos) << error;
    // A module from the build's own module folder passes the contract check and gives a factory.
    EXPECT_NE(PlayerModule::resolveFactory(PLAYER_MODULE_DIR "/Hush64.so", "Create", error),
              nullptr)
        << error;
}

TEST_F(ModuleFailure, VlcFolderWithoutLibVlcGivesNoPlayer)
{
    // The folder holds only registry.ini.
    setVlcFolder(m_registryDir.string()); // a folder without any VLC
    EXPECT_EQ(player_test::createPlayer("Strand3_64"), nullptr);
    EXPECT_TRUE(logged("VLC seems to be not installed, version not found"))
        << g_messages.join('\n').toStdString();
}

TEST_F(ModuleFailure, UnsupportedVlcVersionGivesNoPlayer)
{
    setVlcFolder(FIXTURE_DIR "/vlc_3_0_17"); // the folder's value is trimmed
    EXPECT_EQ(player_test::createPlayer("Strand3_64"), nullptr);
    EXPECT_TRUE(logged("Installed VLC version is not supported 3.0.17 (x64)"))
        << g_messages.join('\n').toStdString();
}

TEST_F(ModuleFailure, VlcWithoutAFunctionGivesNoPlayer)
{
    setVlcFolder(FIXTURE_DIR "/vlc_3_0_20_incomplete");
    EXPECT_EQ(player_test::createPlayer("Strand3_64"), nullptr);
    EXPECT_TRUE(logged("Failed to resolve libvlc_new")) << g_messages.join('\n').toStdString();
}

// Parsing keeps three numbers and drops a fourth and any name. The bitness picks the suffix and
// changes which versions are supported. Text with fewer than three numbers, a part too large, or
// no number at all parses to not found.
TEST(VlcVersionCheck, AcceptsTheListedVersionsAndLater64BitVlc3)
{
    const struct
    {
        const char* text;
        std::uint32_t is64Bit;
        const char* expectedText; // "" when not parsable
        bool supported;
    } cases[] = {
        {"3.0.18 Vetinari", 1, "3.0.18 (x64)", true},
        {"3.0.20.0", 1, "3.0.20 (x64)", true},
        {"3.0.24 Vetinari", 1, "3.0.24 (x64)", true},
        {"2.2.8", 0, "2.2.8 (x86)", true},
        {"3.0.18 Vetinari", 0, "3.0.18 (x86)", false},
        {"2.2.8", 1, "2.2.8 (x64)", false},
        {"3.0.17", 1, "3.0.17 (x64)", false},
        {"3.0.20.1", 1, "3.0.20 (x64)", true},
        {"4.0.0-dev Otto Chriek", 1, "4.0.0 (x64)", false},
        {"3.0", 1, "", false},
        {"3.0.70000", 1, "", false},
        {"three", 1, "", false},
        {"", 1, "", false},
    };
    for (const auto& c : cases) {
        const VlcVersion version = parseVlcVersion(c.text, c.is64Bit);
        EXPECT_EQ(isSupportedVlcVersion(version), c.supported) << c.text;
        // An empty expected text marks a case that must parse to not found.
        if (*c.expectedText)
            EXPECT_EQ(vlcVersionText(version).toStdString(), c.expectedText) << c.text;
        else
            EXPECT_TRUE(version.isNotFound()) << c.text;
    }
    // A null text parses to not found as well.
    EXPECT_TRUE(parseVlcVersion(nullptr, 1).isNotFound());
}

} // namespace
