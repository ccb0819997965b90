// What a running process uses: its threads, its resident memory and its processor time.
// Used by the soak tests and the load benchmarks.
#pragma once

#include <cstdint>
#include <optional>

struct ProcessUsage {
    int threads = 0;
    std::uint64_t residentBytes = 0;
    std::uint64_t peakResidentBytes = 0;  // the most it held resident since it started
    double cpuSeconds = 0.0;              // user and system time together
};

// Nothing when the process cannot be looked at, or this platform offers no way to.
std::optional<ProcessUsage> ReadProcessUsage(int processId);
