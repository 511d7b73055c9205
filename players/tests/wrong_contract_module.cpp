// A module built for another player contract: it has the factory export, but its contract
// version export names a layout the host does not use.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::uint32_t PlayerContractVersion()
{
    return 999;
}

extern "C" __attribute__((visibility("default"))) void* Create()
{
    return nullptr;
}
