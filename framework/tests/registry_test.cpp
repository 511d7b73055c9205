/*
 * The fixture points ARVENKO_REGISTRY_DIR at a temporary folder of this process, and Registry then
 * reads registry.ini from that folder. The first test writes one file and reads sections through
 * both roots. It checks case-insensitive section and value names, trimmed plain text, kept quoted
 * spaces, and numbers in hex and decimal form. A malformed dword value must be typed Other. The
 * second test checks that a missing path, a FIFO, a folder or a file over 1 MiB yields no value.
 */
#include "ostra/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps parallel test runs from sharing one file.
        m_dir = std::filesystem::temp_directory_path() /
                ("registry_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        // Overwrite flag 1 replaces any value already in the environment, so the real
        // configuration is never read.
        setenv("ARVENKO_REGISTRY_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ARVENKO_REGISTRY_DIR");
        std::filesystem::remove_all(m_dir);
    }
    // The temporary ofstream is flushed and closed at the end of the statement, before any read,
    // and it truncates what an earlier write left.
    void write(const std::string& text) { std::ofstream(m_dir / "registry.ini") << text; }

    std::filesystem::path m_dir;
};

TEST_F(RegistryTest, ReadsStringsAndDWordsBySectionIgnoringCase)
{
    // The first header differs in case from the lookup path. The spaces around '=' and after the
    // value must be trimmed.
    write("; comment\n"
          "[SOFTWARE\\Arvenko\\Rivelle]\n"
          "InstallationPath = /opt/arvenko/rivelle \n"
          "[Software\\Arvenko\\Rivelle_VLC_Plugin]\n"
          "LogLevel=dword:0000000a\n"
          "Quoted=\"  spaced  \"\n"
          "Decimal=42\n"
          "Broken=dword:zz\n");
    using Ostra::Registry;
    using Ostra::RegistryRoot;
    std::string text;
    ASSERT_TRUE(Registry::readText(RegistryRoot::LocalMachine, "Software\\Arvenko\\Rivelle",
                                   "installationpath", text));
    EXPECT_EQ(text, "/opt/arvenko/rivelle");

    std::uint32_t level = 0;
    ASSERT_TRUE(Registry::readDWord(RegistryRoot::CurrentUser,
                                    "Software\\Arvenko\\Rivelle_VLC_Plugin", "LogLevel", level));
    // dword:0000000a is hex, giving 10. readText on the same value renders it as decimal "10".
    EXPECT_EQ(level, 10u);
    ASSERT_TRUE(Registry::readText(RegistryRoot::CurrentUser,
                                   "Software\\Arvenko\\Rivelle_VLC_Plugin", "LogLevel", text));
    EXPECT_EQ(text, "10");
    ASSERT_TRUE(Registry::readText(RegistryRoot::CurrentUser,
                                   "Software\\Arvenko\\Rivelle_VLC_Plugin", "Quoted", text));
    // Quotes preserve the leading and trailing spaces that unquoted values lose.
    EXPECT_EQ(text, "  spaced  ");
    ASSERT_TRUE(Registry::readDWord(RegistryRoot::CurrentUser,
                                    "Software\\Arvenko\\Rivelle_VLC_Plugin", "Decimal", level));
    EXPECT_EQ(level, 42u);

    // dword:zz does not parse, yet the value is still found, with type Other.
    EXPECT_EQ(
        Registry::read(RegistryRoot::CurrentUser, "Software\\Arvenko\\Rivelle_VLC_Plugin", "Broken")
            .type,
        Ostra::RegistryValue::Type::Other);
    // A path read as text cannot be read as a dword.
    EXPECT_FALSE(Registry::readDWord(RegistryRoot::CurrentUser, "Software\\Arvenko\\Rivelle",
                                     "InstallationPath", level));
    EXPECT_FALSE(
        Registry::read(RegistryRoot::CurrentUser, "Software\\Arvenko\\Other", "LogLevel").found());
}

// Missing, a FIFO (once blocked the program's start for ever), a folder, or too large: no value.
TEST_F(RegistryTest, NoValueFromWhatIsNoReadableFile)
{
    const std::string file = (m_dir / "registry.ini").string();
    // 1<<20 semicolons form a comment of 1048576 bytes. Together with the 8 header bytes the file
    // exceeds 1 MiB while its section stays valid, so only the size can cause the empty result.
    const std::string bigSection = "[A]\nB=1\n" + std::string(std::size_t(1) << 20, ';');
    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"missing", [] {}},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
        {"folder", [&] { std::filesystem::create_directory(file); }},
        {"over 1 MiB", [&] { write(bigSection); }},
    };
    for (const Case& c : cases) {
        // Clears whatever the previous case left at that path, be it a file, FIFO or folder.
        std::filesystem::remove_all(file);
        c.make();
        EXPECT_FALSE(Ostra::Registry::read(Ostra::RegistryRoot::LocalMachine, "A", "B").found())
            << c.name;
    }
}

} // namespace
