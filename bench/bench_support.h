// What the benchmarks share beside testing/programs.h: the client service started in
// this process, and the figures taken from a list of measurements.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/socket_api.h"
#include "testing/programs.h"

// fsuipc-sim with `arguments`, once it said "ready"; otherwise nullptr, and the benchmark
// is skipped with the reason.
std::unique_ptr<ChildProcess> StartSubstituteOrSkip(benchmark::State& state,
                                                    const std::vector<std::string>& arguments);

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
