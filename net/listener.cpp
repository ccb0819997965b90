#include "net/listener.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "log/log_message.h"
#include "net/client_session.h"
#include "net/ipv4_address.h"
#include "net/session_connection.h"
#include "simdata/sim_data.h"

std::atomic<bool> g_serverRunning{false};
std::thread g_listenerThread;

namespace {

constexpr int kListenBacklog = 6;
// The local address to listen on: "ANY", or a dotted IPv4 address. Never changed.
const std::string g_bindAddress = "ANY";
// The listening socket, owned by the listener; kNoSocket while there is none. Guarded by
// the listener state's lock, since the stop shuts it down.
SocketHandle g_listenSocket = kNoSocket;

// A failed accept is tried again after this pause: a failure that lasts (no descriptors
// left) would otherwise keep a core busy.
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(50);
// How often a listener waiting for connections looks whether the service is stopping.
constexpr int kStopCheckMs = 50;

struct SessionThread {
    std::thread thread;
    std::shared_ptr<SessionConnection> connection;
};

// What the listener shares with the stop: the listening socket's hand-over and the
// sessions still to be waited for, whose connections the stop must be able to release.
struct ListenerState {
    std::mutex lock;  // guards g_listenSocket and the two members below
    bool stopping = false;
    std::vector<SessionThread> sessions;  // in the order of their start
};

ListenerState& State() {
    static ListenerState state;
    return state;
}

// Waits for the sessions that have ended already, so that a bridge whose clients come
// and go does not pile up ended threads. The others keep their order.
void ReleaseEndedSessions() {
    ListenerState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    std::erase_if(state.sessions, [](SessionThread& session) {
        if (!session.connection->ended.load()) return false;
        session.thread.join();  // it has set its flag as its last step
        return true;
    });
}

// Waits for every session, in the order of their start, without holding the lock, so
// that the stop can still release the ones that wait on their clients.
void WaitForAllSessions() {
    ListenerState& state = State();
    for (;;) {
        std::thread next;
        {
            std::lock_guard<std::mutex> hold(state.lock);
            if (state.sessions.empty()) return;
            next = std::move(state.sessions.front().thread);
        }
        next.join();
        std::lock_guard<std::mutex> hold(state.lock);
        state.sessions.erase(state.sessions.begin());
    }
}

// Takes `listener` as g_listenSocket, unless the stop came first.
bool HandOverListenSocket(SocketApi& sockets, SocketHandle listener) {
    ListenerState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.stopping) {
        if (listener != kNoSocket) sockets.CloseSocket(listener);
        return false;
    }
    g_listenSocket = listener;
    return true;
}

// The listener owns its socket and closes it itself: the stop only shuts it down, so
// that no handle is closed while another thread may still use it.
void CloseListenSocket(SocketApi& sockets, SocketHandle listener) {
    std::lock_guard<std::mutex> hold(State().lock);
    if (listener != kNoSocket) sockets.CloseSocket(listener);
    g_listenSocket = kNoSocket;
}

// Waits for the next connection. kNoSocket when the accept failed, also when the stop
// came meanwhile; the wait is cut into short steps, since on Windows a stop that comes
// just before the accept begins would otherwise not wake it.
SocketHandle NextConnection(SocketApi& sockets, SocketHandle listener) {
    while (g_serverRunning.load()) {
        if (sockets.WaitReadable(listener, kStopCheckMs)) return sockets.AcceptConnection(listener);
    }
    return kNoSocket;
}

void ServeConnections(SocketApi& sockets, const ThreadStarter& startSession, SocketHandle listener) {
    do {
        const SocketHandle client = NextConnection(sockets, listener);
        ReleaseEndedSessions();
        if (client == kNoSocket) {
            if (!g_serverRunning.load()) {
                LogMessage("Vesk Socket: listening socket was closed");
                break;
            }
            LogMessage("Vesk Socket: accept failed");
            std::this_thread::sleep_for(kAcceptRetryPause);
            continue;
        }
        auto connection = std::make_shared<SessionConnection>(sockets, client);
        std::thread thread;
        const bool started = startSession(
            [&sockets, connection] {
                ServeClient(sockets, *connection);
                connection->ended.store(true);
            },
            &thread);
        if (!started) {
            LogMessage("Vesk Socket: creating client thread failed");
            connection->ShutdownAndClose();  // no session will serve it
            break;
        }
        {
            ListenerState& state = State();
            std::lock_guard<std::mutex> hold(state.lock);
            if (state.stopping) connection->Release();  // accepted just as the stop came
            state.sessions.push_back({std::move(thread), connection});
        }
        LogMessage("Vesk Socket: successfully created client serving thread");
    } while (g_serverRunning.load());
}

void SocketServe(SocketApi& sockets, const ThreadStarter& startSession) {
    const std::uint32_t address = BindAddressFromText(g_bindAddress);
    const SocketHandle listener = sockets.OpenTcpSocket();
    if (!HandOverListenSocket(sockets, listener)) return;
    if (!sockets.BindSocket(listener, address, kListenPort)) {
        LogMessage("Vesk Socket: bind failed");
    } else if (!sockets.ListenOn(listener, kListenBacklog)) {
        LogMessage("Vesk Socket: listen failed");
    } else {
        ServeConnections(sockets, startSession, listener);
        WaitForAllSessions();
    }
    CloseListenSocket(sockets, listener);
}

}  // namespace

bool StartSystemThread(std::function<void()> body, std::thread* thread) {
    try {
        *thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool StartSocketServe(SocketApi& sockets, ThreadStarter startSession) {
    if (g_serverRunning.load()) return false;
    {
        std::lock_guard<std::mutex> hold(State().lock);
        State().stopping = false;
    }
    g_serverRunning.store(true);
    const bool started = StartSystemThread(
        [&sockets, startSession = std::move(startSession)] { SocketServe(sockets, startSession); },
        &g_listenerThread);
    if (!started) g_serverRunning.store(false);
    return started;
}

void StopSocketServe(SocketApi& sockets) {
    if (!g_serverRunning.load() || !g_listenerThread.joinable()) return;
    g_serverRunning.store(false);
    WakeSimDataWaiters();  // sessions waiting for the next record end their wait now
    {
        ListenerState& state = State();
        std::lock_guard<std::mutex> hold(state.lock);
        state.stopping = true;
        // A blocked accept returns; the listener closes the socket itself.
        if (g_listenSocket != kNoSocket) sockets.ShutdownConnection(g_listenSocket);
        // Sessions wait on their clients without a time limit: release them, so that
        // closing the program does not wait on an idle client.
        for (SessionThread& session : state.sessions) session.connection->Release();
    }
    g_listenerThread.join();
}
