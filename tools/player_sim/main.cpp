// Publishes playback records the way a media player would, for driving Rivelle without VLC.
// Usage: player_sim [--name BLOCK] STEP...
//   open URI DURATION_MS | play | pause | stop | seek MS | rate X | wait MS | hang MS | close
// (hang holds the block's guard for MS, as a writer that hangs would)
// Steps run in order; each publishes the changed record, and the end publishes the closing one.
#include "player.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int usage(const char* problem)
{
    std::fprintf(stderr,
                 "player_sim: %s\nusage: player_sim [--name BLOCK] STEP...\n"
                 "  open URI DURATION_MS | play | pause | stop | seek MS | rate X | wait MS | hang "
                 "MS | close\n",
                 problem);
    return 2;
}

bool parseInteger(const std::string& text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string name = kMediaDataBlockName;
    std::size_t first = 0;
    if (args.size() >= 2 && args[0] == "--name") {
        name = args[1];
        first = 2;
    }
    // Check every step before publishing anything, so a typo does not leave half a session.
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& step = args[i];
        long long number = 0;
        if (step == "open") {
            if (i + 2 >= args.size() || !parseInteger(args[i + 2], number))
                return usage("open needs URI DURATION_MS");
            i += 2;
        } else if (step == "seek" || step == "wait" || step == "hang") {
            if (++i >= args.size() || !parseInteger(args[i], number) || number > 0xFFFFFFFFll)
                return usage((step + " needs MS").c_str());
        } else if (step == "rate") {
            char* end = nullptr;
            if (++i >= args.size() ||
                (std::strtof(args[i].c_str(), &end), *end != '\0' || args[i].empty()))
                return usage("rate needs a number");
        } else if (step != "play" && step != "pause" && step != "stop" && step != "close") {
            return usage(("unknown step " + step).c_str());
        }
    }

    SimulatedPlayer player(name);
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& step = args[i];
        if (step == "open") {
            player.open(args[i + 1], std::atoll(args[i + 2].c_str()));
            i += 2;
        } else if (step == "play") {
            player.play();
        } else if (step == "pause") {
            player.pause();
        } else if (step == "stop") {
            player.stop();
        } else if (step == "seek") {
            player.seek(std::atoll(args[++i].c_str()));
        } else if (step == "rate") {
            player.setRate(std::strtof(args[++i].c_str(), nullptr));
        } else if (step == "wait") {
            player.wait(std::uint32_t(std::atoll(args[++i].c_str())));
        } else if (step == "hang") {
            if (!player.hang(std::uint32_t(std::atoll(args[++i].c_str()))))
                std::fprintf(stderr, "player_sim: the guard is not free\n");
        } else if (step == "close") {
            player.close();
        }
    }
    return 0;
}
