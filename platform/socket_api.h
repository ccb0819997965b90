// The seam to the system's sockets (Windows Sockets 2 or BSD sockets): IPv4 TCP stream
// sockets, all blocking.
//
// Threads: Startup and Cleanup on the window's thread, before and after every other
// use. The other operations from any thread; ShutdownConnection may be called on a
// socket that another thread is blocked on, to release it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kNoSocket = ~SocketHandle{0};

// How long a connection may go without a sign of life from its peer (WatchPeer).
struct PeerWatch {
    int idleMs;            // without traffic this long, the first keepalive probe goes out
    int probeIntervalMs;   // between keepalive probes that got no answer
    int probeCount;        // unanswered probes that end the connection (Windows: always 10)
    int unacknowledgedMs;  // bytes sent and not acknowledged this long end the connection

    friend bool operator==(const PeerWatch&, const PeerWatch&) = default;
};

// An IPv4 address and port, both in host byte order.
struct Ipv4Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// How a connect ended (ConnectWithin).
enum class ConnectResult {
    kConnected,
    kRefused,      // the peer answered with a reset: nothing listens there, or a firewall rejects
    kTimedOut,     // no answer in time: the packets are dropped on the way, or nobody is there
    kReset,        // the connection was reset while it was being made
    kUnreachable,  // the system knows no way there (no route to the network or the host)
    kFailed,       // any other failure
};

struct ConnectOutcome {
    ConnectResult result = ConnectResult::kFailed;
    int errorCode = 0;  // the system's error code; 0 when connected
};

// How a wait for a socket ended.
enum class SocketWait {
    kReady,     // a receive (or an accept) would not block
    kTimedOut,  // the time passed with nothing to take
    kFailed,    // the wait itself failed at once (a bad handle, no memory)
};

class SocketApi {
  public:
    virtual ~SocketApi() = default;

    // Starts the socket layer (Windows Sockets 2.2; nothing to do on Linux).
    // Success: true. Failure: false and the layer's error code in *errorCode.
    virtual bool Startup(int* errorCode) = 0;

    // Shuts the socket layer down. Called once at shutdown, also after a failed Startup.
    virtual void Cleanup() = 0;

    // A new IPv4 TCP stream socket. Failure: kNoSocket.
    virtual SocketHandle OpenTcpSocket() = 0;

    // Binds to the IPv4 address `address` (host byte order; 0 = every local address)
    // and `port`. False on failure, also when another socket listens on the port or is
    // bound to it on any local address. A port whose earlier connections wait out
    // TIME_WAIT can be bound at once. On Windows the port is then held exclusively: no
    // other socket can bind it on any address while this one holds it.
    virtual bool BindSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port) = 0;

    // Listens with the given backlog. False on failure.
    virtual bool ListenOn(SocketHandle socket, int backlog) = 0;

    // Waits for a connection on a listening socket. Success: the connected socket, and the
    // peer's address and port in *peer unless it is null. Failure, also when the listening
    // socket is shut down or closed meanwhile: kNoSocket.
    virtual SocketHandle AcceptConnection(SocketHandle listener, Ipv4Endpoint* peer) = 0;

    // The IPv4 address (host byte order) of `host`: a host name, looked up as the system
    // looks names up, or a dotted address. Nothing when the name has no IPv4 address.
    // May block while the system asks a name server.
    virtual std::optional<std::uint32_t> ResolveIpv4Host(const std::string& host) = 0;

    // Connects to `address` (host byte order) and `port`, waiting at most `timeoutMs`
    // (negative: as long as the system keeps trying). Says how it ended, with the system's
    // error code, which is also left as the thread's last socket error; a connect that
    // ran out of `timeoutMs` gives kTimedOut with the system's code for a time-out
    // (ETIMEDOUT, WSAETIMEDOUT). The socket is blocking again afterwards; after a failure
    // it is only to be closed.
    virtual ConnectOutcome ConnectWithin(SocketHandle socket, std::uint32_t address,
                                         std::uint16_t port, int timeoutMs) = 0;

    // Waits for bytes and receives up to `size` of them. Returns their count; 0 when the
    // peer has closed (or the receiving side was shut down); -1 on failure.
    virtual std::int64_t ReceiveSome(SocketHandle socket, void* buffer, std::size_t size) = 0;

    // Sends up to `size` bytes. Returns the count sent (possibly fewer), or -1 on failure.
    // A peer that has gone gives a failure, never a signal that ends the process.
    virtual std::int64_t SendSome(SocketHandle socket, const void* bytes, std::size_t size) = 0;

    // Waits until a receive would not block (bytes, or the peer's close; on a listening
    // socket, a connection to accept): kReady. Nothing within `timeoutMs` (0: only
    // looks): kTimedOut. The wait failed: kFailed, at once.
    virtual SocketWait WaitReadable(SocketHandle socket, int timeoutMs) = 0;

    // Makes the system end the connection of `socket` when its peer vanishes without a
    // word: keepalive probes as `watch` says, and a bound on how long sent bytes may stay
    // unacknowledged, also by a peer that acknowledges but takes nothing (a zero window).
    // A receive or send on a connection so ended fails, and IsPeerGone holds for its
    // error. True when every option was taken; false when the system refused one (the
    // connection then works as before, without that bound).
    virtual bool WatchPeer(SocketHandle socket, const PeerWatch& watch) = 0;

    // Shuts down the receiving side (SD_RECEIVE).
    virtual void ShutdownReceiving(SocketHandle socket) = 0;

    // Shuts down both sides: a receive or send blocked on it in another thread returns.
    virtual void ShutdownConnection(SocketHandle socket) = 0;

    // Closes the socket; the handle is invalid afterwards.
    virtual void CloseSocket(SocketHandle socket) = 0;

    // Closes the socket with a reset rather than an orderly end: the peer's next receive
    // fails, and this side keeps no TIME_WAIT for the connection, so that a listener
    // started again at once can bind the port. The handle is invalid afterwards.
    virtual void CloseAbortively(SocketHandle socket) = 0;

    // The calling thread's last socket error code.
    virtual int LastSocketError() = 0;

    // Whether a send that failed with `errorCode` is to be tried again after a pause
    // (WSATRY_AGAIN on Windows; EAGAIN on Linux).
    virtual bool IsTryAgain(int errorCode) = 0;

    // Whether a bind that failed with `errorCode` failed because another socket holds the
    // port (EADDRINUSE; on Windows also WSAEACCES, a port held for exclusive use).
    virtual bool IsAddressInUse(int errorCode) = 0;

    // Whether a receive or send failed with `errorCode` because the peer stopped answering:
    // keepalive probes or unacknowledged bytes timed out (ETIMEDOUT; on Windows also
    // WSAENETRESET and WSAECONNABORTED, which a keepalive or retransmission failure gives).
    virtual bool IsPeerGone(int errorCode) = 0;

    // The system's message text for `errorCode`, as the system gives it.
    virtual std::string ErrorText(int errorCode) = 0;
};

std::unique_ptr<SocketApi> MakeSystemSocketApi();
