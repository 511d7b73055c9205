#include "ostra/clock.h"

#include <sys/prctl.h>

namespace Ostra {

TimerResolutionGuard::TimerResolutionGuard(std::uint32_t periodMs)
{
    // The default slack of 50 us lets the kernel defer wake-ups to merge them; a requested
    // period of p ms becomes a slack of p us, so a 1 ms request wakes within microseconds.
    const int previous = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    if (previous < 0)
        return;
    const unsigned long slackNs = periodMs == 0 ? 1 : periodMs * 1000ul;
    if (prctl(PR_SET_TIMERSLACK, slackNs, 0, 0, 0) == 0) {
        m_previous = static_cast<unsigned long>(previous);
        m_active = true;
    }
}

TimerResolutionGuard::~TimerResolutionGuard()
{
    if (m_active)
        prctl(PR_SET_TIMERSLACK, m_previous, 0, 0, 0);
}

} // namespace Ostra
