#pragma once
// Facts about another process of this machine, for telling whether a writer of a shared block
// still runs and whether a process id has been reused since it wrote.
#include <cstdint>

namespace Ostra {

std::uint32_t currentProcessId();

// True while the process runs (a process that has exited but is not yet reaped counts as gone).
bool processAlive(std::uint32_t processId);

// When the process started, on the clock of now() in milliseconds (rounded down). False when
// the process is gone or the system does not tell.
bool processStartMs(std::uint32_t processId, std::uint64_t& startMs);

// Processor time (user and system) the process has used so far, in milliseconds. False when the
// process is gone or the system does not tell.
bool processCpuMs(std::uint32_t processId, std::uint64_t& cpuMs);

// The writer of a record stamped timestampMs (on the clock of now()) is still there: its
// process runs and started no later than the record was written. A process that started later
// merely reuses the id of the one that wrote.
bool writerAlive(std::uint32_t processId, std::int64_t timestampMs);

} // namespace Ostra
