/*
 * Fake socket layer that keeps every socket in one map keyed by handle, under one mutex. A single
 * condition variable is notified by every change that could unblock a blocked accept, receive or
 * wait. Each operation first counts its call in CountCall, so scripted failures apply before
 * handles are checked. Closed sockets stay in the map: Find treats them as gone, while the test
 * queries still report their sends and flags. Last errors are kept per thread, as the system's
 * are.
 */
#include "platform/fake/scripted_socket_api.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// The last socket error of a call on a handle that is closed or was never made.
constexpr int kBadHandle = 9;
// The last socket error of an accept on a listening socket that was shut down.
constexpr int kInvalid = 22;

}  // namespace

void ScriptedSocketApi::FailCalls(Op op, int first, int last, int errorCode) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Ranges are only appended. When ranges for one op overlap, the one added first decides the
    // error code, because CountCall stops at the first match.
    m_failures.push_back({op, first, last, errorCode});
}

void ScriptedSocketApi::StopFailing(Op op) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Only the failure ranges are dropped; the call count goes on. A later FailCall therefore
    // numbers calls from the running total, not from 1.
    std::erase_if(m_failures, [op](const Failure& failure) { return failure.op == op; });
}

int ScriptedSocketApi::Calls(Op op) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls[static_cast<int>(op)];
}

bool ScriptedSocketApi::CountCall(Op op, int* errorCode) {
    // The count rises even when the call goes on to fail. For example, after two sends,
    // FailCall(kSend, 3, e) fails the very next send.
    const int call = ++m_calls[static_cast<int>(op)];
    for (const Failure& failure : m_failures) {
        if (failure.op == op && call >= failure.first && call <= failure.last) {
            SetError(failure.errorCode);
            if (errorCode != nullptr) *errorCode = failure.errorCode;
            return true;
        }
    }
    return false;
}

void ScriptedSocketApi::SetError(int errorCode) {
    // Keyed by thread, so one thread's failures never show up in another thread's LastSocketError.
    // Entries are overwritten, never removed.
    m_lastErrors[std::this_thread::get_id()] = errorCode;
}

ScriptedSocketApi::Socket* ScriptedSocketApi::Find(SocketHandle handle) {
    const auto found = m_sockets.find(handle);
    // A closed socket counts as absent here. This makes every later operation on it fail with
    // kBadHandle.
    return found == m_sockets.end() || found->second.closed ? nullptr : &found->second;
}

const ScriptedSocketApi::Socket* ScriptedSocketApi::Find(SocketHandle handle) const {
    const auto found = m_sockets.find(handle);
    return found == m_sockets.end() || found->second.closed ? nullptr : &found->second;
}

SocketHandle ScriptedSocketApi::NewSocket(Socket socket) {
    // Handles count up from 100 and are never reused, so a closed handle cannot be mistaken for a
    // new socket.
    const SocketHandle handle = m_nextHandle++;
    m_sockets.emplace(handle, std::move(socket));
    return handle;
}

SocketHandle ScriptedSocketApi::AddPeer(std::span<const std::uint8_t> incoming,
                                        std::vector<std::size_t> pieceSizes, PeerEnd end) {
    Socket peer;
    peer.peer = true;
    peer.incoming.assign(incoming.begin(), incoming.end());
    // A piece size of 0 is raised to 1. A 0 would make ReceiveSome return 0, which is the value it
    // gives for a closed peer, while bytes remain.
    for (std::size_t& piece : pieceSizes) piece = std::max<std::size_t>(piece, 1);
    peer.pieceSizes = std::move(pieceSizes);
    peer.peerOpen = end == PeerEnd::kStaysOpen;
    std::lock_guard<std::mutex> hold(m_lock);
    const SocketHandle handle = NewSocket(std::move(peer));
    // The default port is derived from the handle: handle 100 gets 40100. Ports stay within 40000
    // to 59999.
    m_sockets.at(handle).endpoint = {0x7F000001,
                                     static_cast<std::uint16_t>(40000 + handle % 20000)};
    // The notify wakes an AcceptConnection or a WaitReadable that is blocked on a listener.
    m_acceptQueue.push_back(handle);
    m_changed.notify_all();
    return handle;
}

void ScriptedSocketApi::SetPeerEndpoint(SocketHandle peer, Ipv4Endpoint endpoint) {
    std::lock_guard<std::mutex> hold(m_lock);
    // The test helpers use at(), so an unknown handle throws std::out_of_range instead of being
    // ignored.
    m_sockets.at(peer).endpoint = endpoint;
}

void ScriptedSocketApi::Deliver(SocketHandle peer, std::span<const std::uint8_t> bytes) {
    std::lock_guard<std::mutex> hold(m_lock);
    Socket& socket = m_sockets.at(peer);
    socket.incoming.insert(socket.incoming.end(), bytes.begin(), bytes.end());
    m_changed.notify_all();
}

void ScriptedSocketApi::ClosePeer(SocketHandle peer) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_sockets.at(peer).peerOpen = false;
    m_changed.notify_all();
}

void ScriptedSocketApi::LimitSends(SocketHandle peer, std::size_t bytes) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_sockets.at(peer).sendLimit = bytes;
}

std::vector<ScriptedSocketApi::Bytes> ScriptedSocketApi::Sends(SocketHandle socket) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_sockets.find(socket);
    // This reads the map directly, not through Find, so the sends of a closed socket can still be
    // checked.
    return found == m_sockets.end() ? std::vector<Bytes>{} : found->second.sends;
}

bool ScriptedSocketApi::Accepted(SocketHandle peer) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_sockets.find(peer);
    return found != m_sockets.end() && found->second.accepted;
}

bool ScriptedSocketApi::Closed(SocketHandle socket) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_sockets.find(socket);
    return found != m_sockets.end() && found->second.closed;
}

bool ScriptedSocketApi::ClosedAbortively(SocketHandle socket) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_sockets.find(socket);
    return found != m_sockets.end() && found->second.closed && found->second.reset;
}

std::optional<PeerWatch> ScriptedSocketApi::Watch(SocketHandle socket) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_sockets.find(socket);
    return found == m_sockets.end() ? std::nullopt : found->second.watch;
}

void ScriptedSocketApi::AddHost(const std::string& host, std::uint32_t address) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_hosts[host] = address;
}

int ScriptedSocketApi::CleanupCalls() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_cleanups;
}

bool ScriptedSocketApi::Startup(int* errorCode) {
    std::lock_guard<std::mutex> hold(m_lock);
    // The journal entry is made before counting, so a startup scripted to fail is journalled too.
    if (m_journal != nullptr) m_journal->push_back("SocketStartup");
    *errorCode = 0;
    return !CountCall(Op::kStartup, errorCode);
}

void ScriptedSocketApi::Cleanup() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_journal != nullptr) m_journal->push_back("SocketCleanup");
    // Cleanup has no Op, so it can never be made to fail. It is only counted.
    ++m_cleanups;
}

SocketHandle ScriptedSocketApi::OpenTcpSocket() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (CountCall(Op::kOpen)) return kNoSocket;
    // A new socket is neither listening nor a peer, so receives, sends and waits on it fail with
    // kBadHandle until ListenOn or ConnectWithin.
    return NewSocket(Socket{});
}

bool ScriptedSocketApi::BindSocket(SocketHandle socket, std::uint32_t, std::uint16_t) {
    std::lock_guard<std::mutex> hold(m_lock);
    // The address and port are ignored: binding reports "address in use" only when a failure is
    // scripted.
    if (CountCall(Op::kBind)) return false;
    if (Find(socket) == nullptr) {
        SetError(kBadHandle);
        return false;
    }
    return true;
}

bool ScriptedSocketApi::ListenOn(SocketHandle socket, int) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (CountCall(Op::kListen)) return false;
    Socket* listener = Find(socket);
    if (listener == nullptr) {
        SetError(kBadHandle);
        return false;
    }
    listener->listening = true;
    return true;
}

bool ScriptedSocketApi::Acceptable(SocketHandle listener) const {
    const Socket* socket = Find(listener);
    // A listener that is closed or shut counts as acceptable, so a blocked accept wakes and
    // reports the error instead of waiting forever.
    return socket == nullptr || socket->receivingShut || !m_acceptQueue.empty();
}

SocketHandle ScriptedSocketApi::AcceptConnection(SocketHandle listener, Ipv4Endpoint* peer) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (CountCall(Op::kAccept)) return kNoSocket;
    const Socket* socket = Find(listener);
    if (socket == nullptr || !socket->listening) {
        SetError(kBadHandle);
        return kNoSocket;
    }
    // The wait releases the lock, so the listener is looked up again: it may have been closed or
    // shut in the meantime.
    m_changed.wait(hold, [&] { return Acceptable(listener); });
    socket = Find(listener);
    if (socket == nullptr || socket->receivingShut) {
        SetError(kInvalid);
        return kNoSocket;
    }
    // A single queue serves every listening socket, so any listener hands out peers in the order
    // AddPeer added them.
    const SocketHandle accepted = m_acceptQueue.front();
    m_acceptQueue.erase(m_acceptQueue.begin());
    m_sockets.at(accepted).accepted = true;
    if (peer != nullptr) *peer = m_sockets.at(accepted).endpoint;
    return accepted;
}

std::optional<std::uint32_t> ScriptedSocketApi::ResolveIpv4Host(const std::string& host) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (CountCall(Op::kResolve)) return std::nullopt;
    const auto found = m_hosts.find(host);
    // An unknown host fails without setting the thread's last error.
    if (found == m_hosts.end()) return std::nullopt;
    return found->second;
}

// A connected socket behaves as a peer that stays open and sends nothing. A connect made
// to fail fails at once, whatever its time-out.
ConnectOutcome ScriptedSocketApi::ConnectWithin(SocketHandle socket, std::uint32_t, std::uint16_t,
                                                int) {
    std::lock_guard<std::mutex> hold(m_lock);
    int error = 0;
    // The scripted error goes both into the outcome and, through CountCall, into the thread's last
    // error.
    if (CountCall(Op::kConnect, &error)) return {ConnectResult::kFailed, error};
    Socket* connecting = Find(socket);
    if (connecting == nullptr) {
        SetError(kBadHandle);
        return {ConnectResult::kFailed, kBadHandle};
    }
    // A connected socket gets no incoming bytes. Its receives therefore block until ClosePeer, a
    // shutdown or a close.
    connecting->peer = true;
    connecting->peerOpen = true;
    return {ConnectResult::kConnected, 0};
}

std::int64_t ScriptedSocketApi::ReceiveSome(SocketHandle socket, void* buffer, std::size_t size) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (CountCall(Op::kReceive)) return -1;
    Socket* receiving = Find(socket);
    if (receiving == nullptr || !receiving->peer) {
        SetError(kBadHandle);
        return -1;
    }
    m_changed.wait(hold, [&] {
        // The socket is looked up again on each wake, so a close made during the wait ends it.
        receiving = Find(socket);
        return receiving == nullptr || receiving->Readable();
    });
    if (receiving == nullptr) {
        SetError(kBadHandle);
        return -1;
    }
    // Once receiving is shut, the result is 0 even if bytes remain. A closed peer gives 0 only
    // after every byte was taken.
    if (receiving->receivingShut || receiving->taken == receiving->incoming.size()) return 0;
    std::size_t count = std::min(size, receiving->incoming.size() - receiving->taken);
    if (!receiving->pieceSizes.empty()) {
        const std::vector<std::size_t>& pieces = receiving->pieceSizes;
        // The piece index advances once per receive that takes bytes. Example: with 10 incoming
        // bytes, pieceSizes {3} and receives of 8, the receives return 3, 3, 3 and then 1.
        count = std::min(count, pieces[receiving->nextPiece++ % pieces.size()]);
    }
    std::memcpy(buffer, receiving->incoming.data() + receiving->taken, count);
    receiving->taken += count;
    return static_cast<std::int64_t>(count);
}

std::int64_t ScriptedSocketApi::SendSome(SocketHandle socket, const void* bytes, std::size_t size) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (CountCall(Op::kSend)) return -1;
    Socket* sending = Find(socket);
    if (sending == nullptr || !sending->peer) {
        SetError(kBadHandle);
        return -1;
    }
    if (sending->sendingShut) {
        // sendingShut is set only by ShutdownConnection.
        SetError(kBrokenPipe);
        return -1;
    }
    // A sendLimit of 0 means no limit. With a limit of 4, a 10-byte send records and returns 4,
    // and the caller must send the remaining 6 again.
    const std::size_t count = sending->sendLimit == 0 ? size : std::min(size, sending->sendLimit);
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    // Sent bytes are only recorded: they never become incoming bytes of any socket.
    sending->sends.emplace_back(first, first + count);
    return static_cast<std::int64_t>(count);
}

SocketWait ScriptedSocketApi::WaitReadable(SocketHandle socket, int timeoutMs) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (CountCall(Op::kWait)) return SocketWait::kFailed;
    const Socket* waiting = Find(socket);
    if (waiting == nullptr || (!waiting->listening && !waiting->peer)) {
        SetError(kBadHandle);
        return SocketWait::kFailed;
    }
    const auto ready = [&] {
        const Socket* now = Find(socket);
        // A socket closed during the wait counts as ready, so the waiter returns kReady and its
        // next call fails.
        if (now == nullptr) return true;
        return now->listening ? Acceptable(socket) : now->Readable();
    };
    // A negative time-out waits without limit. Any other time-out runs on m_clock, so a test's
    // clock decides when it passes.
    if (timeoutMs < 0) {
        m_changed.wait(hold, ready);
        return SocketWait::kReady;
    }
    return m_clock.WaitFor(hold, m_changed, std::chrono::milliseconds(timeoutMs), ready)
               ? SocketWait::kReady
               : SocketWait::kTimedOut;
}

bool ScriptedSocketApi::WatchPeer(SocketHandle socket, const PeerWatch& watch) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (CountCall(Op::kWatch)) return false;
    Socket* watched = Find(socket);
    if (watched == nullptr) {
        SetError(kBadHandle);
        return false;
    }
    // The watch is only stored, replacing any earlier one. Watch() reports it.
    watched->watch = watch;
    return true;
}

void ScriptedSocketApi::ShutdownReceiving(SocketHandle socket) {
    std::lock_guard<std::mutex> hold(m_lock);
    // An unknown or closed socket is ignored, but waiters are still notified.
    if (Socket* shut = Find(socket)) shut->receivingShut = true;
    m_changed.notify_all();
}

void ScriptedSocketApi::ShutdownConnection(SocketHandle socket) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (Socket* shut = Find(socket)) {
        shut->receivingShut = true;
        shut->sendingShut = true;
    }
    m_changed.notify_all();
}

void ScriptedSocketApi::CloseSocket(SocketHandle socket) {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_sockets.find(socket);
    // The entry is kept and only marked closed. The notify wakes blocked calls, which then find
    // the socket gone.
    if (found != m_sockets.end()) found->second.closed = true;
    m_changed.notify_all();
}

void ScriptedSocketApi::CloseAbortively(SocketHandle socket) {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_sockets.find(socket);
    if (found != m_sockets.end()) {
        found->second.closed = true;
        found->second.reset = true;
    }
    m_changed.notify_all();
}

int ScriptedSocketApi::LastSocketError() {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_lastErrors.find(std::this_thread::get_id());
    // A thread that never had an error gets 0. Successful calls do not clear an earlier error.
    return found == m_lastErrors.end() ? 0 : found->second;
}
