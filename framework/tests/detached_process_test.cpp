// The started program runs in the folder it is given, with its arguments intact (blanks, quotes
// and backslashes included), and a start that cannot happen is reported.
#include "ostra/detached_process.h"
#include "started_report.h"

#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// m_folder is declared after m_temporary, so it is initialised from the folder already made.
class DetachedProcessTest : public ::testing::Test
{
protected:
    TestSupport::TemporaryFolder m_temporary{"detached_process"};
    const fs::path m_folder = m_temporary.path();
};

TEST_F(DetachedProcessTest, StartsTheProgramInItsFolderWithItsArguments)
{
    // A folder name with a blank checks that both the program path and the working folder reach
    // the system intact.
    const fs::path installation = m_folder / "the program";
    fs::create_directories(installation);
    const fs::path program = installation / Ostra::programFileName("probe");
    // The launch probe writes started.txt in its working folder, listing that folder and its
    // arguments.
    fs::copy_file(LAUNCH_PROBE_PATH, program);
    // These include the arguments Windows quoting treats specially: an empty one, embedded quotes,
    // and a trailing backslash that must be doubled before the closing quote.
    const std::vector<std::string> arguments{"plain",         "two words", "", "a \"quoted\" word",
                                             "back\\slash\\", "end"};

    ASSERT_EQ(Ostra::launchDetached(program.string(), arguments, installation.string()), 0);
    const std::vector<std::string> report = TestSupport::waitForStartedReport(installation);
    ASSERT_FALSE(report.empty()) << "the program did not start";
    // The first line of the report is the probe's working folder; the rest are its arguments, in
    // order.
    EXPECT_EQ(fs::path(report[0]), installation);
    EXPECT_EQ(std::vector<std::string>(report.begin() + 1, report.end()), arguments);
}

TEST_F(DetachedProcessTest, ReportsAStartThatCannotHappen)
{
    const fs::path missing = m_folder / "nowhere" / Ostra::programFileName("probe");
    EXPECT_NE(Ostra::launchDetached(missing.string(), {}, m_folder.string()), 0);
    const fs::path program = m_folder / Ostra::programFileName("probe");
    fs::copy_file(LAUNCH_PROBE_PATH, program);
    // An existing program with a missing working folder must fail rather than run somewhere else.
    // The check that follows shows the probe copy never ran in m_folder.
    EXPECT_NE(Ostra::launchDetached(program.string(), {}, (m_folder / "no folder").string()), 0);
    EXPECT_FALSE(fs::exists(m_folder / "started.txt"));
}
