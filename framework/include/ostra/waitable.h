#pragma once
#include <cstdint>

namespace Ostra {

// A time-out meaning "wait as long as it takes".
constexpr std::uint32_t kInfiniteTimeout = 0xFFFFFFFFu;

// Opaque operating-system handle of something a thread can block on; null means "none".
using WaitHandle = void*;

// Anything that can be waited on: events and the signal of a shared memory block.
class IWaitable
{
public:
    virtual ~IWaitable() = default;
    virtual WaitHandle handle() = 0;
};

} // namespace Ostra
