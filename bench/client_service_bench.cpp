// The client service in this process over loopback, port 5193:
//  - the answer to "rSIMDATA30" when a newer record is already there (no waiting);
//  - the answer to "rFMCDATA20" for blobs of several sizes;
//  - how long the stop takes with 64 idle clients connected;
//  - connections that come all at once, or back to back: how long until all are served,
//    and the same back-to-back connections against a bare accept loop.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "net/listener.h"
#include "net/service_state.h"
#include "simdata/sim_data.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

// The service running in this process with one client connected, for as long as it
// lives.
class ServiceWithAClient {
  public:
    ServiceWithAClient() {
        int error = 0;
        m_sockets->Startup(&error);
        m_connected = StartListeningService(*m_sockets) &&
                      client.Connect(kLoopbackAddress, kListenPort, 5000);
    }
    ~ServiceWithAClient() {
        client.Close();
        StopSocketServe(*m_sockets);
        m_sockets->Cleanup();
    }
    ServiceWithAClient(const ServiceWithAClient&) = delete;
    ServiceWithAClient& operator=(const ServiceWithAClient&) = delete;

    bool Connected() const { return m_connected; }

  private:
    std::unique_ptr<SocketApi> m_sockets = MakeSystemSocketApi();
    bool m_connected = false;

  public:
    VeskConnection client{*m_sockets};
};

void BM_RecordAnswerWithANewerRecordWaiting(benchmark::State& state) {
    ResetSimData();
    ServiceWithAClient service;
    if (!service.Connected()) {
        state.SkipWithError("cannot connect");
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
        if (!service.client.FetchRecord(5000)) {
            state.SkipWithError("no answer");
            break;
        }
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    Percentiles(state, microseconds, "us");
}
BENCHMARK(BM_RecordAnswerWithANewerRecordWaiting)->Unit(benchmark::kMicrosecond);

// The client stores a blob of the given size once, then asks for it again and again.
void BM_FmcDataAnswer(benchmark::State& state) {
    ServiceWithAClient service;
    const std::vector<std::uint8_t> blob(static_cast<std::size_t>(state.range(0)), 0x5A);
    if (!service.Connected() || !service.client.StoreFmcData(blob, {1, 2, 3, 4})) {
        state.SkipWithError("cannot store the blob");
        return;
    }
    std::vector<double> microseconds;
    for (auto _ : state) {
        const auto started = Clock::now();
        const auto answer = service.client.FetchFmcData(5000).blob;
        if (!answer || answer->bytes.size() != blob.size()) {
            state.SkipWithError("no answer");
            break;
        }
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    Percentiles(state, microseconds, "us");
}
BENCHMARK(BM_FmcDataAnswer)
    ->Arg(100)
    ->Arg(4096)
    ->Arg(65536)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

void BM_StopWith64IdleClients(benchmark::State& state) {
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    sockets->Startup(&error);
    std::vector<double> milliseconds;
    for (auto _ : state) {
        state.PauseTiming();
        if (!StartListeningService(*sockets)) {
            state.SkipWithError("the service does not listen");
            break;
        }
        std::vector<std::unique_ptr<VeskConnection>> clients;
        for (int i = 0; i < 64; ++i) {
            clients.push_back(std::make_unique<VeskConnection>(*sockets));
            clients.back()->Connect(kLoopbackAddress, kListenPort, 5000);
        }
        while (g_clientCount.load() < 64) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        const auto started = Clock::now();
        StopSocketServe(*sockets);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    Percentiles(state, milliseconds, "ms");
    sockets->Cleanup();
}
BENCHMARK(BM_StopWith64IdleClients)->Unit(benchmark::kMillisecond)->Iterations(20);

// What the listener saves by not starting session threads itself: one thread start.
void BM_SessionThreadStart(benchmark::State& state) {
    std::vector<std::thread> started;
    for (auto _ : state) {
        std::thread thread;
        if (!StartSystemThread([] {}, &thread)) state.SkipWithError("no thread");
        started.push_back(std::move(thread));
        if (started.size() == 256) {
            state.PauseTiming();
            for (std::thread& done : started) done.join();
            started.clear();
            state.ResumeTiming();
        }
    }
    for (std::thread& done : started) done.join();
}
BENCHMARK(BM_SessionThreadStart)->Unit(benchmark::kMicrosecond);

// `threads` threads each open `perThread` connections one after another as fast as they
// can; then every connection asks for the FMC data's first bytes. The time runs until the
// last answer has arrived. The kernel's count of connections dropped because the listen
// queue was full tells how many had to wait for their SYN to be sent again.
void ConnectionBurst(benchmark::State& state, int threads, int perThread) {
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    sockets->Startup(&error);
    for (auto _ : state) {
        if (!StartListeningService(*sockets)) {
            state.SkipWithError("the service does not listen");
            break;
        }
        const auto overflowsBefore = ListenQueueOverflows();
        std::atomic<bool> failed{false};
        const auto started = Clock::now();
        std::vector<std::thread> openers;
        std::vector<std::vector<std::unique_ptr<VeskConnection>>> opened(
            static_cast<std::size_t>(threads));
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
            state.counters["listen_overflows"] =
                static_cast<double>(*overflowsAfter - *overflowsBefore);
        }
        opened.clear();
        StopSocketServe(*sockets);
    }
    sockets->Cleanup();
}

void BM_BurstOf1024Connections(benchmark::State& state) {
    ConnectionBurst(state, 16, 64);
}
BENCHMARK(BM_BurstOf1024Connections)->Unit(benchmark::kSecond)->Iterations(1);

void BM_120ConnectionsBackToBack(benchmark::State& state) {
    ConnectionBurst(state, 1, 120);
}
BENCHMARK(BM_120ConnectionsBackToBack)->Unit(benchmark::kSecond)->Iterations(1);

// For comparison, the same 120 connections against a bare accept loop on a listening
// socket with the same backlog (no sessions, nothing else to do), its thread and the
// connecting thread either left to the scheduler or kept on different processors.
void BM_120ConnectionsToABareAcceptLoop(benchmark::State& state) {
    const bool apart = state.range(0) != 0;
    const auto keepOn = [apart](std::size_t processor) {
        if (!apart) return;
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(processor, &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    };
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    sockets->Startup(&error);
    const SocketHandle listener = sockets->OpenTcpSocket();
    if (!sockets->BindSocket(listener, kLoopbackAddress, kListenPort) ||
        !sockets->ListenOn(listener, 6)) {
        state.SkipWithError("cannot listen");
        return;
    }
    std::atomic<bool> stop{false};
    std::vector<SocketHandle> accepted;
    std::thread acceptor([&] {
        keepOn(1u);
        while (!stop.load()) {
            if (sockets->WaitReadable(listener, 50) == SocketWait::kReady) {
                accepted.push_back(sockets->AcceptConnection(listener, nullptr));
            }
        }
    });
    keepOn(0u);
    for (auto _ : state) {
        const auto overflowsBefore = ListenQueueOverflows();
        const auto started = Clock::now();
        std::vector<std::unique_ptr<VeskConnection>> opened;
        for (int i = 0; i < 120; ++i) {
            opened.push_back(std::make_unique<VeskConnection>(*sockets));
            if (!opened.back()->Connect(kLoopbackAddress, kListenPort, 120000))
                state.SkipWithError("no connection");
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const auto overflowsAfter = ListenQueueOverflows();
        state.counters["all_connected_s"] = seconds;
        if (overflowsBefore && overflowsAfter) {
            state.counters["listen_overflows"] =
                static_cast<double>(*overflowsAfter - *overflowsBefore);
        }
    }
    stop = true;
    acceptor.join();
    for (SocketHandle socket : accepted) sockets->CloseSocket(socket);
    sockets->CloseSocket(listener);
    sockets->Cleanup();
}
BENCHMARK(BM_120ConnectionsToABareAcceptLoop)
    ->ArgName("kept_apart")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
