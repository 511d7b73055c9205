#pragma once
// Processor time for benches: this process's own, another's (the framework's process facts),
// and the calling thread's.

namespace TestSupport {

// Processor time this process has used so far (user and system), in seconds.
double cpuSeconds();

// The same for another process of this machine; -1 when it is gone or the system does not tell.
double processCpuSeconds(unsigned processId);

// Processor time the calling thread has used so far, in microseconds: what a piece of code costs
// on a machine busy enough to preempt it in the middle.
double threadCpuMicroseconds();

} // namespace TestSupport
