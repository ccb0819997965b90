// N clients asking "rSIMDATA30" continuously against the bridge and a stamping
// fsuipc-sim, both real processes. The substitute writes its monotonic clock into
// 0x34B0 on every exchange, and the bridge copies it unchanged into the record's
// pressureAltitude; so every client tells the records apart and measures their age.
// Per N: the share of published records each client received (the worst client), the
// records' age when they arrive, the bridge's CPU share and resident memory, and its CPU
// time per client per published record; N = 0 measures the bridge polling on its own.
// FSV_LOAD_SECONDS sets the measuring time (default 10 s per N); FSV_LOAD_BRIDGE names
// another program to measure in the bridge's place (serving_floor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "platform/socket_api.h"
#include "testing/bridge_status.h"
#include "testing/process_usage.h"
#include "tools/vesk-client/vesk_connection.h"
#include "wire/vesk_protocol.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWorkers = 4;
// Many connections at once meet the listen backlog of 6; give them time.
constexpr int kConnectTimeoutMs = 60000;
constexpr int kReadyTimeoutMs = 60000;

double NowSeconds() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

struct ClientLog {
    std::vector<double> stamps;  // distinct records received, in order
    std::vector<double> agesMs;
    int repeats = 0;  // the same record again, right after it
};

void BM_Clients(benchmark::State& state) {
    const auto clients = static_cast<int>(state.range(0));
    const char* configured = std::getenv("FSV_LOAD_SECONDS");
    const double seconds = configured != nullptr ? std::atof(configured) : 10.0;

    IsolatedIpc rendezvous;
    auto sim = StartSubstituteOrSkip(state, {"--static", "--stamp"});
    if (!sim) return;
    const char* otherBridge = std::getenv("FSV_LOAD_BRIDGE");
    std::string startError;
    auto bridge = otherBridge != nullptr ? ChildProcess::Start({otherBridge, {}, {}}, &startError)
                                         : LaunchProgram("FSUIPCtoVesk", {}, "", &startError);
    // Linked and listening, or turning clients away: whichever the bridge shows first.
    std::optional<BridgeStatus> ready;
    std::string seen;
    const bool shown = bridge && WaitForStatus(
                                     *bridge,
                                     [&](const BridgeStatus& status) {
                                         ready = status;
                                         return (status.Linked() && status.Listening()) ||
                                                status.TurnsClientsAway();
                                     },
                                     kReadyTimeoutMs, &seen);
    if (!shown || !ready->Listening()) {
        state.SkipWithError(
            ("the bridge is not ready: " + (shown ? ready->clientsLine : seen)).c_str());
        return;
    }

    auto sockets = MakeSystemSocketApi();
    int socketError = 0;
    sockets->Startup(&socketError);
    std::vector<ClientLog> logs(static_cast<std::size_t>(clients));
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::atomic<int> connected{0};
    std::atomic<bool> connectFailed{false};
    // A few threads, each serving its share of the connections in turn: asking on all of
    // them, then taking the answers as they come, so that the generator's own threads do
    // not crowd the machine the bridge runs on.
    const int workers = std::min(clients, kWorkers);
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            std::vector<std::unique_ptr<VeskConnection>> mine;
            std::vector<std::size_t> indexes;
            for (int i = w; i < clients; i += workers) {
                mine.push_back(std::make_unique<VeskConnection>(*sockets));
                if (!mine.back()->Connect(kLoopbackAddress, kListenPort, kConnectTimeoutMs)) {
                    connectFailed = true;
                    return;
                }
                indexes.push_back(static_cast<std::size_t>(i));
                ++connected;
            }
            std::vector<double> last(mine.size(), 0.0);
            while (!stop.load()) {
                for (auto& client : mine) {
                    if (!client->SendText(vesk_command::kSimData)) return;
                }
                for (std::size_t k = 0; k < mine.size(); ++k) {
                    const auto bytes = mine[k]->ReceiveExactly(kSimDataRecordBytes, 10000);
                    if (!bytes) return;
                    SimDataRecord record;
                    std::memcpy(&record, bytes->data(), sizeof record);
                    const double stamp = record.pressureAltitude.Get();
                    const double now = NowSeconds();
                    ClientLog& log = logs[indexes[k]];
                    if (measuring.load()) {
                        if (stamp == last[k]) {
                            ++log.repeats;
                        } else {
                            log.stamps.push_back(stamp);
                            log.agesMs.push_back((now - stamp) * 1000.0);
                        }
                    }
                    last[k] = stamp;
                }
            }
        });
    }
    while (connected.load() < clients && !connectFailed.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (connectFailed.load()) state.SkipWithError("a client could not connect");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // settle

    double bridgeCpuSeconds = 0.0;
    for (auto _ : state) {
        const auto before = ReadProcessUsage(bridge->Id());
        const auto started = Clock::now();
        measuring = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        measuring = false;
        const double ran = std::chrono::duration<double>(Clock::now() - started).count();
        const auto after = ReadProcessUsage(bridge->Id());
        if (before && after) {
            bridgeCpuSeconds = after->cpuSeconds - before->cpuSeconds;
            state.counters["bridge_cpu_pct"] = bridgeCpuSeconds / ran * 100.0;
            state.counters["bridge_rss_MB"] =
                static_cast<double>(after->residentBytes) / (1024.0 * 1024.0);
            state.counters["bridge_threads"] = after->threads;
        }
        state.counters["seconds"] = ran;
    }
    stop = true;
    for (std::thread& thread : threads) thread.join();
    bridge->Terminate();
    bridge->WaitForExit(10000);
    sim->Terminate();
    sim->WaitForExit(10000);
    sockets->Cleanup();

    // Every record any client saw was published; the union is the published count.
    std::set<double> published;
    std::vector<double> ages;
    double worstShare = 1.0;
    int repeats = 0;
    for (const ClientLog& log : logs) {
        repeats += log.repeats;
        published.insert(log.stamps.begin(), log.stamps.end());
        ages.insert(ages.end(), log.agesMs.begin(), log.agesMs.end());
    }
    for (const ClientLog& log : logs) {
        if (!published.empty()) {
            worstShare = std::min(worstShare, static_cast<double>(log.stamps.size()) /
                                                  static_cast<double>(published.size()));
        }
    }
    std::sort(ages.begin(), ages.end());
    const auto at = [&](double q) { return ages.empty() ? 0.0 : Quantile(ages, q); };
    state.counters["published"] = static_cast<double>(published.size());
    state.counters["worst_client_pct"] = worstShare * 100.0;
    state.counters["repeated_records"] = repeats;
    state.counters["age_p50_ms"] = at(0.50);
    state.counters["age_p99_ms"] = at(0.99);
    state.counters["age_max_ms"] = ages.empty() ? 0.0 : ages.back();
    if (!published.empty()) {
        state.counters["cpu_us_per_client_record"] =
            bridgeCpuSeconds * 1e6 /
            (static_cast<double>(clients) * static_cast<double>(published.size()));
    }
}
BENCHMARK(BM_Clients)
    ->Arg(0)
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
