#pragma once
// Processor time for benches: this process's own, and another's (the framework's process facts).

namespace TestSupport {

// Processor time this process has used so far (user and system), in seconds.
double cpuSeconds();

// The same for another process of this machine; -1 when it is gone or the system does not tell.
double processCpuSeconds(unsigned processId);

} // namespace TestSupport
