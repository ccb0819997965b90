/*
 * Support routines that the benchmarks call around a run. Child and service start-up skip or
 * report failure rather than measure a program the benchmark did not start. Measurement read-outs
 * become benchmark counters.
 */
#include "bench/bench_support.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "net/listener.h"

std::unique_ptr<ChildProcess> StartSubstituteOrSkip(benchmark::State& state,
                                                    const std::vector<std::string>& arguments) {
    std::string why;
    // On failure the launch's reason is written into why, and that text becomes the skip message.
    std::unique_ptr<ChildProcess> sim = LaunchSubstitute(arguments, 10000, &why);
    if (!sim) state.SkipWithError(why.c_str());
    return sim;
}

double Quantile(const std::vector<double>& sorted, double q) {
    // The index truncates q x (n - 1) without interpolating: for 10 values and q = 0.99 it is
    // 8.91, so index 8.
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

void Percentiles(benchmark::State& state, std::vector<double> values, const char* unit) {
    if (values.empty()) return;
    // values arrives by value, so sorting here leaves the caller's order untouched.
    std::sort(values.begin(), values.end());
    state.counters[std::string("p50_") + unit] = Quantile(values, 0.50);
    state.counters[std::string("p99_") + unit] = Quantile(values, 0.99);
    state.counters[std::string("max_") + unit] = values.back();
}

std::optional<std::uint64_t> ListenQueueOverflows() {
    // Two lines per group: the names, then the values in the same order.
    std::ifstream netstat("/proc/net/netstat");
    // A missing or unreadable file ends the loop at once and yields nullopt.
    for (std::string names, values;
         std::getline(netstat, names) && std::getline(netstat, values);) {
        std::istringstream nameFields(names);
        std::istringstream valueFields(values);
        std::string name;
        std::string value;
        while (nameFields >> name && valueFields >> value) {
            // std::stoull throws if the paired field is not a number.
            if (name == "ListenOverflows") return std::stoull(value);
        }
    }
    return std::nullopt;
}

bool StartListeningService(SocketApi& sockets) {
    if (!StartSocketServe(sockets)) return false;
    // Polls every millisecond for as long as the listener reports it is starting.
    while (CurrentListenerReport().state == ListenerState::kStarting) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return CurrentListenerReport().state == ListenerState::kListening;
}
