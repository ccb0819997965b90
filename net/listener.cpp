#include "net/listener.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "log/log_message.h"
#include "net/ipv4_address.h"
#include "net/session_threads.h"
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
    std::mutex lock;                   // guards the members below and g_listenSocket
    std::condition_variable stopCame;  // notified once `stopping` is set: it ends the pauses
    bool stopping = false;
    SessionThreads* sessions = nullptr;  // while the listener serves
    ListenerReport report;
};

// The one listener's shared state. File-local: only the listener, StartSocketServe,
// StopSocketServe, CurrentListenerReport and SessionThreadsHeld touch it, each under
// g_listenerState.lock.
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

void Report(ListenerReport report) {
    std::lock_guard<std::mutex> hold(g_listenerState.lock);
    g_listenerState.report = report;
}

// Makes `sessions` (or none) the ones the stop releases; a stop that came already
// releases them at once.
void ShowSessionsToTheStop(SessionThreads* sessions) {
    std::lock_guard<std::mutex> hold(g_listenerState.lock);
    g_listenerState.sessions = sessions;
    if (sessions != nullptr && g_listenerState.stopping) sessions->ReleaseAll();
}

// Waits out `pause` on `clock`, or less when the stop comes.
void PauseUnlessStopped(SteadyClock& clock, SteadyClock::Duration pause) {
    std::unique_lock<std::mutex> hold(g_listenerState.lock);
    clock.WaitFor(hold, g_listenerState.stopCame, pause, [] { return g_listenerState.stopping; });
}

// The listener's sessions while it serves, and whether clients can connect.
class Admission {
  public:
    Admission(SocketApi& sockets, const ServiceSettings& settings, SessionThreads& sessions)
        : m_sockets(sockets), m_settings(settings), m_sessions(sessions) {}

    // Joins the sessions that ended, and tells the window whether clients can connect.
    void Look() {
        m_sessions.JoinEnded();
        ReportServing();
    }

    // Hands `client` to its session; resets it at once when the limit is reached, so that
    // the client sees its end rather than a connection that never answers.
    void Admit(SocketHandle client, const Ipv4Endpoint& peer) {
        m_sessions.JoinEnded();
        if (Full()) {
            m_sockets.CloseAbortively(client);
            if (!m_refusing) {
                LogMessage(
                    "Vesk Socket: limit of %lld clients reached: new clients are refused "
                    "until one leaves",
                    static_cast<long long>(m_settings.maxSessions));
            }
            m_refusing = true;
        } else {
            if (!m_sockets.WatchPeer(client, m_settings.peerWatch) && !m_watchRefused) {
                LogMessage(
                    "Vesk Socket: the system refused a keepalive setting: a client "
                    "that vanishes may stay connected");
                m_watchRefused = true;
            }
            if (g_logEnabled.load()) {
                LogMessage("Vesk Socket: client %s connected", EndpointText(peer).c_str());
            }
            m_sessions.HandOver(client, peer);
        }
        ReportServing();
    }

  private:
    bool Full() { return m_sessions.Live() >= m_settings.maxSessions; }

    void ReportServing() {
        const bool full = Full();
        if (!full) m_refusing = false;  // the next refusal starts a new burst
        if (m_sessions.StartFailing()) {
            Report({ListenerState::kNoSessionThread});
        } else if (full) {
            Report({ListenerState::kClientLimit, 0, m_settings.maxSessions});
        } else {
            Report({ListenerState::kListening});
        }
    }

    SocketApi& m_sockets;
    const ServiceSettings& m_settings;
    SessionThreads& m_sessions;
    bool m_refusing = false;      // connections are being refused: logged once a burst
    bool m_watchRefused = false;  // logged once
};

// Waits for the next connection, looking at the sessions every few milliseconds meanwhile.
// kNoSocket when the accept or the wait failed, also when the stop came meanwhile; the
// wait is cut into short steps, since on Windows a stop that comes just before the accept
// begins would otherwise not wake it.
SocketHandle NextConnection(SocketApi& sockets, Admission& admission, SocketHandle listener,
                            Ipv4Endpoint* peer) {
    while (g_serverRunning.load()) {
        switch (sockets.WaitReadable(listener, kStopCheckMs)) {
            case SocketWait::kReady:
                return sockets.AcceptConnection(listener, peer);
            case SocketWait::kFailed:
                return kNoSocket;
            case SocketWait::kTimedOut:
                admission.Look();
                break;
        }
    }
    return kNoSocket;
}

// Accepts connections and hands each to its session's start, taking the next one at
// once: connections that come in a burst are drained from the short listen queue as
// fast as they arrive.
void ServeConnections(SocketApi& sockets, SteadyClock& clock, Admission& admission,
                      SocketHandle listener) {
    do {
        Ipv4Endpoint peer;
        const SocketHandle client = NextConnection(sockets, admission, listener, &peer);
        if (client != kNoSocket) {
            admission.Admit(client, peer);
            continue;
        }
        if (!g_serverRunning.load()) {
            LogMessage("Vesk Socket: listening socket was closed");
            break;
        }
        LogMessage("Vesk Socket: accept failed");
        admission.Look();
        PauseUnlessStopped(clock, kAcceptRetryPause);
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

// Serves on a listening socket until the stop. False when it could not begin (the thread
// that starts the sessions could not start).
bool ServeOn(SocketApi& sockets, const ServiceSettings& settings, SocketHandle listener) {
    SessionShared shared(settings.clock, settings.uploadBudgetBytes);
    SessionThreads sessions(sockets, settings.startSession, shared);
    if (!sessions.Begin()) {
        LogMessage("Vesk Socket: creating client thread failed");
        return false;
    }
    ShowSessionsToTheStop(&sessions);
    Admission admission(sockets, settings, sessions);
    ServeConnections(sockets, settings.clock, admission, listener);
    sessions.Finish();
    ShowSessionsToTheStop(nullptr);
    return true;
}

// The SocketServe thread. A port that cannot be opened, or a service that cannot begin
// for want of a thread, is tried again every few seconds, each new failure logged once.
void SocketServe(SocketApi& sockets, const ServiceSettings& settings) {
    const std::uint32_t address = BindAddressFromText(g_bindAddress);
    ListenerState lastFailure = ListenerState::kListening;
    do {
        const SocketHandle listener = sockets.OpenTcpSocket();
        if (!HandOverListenSocket(sockets, listener)) return;
        ListenerReport outcome = Listen(sockets, listener, address);
        if (outcome.state == ListenerState::kListening) {
            LogMessage("Vesk Socket: listening on port %d", kListenPort);
            Report(outcome);
            const bool served = ServeOn(sockets, settings, listener);
            CloseListenSocket(sockets, listener);
            if (served) return;
            outcome = {ListenerState::kNoSessionThread};  // logged by ServeOn
        } else {
            CloseListenSocket(sockets, listener);
            if (outcome.state != lastFailure) LogListenFailure(outcome.state);
        }
        lastFailure = outcome.state;
        Report(outcome);
        PauseUnlessStopped(settings.clock, kListenRetryPause);
    } while (g_serverRunning.load());
}

}  // namespace

bool StartSocketServe(SocketApi& sockets, ServiceSettings settings) {
    if (g_serverRunning.load()) return false;
    {
        std::lock_guard<std::mutex> hold(g_listenerState.lock);
        g_listenerState.stopping = false;
        g_listenerState.report = {ListenerState::kStarting, 0};
    }
    g_serverRunning.store(true);
    const bool started = StartSystemThread(
        [&sockets, settings = std::move(settings)] { SocketServe(sockets, settings); },
        &g_listenerThread);
    if (!started) {
        g_serverRunning.store(false);
        Report({ListenerState::kNoListenerThread});
    }
    return started;
}

ListenerReport CurrentListenerReport() {
    std::lock_guard<std::mutex> hold(g_listenerState.lock);
    return g_listenerState.report;
}

std::size_t SessionThreadsHeld() {
    std::lock_guard<std::mutex> hold(g_listenerState.lock);
    return g_listenerState.sessions != nullptr ? g_listenerState.sessions->Held() : 0;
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
    g_listenerState.stopCame.notify_all();
    g_listenerThread.join();
    Report({ListenerState::kStopped});
}
