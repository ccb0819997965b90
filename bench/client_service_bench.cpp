// The client service in this process over loopback, port 5193:
//  - the answer to "rSIMDATA30" when a newer record is already there (no waiting);
//  - how long the stop takes with 64 idle clients connected.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
