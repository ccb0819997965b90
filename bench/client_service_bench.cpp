// The client service in this process over loopback, port 5193:
//  - the answer to "rSIMDATA30" when a newer record is already there (no waiting);
//  - the answer to "rFMCDATA20" for blobs of several sizes;
//  - how long the stop takes with 64 idle clients connected;
//  - connections that come all at once, or back to back: how long until all are served.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "net/client_count.h"
#include "net/listener.h"
#include "simdata/sim_data.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_RecordAnswerWithANewerRecordWaiting(benchmark::State& state) {
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    sockets->Startup(&error);
    ResetSimData();
    StartSocketServe(*sockets);
    VeskConnection client(*sockets);
    if (!client.Connect(kLoopbackAddress, kListenPort, 5000)) {
        state.SkipWithError("cannot connect");
        StopSocketServe(*sockets);
        return;
    }
    std::vector<double> microseconds;
    SimDataRecord next = g_simData;
    double marker = 0;
    for (auto _ : state) {
        state.PauseTiming();
        next.latitudeDeg.Set(++marker);
        PublishSimData(next);  // newer than what this client was served
        state.ResumeTiming();
        const auto started = Clock::now();
        if (!client.FetchRecord(5000)) {
            state.SkipWithError("no answer");
            break;
        }
        microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    Percentiles(state, microseconds, "us");
    client.Close();
    StopSocketServe(*sockets);
    sockets->Cleanup();
}
BENCHMARK(BM_RecordAnswerWithANewerRecordWaiting)->Unit(benchmark::kMicrosecond);

// The client stores a blob of the given size once, then asks for it again and again.
void BM_FmcDataAnswer(benchmark::State& state) {
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    sockets->Startup(&error);
    StartSocketServe(*sockets);
    VeskConnection client(*sockets);
    const std::vector<std::uint8_t> blob(static_cast<std::size_t>(state.range(0)), 0x5A);
    if (!client.Connect(kLoopbackAddress, kListenPort, 5000) || !client.StoreFmcData(blob, {1, 2, 3, 4})) {
        state.SkipWithError("cannot store the blob");
        StopSocketServe(*sockets);
        return;
    }
    std::vector<double> microseconds;
    for (auto _ : state) {
        const auto started = Clock::now();
        const auto answer = client.FetchFmcData(5000);
        if (!answer || answer->bytes.size() != blob.size()) {
            state.SkipWithError("no answer");
            break;
        }
        microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    Percentiles(state, microseconds, "us");
    client.Close();
    StopSocketServe(*sockets);
    sockets->Cleanup();
}
BENCHMARK(BM_FmcDataAnswer)->Arg(100)->Arg(4096)->Arg(65536)->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_StopWith64IdleClients(benchmark::State& state) {
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    sockets->Startup(&error);
    std::vector<double> milliseconds;
    for (auto _ : state) {
        state.PauseTiming();
        StartSocketServe(*sockets);
        std::vector<std::unique_ptr<VeskConnection>> clients;
        for (int i = 0; i < 64; ++i) {
            clients.push_back(std::make_unique<VeskConnection>(*sockets));
            clients.back()->Connect(kLoopbackAddress, kListenPort, 5000);
        }
        while (g_clientCount.load() < 64) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        const auto started = Clock::now();
        StopSocketServe(*sockets);
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    Percentiles(state, milliseconds, "ms");
    sockets->Cleanup();
}
BENCHMARK(BM_StopWith64IdleClients)->Unit(benchmark::kMillisecond)->Iterations(20);

// `threads` threads each open `perThread` connections one after another as fast as they
// can; then every connection asks for the FMC data's first bytes. The time runs until the
// last answer has arrived. The kernel's count of connections dropped because the listen
// queue was full tells how many had to wait for their SYN to be sent again.
void ConnectionBurst(benchmark::State& state, int threads, int perThread) {
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    sockets->Startup(&error);
    for (auto _ : state) {
        StartSocketServe(*sockets);
        const auto overflowsBefore = ListenQueueOverflows();
        std::atomic<bool> failed{false};
        const auto started = Clock::now();
        std::vector<std::thread> openers;
        std::vector<std::vector<std::unique_ptr<VeskConnection>>> opened(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t) {
            openers.emplace_back([&, t] {
                auto& mine = opened[static_cast<std::size_t>(t)];
                for (int i = 0; i < perThread && !failed.load(); ++i) {
                    mine.push_back(std::make_unique<VeskConnection>(*sockets));
                    if (!mine.back()->Connect(kLoopbackAddress, kListenPort, 120000)) failed = true;
                }
                for (auto& client : mine) {
                    if (failed.load() || !client->PeekFmcData(120000)) failed = true;
                }
            });
        }
        for (std::thread& opener : openers) opener.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const auto overflowsAfter = ListenQueueOverflows();
        if (failed.load()) state.SkipWithError("a connection was not served");
        state.counters["all_served_s"] = seconds;
        state.counters["connections_per_s"] = threads * perThread / seconds;
        if (overflowsBefore && overflowsAfter) {
            state.counters["listen_overflows"] = static_cast<double>(*overflowsAfter - *overflowsBefore);
        }
        opened.clear();
        StopSocketServe(*sockets);
    }
    sockets->Cleanup();
}

void BM_BurstOf1024Connections(benchmark::State& state) { ConnectionBurst(state, 16, 64); }
BENCHMARK(BM_BurstOf1024Connections)->Unit(benchmark::kSecond)->Iterations(1);

void BM_120ConnectionsBackToBack(benchmark::State& state) { ConnectionBurst(state, 1, 120); }
BENCHMARK(BM_120ConnectionsBackToBack)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
