/*
 * Reads a process's thread count, resident and peak resident memory, and CPU time from /proc;
 * nothing when either file cannot be opened, as for a process that has gone. Memory comes in
 * kilobytes and is turned into bytes.
 */
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testing/process_usage.h"

std::optional<ProcessUsage> ReadProcessUsage(int processId) {
    const std::string directory = "/proc/" + std::to_string(processId);
    std::ifstream status(directory + "/status");
    std::ifstream stat(directory + "/stat");
    if (!status || !stat) return std::nullopt;

    ProcessUsage usage;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "Threads:") fields >> usage.threads;
        std::uint64_t kilobytes = 0;
        if (key == "VmRSS:" && fields >> kilobytes) usage.residentBytes = kilobytes * 1024;
        if (key == "VmHWM:" && fields >> kilobytes) usage.peakResidentBytes = kilobytes * 1024;
    }
    // utime and stime are the 12th and 13th fields after the command name's ')'.
    std::string line;
    std::getline(stat, line);
    // The last ')' is taken because the command name itself may hold ')' or spaces; +2 skips ") ".
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(end + 2));
    std::string skipped;
    for (int i = 0; i < 11; ++i) fields >> skipped;
    double userTicks = 0;
    double systemTicks = 0;
    fields >> userTicks >> systemTicks;
    // Ticks over ticks per second: e.g. 250 ticks at 100 per second is 2.5 seconds.
    usage.cpuSeconds = (userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return usage;
}
