// What the benchmarks share: a private rendezvous directory and the programs started in
// it, and the figures taken from a list of measurements.
#pragma once

#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/child_process.h"
#include "platform/socket_api.h"

// A rendezvous directory of the benchmark's own (so that a substitute running elsewhere
// is left alone), set for this process and what it starts; removed at the end.
class PrivateRendezvous {
public:
    PrivateRendezvous();
    ~PrivateRendezvous();
    PrivateRendezvous(const PrivateRendezvous&) = delete;
    PrivateRendezvous& operator=(const PrivateRendezvous&) = delete;

private:
    std::filesystem::path m_directory;
};

// One of the project's programs from the benchmark's own directory; nullptr when it did
// not start.
std::unique_ptr<ChildProcess> StartProgram(const std::string& name, const std::vector<std::string>& arguments);

// fsuipc-sim, once it said "ready"; nullptr otherwise.
std::unique_ptr<ChildProcess> StartSubstitute(const std::vector<std::string>& arguments);

// Starts the client service in this process and waits until its listener says that it
// listens; false when it does not (another program holds the port), so that nothing is
// sent to a program the benchmark did not start.
bool StartListeningService(SocketApi& sockets);

// How many connections the kernel has dropped since it started because a listen queue
// was full (Linux: TcpExt ListenOverflows); nothing where it cannot be read.
std::optional<std::uint64_t> ListenQueueOverflows();

// The value at fraction `q` (0 to 1) of `sorted`, which must not be empty.
double Quantile(const std::vector<double>& sorted, double q);

// Counters p50_<unit>, p99_<unit> and max_<unit> of `values`; none when it is empty.
void Percentiles(benchmark::State& state, std::vector<double> values, const char* unit);
