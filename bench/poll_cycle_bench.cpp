// One whole poll cycle against the fake transport, whose partner is the substitute's
// core: queue the batch, exchange, walk the replies, convert, publish. The tick runs
// this every 50 ms; the figure says how much of the window thread's time it takes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "fsuipc/cfsuipc.h"
#include "fsuipc/session_globals.h"
#include "platform/fake/fake_ipc_transport.h"
#include "simdata/poll_cycle.h"
#include "simdata/raw_values.h"
#include "simdata/sim_data.h"
#include "tests/support/sim_partner.h"
#include "tools/fsuipc-sim/sim_core.h"

namespace {

void BM_PollCycle(benchmark::State& state) {
    SimCore core;
    FakeIpcTransport fake;
    fake.AddWindow("UIPCMAIN");
    fake.SetPartner(SimCorePartner(core));
    CFSUIPC session(fake);
    g_fsuipc = &session;
    g_fsuipcOpen = false;
    ResetSimData();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!PollSimulator()) {
            state.SkipWithError("poll failed");
            break;
        }
    }
    g_fsuipc = nullptr;
    state.counters["reads"] = static_cast<double>(kPollReadBatch.reads);
    state.counters["read_bytes"] = static_cast<double>(kPollReadBatch.bytes);
    // Share of a 50 ms tick spent polling.
    const std::chrono::duration<double> ran = std::chrono::steady_clock::now() - started;
    const double secondsPerCycle = ran.count() / static_cast<double>(state.iterations());
    state.counters["tick_busy_pct"] = secondsPerCycle / 0.050 * 100.0;
}
BENCHMARK(BM_PollCycle);

}  // namespace

BENCHMARK_MAIN();
