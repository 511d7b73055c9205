/*
 * Runs the crash probe once per failure kind, each time with a report folder in a temporary folder
 * named after this process. Each round checks that the probe exits with 1 and that the report of
 * the expected kind exists and is not empty. It then removes that report and checks the folder is
 * empty. A failure that wrote a second report, or a report of another kind, is therefore caught.
 */
#include "ostra/crash_handler.h"
#include "ostra/process_info.h"

#include "peer_process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Each kind of fatal failure leaves one report of its kind and ends the process with code 1.
TEST(CrashHandlerTest, EachFailureWritesOneReportOfItsKind)
{
    const fs::path folder = fs::temp_directory_path() /
                            ("crash_handler_test_" + std::to_string(Ostra::currentProcessId())) /
                            "CrashReports"; // its parent is made too
    // Leftovers from an earlier run would break the emptiness check, so the whole parent folder is
    // removed first.
    fs::remove_all(folder.parent_path());
    // std::terminate is expected to file its report under the PureVirtualCall kind.
    const struct
    {
        const char* failure;
        Ostra::CrashKind kind;
    } cases[] = {
        {"access", Ostra::CrashKind::FatalSignal},
        {"abort", Ostra::CrashKind::Abort},
        {"terminate", Ostra::CrashKind::PureVirtualCall},
    };
    for (const auto& c : cases) {
        TestSupport::PeerProcess probe(CRASH_PROBE_PATH, {folder.string(), c.failure});
        EXPECT_EQ(probe.wait(), 1) << c.failure;
        const fs::path report = Ostra::crashReportPath(folder.string(), "probe", c.kind);
        ASSERT_TRUE(fs::exists(report)) << c.failure;
        EXPECT_GT(fs::file_size(report), 0u) << c.failure;
        fs::remove(report);
        EXPECT_TRUE(fs::is_empty(folder)) << c.failure << ": one report only";
    }
    fs::remove_all(folder.parent_path());
}

} // namespace
