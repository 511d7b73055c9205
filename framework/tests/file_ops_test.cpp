// The file operations every system must do alike: a save replaces the old file whole or leaves
// it untouched, copies never overwrite, and only regular files are opened for reading.
#include "ostra/file_ops.h"

#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// Each test gets its own temporary folder. path joins a name onto it; contents and write handle
// whole files in binary mode, so bytes compare exactly.
class FileOpsTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return (m_folder / name).string(); }
    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const std::string& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    // The writer callback writes the text into the stream that saveFileSafely hands it, then
    // returns succeed. Returning false stands for a writer that fails partway.
    static bool save(const std::string& file, const std::string& text, bool succeed,
                     std::string& error)
    {
        return Ostra::saveFileSafely(
            file,
            [&](std::FILE* out) {
                std::fwrite(text.data(), 1, text.size(), out);
                return succeed;
            },
            error);
    }

    TestSupport::TemporaryFolder m_temporary{"file_ops"};
    const fs::path m_folder = m_temporary.path();
};

TEST_F(FileOpsTest, SaveReplacesTheFileWholeOrLeavesItUntouched)
{
    const std::string file = path("motion.path");
    std::string error;
    ASSERT_TRUE(save(file, "first", true, error)) << error; // a new file
    // A stale ".tmp" beside the target, as an interrupted save would leave, must not block the
    // next save, and it is gone afterwards.
    write(file + ".tmp", "left over from an interrupted save");
    ASSERT_TRUE(save(file, "second", true, error)) << error;
    EXPECT_EQ(contents(file), "second");
    EXPECT_FALSE(fs::exists(file + ".tmp"));

    // The failed writer has already put "half" into the temporary file. The target still holds
    // "second", no temporary file stays behind, and the error text is filled in.
    EXPECT_FALSE(save(file, "half", false, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(contents(file), "second");
    EXPECT_FALSE(fs::exists(file + ".tmp"));

    fs::create_directories(path("folder"));
    // A folder as the target is refused with the fixed message "not a regular file".
    EXPECT_FALSE(save(path("folder"), "x", true, error));
    EXPECT_EQ(error, "not a regular file");
}

TEST_F(FileOpsTest, CopiesAndLinksNeverOverwriteButReplaceDoes)
{
    write(path("a"), "old");
    write(path("b"), "other");
    // Copy and link both refuse an existing target and leave it alone. replaceFile, by contrast,
    // moves b over a: a then holds b's text and b is gone.
    EXPECT_FALSE(Ostra::copyFileNoOverwrite(path("a"), path("b")));
    EXPECT_FALSE(Ostra::linkFileNoOverwrite(path("a"), path("b")));
    EXPECT_EQ(contents(path("b")), "other");
    ASSERT_TRUE(Ostra::copyFileNoOverwrite(path("a"), path("copy")));
    EXPECT_EQ(contents(path("copy")), "old");

    ASSERT_TRUE(Ostra::replaceFile(path("b"), path("a")));
    EXPECT_EQ(contents(path("a")), "other");
    EXPECT_FALSE(fs::exists(path("b")));
}

TEST_F(FileOpsTest, OpensOnlyRegularFilesForReading)
{
    write(path("data"), "12345");
    std::string error;
    std::FILE* file = Ostra::openRegularFile(path("data"), error);
    ASSERT_NE(file, nullptr) << error;
    // openFileSize reports the open file's size in bytes: 5 for "12345".
    EXPECT_EQ(Ostra::openFileSize(file), 5);
    std::fclose(file);

    fs::create_directories(path("folder"));
    // A folder and a missing file both give null. The folder gets the fixed message; the missing
    // file gets a non-empty reason from the system.
    EXPECT_EQ(Ostra::openRegularFile(path("folder"), error), nullptr);
    EXPECT_EQ(error, "not a regular file");
    EXPECT_EQ(Ostra::openRegularFile(path("missing"), error), nullptr);
    EXPECT_FALSE(error.empty());
}
