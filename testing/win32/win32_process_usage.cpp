#include "testing/process_usage.h"

// The soak tests and load benchmarks measure the Linux build.
std::optional<ProcessUsage> ReadProcessUsage(int) {
    return std::nullopt;
}
