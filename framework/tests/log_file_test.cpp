/*
 * Checks LogFile. It covers rotation when the file exceeds 10485760 bytes, both at start and while
 * running. It also covers keeping five older generations, holding back floods of repeated lines,
 * level zero, and the stamped line format. Finally it covers the process-wide log from createLog.
 * Each test points the log folder at a fresh TemporaryLogHome and reads the file back once the
 * LogFile is gone, since the footer is written at destruction.
 */
#include "ostra/log.h"

#include "log_fixture.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

namespace fs = std::filesystem;
using Ostra::LogLevel;
using TestSupport::TemporaryLogHome;

// A log file of exactly size bytes whose first line names it.
void makeLog(const fs::path& path, const std::string& marker, std::uintmax_t size)
{
    // resize_file pads with zero bytes after the marker line, so the first line still names the
    // file while the size is exact.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << marker << "\n";
    fs::resize_file(path, size);
}

std::string firstLine(const fs::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

TEST(LogFileTest, RotatesOnlyAboveTenMebibytes)
{
    struct Case
    {
        std::uintmax_t size;
        bool rotates;
    };
    // The two sizes straddle the limit. Exactly 10485760 bytes stays, one byte more rotates, so
    // rotation happens only above the limit, not at it.
    for (const Case& c : {Case{10485760, false}, Case{10485761, true}}) {
        TemporaryLogHome home;
        const fs::path path = home.logPath("Rotation");
        makeLog(path, "old", c.size);
        {
            // No header: any line would take the file above the limit and rotate it.
            Ostra::LogFile log("Rotation", Ostra::LogOptions{0, "", false, 0});
        }
        EXPECT_EQ(fs::exists(path.string() + ".bak"), c.rotates) << c.size;
        if (c.rotates) {
            // The old file moves to ".bak" whole, keeping its size and first line, and a new file
            // starts under the original name.
            EXPECT_EQ(fs::file_size(path.string() + ".bak"), c.size);
            EXPECT_NE(firstLine(path), "old");
        } else {
            EXPECT_EQ(fs::file_size(path), c.size); // kept
            EXPECT_EQ(firstLine(path), "old");
        }
    }
}

// A log that grows while the program runs rotates as soon as a line takes it above the limit.
TEST(LogFileTest, RotatesWhileRunning)
{
    TemporaryLogHome home;
    const fs::path path = home.logPath("Running");
    // 10485000 is 760 bytes below the limit, so a few 400-byte lines take the file over. The
    // crossing line stays in ".bak", which ends less than 500 bytes above the limit; the new file
    // holds only what follows.
    makeLog(path, "old", 10485000);
    {
        Ostra::LogFile log("Running");
        for (int line = 0; line < 3; ++line)
            log.writeText(LogLevel::Error, std::string(400, 'x'));
        log.writeText(LogLevel::Error, "after the rotation");
    }
    ASSERT_TRUE(fs::exists(path.string() + ".bak"));
    EXPECT_EQ(firstLine(path.string() + ".bak"), "old");
    EXPECT_GT(fs::file_size(path.string() + ".bak"), 10485760u);
    EXPECT_LT(fs::file_size(path.string() + ".bak"), 10485760u + 500);
    EXPECT_NE(TemporaryLogHome::contents(path).find("after the rotation"), std::string::npos);
    EXPECT_LT(fs::file_size(path), 1000u);
}

// A flood of one line (with numbers that change, or behind a bare "%s") keeps its first lines
// and a count of the rest; other lines pass.
TEST(LogFileTest, RepeatedLinesAreHeldBackAndCounted)
{
    TemporaryLogHome home;
    {
        Ostra::LogFile log("Flood");
        // The two floods interleave, so repetition is tracked for each pattern, not just for the
        // previous line. The first varies a %u argument; the second varies a number inside the
        // text passed to a bare "%s".
        for (unsigned i = 0; i < 200; ++i) {
            log.write(LogLevel::Error, "record of process %u ignored", i);
            log.write(LogLevel::Error, "%s", ("TrackDataSize: " + std::to_string(i)).c_str());
        }
        log.write(LogLevel::Error, "%s", "something else");
    }
    const std::string text = TemporaryLogHome::contents(home.logPath("Flood"));
    const auto count = [&text](const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("E: record of process"), std::size_t(Ostra::kLogRepeatLines));
    EXPECT_EQ(count("E: TrackDataSize: "), std::size_t(Ostra::kLogRepeatLines));
    EXPECT_EQ(count("something else"), 1u);
    // Each summary names the format, or for a bare "%s" the constant text before the number. Of
    // the 200 lines written, 150 are counted as left out.
    EXPECT_EQ(count("Log: 150 more lines like \"record of process %u ignored\" left out"), 1u)
        << text.substr(text.size() - 600);
    EXPECT_EQ(count("Log: 150 more lines like \"TrackDataSize: \" left out"), 1u);
}

TEST(LogFileTest, SixStartsKeepFiveGenerations)
{
    TemporaryLogHome home;
    const fs::path path = home.logPath("Generations");
    for (int start = 1; start <= 6; ++start) {
        // Each start finds a file above the limit and rotates it, so older files move down one
        // suffix. After six starts "run 6" is in ".bak" and "run 2" in ".ba5"; "run 1" is dropped
        // and no ".ba6" exists.
        makeLog(path, "run " + std::to_string(start), 10485761);
        Ostra::LogFile log("Generations");
    }
    const char* suffixes[] = {".bak", ".ba2", ".ba3", ".ba4", ".ba5"};
    for (int generation = 0; generation < 5; ++generation)
        EXPECT_EQ(firstLine(path.string() + suffixes[generation]),
                  "run " + std::to_string(6 - generation));
    EXPECT_FALSE(fs::exists(path.string() + ".ba6"));
}

TEST(LogFileTest, LevelZeroNeverRotatesButKeepsHeaderAndFooter)
{
    TemporaryLogHome home;
    // Level 0 comes from the registry through setLevel.
    home.setLevel("Quiet", 0);
    const fs::path path = home.logPath("Quiet");
    makeLog(path, "old", 10485761);
    {
        Ostra::LogFile log("Quiet");
        EXPECT_EQ(log.level(), 0);
        log.write(LogLevel::Error, "not written");
    }
    EXPECT_FALSE(fs::exists(path.string() + ".bak"));
    // With no rotation, header and footer are appended after the old 10485761 bytes, so the
    // substring from that offset holds only what this run wrote.
    const std::string text = TemporaryLogHome::contents(path).substr(10485761);
    EXPECT_NE(text.find("A: =============== LOG CREATED ==============="), std::string::npos);
    EXPECT_NE(text.find("A: ============== LOG DESTROYED =============="), std::string::npos);
    EXPECT_EQ(text.find("not written"), std::string::npos);
}

TEST(LogFileTest, WritesStampedLinesUpToItsLevel)
{
    TemporaryLogHome home;
    home.setLevel("Lines", 2);
    {
        Ostra::LogFile log("Lines", Ostra::LogOptions{0, "", false, 2});
        // Non-ASCII text passes through unchanged. A trailing "\n" in a message is not doubled,
        // and the debug line is above level 2, so it is dropped. writeErrorCode writes "GEC:" with
        // an optional ", X:" part. The 2000-character line is written whole.
        log.write(LogLevel::Error, "Player: %s failed %d", "Ünïcode ✓", 3);
        log.write(LogLevel::Warning, "warned\n");
        log.write(LogLevel::Debug, "debug is above level 2");
        log.writeErrorCode(1005);
        log.writeErrorCode(7, 3);
        log.writeText(LogLevel::Error, std::string(2000, 'x'));
    }
    const std::string text = TemporaryLogHome::contents(home.logPath("Lines"));
    // A time stamp has the form dddd:dd:dd_dd:dd:dd:ddd followed by a space; every line starts
    // with one.
    const std::string stamp = R"(\d{4}:\d\d:\d\d_\d\d:\d\d:\d\d:\d{3} )";
    const std::regex expected(stamp + "A: =============== LOG CREATED ===============\n" + stamp +
                              "A: PID: \\d+\n" + stamp +
                              "A: EXE Version: \\d+\\.\\d+\\.\\d+\\.\\d+\n" + stamp +
                              "E: Player: Ünïcode ✓ failed 3\n" + stamp + "W: warned\n" + stamp +
                              "E: GEC:1005\n" + stamp + "E: GEC:7, X:3\n" + stamp + "E: x{2000}\n" +
                              stamp + "A: ============== LOG DESTROYED ==============\n");
    // regex_match must match the whole file, so any extra or missing line fails the test.
    EXPECT_TRUE(std::regex_match(text, expected)) << text.substr(0, 600);
}

TEST(LogFileTest, ProcessLogIsSharedAndUnwritableFolderDropsLines)
{
    TemporaryLogHome home;
    // A line logged before createLog has no log to go to and is dropped without failing.
    Ostra::logError("before any log: dropped");
    Ostra::LogFile& first = Ostra::createLog("Shared");
    // A second createLog returns the existing log, so "Other" never gets a file.
    EXPECT_EQ(&Ostra::createLog("Other"), &first);
    Ostra::logErrorCode(1005, 0);
    Ostra::destroyLog();
    EXPECT_FALSE(Ostra::hasLog());
    const std::string text = TemporaryLogHome::contents(home.logPath("Shared"));
    EXPECT_NE(text.find("E: GEC:1005\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(home.logPath("Other")));

    // A folder that cannot be created: lines are dropped, nothing fails.
    TestSupport::setEnvironment(TestSupport::dataHomeVariable(), home.logPath("Shared").string());
    Ostra::LogFile broken("Broken");
    EXPECT_FALSE(broken.isOpen());
    broken.write(LogLevel::Error, "dropped");
}

} // namespace
