// The bridge's tick against a running fsuipc-sim, measured from inside: the status
// window of this platform drives the real dialog logic for 30 s (FSV_TICK_SECONDS to
// change it), and every tick's start is stamped. Reports ticks per second and the
// spread of the period.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "app/application.h"
#include "app/bridge_parts.h"
#include "bench/bench_support.h"
#include "platform/steady_clock.h"
#include "platform/stop_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

// The real parts, with the start of every tick stamped and an end after `seconds`.
class StampingParts final : public BridgeParts {
  public:
    // The real parts are built here with the system clock and kMaxSessions; every override except
    // ClientCount and PollSimulator just forwards to them.
    StampingParts(SocketApi& sockets, double seconds)
        : m_seconds(seconds), m_real(sockets, SystemClock(), kMaxSessions) {}
    std::vector<Clock::time_point> stamps;
    int connectedTicks = 0;

    void ResetSimData() override { m_real.ResetSimData(); }
    void InitMcpRecords() override { m_real.InitMcpRecords(); }
    bool StartSocketServe() override { return m_real.StartSocketServe(); }
    // Each call stamps the time, and the first stamp is the zero point. Once `m_seconds` have
    // passed since it, SIGTERM is raised, so with 30 s the call made at 30.0 s or later ends the
    // run.
    int ClientCount() override {
        stamps.push_back(Clock::now());
        const double ran = std::chrono::duration<double>(stamps.back() - stamps.front()).count();
        if (ran >= m_seconds) std::raise(SIGTERM);  // ends the window through its shutdown
        return m_real.ClientCount();
    }
    ListenerReport Listener() override { return m_real.Listener(); }
    // Counts only the calls whose poll succeeded, so ticks without a simulator connection are not
    // included.
    bool PollSimulator() override {
        const bool polled = m_real.PollSimulator();
        connectedTicks += polled ? 1 : 0;
        return polled;
    }
    bool WriteBackAutopilot() override { return m_real.WriteBackAutopilot(); }
    void StopSocketServe() override { m_real.StopSocketServe(); }

  private:
    double m_seconds;
    SystemBridgeParts m_real;
};

void BM_TickRegularity(benchmark::State& state) {
    const char* configured = std::getenv("FSV_TICK_SECONDS");
    // If the variable holds no number, atof gives 0, and the first stamped call already raises
    // SIGTERM.
    const double seconds = configured != nullptr ? std::atof(configured) : 30.0;
    IsolatedIpc rendezvous;
    auto sim = StartSubstituteOrSkip(state, {"--static"});
    if (!sim) return;
    // The handlers must be installed before the window runs, so that the SIGTERM raised from
    // ClientCount reaches its shutdown.
    InstallStopSignalHandlers();

    const auto sockets = MakeSystemSocketApi();
    StampingParts parts(*sockets, seconds);
    // With Iterations(1), the body runs once and lasts until the raised SIGTERM shuts the window.
    for (auto _ : state) {
        const auto window = MakeSystemStatusWindow();
        const auto transport = MakeSystemIpcTransport();
        const auto systemAddresses = MakeSystemNetworkAddresses();
        AddressRefresher addresses(*systemAddresses, SystemClock());
        CFSUIPCtoVeskApp().InitInstance(*window, *sockets, *transport, addresses, parts);
    }
    sim->Terminate();
    sim->WaitForExit(5000);

    std::vector<double> periodsMs;
    // Consecutive stamps give the periods, so n stamps yield n − 1 of them.
    for (std::size_t i = 1; i < parts.stamps.size(); ++i) {
        periodsMs.push_back(
            std::chrono::duration<double, std::milli>(parts.stamps[i] - parts.stamps[i - 1])
                .count());
    }
    // With fewer than two stamps there is no period, and no counter is reported.
    if (periodsMs.empty()) return;
    const double ran =
        std::chrono::duration<double>(parts.stamps.back() - parts.stamps.front()).count();
    // After sorting, front() is the shortest period and back() the longest.
    std::sort(periodsMs.begin(), periodsMs.end());
    // For example, 600 periods over 30 s gives 20 ticks per second.
    state.counters["ticks_per_s"] = static_cast<double>(periodsMs.size()) / ran;
    state.counters["connected_ticks"] = parts.connectedTicks;
    state.counters["period_min_ms"] = periodsMs.front();
    state.counters["period_p1_ms"] = Quantile(periodsMs, 0.01);
    state.counters["period_p50_ms"] = Quantile(periodsMs, 0.50);
    state.counters["period_p99_ms"] = Quantile(periodsMs, 0.99);
    state.counters["period_max_ms"] = periodsMs.back();
}
BENCHMARK(BM_TickRegularity)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
