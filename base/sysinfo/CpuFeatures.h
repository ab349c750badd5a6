#pragma once
// The processor feature test behind the math library's choice of routines.

// True when the processor offers SSE (CPUID leaf 1, EDX bit 25) and the operating system runs SSE
// instructions. Tested once; later calls answer the stored result.
bool cpu_has_sse();

// For tests: forces the answer of cpu_has_sse (0 no, 1 yes); -1 goes back to the real test.
void cpu_force_sse(int answer);
