// Any bytes as a /proc/<pid>/stat line: the parser answers without reading outside them.
#include "proc_stat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char state = 0;
    unsigned long long startTicks = 0;
    __Ostra_Private::parseProcStat(std::string_view(reinterpret_cast<const char*>(data), size),
                                   state, startTicks);
    return 0;
}
