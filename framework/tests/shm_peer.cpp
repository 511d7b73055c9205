// The other process of the shared memory tests.
//   shm_peer write NAME VALUE...   writes one record per value (50 ms guard time-out)
//   shm_peer serve NAME VALUE...   the same, prints "written" and keeps the block until stdin
//                                  closes (where the system removes a block with its last user)
//   shm_peer hold NAME             takes the guard, prints "held", keeps it until stdin closes
//   shm_peer read NAME TIMEOUT_MS  waits for a record and prints its value
//   shm_peer namespace -            prints the namespace its blocks live in
//   shm_peer poke NAME             opens the block NAME for writing with the system's own calls,
//                                  as any program could, and stores a byte: prints "written"
//                                  or "denied"
#include "kernel_objects.h"
#include "ostra/shared_memory.h"
#include "shm_peer_poke.h"
#include "test_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Until the test closes our input.
void waitForEndOfInput()
{
    while (std::fgetc(stdin) != EOF) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string command = argv[1];
    const std::string name = argv[2];
    if (command == "write" || command == "serve") {
        Ostra::SharedMemory<TestRecord> memory(name, Ostra::CreateOrOpen);
        for (int i = 3; i < argc; ++i) {
            if (!memory.write(TestRecord::of(std::strtoull(argv[i], nullptr, 10)), 50))
                return 1;
        }
        if (command == "serve") {
            std::printf("written\n");
            std::fflush(stdout);
            waitForEndOfInput();
        }
        return 0;
    }
    if (command == "hold") {
        __Ostra_Private::NamedGuard guard;
        const auto audience = Ostra::isReadableByOthers(name)
                                  ? __Ostra_Private::Audience::OthersRead
                                  : __Ostra_Private::Audience::Owner;
        if (!guard.open(name + "_Guard", audience) ||
            guard.lockUntil(__Ostra_Private::kNoDeadline) !=
                __Ostra_Private::NamedGuard::LockResult::Locked)
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        waitForEndOfInput();
        guard.unlock();
        return 0;
    }
    if (command == "poke") {
        std::printf("%s\n", pokeObject(name) ? "written" : "denied");
        return 0;
    }
    if (command == "namespace") {
        std::printf("%s\n", Ostra::sharedMemoryNamespace().c_str());
        return 0;
    }
    if (command == "read" && argc == 4) {
        Ostra::SharedMemory<TestRecord> memory(name, Ostra::OpenRead);
        TestRecord record{};
        const Ostra::WaitResult result =
            memory.waitAndRead(record, nullptr, static_cast<std::uint32_t>(std::atoi(argv[3])));
        std::printf("%d %llu\n", static_cast<int>(result),
                    static_cast<unsigned long long>(record.value));
        return 0;
    }
    return 2;
}
