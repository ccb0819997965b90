#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

// After winsock2.h, which it needs.
#include <mstcpip.h>

#include "platform/socket_api.h"
#include "platform/system/ipv4_sockets.h"

// mingw-w64's headers lack the retransmission limit (Windows Vista and later).
#ifndef TCP_MAXRT
#define TCP_MAXRT 5
#endif

namespace {

SOCKET Socket(SocketHandle socket) {
    return static_cast<SOCKET>(socket);
}

// Windows Sockets take at most INT_MAX bytes a call.
int Chunk(std::size_t size) {
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}

// Whether a socket blocks. FIONBIO is unsigned in the headers, ioctlsocket takes a long.
void SetBlocking(SOCKET socket, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    ioctlsocket(socket, static_cast<long>(FIONBIO), &nonBlocking);
}

ConnectResult ConnectResultOf(int errorCode) {
    switch (errorCode) {
        case 0:
            return ConnectResult::kConnected;
        case WSAECONNREFUSED:
            return ConnectResult::kRefused;
        case WSAETIMEDOUT:
            return ConnectResult::kTimedOut;
        case WSAECONNRESET:
            return ConnectResult::kReset;
        case WSAEHOSTUNREACH:
        case WSAENETUNREACH:
            return ConnectResult::kUnreachable;
        default:
            return ConnectResult::kFailed;
    }
}

class WinsockSocketApi final : public SocketApi {
  public:
    bool Startup(int* errorCode) override {
        WSADATA data;
        const int result = WSAStartup(MAKEWORD(2, 2), &data);
        *errorCode = result;
        return result == 0;
    }

    void Cleanup() override { WSACleanup(); }

    SocketHandle OpenTcpSocket() override {
        const SOCKET created = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        return created == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(created);
    }

    bool BindSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port) override {
        // Without it another program could bind the port on one address beside this
        // wildcard bind and take the connections meant for this one.
        const BOOL exclusive = TRUE;
        setsockopt(Socket(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
        const sockaddr_in ipv4 = Ipv4SocketAddress(address, port);
        return bind(Socket(socket), reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4) == 0;
    }

    bool ListenOn(SocketHandle socket, int backlog) override {
        return listen(Socket(socket), backlog) == 0;
    }

    SocketHandle AcceptConnection(SocketHandle listener, Ipv4Endpoint* peer) override {
        sockaddr_in from{};
        int length = sizeof from;
        const SOCKET accepted =
            accept(Socket(listener), reinterpret_cast<sockaddr*>(&from), &length);
        if (accepted == INVALID_SOCKET) return kNoSocket;
        if (peer != nullptr) *peer = EndpointOf(from);
        return static_cast<SocketHandle>(accepted);
    }

    std::optional<std::uint32_t> ResolveIpv4Host(const std::string& host) override {
        return ResolveIpv4(host);
    }

    // Made without blocking, so that the wait for it can end at the time-out. A connect
    // that fails shows as an exception on the socket, a connect that succeeds as writable.
    ConnectOutcome ConnectWithin(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                                 int timeoutMs) override {
        SetBlocking(Socket(socket), false);
        const sockaddr_in ipv4 = Ipv4SocketAddress(address, port);
        int error = 0;
        if (connect(Socket(socket), reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4) != 0) {
            error = WSAGetLastError();
        }
        if (error == WSAEWOULDBLOCK) {
            fd_set written;
            fd_set failed;
            FD_ZERO(&written);
            FD_ZERO(&failed);
            FD_SET(Socket(socket), &written);
            FD_SET(Socket(socket), &failed);
            timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
            const int selected =
                select(0, nullptr, &written, &failed, timeoutMs < 0 ? nullptr : &timeout);
            int length = sizeof error;
            if (selected == SOCKET_ERROR) {
                error = WSAGetLastError();
            } else if (selected == 0) {
                error = WSAETIMEDOUT;
            } else if (getsockopt(Socket(socket), SOL_SOCKET, SO_ERROR,
                                  reinterpret_cast<char*>(&error), &length) != 0) {
                error = WSAGetLastError();
            }
        }
        SetBlocking(Socket(socket), true);
        WSASetLastError(error);
        return {ConnectResultOf(error), error};
    }

    std::int64_t ReceiveSome(SocketHandle socket, void* buffer, std::size_t size) override {
        const int got = recv(Socket(socket), static_cast<char*>(buffer), Chunk(size), 0);
        return got == SOCKET_ERROR ? -1 : got;
    }

    std::int64_t SendSome(SocketHandle socket, const void* bytes, std::size_t size) override {
        const int sent = send(Socket(socket), static_cast<const char*>(bytes), Chunk(size), 0);
        return sent == SOCKET_ERROR ? -1 : sent;
    }

    SocketWait WaitReadable(SocketHandle socket, int timeoutMs) override {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(Socket(socket), &readable);
        timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        const int selected = select(0, &readable, nullptr, nullptr, &timeout);
        if (selected == SOCKET_ERROR) return SocketWait::kFailed;
        return selected > 0 ? SocketWait::kReady : SocketWait::kTimedOut;
    }

    bool WatchPeer(SocketHandle socket, const PeerWatch& watch) override {
        // The probe count is fixed at 10 from Windows Vista on; watch.probeCount is not
        // Windows' to set.
        tcp_keepalive values{};
        values.onoff = 1;
        values.keepalivetime = static_cast<ULONG>(watch.idleMs);
        values.keepaliveinterval = static_cast<ULONG>(watch.probeIntervalMs);
        DWORD returned = 0;
        int firstError = 0;  // what LastSocketError gives after a refusal
        const auto taken = [&firstError](bool succeeded) {
            if (!succeeded && firstError == 0) firstError = WSAGetLastError();
            return succeeded;
        };
        const bool keepalive =
            taken(WSAIoctl(Socket(socket), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0,
                           &returned, nullptr, nullptr) == 0);
        const DWORD seconds = static_cast<DWORD>((watch.unacknowledgedMs + 999) / 1000);
        const bool retransmission =
            taken(setsockopt(Socket(socket), IPPROTO_TCP, TCP_MAXRT,
                             reinterpret_cast<const char*>(&seconds), sizeof seconds) == 0);
        // The retransmission bound does not cover a peer that acknowledges but takes
        // nothing (a zero window): a send that gets nowhere for as long fails instead.
        const DWORD milliseconds = static_cast<DWORD>(watch.unacknowledgedMs);
        const bool stuckSend = taken(setsockopt(Socket(socket), SOL_SOCKET, SO_SNDTIMEO,
                                                reinterpret_cast<const char*>(&milliseconds),
                                                sizeof milliseconds) == 0);
        if (firstError != 0) WSASetLastError(firstError);
        return keepalive && retransmission && stuckSend;
    }

    void ShutdownReceiving(SocketHandle socket) override { shutdown(Socket(socket), SD_RECEIVE); }
    void ShutdownConnection(SocketHandle socket) override {
        shutdown(Socket(socket), SD_BOTH);
        // A shutdown alone does not wake a receive or send blocked in another thread on
        // Windows; cancelling the socket's pending operations does.
        CancelIoEx(reinterpret_cast<HANDLE>(socket), nullptr);
    }
    void CloseSocket(SocketHandle socket) override { closesocket(Socket(socket)); }

    void CloseAbortively(SocketHandle socket) override {
        const linger reset{1, 0};  // lingering for no time resets the connection
        setsockopt(Socket(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset),
                   sizeof reset);
        closesocket(Socket(socket));
    }

    int LastSocketError() override { return WSAGetLastError(); }
    bool IsTryAgain(int errorCode) override { return errorCode == WSATRY_AGAIN; }
    bool IsAddressInUse(int errorCode) override {
        return errorCode == WSAEADDRINUSE || errorCode == WSAEACCES;
    }
    bool IsPeerGone(int errorCode) override {
        return errorCode == WSAETIMEDOUT || errorCode == WSAENETRESET ||
               errorCode == WSAECONNABORTED;
    }

    std::string ErrorText(int errorCode) override {
        char* text = nullptr;
        const DWORD length = FormatMessageA(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(errorCode), 0, reinterpret_cast<char*>(&text), 0, nullptr);
        std::string message = length != 0 && text != nullptr ? std::string(text, length) : "";
        LocalFree(text);
        return message;
    }
};

}  // namespace

std::unique_ptr<SocketApi> MakeSystemSocketApi() {
    return std::make_unique<WinsockSocketApi>();
}
