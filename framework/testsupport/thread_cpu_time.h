#pragma once
// Processor time the calling thread has used so far, in microseconds (not on Windows): what a
// piece of code costs on a machine busy enough to preempt it in the middle.
double threadCpuMicroseconds();
