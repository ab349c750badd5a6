#pragma once
// The physical memory of the machine, as the statistics overlay shows it.

#include <cstdint>

struct physical_memory_t {
    uint64_t total_bytes = 0;
    uint64_t available_bytes = 0; // what programs can still take without swapping
};

// Reads /proc/meminfo (MemTotal, MemAvailable), falling back to sysinfo() (free and buffer memory)
// where MemAvailable is missing. Zero figures when neither answers.
physical_memory_t query_physical_memory();
