// One exchange of a 200-read batch with a running fsuipc-sim over the platform's own
// transport (posix on Linux): the round trip a poll pays every tick. Reports p50 and
// p99 of the single round trips besides Google Benchmark's mean.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "fsuipc/cfsuipc.h"
#include "platform/ipc_transport.h"

namespace {

void BM_Exchange200Reads(benchmark::State& state) {
    IsolatedIpc rendezvous;
    auto sim = StartSubstituteOrSkip(state, {"--static"});
    if (!sim) return;
    const auto transport = MakeSystemIpcTransport();
    CFSUIPC session(*transport);
    if (!session.Open()) {
        state.SkipWithError(IpcErrorName(session.LastError()));
        return;
    }

    std::array<std::array<std::uint8_t, 4>, 200> values{};
    std::vector<double> microseconds;
    microseconds.reserve(1 << 20);
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        for (std::uint32_t i = 0; i < values.size(); ++i) {
            session.Read(0x0200 + 4 * i, 4, values[i].data());
        }
        if (!session.Process()) {
            state.SkipWithError(IpcErrorName(session.LastError()));
            break;
        }
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - started;
        microseconds.push_back(took.count());
    }
    Percentiles(state, std::move(microseconds), "us");
    session.Close();
    sim->Terminate();
    sim->WaitForExit(5000);
}
BENCHMARK(BM_Exchange200Reads)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
