// One whole poll cycle against the fake transport, whose partner is the substitute's
// core: queue the batch, exchange, walk the replies, convert, publish. The tick runs
// this every 50 ms; the figure says how much of the window thread's time it takes.
// The same cycle with client sessions waiting for the next record shows what their
// waiting costs the tick: its own processor time, and the time until it returns, which
// also counts the moments the woken sessions run before it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "fsuipc/cfsuipc.h"
#include "fsuipc/session_globals.h"
#include "net/listener.h"
#include "net/service_state.h"
#include "platform/fake/fake_ipc_transport.h"
#include "simdata/poll_cycle.h"
#include "simdata/raw_values.h"
#include "simdata/sim_data.h"
#include "testing/sim_partner.h"
#include "tools/fsuipc-sim/sim_core.h"
#include "tools/vesk-client/vesk_connection.h"
#include "wire/vesk_protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

// This thread's processor time, in microseconds.
double ThreadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The bridge's FSUIPC session, its partner the substitute's core behind the fake
// transport, for as long as it lives.
class PolledSubstitute {
  public:
    PolledSubstitute() {
        m_fake.AddWindow("UIPCMAIN");
        m_fake.SetPartner(SimCorePartner(m_core));
        g_fsuipc = &m_session;
        g_fsuipcOpen = false;
        ResetSimData();
    }
    ~PolledSubstitute() { g_fsuipc = nullptr; }
    PolledSubstitute(const PolledSubstitute&) = delete;
    PolledSubstitute& operator=(const PolledSubstitute&) = delete;

  private:
    SimCore m_core;
    FakeIpcTransport m_fake;
    CFSUIPC m_session{m_fake};
};

void BM_PollCycle(benchmark::State& state) {
    PolledSubstitute substitute;
    const auto started = Clock::now();
    for (auto _ : state) {
        if (!PollSimulator()) {
            state.SkipWithError("poll failed");
            break;
        }
    }
    state.counters["reads"] = static_cast<double>(kPollReadBatch.reads);
    state.counters["read_bytes"] = static_cast<double>(kPollReadBatch.bytes);
    // Share of a 50 ms tick spent polling.
    const std::chrono::duration<double> ran = Clock::now() - started;
    const double secondsPerCycle = ran.count() / static_cast<double>(state.iterations());
    state.counters["tick_busy_pct"] = secondsPerCycle / 0.050 * 100.0;
}
BENCHMARK(BM_PollCycle);

// N loopback clients ask for the record continuously, so that at every cycle their
// sessions wait for the next one; cycles come 10 ms apart.
void BM_PollCycleWithWaitingSessions(benchmark::State& state) {
    const auto clients = static_cast<int>(state.range(0));
    PolledSubstitute substitute;
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    sockets->Startup(&error);
    if (!StartListeningService(*sockets)) {
        state.SkipWithError("the service does not listen");
        return;
    }
    PollSimulator();  // published once, so that the sessions wait for the next record

    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::vector<std::thread> askers;
    constexpr int kAskers = 2;
    for (int a = 0; a < kAskers && a < clients; ++a) {
        askers.emplace_back([&, a] {
            std::vector<std::unique_ptr<VeskConnection>> mine;
            for (int i = a; i < clients; i += kAskers) {
                mine.push_back(std::make_unique<VeskConnection>(*sockets));
                if (!mine.back()->Connect(kLoopbackAddress, kListenPort, 10000)) failed = true;
            }
            while (!stop.load() && !failed.load()) {
                for (auto& client : mine) {
                    if (!client->SendText(vesk_command::kSimData)) failed = true;
                }
                for (auto& client : mine) {
                    if (!client->ReceiveExactly(kSimDataRecordBytes, 10000)) failed = true;
                }
            }
        });
    }
    while (g_clientCount.load() < clients && !failed.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    std::vector<double> microseconds;
    std::vector<double> cpuMicroseconds;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state.ResumeTiming();
        const auto started = Clock::now();
        const double cpuStarted = ThreadCpuMicroseconds();
        if (!PollSimulator()) {
            state.SkipWithError("poll failed");
            break;
        }
        cpuMicroseconds.push_back(ThreadCpuMicroseconds() - cpuStarted);
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    stop = true;
    for (std::thread& asker : askers) asker.join();
    StopSocketServe(*sockets);
    sockets->Cleanup();
    if (failed.load()) state.SkipWithError("a client failed");
    Percentiles(state, microseconds, "us");
    Percentiles(state, cpuMicroseconds, "cpu_us");
}
BENCHMARK(BM_PollCycleWithWaitingSessions)
    ->Arg(0)
    ->Arg(64)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
