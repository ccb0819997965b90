// A SocketApi for tests, without a network: every operation succeeds unless a test makes
// chosen calls of it fail, the listening socket hands out scripted peers, and every send
// is kept per connection.
//
// A scripted peer is a connection whose incoming bytes arrive in pieces of scripted sizes;
// after them the peer closes, or stays open until the test closes it or the connection is
// shut down. Receives and waits that have nothing to take block (up to a wait's time-out,
// on the clock given, the system's unless a test gives a fake) like the system's, so
// nothing that waits on the fake keeps a core busy.
//
// Threads: any; one lock inside guards everything.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/call_journal.h"
#include "platform/socket_api.h"
#include "platform/steady_clock.h"

class ScriptedSocketApi final : public SocketApi {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // The kinds of operation whose calls can be made to fail.
    enum class Op {
        kStartup,
        kOpen,
        kBind,
        kListen,
        kAccept,
        kResolve,
        kConnect,
        kReceive,
        kSend,
        kWait,
        kWatch,
        kCount
    };

    // The error codes that IsTryAgain and IsAddressInUse recognise.
    static constexpr int kTryAgain = 11;
    static constexpr int kAddressInUse = 98;
    // The last socket error after a send on a connection shut down or closed.
    static constexpr int kBrokenPipe = 32;
    // The error code that IsPeerGone recognises.
    static constexpr int kTimedOut = 110;
    // Whether a peer closes once its scripted bytes are taken.
    enum class PeerEnd { kCloses, kStaysOpen };

    // `journal`, when given, receives "SocketStartup" and "SocketCleanup". WaitReadable's
    // time-outs run on `clock`.
    explicit ScriptedSocketApi(CallJournal* journal = nullptr)
        : ScriptedSocketApi(SystemClock(), journal) {}
    explicit ScriptedSocketApi(SteadyClock& clock, CallJournal* journal = nullptr)
        : m_clock(clock), m_journal(journal) {}

    // --- Failures. Calls are counted per kind from 1, from the fake's creation on.

    // The `nth` call of `op` fails, leaving `errorCode` as the calling thread's last
    // socket error (Startup: in *errorCode).
    void FailCall(Op op, int nth, int errorCode) { FailCalls(op, nth, nth, errorCode); }
    // Every call of `op` from the `nth` on fails so, until StopFailing.
    void FailCallsFrom(Op op, int nth, int errorCode) { FailCalls(op, nth, kEvery, errorCode); }
    // Calls of `op` to come succeed again.
    void StopFailing(Op op);
    // How many calls of `op` were made, the failed ones too.
    int Calls(Op op) const;

    // --- Scripted peers.

    // A connection that the listening socket hands out, after those added before it.
    // `incoming` arrives in pieces whose sizes cycle through `pieceSizes` (0 counts as
    // 1; none: as much as each receive asks for). The handle may also be used directly,
    // without an accept.
    SocketHandle AddPeer(std::span<const std::uint8_t> incoming,
                         std::vector<std::size_t> pieceSizes = {}, PeerEnd end = PeerEnd::kCloses);
    // The address and port the accept gives for `peer` (default: 127.0.0.1 and a port of
    // its own).
    void SetPeerEndpoint(SocketHandle peer, Ipv4Endpoint endpoint);
    // More bytes from a peer that stays open.
    void Deliver(SocketHandle peer, std::span<const std::uint8_t> bytes);
    // The peer closes: once its bytes are taken, receives return 0.
    void ClosePeer(SocketHandle peer);
    // Each send on `peer` takes at most `bytes` (0: all it is given).
    void LimitSends(SocketHandle peer, std::size_t bytes);

    // The bytes of every successful send on `socket`, one entry a call, in order.
    std::vector<Bytes> Sends(SocketHandle socket) const;
    // Whether the listening socket has handed out `peer`.
    bool Accepted(SocketHandle peer) const;
    // Whether `socket` was closed, and whether with a reset (CloseAbortively).
    bool Closed(SocketHandle socket) const;
    bool ClosedAbortively(SocketHandle socket) const;
    // The watch WatchPeer last set on `socket`; nothing when none was.
    std::optional<PeerWatch> Watch(SocketHandle socket) const;
    // The `host` names that resolve, and to what address.
    void AddHost(const std::string& host, std::uint32_t address);
    int CleanupCalls() const;

    // --- SocketApi.
    bool Startup(int* errorCode) override;
    void Cleanup() override;
    SocketHandle OpenTcpSocket() override;
    bool BindSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port) override;
    bool ListenOn(SocketHandle socket, int backlog) override;
    SocketHandle AcceptConnection(SocketHandle listener, Ipv4Endpoint* peer) override;
    std::optional<std::uint32_t> ResolveIpv4Host(const std::string& host) override;
    ConnectOutcome ConnectWithin(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                                 int timeoutMs) override;
    std::int64_t ReceiveSome(SocketHandle socket, void* buffer, std::size_t size) override;
    std::int64_t SendSome(SocketHandle socket, const void* bytes, std::size_t size) override;
    SocketWait WaitReadable(SocketHandle socket, int timeoutMs) override;
    bool WatchPeer(SocketHandle socket, const PeerWatch& watch) override;
    void ShutdownReceiving(SocketHandle socket) override;
    void ShutdownConnection(SocketHandle socket) override;
    void CloseSocket(SocketHandle socket) override;
    void CloseAbortively(SocketHandle socket) override;
    int LastSocketError() override;
    bool IsTryAgain(int errorCode) override { return errorCode == kTryAgain; }
    bool IsAddressInUse(int errorCode) override { return errorCode == kAddressInUse; }
    bool IsPeerGone(int errorCode) override { return errorCode == kTimedOut; }
    std::string ErrorText(int errorCode) override {
        return "fake error " + std::to_string(errorCode);
    }

  private:
    static constexpr int kEvery = 0x7FFFFFFF;

    struct Failure {
        Op op;
        int first;
        int last;
        int errorCode;
    };

    struct Socket {
        bool listening = false;
        bool peer = false;  // a scripted peer (or a connected socket): it receives
        bool accepted = false;
        Bytes incoming;
        std::size_t taken = 0;  // of `incoming`
        std::vector<std::size_t> pieceSizes;
        std::size_t nextPiece = 0;
        bool peerOpen = false;       // the peer may still send
        bool receivingShut = false;  // ShutdownReceiving or ShutdownConnection
        bool sendingShut = false;    // ShutdownConnection
        bool closed = false;
        bool reset = false;  // closed with CloseAbortively
        std::optional<PeerWatch> watch;
        Ipv4Endpoint endpoint;
        std::size_t sendLimit = 0;
        std::vector<Bytes> sends;

        bool Readable() const { return taken < incoming.size() || !peerOpen || receivingShut; }
    };

    void FailCalls(Op op, int first, int last, int errorCode);
    // Counts a call of `op`; true when it is to fail (the thread's error then set).
    bool CountCall(Op op, int* errorCode = nullptr);
    void SetError(int errorCode);
    // The socket `handle`, or null when there is none or it is closed.
    Socket* Find(SocketHandle handle);
    const Socket* Find(SocketHandle handle) const;
    SocketHandle NewSocket(Socket socket);
    bool Acceptable(SocketHandle listener) const;

    SteadyClock& m_clock;
    CallJournal* const m_journal;
    mutable std::mutex m_lock;  // guards the members below
    std::condition_variable m_changed;
    std::map<SocketHandle, Socket> m_sockets;
    std::vector<SocketHandle> m_acceptQueue;  // peers not handed out yet, in order
    std::map<std::string, std::uint32_t> m_hosts;
    std::vector<Failure> m_failures;
    int m_calls[static_cast<int>(Op::kCount)] = {};
    std::map<std::thread::id, int> m_lastErrors;
    SocketHandle m_nextHandle = 100;
    int m_cleanups = 0;
};
