// Any bytes as a /proc/<pid>/stat line: the parser answers without reading outside them.
#include "proc_stat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    __Ostra_Private::ProcStat stat;
    __Ostra_Private::parseProcStat(std::string_view(reinterpret_cast<const char*>(data), size),
                                   stat);
    return 0;
}
