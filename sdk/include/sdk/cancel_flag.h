#pragma once
// A request, from another thread, that a long load stop early: the loops that can take long
// check it now and then and leave the rest undone. What they leave is to be thrown away.
#include <atomic>

namespace SDK {

using CancelFlag = std::atomic<bool>;

inline bool isCancelled(const CancelFlag* flag)
{
    return flag && flag->load(std::memory_order_relaxed);
}

} // namespace SDK
