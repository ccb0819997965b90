// The bridge on a real network: it runs as a process beside fsuipc-sim, so that any build
// can be measured. FSV_BENCH_PROGRAMS names the directory of the programs to run
// (default: this benchmark's own). One benchmark a scenario:
//  - IdleSessions: the bridge's resident memory and threads with 0, 256 and 1024 idle
//    clients; IdleSessionsUnderWine the same for the Windows bridge under Wine, when
//    FSV_WINDOWS_BIN and FSV_WINE_RUN name the Windows programs and scripts/wine-run;
//  - VanishedPeers: 10 peers in another network namespace whose link goes down, idle or
//    each with an answer on its way: how long until their sessions end;
//  - SubstituteRestartAmongIdlePeers: 1030 idle peers, the bridge started with a soft
//    limit of 1024 descriptors; the substitute killed and started again: how long until
//    the bridge is linked again;
//  - BlobAmplification: a 16 MiB blob stored, 50 answers that are never taken, 10 uploads
//    stalled one byte short: the bridge's memory;
//  - ConnectionFlood: 5000 idle connections held by 50 threads beside one client asking
//    for every record (FSV_FLOOD_SECONDS, default 20): its share of the records, the
//    bridge's threads and memory.
// The bridge's client count and its link come from its status lines, stamped when read.
// Everything here binds or connects to port 5193: run it in a network namespace of its
// own, as docs/performance.md shows. Linux; VanishedPeers needs root.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "net/stored_blobs.h"
#include "platform/descriptor_limit.h"
#include "platform/system/ipv4_sockets.h"
#include "testing/bridge_status.h"
#include "testing/network_namespaces.h"
#include "testing/process_usage.h"
#include "tools/vesk-client/vesk_connection.h"
#include "wire/little_endian.h"
#include "wire/vesk_protocol.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kRecordPeriodSeconds = 0.05;  // the bridge's poll
constexpr int kStartTimeoutMs = 60000;         // Wine starts slowly
constexpr int kAnswerTimeoutMs = 5000;
// Well past the bridge's bound of about 80 s on a peer that vanished; a bridge without
// keepalive never ends an idle one.
constexpr int kVanishGiveUpMs = 200000;
constexpr int kRelinkGiveUpMs = 60000;

double SecondsSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double>(end - start).count();
}

// A program of the build measured, in FSV_BENCH_PROGRAMS or beside this benchmark.
ChildOptions Measured(const std::string& name, std::vector<std::string> arguments = {}) {
    const char* directory = std::getenv("FSV_BENCH_PROGRAMS");
    return {
        (directory != nullptr ? std::string(directory) : ThisExecutableDirectory()) + "/" + name,
        std::move(arguments),
        {}};
}

std::unique_ptr<ChildProcess> StartSubstitute(benchmark::State& state,
                                              const ChildOptions& options) {
    std::string why;
    auto sim = LaunchSubstitute(options, kStartTimeoutMs, &why);
    if (!sim) state.SkipWithError(why.c_str());
    return sim;
}

// One status line of the bridge, and when it was read.
struct Status : BridgeStatus {
    Clock::time_point read;
};

// The bridge's status lines, read on a thread of their own as they come.
class StatusWatch {
  public:
    explicit StatusWatch(ChildProcess& bridge) : m_reader([this, &bridge] { Read(bridge); }) {}
    ~StatusWatch() {
        m_stop = true;
        m_reader.join();
    }
    StatusWatch(const StatusWatch&) = delete;
    StatusWatch& operator=(const StatusWatch&) = delete;

    // The first status read from `since` on for which `wanted` holds, waiting up to
    // `timeoutMs` for it.
    std::optional<Status> WaitFor(const std::function<bool(const Status&)>& wanted, int timeoutMs,
                                  Clock::time_point since = {}) {
        std::unique_lock<std::mutex> hold(m_lock);
        std::optional<Status> found;
        m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
            const auto match = std::find_if(
                m_statuses.begin(), m_statuses.end(),
                [&](const Status& status) { return status.read >= since && wanted(status); });
            if (match != m_statuses.end()) found = *match;
            return found.has_value();
        });
        return found;
    }

    std::vector<Status> Statuses() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_statuses;
    }

  private:
    void Read(ChildProcess& bridge) {
        std::string line;
        while (!m_stop.load()) {
            if (!bridge.ReadLine(&line, 100)) {
                std::this_thread::sleep_for(10ms);  // also once the output has ended
                continue;
            }
            const std::optional<Status> status = ParseStatus(line);
            if (!status) continue;
            std::lock_guard<std::mutex> hold(m_lock);
            m_statuses.push_back(*status);
            m_changed.notify_all();
        }
    }

    static std::optional<Status> ParseStatus(const std::string& line) {
        const std::optional<BridgeStatus> shown = ParseBridgeStatus(line);
        if (!shown) return std::nullopt;
        return Status{*shown, Clock::now()};
    }

    std::atomic<bool> m_stop{false};
    std::mutex m_lock;  // guards the two below
    std::vector<Status> m_statuses;
    std::condition_variable m_changed;
    std::thread m_reader;  // last: it starts once the rest is there
};

// The bridge and the substitute it is linked to.
struct Running {
    std::unique_ptr<ChildProcess> sim;
    std::unique_ptr<ChildProcess> bridge;
    std::unique_ptr<StatusWatch> status;  // ends before the bridge
};

// Starts fsuipc-sim as `sim` says, then the bridge as `bridge` says, and waits until the
// bridge is linked and listens. Nothing, and the benchmark skipped, when it is not: then
// both are ended, so that nothing connects to a port the bridge does not hold.
std::optional<Running> StartBridgeBesideSubstitute(
    benchmark::State& state, const ChildOptions& sim,
    const ChildOptions& bridge = Measured("FSUIPCtoVesk")) {
    Running running;
    running.sim = StartSubstitute(state, sim);
    if (!running.sim) return std::nullopt;
    std::string why;
    running.bridge = ChildProcess::Start(bridge, &why);
    if (running.bridge) {
        running.status = std::make_unique<StatusWatch>(*running.bridge);
        const auto ready = running.status->WaitFor(
            [](const Status& status) {
                return (status.Linked() && status.Listening()) || status.TurnsClientsAway();
            },
            kStartTimeoutMs);
        if (ready && ready->Listening()) return running;
        why = ready ? "the bridge cannot listen: " + ready->clientsLine
                    : "the bridge did not get ready";
    }
    state.SkipWithError(why.c_str());
    return std::nullopt;
}

std::unique_ptr<SocketApi> StartedSockets() {
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    sockets->Startup(&error);
    return sockets;
}

// A socket whose connect to the bridge's port at `address` is under way; -1 when it could
// not start.
int StartConnect(std::uint32_t address) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    const sockaddr_in bridge = Ipv4SocketAddress(address, kListenPort);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&bridge), sizeof bridge) != 0 &&
        errno != EINPROGRESS) {
        close(socket);
        return -1;
    }
    return socket;
}

// Whether the connect of `socket`, which has become writable, succeeded.
bool ConnectSucceeded(int socket) {
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// Clients that connected, each after the one before had its session or gave up.
struct Clients {
    std::vector<std::unique_ptr<VeskConnection>> served;    // answered once: a session serves it
    std::vector<std::unique_ptr<VeskConnection>> unserved;  // connected, never answered (held too)
};

// Connects `count` more clients to `address` one after another, each asking for the FMC
// data's first bytes once. Waiting for each answer lets the listener keep up, where
// connections opened back to back would overflow its short queue and wait for the
// connect to be tried again. A connect that does not complete within `timeoutMs` (the
// queue is full) is left.
void ConnectClients(SocketApi& sockets, std::uint32_t address, int count, int timeoutMs,
                    Clients* clients) {
    for (int i = 0; i < count; ++i) {
        const int socket = StartConnect(address);
        if (socket < 0) continue;
        pollfd writable{socket, POLLOUT, 0};
        if (poll(&writable, 1, timeoutMs) != 1 || !ConnectSucceeded(socket)) {
            close(socket);
            continue;
        }
        fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) & ~O_NONBLOCK);
        auto client = std::make_unique<VeskConnection>(sockets, static_cast<SocketHandle>(socket));
        (client->PeekFmcData(timeoutMs) ? clients->served : clients->unserved)
            .push_back(std::move(client));
    }
}

// The bridge's threads and memory with 0, 256 and 1024 idle clients.
void MeasureIdleSessions(benchmark::State& state, int processId) {
    auto sockets = StartedSockets();
    Clients clients;
    double residentWithNone = 0;
    for (const int count : {0, 256, 1024}) {
        const auto attempted = static_cast<int>(clients.served.size() + clients.unserved.size());
        ConnectClients(*sockets, kLoopbackAddress, count - attempted, kAnswerTimeoutMs, &clients);
        std::this_thread::sleep_for(2s);  // every session waits for its next command
        const auto usage = ReadProcessUsage(processId);
        if (!usage) {
            state.SkipWithError("the bridge's usage cannot be read");
            return;
        }
        const std::string n = std::to_string(count);
        const auto served = static_cast<double>(clients.served.size());
        const auto resident = static_cast<double>(usage->residentBytes);
        state.counters["served_" + n] = served;
        state.counters["threads_" + n] = usage->threads;
        state.counters["rss_MiB_" + n] = resident / kMiB;
        if (count == 0) residentWithNone = resident;
        if (served > 0)
            state.counters["KiB_per_session_" + n] =
                (resident - residentWithNone) / 1024.0 / served;
    }
}

void BM_IdleSessions(benchmark::State& state) {
    IsolatedIpc rendezvous;
    const auto running = StartBridgeBesideSubstitute(state, Measured("fsuipc-sim", {"--static"}));
    if (!running) return;
    for (auto _ : state) MeasureIdleSessions(state, running->bridge->Id());
}
BENCHMARK(BM_IdleSessions)->Iterations(1)->Unit(benchmark::kSecond);

// The parent of process `processId`; 0 when it cannot be read.
int ParentOf(int processId) {
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(line.substr(end + 2));  // the state, then the parent
    std::string state;
    int parent = 0;
    fields >> state >> parent;
    return parent;
}

// The process that is `root` or descends from it and whose command line holds `name`:
// the Windows program that scripts/wine-run started. Nothing when there is none.
std::optional<int> DescendantRunning(int root, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string number = entry.path().filename().string();
        if (number.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "cmdline");
        std::string commandLine;  // its arguments apart by NUL, on one line
        std::getline(file, commandLine);
        if (commandLine.find(name) == std::string::npos) continue;
        for (int at = std::stoi(number); at > 1; at = ParentOf(at)) {
            if (at == root) return std::stoi(number);
        }
    }
    return std::nullopt;
}

void BM_IdleSessionsUnderWine(benchmark::State& state) {
    const char* windowsBin = std::getenv("FSV_WINDOWS_BIN");
    const char* wineRun = std::getenv("FSV_WINE_RUN");
    if (windowsBin == nullptr || wineRun == nullptr) {
        state.SkipWithError("FSV_WINDOWS_BIN and FSV_WINE_RUN are not set");
        return;
    }
    const std::string programs = windowsBin;
    auto sim = StartSubstitute(state, {wineRun, {programs + "/fsuipc-sim.exe", "--static"}, {}});
    if (!sim) return;
    // The Windows bridge's window cannot be read from here; its log, echoed to its output,
    // says when it listens.
    PrivateDirectory logFolder;
    std::string why;
    auto bridge = ChildProcess::Start(
        {wineRun, {programs + "/FSUIPCtoVesk.exe", "--log"}, {}, logFolder.Path()}, &why);
    std::string line;
    while (bridge && bridge->ReadLine(&line, kStartTimeoutMs) &&
           line.find("Vesk Socket: listening on port") == std::string::npos &&
           line.find("Vesk Socket: bind failed") == std::string::npos) {
    }
    const auto bridgeProcess =
        bridge ? DescendantRunning(bridge->Id(), "FSUIPCtoVesk.exe") : std::nullopt;
    if (line.find("listening") == std::string::npos || !bridgeProcess) {
        state.SkipWithError(("the Windows bridge does not listen: " + line + why).c_str());
        return;
    }
    std::this_thread::sleep_for(3s);  // its first ticks link it to the substitute
    for (auto _ : state) MeasureIdleSessions(state, *bridgeProcess);
}
BENCHMARK(BM_IdleSessionsUnderWine)->Iterations(1)->Unit(benchmark::kSecond);

// Every client takes one record: afterwards each holds the newest one published.
bool FetchRoundOfRecords(Clients& clients) {
    for (auto& client : clients.served) {
        if (!client->SendText(vesk_command::kSimData)) return false;
    }
    for (auto& client : clients.served) {
        if (!client->ReceiveExactly(kSimDataRecordBytes, kAnswerTimeoutMs)) return false;
    }
    return true;
}

// 10 peers on the other side of a link that goes down; each peer's socket is closed, as
// its program ending would, but nothing reaches the bridge. With answer_pending each peer
// has just asked for a record: its session waits for the next publication and sends the
// answer after the link is down.
void BM_VanishedPeers(benchmark::State& state) {
    constexpr int kPeers = 10;
    const bool answerPending = state.range(0) != 0;
    std::string why;
    const auto network = NamespacePair::Make("nb", &why);
    if (!network) {
        state.SkipWithError(("needs network namespaces of its own: " + why).c_str());
        return;
    }
    IsolatedIpc rendezvous;
    const auto running = StartBridgeBesideSubstitute(
        state, network->InBridgeNamespace(Measured("fsuipc-sim", {"--static"})),
        network->InBridgeNamespace(Measured("FSUIPCtoVesk")));
    if (!running) return;
    auto sockets = StartedSockets();
    Clients peers;
    network->OnPeerSide([&] {
        ConnectClients(*sockets, NamespacePair::kBridgeAddress, kPeers, kAnswerTimeoutMs, &peers);
    });
    const auto connected = running->status->WaitFor(
        [](const Status& status) { return status.clients == kPeers; }, kAnswerTimeoutMs);
    if (peers.served.size() != kPeers || !connected) {
        state.SkipWithError("the peers are not served");
        return;
    }
    for (auto _ : state) {
        // Two rounds: after the second, every session has the newest record and waits
        // for the next publication, 50 ms away, to answer.
        if (answerPending && !(FetchRoundOfRecords(peers) && FetchRoundOfRecords(peers))) {
            state.SkipWithError("a peer got no record");
            break;
        }
        if (answerPending) {
            for (auto& peer : peers.served) peer->SendText(vesk_command::kSimData);
        }
        network->SetLinkUp(false);
        const Clock::time_point down = Clock::now();
        if (answerPending) {
            std::this_thread::sleep_for(300ms);
            int nothingArrived = 0;
            for (auto& peer : peers.served) nothingArrived += peer->AnythingArrives(0) ? 0 : 1;
            state.counters["nothing_arrived"] = nothingArrived;
        }
        for (auto& peer : peers.served) peer->Close();
        running->status->WaitFor([](const Status& status) { return status.clients == 0; },
                                 kVanishGiveUpMs, down);
        // Each fall of the count, once for every session that ended with it.
        std::vector<double> endedAfter;
        int before = kPeers;
        for (const Status& status : running->status->Statuses()) {
            if (status.read < down) continue;
            for (; before > status.clients; --before)
                endedAfter.push_back(SecondsSince(down, status.read));
        }
        state.counters["ended"] = static_cast<double>(endedAfter.size());
        Percentiles(state, endedAfter, "s");
        if (endedAfter.size() < kPeers)
            state.counters["gave_up_after_s"] = kVanishGiveUpMs / 1000.0;
        network->SetLinkUp(true);
    }
}
BENCHMARK(BM_VanishedPeers)
    ->ArgName("answer_pending")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// 1030 idle peers against a bridge started with a soft limit of 1024 descriptors; then
// the substitute is killed and started again: how long until the bridge is linked again.
void BM_SubstituteRestartAmongIdlePeers(benchmark::State& state) {
    RaiseDescriptorLimit();  // this process holds the 1030 peers' ends
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    IsolatedIpc rendezvous;
    const ChildOptions simOptions = Measured("fsuipc-sim", {"--static"});
    auto running = StartBridgeBesideSubstitute(
        state, simOptions,
        {"/usr/bin/prlimit",
         {"--nofile=1024:" + std::to_string(limit.rlim_max), Measured("FSUIPCtoVesk").program},
         {}});
    if (!running) return;
    auto sockets = StartedSockets();
    Clients peers;
    ConnectClients(*sockets, kLoopbackAddress, 1030, 1000, &peers);
    state.counters["served"] = static_cast<double>(peers.served.size());
    state.counters["unanswered"] = static_cast<double>(peers.unserved.size());
    for (auto _ : state) {
        running->sim->Kill();
        if (!running->status->WaitFor([](const Status& status) { return !status.Linked(); },
                                      kAnswerTimeoutMs)) {
            state.SkipWithError("the bridge did not notice that the substitute ended");
            break;
        }
        running->sim = StartSubstitute(state, simOptions);
        if (!running->sim) break;
        const Clock::time_point restarted = Clock::now();
        const auto linked = running->status->WaitFor(
            [](const Status& status) { return status.Linked(); }, kRelinkGiveUpMs, restarted);
        if (linked) {
            state.counters["linked_again_s"] = SecondsSince(restarted, linked->read);
        } else {
            state.counters["not_linked_within_s"] = kRelinkGiveUpMs / 1000.0;
        }
    }
}
BENCHMARK(BM_SubstituteRestartAmongIdlePeers)->Iterations(1)->Unit(benchmark::kSecond);

// A 16 MiB blob stored; 50 clients ask for it and never take the answer; 10 uploads of
// 16 MiB stop one byte short. The bridge's memory once all of it is in place.
void BM_BlobAmplification(benchmark::State& state) {
    IsolatedIpc rendezvous;
    const auto running = StartBridgeBesideSubstitute(state, Measured("fsuipc-sim", {"--static"}));
    if (!running) return;
    auto sockets = StartedSockets();
    const std::vector<std::uint8_t> blob(kMaxBlobBytes, 0x5A);
    VeskConnection storing(*sockets);
    if (!storing.Connect(kLoopbackAddress, kListenPort, kAnswerTimeoutMs) ||
        !storing.StoreFmcData(blob, {1, 2, 3, 4}) || !storing.PeekFmcData(kAnswerTimeoutMs)) {
        state.SkipWithError("the blob was not stored");
        return;
    }
    // "sFMCDATA20", the blob's length, and all of the blob but its last byte.
    std::vector<std::uint8_t> uploadStart(vesk_command::kBytes + 4 + blob.size() - 1, blob.front());
    std::copy(vesk_command::kStoreFmcData.begin(), vesk_command::kStoreFmcData.end(),
              uploadStart.begin());
    le::Store32(uploadStart.data() + vesk_command::kBytes, static_cast<std::uint32_t>(blob.size()));
    for (auto _ : state) {
        Clients readers;
        ConnectClients(*sockets, kLoopbackAddress, 50, kAnswerTimeoutMs, &readers);
        int answering = 0;  // the length arrived: the session is sending the blob
        for (auto& reader : readers.served) {
            answering += reader->SendText(vesk_command::kFmcData) &&
                                 reader->ReceiveExactly(4, kAnswerTimeoutMs)
                             ? 1
                             : 0;
        }
        Clients uploads;
        ConnectClients(*sockets, kLoopbackAddress, 10, kAnswerTimeoutMs, &uploads);
        std::vector<VeskConnection*> sent;
        for (auto& upload : uploads.served) {
            if (upload->Send(uploadStart)) sent.push_back(upload.get());
        }
        std::this_thread::sleep_for(2s);  // the sessions take what was sent
        // An upload the bridge ended was reset.
        const auto stalled = std::count_if(sent.begin(), sent.end(), [](VeskConnection* upload) {
            return !upload->AnythingArrives(0);
        });
        const auto usage = ReadProcessUsage(running->bridge->Id());
        if (!usage) {
            state.SkipWithError("the bridge's usage cannot be read");
            break;
        }
        state.counters["answers_unread"] = answering;
        state.counters["uploads_stalled"] = static_cast<double>(stalled);
        state.counters["rss_MiB"] = static_cast<double>(usage->residentBytes) / kMiB;
        state.counters["peak_rss_MiB"] = static_cast<double>(usage->peakResidentBytes) / kMiB;
        state.counters["threads"] = usage->threads;
    }
}
BENCHMARK(BM_BlobAmplification)->Iterations(1)->Unit(benchmark::kSecond);

// Connections that ask nothing, `perThread` held by each of `threads` threads; one that
// the bridge closes, or that fails to connect, is opened again at once.
class ConnectionFlood {
  public:
    ConnectionFlood(std::uint32_t address, int threads, int perThread) {
        for (int t = 0; t < threads; ++t) {
            m_threads.emplace_back([this, address, perThread] { Hold(address, perThread); });
        }
    }
    ~ConnectionFlood() {
        m_stop = true;
        for (std::thread& thread : m_threads) thread.join();
    }
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;

    // Connections whose connect completed and that were not closed since (the kernel
    // completes a connect before the bridge accepts it).
    int Open() const { return m_open.load(); }
    long ClosedByTheBridge() const { return m_closed.load(); }

  private:
    void Hold(std::uint32_t address, int count) {
        std::vector<pollfd> sockets(static_cast<std::size_t>(count), pollfd{-1, 0, 0});
        while (!m_stop.load()) {
            for (pollfd& socket : sockets) {
                if (socket.fd < 0) socket = {StartConnect(address), POLLOUT, 0};
            }
            if (poll(sockets.data(), sockets.size(), 50) <= 0) continue;
            for (pollfd& socket : sockets) {
                if (socket.revents == 0) continue;
                if (socket.events == POLLOUT && ConnectSucceeded(socket.fd)) {
                    socket.events = POLLIN;  // the bridge sends nothing unasked: only its close
                    ++m_open;
                    continue;
                }
                if (socket.events == POLLIN) {
                    --m_open;
                    ++m_closed;
                }
                close(socket.fd);
                socket.fd = -1;
            }
        }
        for (const pollfd& socket : sockets) {
            if (socket.fd >= 0) close(socket.fd);
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_open{0};
    std::atomic<long> m_closed{0};
    std::vector<std::thread> m_threads;
};

// One client, connected first, asks for every record while 50 threads try to hold 100
// idle connections each; against `fsuipc-sim --static --stamp`, whose stamp tells the
// records apart.
void BM_ConnectionFlood(benchmark::State& state) {
    const char* configured = std::getenv("FSV_FLOOD_SECONDS");
    const double seconds = configured != nullptr ? std::atof(configured) : 20.0;
    RaiseDescriptorLimit();  // this process holds the 5000 connections' ends
    IsolatedIpc rendezvous;
    const auto running =
        StartBridgeBesideSubstitute(state, Measured("fsuipc-sim", {"--static", "--stamp"}));
    if (!running) return;
    auto sockets = StartedSockets();
    VeskConnection client(*sockets);
    if (!client.Connect(kLoopbackAddress, kListenPort, kAnswerTimeoutMs) ||
        !client.FetchRecord(kAnswerTimeoutMs)) {
        state.SkipWithError("the client is not served");
        return;
    }
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::vector<double> stamps;  // distinct records, in order
    std::vector<double> agesMs;
    std::thread asking([&] {
        while (!stop.load()) {
            const auto record = client.FetchRecord(kAnswerTimeoutMs);
            if (!record) {
                failed = true;
                return;
            }
            const double stamp = record->pressureAltitude.Get();
            if (!measuring.load() || (!stamps.empty() && stamps.back() == stamp)) continue;
            stamps.push_back(stamp);
            agesMs.push_back(
                (std::chrono::duration<double>(Clock::now().time_since_epoch()).count() - stamp) *
                1000.0);
        }
    });
    for (auto _ : state) {
        ConnectionFlood flood(kLoopbackAddress, 50, 100);
        measuring = true;
        int mostThreads = 0;
        double mostResident = 0;
        for (const Clock::time_point start = Clock::now();
             SecondsSince(start) < seconds && !failed.load();) {
            std::this_thread::sleep_for(500ms);
            if (const auto usage = ReadProcessUsage(running->bridge->Id())) {
                mostThreads = std::max(mostThreads, usage->threads);
                mostResident = std::max(mostResident, static_cast<double>(usage->residentBytes));
            }
        }
        measuring = false;
        state.counters["flood_connected_at_end"] = flood.Open();
        state.counters["flood_closed_by_bridge"] = static_cast<double>(flood.ClosedByTheBridge());
        state.counters["bridge_threads_max"] = mostThreads;
        state.counters["bridge_rss_MiB_max"] = mostResident / kMiB;
    }
    stop = true;
    asking.join();
    if (failed.load()) state.SkipWithError("the client's answer did not come");
    if (stamps.size() < 2) return;
    // The polls come every 50 ms: the records published are the periods between the
    // first record and the last (a late tick shifts the schedule, so this counts high).
    const double published =
        std::round((stamps.back() - stamps.front()) / kRecordPeriodSeconds) + 1.0;
    state.counters["records"] = static_cast<double>(stamps.size());
    state.counters["client_share_pct"] = static_cast<double>(stamps.size()) / published * 100.0;
    Percentiles(state, agesMs, "age_ms");
}
BENCHMARK(BM_ConnectionFlood)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
