#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/socket_api.h"
#include "platform/system/ipv4_sockets.h"

namespace {

int Fd(SocketHandle socket) {
    return static_cast<int>(socket);
}

// The kernel counts keepalive times in whole seconds: a part of one counts as one.
int WholeSeconds(int milliseconds) {
    return milliseconds <= 0 ? 1 : (milliseconds + 999) / 1000;
}

bool SetIntOption(SocketHandle socket, int level, int name, int value) {
    return setsockopt(Fd(socket), level, name, &value, sizeof value) == 0;
}

// Repeats a call that a signal handler interrupted: signals here only ask the program to
// stop, which goes through its normal shutdown.
template <typename Call>
auto Restarting(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

ConnectResult ConnectResultOf(int errorCode) {
    switch (errorCode) {
        case 0:
            return ConnectResult::kConnected;
        case ECONNREFUSED:
            return ConnectResult::kRefused;
        case ETIMEDOUT:
            return ConnectResult::kTimedOut;
        case ECONNRESET:
            return ConnectResult::kReset;
        case EHOSTUNREACH:
        case ENETUNREACH:
            return ConnectResult::kUnreachable;
        default:
            return ConnectResult::kFailed;
    }
}

class PosixSocketApi final : public SocketApi {
  public:
    bool Startup(int*) override { return true; }  // BSD sockets need no start-up
    void Cleanup() override {}

    SocketHandle OpenTcpSocket() override {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        return fd < 0 ? kNoSocket : static_cast<SocketHandle>(fd);
    }

    bool BindSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port) override {
        // Linux refuses a port while connections closed on it wait out TIME_WAIT, so a
        // restarted bridge could not listen for a minute; Windows allows the bind, and
        // this makes Linux do the same. A port someone listens on is still refused.
        const int reuse = 1;
        setsockopt(Fd(socket), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        const sockaddr_in ipv4 = Ipv4SocketAddress(address, port);
        return bind(Fd(socket), reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4) == 0;
    }

    bool ListenOn(SocketHandle socket, int backlog) override {
        return listen(Fd(socket), backlog) == 0;
    }

    SocketHandle AcceptConnection(SocketHandle listener, Ipv4Endpoint* peer) override {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const int fd = Restarting([&] {
            return accept4(Fd(listener), reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
        });
        if (fd < 0) return kNoSocket;
        if (peer != nullptr) *peer = EndpointOf(from);
        return static_cast<SocketHandle>(fd);
    }

    std::optional<std::uint32_t> ResolveIpv4Host(const std::string& host) override {
        return ResolveIpv4(host);
    }

    // Made without blocking, so that the wait for it can end at the time-out.
    ConnectOutcome ConnectWithin(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                                 int timeoutMs) override {
        const int flags = fcntl(Fd(socket), F_GETFL);
        fcntl(Fd(socket), F_SETFL, flags | O_NONBLOCK);
        const sockaddr_in ipv4 = Ipv4SocketAddress(address, port);
        int error = 0;
        if (connect(Fd(socket), reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4) != 0) {
            error = errno;
        }
        if (error == EINPROGRESS) {
            pollfd done{Fd(socket), POLLOUT, 0};
            const int polled = Restarting([&] { return poll(&done, 1, timeoutMs); });
            socklen_t length = sizeof error;
            if (polled < 0) {
                error = errno;
            } else if (polled == 0) {
                error = ETIMEDOUT;
            } else if (getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                error = errno;
            }
        }
        fcntl(Fd(socket), F_SETFL, flags);
        errno = error;
        return {ConnectResultOf(error), error};
    }

    std::int64_t ReceiveSome(SocketHandle socket, void* buffer, std::size_t size) override {
        return Restarting([&] { return recv(Fd(socket), buffer, size, 0); });
    }

    std::int64_t SendSome(SocketHandle socket, const void* bytes, std::size_t size) override {
        return Restarting([&] { return send(Fd(socket), bytes, size, MSG_NOSIGNAL); });
    }

    SocketWait WaitReadable(SocketHandle socket, int timeoutMs) override {
        pollfd ready{Fd(socket), POLLIN, 0};
        const int polled = Restarting([&] { return poll(&ready, 1, timeoutMs); });
        if (polled < 0 || (ready.revents & POLLNVAL) != 0) return SocketWait::kFailed;
        return polled > 0 ? SocketWait::kReady : SocketWait::kTimedOut;
    }

    bool WatchPeer(SocketHandle socket, const PeerWatch& watch) override {
        // TCP_USER_TIMEOUT also bounds the keepalive probes and zero-window probes: a
        // connection is given up once nothing came back from the peer for that long.
        bool taken = SetIntOption(socket, SOL_SOCKET, SO_KEEPALIVE, 1);
        taken &= SetIntOption(socket, IPPROTO_TCP, TCP_KEEPIDLE, WholeSeconds(watch.idleMs));
        taken &=
            SetIntOption(socket, IPPROTO_TCP, TCP_KEEPINTVL, WholeSeconds(watch.probeIntervalMs));
        taken &= SetIntOption(socket, IPPROTO_TCP, TCP_KEEPCNT, watch.probeCount);
        taken &= SetIntOption(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, watch.unacknowledgedMs);
        return taken;
    }

    void ShutdownReceiving(SocketHandle socket) override { shutdown(Fd(socket), SHUT_RD); }
    void ShutdownConnection(SocketHandle socket) override { shutdown(Fd(socket), SHUT_RDWR); }
    void CloseSocket(SocketHandle socket) override { close(Fd(socket)); }

    void CloseAbortively(SocketHandle socket) override {
        const linger reset{1, 0};  // lingering for no time resets the connection
        setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(Fd(socket));
    }

    int LastSocketError() override { return errno; }
    bool IsTryAgain(int errorCode) override {
        return errorCode == EAGAIN || errorCode == EWOULDBLOCK;
    }
    bool IsAddressInUse(int errorCode) override { return errorCode == EADDRINUSE; }
    bool IsPeerGone(int errorCode) override { return errorCode == ETIMEDOUT; }
    std::string ErrorText(int errorCode) override { return std::strerror(errorCode); }
};

}  // namespace

std::unique_ptr<SocketApi> MakeSystemSocketApi() {
    return std::make_unique<PosixSocketApi>();
}
