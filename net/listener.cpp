#include "net/listener.h"

#include <chrono>
#include <mutex>

#include "log/log_message.h"
#include "net/ipv4_address.h"
#include "simdata/sim_data.h"

std::thread g_listenerThread;

namespace {

constexpr int kListenBacklog = 6;
// The local address to listen on: "ANY", or a dotted IPv4 address. Never changed.
const std::string g_bindAddress = "ANY";

// A failed accept, or a wait for a connection that failed at once, is tried again after
// this pause: a failure that lasts (no descriptors left) would otherwise keep a core busy.
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(50);
// How often a listener waiting for connections looks whether the service is stopping.
constexpr int kStopCheckMs = 50;
// A port that cannot be opened is tried again after this pause, so that the bridge
// listens as soon as, for example, the program that held the port has ended.
constexpr auto kListenRetryPause = std::chrono::seconds(2);

// What the listener shares with the stop and the status window: the listening socket,
// which the stop shuts down, the sessions, whose connections the stop releases, and
// what the listener is doing.
struct SharedListenerState {
    std::mutex lock;  // guards the members below and g_listenSocket
    bool stopping = false;
    SessionThreads* sessions = nullptr;  // while the listener serves
    ListenerReport report;
};

// The one listener's shared state. File-local: only the listener, StartSocketServe,
// StopSocketServe and CurrentListenerReport touch it, each under g_listenerState.lock.
SharedListenerState g_listenerState;
// The listening socket, owned by the listener; kNoSocket while there is none. Guarded by
// g_listenerState.lock.
SocketHandle g_listenSocket = kNoSocket;

// Takes `listener` as the listening socket, unless the stop came first.
bool HandOverListenSocket(SocketApi& sockets, SocketHandle listener) {
    std::lock_guard<std::mutex> hold(g_listenerState.lock);
    if (g_listenerState.stopping) {
        if (listener != kNoSocket) sockets.CloseSocket(listener);
        return false;
    }
    g_listenSocket = listener;
    return true;
}

// The listener owns its socket and closes it itself: the stop only shuts it down, so
// that no handle is closed while another thread may still use it.
void CloseListenSocket(SocketApi& sockets, SocketHandle listener) {
    std::lock_guard<std::mutex> hold(g_listenerState.lock);
    if (listener != kNoSocket) sockets.CloseSocket(listener);
    g_listenSocket = kNoSocket;
}

void Report(ListenerState state, int errorCode = 0) {
    std::lock_guard<std::mutex> hold(g_listenerState.lock);
    g_listenerState.report = {state, errorCode};
}

// Makes `sessions` (or none) the ones the stop releases; a stop that came already
// releases them at once.
void ShowSessionsToTheStop(SessionThreads* sessions) {
    std::lock_guard<std::mutex> hold(g_listenerState.lock);
    g_listenerState.sessions = sessions;
    if (sessions != nullptr && g_listenerState.stopping) sessions->ReleaseAll();
}

// Waits for the next connection. kNoSocket when the accept or the wait failed, also when
// the stop came meanwhile or no further client is to be accepted; the wait is cut into
// short steps, since on Windows a stop that comes just before the accept begins would
// otherwise not wake it.
SocketHandle NextConnection(SocketApi& sockets, SessionThreads& sessions, SocketHandle listener) {
    while (g_serverRunning.load() && !sessions.StartFailed()) {
        switch (sockets.WaitReadable(listener, kStopCheckMs)) {
            case SocketWait::kReady:
                return sockets.AcceptConnection(listener);
            case SocketWait::kFailed:
                return kNoSocket;
            case SocketWait::kTimedOut:
                break;
        }
    }
    return kNoSocket;
}

// Accepts connections and hands each to its session's start, taking the next one at
// once: connections that come in a burst are drained from the short listen queue as
// fast as they arrive.
void ServeConnections(SocketApi& sockets, SessionThreads& sessions, SocketHandle listener) {
    do {
        const SocketHandle client = NextConnection(sockets, sessions, listener);
        sessions.JoinEnded();
        if (client != kNoSocket) {
            sessions.HandOver(client);
            continue;
        }
        if (!g_serverRunning.load()) {
            LogMessage("Vesk Socket: listening socket was closed");
            break;
        }
        if (sessions.StartFailed()) break;  // no further client is accepted
        LogMessage("Vesk Socket: accept failed");
        std::this_thread::sleep_for(kAcceptRetryPause);
    } while (g_serverRunning.load());
}

// Opens, binds and listens on the socket `listener`. kListening, or what failed with
// the socket layer's error code.
ListenerReport Listen(SocketApi& sockets, SocketHandle listener, std::uint32_t address) {
    if (listener == kNoSocket) return {ListenerState::kSocketFailed, sockets.LastSocketError()};
    if (!sockets.BindSocket(listener, address, kListenPort)) {
        const int error = sockets.LastSocketError();
        return {
            sockets.IsAddressInUse(error) ? ListenerState::kPortInUse : ListenerState::kBindFailed,
            error};
    }
    if (!sockets.ListenOn(listener, kListenBacklog)) {
        return {ListenerState::kListenFailed, sockets.LastSocketError()};
    }
    return {ListenerState::kListening, 0};
}

void LogListenFailure(ListenerState state) {
    if (state == ListenerState::kListenFailed) {
        LogMessage("Vesk Socket: listen failed");
    } else {
        LogMessage("Vesk Socket: bind failed");  // also when no socket could be made
    }
}

// Serves on a listening socket until the stop, or until a session thread cannot start.
void ServeOn(SocketApi& sockets, const ThreadStarter& startSession, SocketHandle listener) {
    SessionThreads sessions(sockets, startSession);
    if (!sessions.Begin()) {
        LogMessage("Vesk Socket: creating client thread failed");
        Report(ListenerState::kNoSessionThread);
        return;
    }
    ShowSessionsToTheStop(&sessions);
    ServeConnections(sockets, sessions, listener);
    if (sessions.StartFailed()) Report(ListenerState::kNoSessionThread);
    sessions.Finish();
    ShowSessionsToTheStop(nullptr);
}

// Waits out the pause before the next try to listen; false when the stop came.
bool PauseBeforeListeningAgain() {
    const auto end = std::chrono::steady_clock::now() + kListenRetryPause;
    while (g_serverRunning.load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMs));
    }
    return g_serverRunning.load();
}

// The SocketServe thread. A port that cannot be opened is tried again every few seconds,
// each new failure logged once.
void SocketServe(SocketApi& sockets, const ThreadStarter& startSession) {
    const std::uint32_t address = BindAddressFromText(g_bindAddress);
    ListenerState lastFailure = ListenerState::kListening;
    do {
        const SocketHandle listener = sockets.OpenTcpSocket();
        if (!HandOverListenSocket(sockets, listener)) return;
        const ListenerReport outcome = Listen(sockets, listener, address);
        if (outcome.state == ListenerState::kListening) {
            LogMessage("Vesk Socket: listening on port %d", kListenPort);
            Report(ListenerState::kListening);
            ServeOn(sockets, startSession, listener);
            CloseListenSocket(sockets, listener);
            return;
        }
        CloseListenSocket(sockets, listener);
        if (outcome.state != lastFailure) LogListenFailure(outcome.state);
        lastFailure = outcome.state;
        Report(outcome.state, outcome.errorCode);
    } while (PauseBeforeListeningAgain());
}

}  // namespace

bool StartSocketServe(SocketApi& sockets, ThreadStarter startSession) {
    if (g_serverRunning.load()) return false;
    {
        std::lock_guard<std::mutex> hold(g_listenerState.lock);
        g_listenerState.stopping = false;
        g_listenerState.report = {ListenerState::kStarting, 0};
    }
    g_serverRunning.store(true);
    const bool started = StartSystemThread(
        [&sockets, startSession = std::move(startSession)] { SocketServe(sockets, startSession); },
        &g_listenerThread);
    if (!started) {
        g_serverRunning.store(false);
        Report(ListenerState::kNoListenerThread);
    }
    return started;
}

ListenerReport CurrentListenerReport() {
    std::lock_guard<std::mutex> hold(g_listenerState.lock);
    return g_listenerState.report;
}

void StopSocketServe(SocketApi& sockets) {
    if (!g_serverRunning.load() || !g_listenerThread.joinable()) return;
    g_serverRunning.store(false);
    WakeSimDataWaiters();  // sessions waiting for the next record end their wait now
    {
        std::lock_guard<std::mutex> hold(g_listenerState.lock);
        g_listenerState.stopping = true;
        // A blocked accept returns; the listener closes the socket itself.
        if (g_listenSocket != kNoSocket) sockets.ShutdownConnection(g_listenSocket);
        // Sessions wait on their clients without a time limit: release them, so that
        // closing the program does not wait on an idle client.
        if (g_listenerState.sessions != nullptr) g_listenerState.sessions->ReleaseAll();
    }
    g_listenerThread.join();
    Report(ListenerState::kStopped);
}
