#include "ostra/repeated_failure_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A failure every 10 ms for 25 s, as a send to a broken block while a movie plays, then
// recovery: the first line, a count every 10 s, one line on recovery; a new failure after it is
// news again, and a different message is logged at once.
TEST(RepeatedFailureLog, FirstThenACountEveryTenSecondsThenRecovery)
{
    std::vector<std::string> lines;
    std::uint64_t nowMs = 1000;
    Ostra::RepeatedFailureLog log([&](const std::string& line) { lines.push_back(line); },
                                  [&] { return nowMs; });
    for (int i = 0; i < 2500; ++i, nowMs += 10)
        log.failed("GEC:1005");
    log.succeeded();
    log.succeeded();
    log.failed("GEC:1005");
    log.failed("SharedMemory: guard /x was never set up by its creator");
    log.failed("SharedMemory: guard /x was never set up by its creator");

    EXPECT_EQ(lines, (std::vector<std::string>{
                         "GEC:1005",
                         "GEC:1005 (1000 more times in 10 s)",
                         "GEC:1005 (1000 more times in 10 s)",
                         "GEC:1005 (recovered after 2500 failures)",
                         "GEC:1005",
                         "SharedMemory: guard /x was never set up by its creator",
                     }));
}

} // namespace
