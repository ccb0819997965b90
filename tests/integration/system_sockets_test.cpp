// The system's own sockets behind the seam (BSD sockets on Linux, Winsock under Wine), on a
// port of the test's own: the port held exclusively, a restart that listens at once after
// a stop with a client connected, a connect that says how it ended, and the watch for
// vanished peers taken by the system.
#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/service_settings.h"
#include "platform/socket_api.h"

namespace {

constexpr std::uint16_t kTestPort = 5197;  // never the bridge's port
constexpr std::uint32_t kLoopback = 0x7F000001;

#ifndef _WIN32
// The local port of a connected socket.
std::uint16_t LocalPort(SocketHandle socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Whether the kernel keeps the connection from local port `port` to remote port `peer`
// waiting out TIME_WAIT.
bool InTimeWait(std::uint16_t port, std::uint16_t peer) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    const auto portOf = [](const std::string& address) {
        return std::stoul(address.substr(address.find(':') + 1), nullptr, 16);
    };
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (portOf(local) == port && portOf(remote) == peer && state == "06") return true;
    }
    return false;
}
#endif

class SystemSocketsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int error = 0;
        ASSERT_TRUE(sockets->Startup(&error)) << error;
    }
    void TearDown() override {
        for (const SocketHandle socket : opened) sockets->CloseSocket(socket);
        sockets->Cleanup();
    }

    SocketHandle Open() {
        const SocketHandle socket = sockets->OpenTcpSocket();
        EXPECT_NE(socket, kNoSocket);
        opened.push_back(socket);
        return socket;
    }

    // A socket listening on `address` and the test's port (the test fails when it cannot).
    SocketHandle Listening(std::uint32_t address) {
        const SocketHandle socket = Open();
        EXPECT_TRUE(sockets->BindSocket(socket, address, kTestPort)) << sockets->LastSocketError();
        EXPECT_TRUE(sockets->ListenOn(socket, 6)) << sockets->LastSocketError();
        return socket;
    }

    // A client connected to the listener, and the listener's side of the connection.
    std::pair<SocketHandle, SocketHandle> Connection(SocketHandle listener) {
        const SocketHandle client = Open();
        EXPECT_EQ(sockets->ConnectWithin(client, kLoopback, kTestPort, -1).result,
                  ConnectResult::kConnected)
            << sockets->LastSocketError();
        const SocketHandle served = sockets->AcceptConnection(listener, nullptr);
        EXPECT_NE(served, kNoSocket);
        return {client, served};
    }

    // Forgets `socket`, which the test closed itself.
    void Forget(SocketHandle socket) { std::erase(opened, socket); }

    // An option's value; an option the system gives in fewer bytes (Wine gives a flag in
    // one) is read as the number those bytes hold.
    int IntOption(SocketHandle socket, int level, int name) {
        int value = 0;
#ifdef _WIN32
        int length = sizeof value;
        getsockopt(static_cast<SOCKET>(socket), level, name, reinterpret_cast<char*>(&value),
                   &length);
#else
        socklen_t length = sizeof value;
        getsockopt(static_cast<int>(socket), level, name, &value, &length);
#endif
        return value;
    }

    std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
    std::vector<SocketHandle> opened;
};

// Another program listening on the port on one address: the bind to every address fails,
// and says that the port is in use.
TEST_F(SystemSocketsTest, APortHeldOnOneAddressIsInUseForTheWildcardBind) {
    Listening(kLoopback);
    const SocketHandle bridge = Open();
    EXPECT_FALSE(sockets->BindSocket(bridge, 0, kTestPort));
    EXPECT_TRUE(sockets->IsAddressInUse(sockets->LastSocketError())) << sockets->LastSocketError();
}

// While the port is bound to every address, nobody binds it on one address beside it.
TEST_F(SystemSocketsTest, APortBoundToEveryAddressCannotBeTakenOnOne) {
    Listening(0);
    const SocketHandle thief = Open();
    EXPECT_FALSE(sockets->BindSocket(thief, kLoopback, kTestPort));
}

// The stop resets the connections it ends: a listener started again at once binds the
// port, with no connection of its own waiting out TIME_WAIT.
TEST_F(SystemSocketsTest, AListenerStartedAgainAfterAStopWithAClientListensAtOnce) {
    const SocketHandle listener = Listening(0);
    const auto [client, served] = Connection(listener);
#ifndef _WIN32
    const std::uint16_t clientPort = LocalPort(client);
#endif
    sockets->ShutdownConnection(served);
    sockets->CloseAbortively(served);
    Forget(served);
    sockets->CloseSocket(listener);
    Forget(listener);
    // The client sees its connection end, and closes its side as clients do.
    std::uint8_t byte = 0;
    EXPECT_LE(sockets->ReceiveSome(client, &byte, 1), 0);
    sockets->CloseSocket(client);
    Forget(client);

#ifndef _WIN32
    EXPECT_FALSE(InTimeWait(kTestPort, clientPort));
#endif
    const SocketHandle again = Open();
    EXPECT_TRUE(sockets->BindSocket(again, 0, kTestPort)) << sockets->LastSocketError();
    EXPECT_TRUE(sockets->ListenOn(again, 6)) << sockets->LastSocketError();
}

// A connect with a time-out says how it ended: connected to a listener, refused once
// nothing listens (with the system's error code, also left as the last socket error).
TEST_F(SystemSocketsTest, AConnectSaysWhetherItConnectedOrWasRefused) {
    const SocketHandle listener = Listening(kLoopback);
    const ConnectOutcome connected = sockets->ConnectWithin(Open(), kLoopback, kTestPort, 5000);
    EXPECT_EQ(connected.result, ConnectResult::kConnected) << connected.errorCode;
    EXPECT_EQ(connected.errorCode, 0);
    sockets->CloseSocket(listener);
    Forget(listener);
    const ConnectOutcome refused = sockets->ConnectWithin(Open(), kLoopback, kTestPort, 5000);
    EXPECT_EQ(refused.result, ConnectResult::kRefused) << refused.errorCode;
    EXPECT_NE(refused.errorCode, 0);
    EXPECT_EQ(sockets->LastSocketError(), refused.errorCode);
}

// The watch for vanished peers is taken by the system on an accepted connection.
TEST_F(SystemSocketsTest, TheWatchForVanishedPeersIsTakenByTheSystem) {
    const SocketHandle listener = Listening(kLoopback);
    const SocketHandle served = Connection(listener).second;
    const bool watched = sockets->WatchPeer(served, kSessionPeerWatch);
    EXPECT_EQ(IntOption(served, SOL_SOCKET, SO_KEEPALIVE), 1);
#ifdef _WIN32
    EXPECT_EQ(IntOption(served, SOL_SOCKET, SO_SNDTIMEO), 80000);
    // Wine takes the keepalive values and the send bound but not the retransmission bound
    // (TCP_MAXRT), which Windows takes.
    if (!watched)
        std::cout << "the system refused a part of the watch: error " << sockets->LastSocketError()
                  << "\n";
#else
    EXPECT_TRUE(watched) << sockets->LastSocketError();
    EXPECT_EQ(IntOption(served, IPPROTO_TCP, TCP_KEEPIDLE), 30);
    EXPECT_EQ(IntOption(served, IPPROTO_TCP, TCP_KEEPINTVL), 5);
    EXPECT_EQ(IntOption(served, IPPROTO_TCP, TCP_KEEPCNT), 10);
    EXPECT_EQ(IntOption(served, IPPROTO_TCP, TCP_USER_TIMEOUT), 80000);
#endif
}

}  // namespace
