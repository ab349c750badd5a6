/*
 * Fills the totals from /proc/meminfo and falls back on sysinfo() for whichever of the two figures
 * that file did not give.
 */
#include "base/sysinfo/Memory.h"

#include <cstdio>
#include <cstring>
#include <sys/sysinfo.h>

physical_memory_t query_physical_memory()
{
    physical_memory_t m;
    bool have_total = false;
    bool have_available = false;
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            unsigned long long kb = 0;
            // The literal prefix must match, so other lines leave sscanf at 0. Kilobytes become
            // bytes by 1024: 2048 kB gives 2097152.
            if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1) {
                m.total_bytes = kb * 1024ull;
                have_total = true;
            } else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                m.available_bytes = kb * 1024ull;
                have_available = true;
            }
        }
        std::fclose(f);
    }
    if (have_total && have_available)
        return m;
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        // A mem_unit of 0 is taken as 1 so that the products are not zeroed.
        const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        if (!have_total)
            m.total_bytes = static_cast<uint64_t>(info.totalram) * unit;
        if (!have_available)
            m.available_bytes = static_cast<uint64_t>(info.freeram + info.bufferram) * unit;
    }
    return m;
}
