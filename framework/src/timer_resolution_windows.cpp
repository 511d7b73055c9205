#include "ostra/clock.h"

#include <windows.h>

#include <mmsystem.h>

namespace Ostra {
namespace {

// From the Windows 11 SDK; older headers (MinGW's included) may lack them.
constexpr int kProcessPowerThrottling = 4; // PROCESS_INFORMATION_CLASS ProcessPowerThrottling
constexpr ULONG kPowerThrottlingVersion = 1;
constexpr ULONG kIgnoreTimerResolution = 4; // PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION
struct PowerThrottlingState
{
    ULONG version;
    ULONG controlMask;
    ULONG stateMask;
};

// Windows 11 lets a process whose windows are hidden lose the timer resolution it asked for
// unless it opts out. Bound at run time: older systems have no such setting.
void keepTimerResolutionWhenHidden()
{
    using SetInformation = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    const auto set = reinterpret_cast<SetInformation>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetProcessInformation")));
    if (!set)
        return;
    PowerThrottlingState state{kPowerThrottlingVersion, kIgnoreTimerResolution, 0};
    set(GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof state);
}

} // namespace

TimerResolutionGuard::TimerResolutionGuard(std::uint32_t periodMs)
{
    UINT period = periodMs;
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof caps) == MMSYSERR_NOERROR) {
        if (period < caps.wPeriodMin)
            period = caps.wPeriodMin;
        if (period > caps.wPeriodMax)
            period = caps.wPeriodMax;
    }
    if (timeBeginPeriod(period) == TIMERR_NOERROR) {
        m_previous = period; // the period to end again
        m_active = true;
    }
    keepTimerResolutionWhenHidden();
}

TimerResolutionGuard::~TimerResolutionGuard()
{
    if (m_active)
        timeEndPeriod(UINT(m_previous));
}

} // namespace Ostra
