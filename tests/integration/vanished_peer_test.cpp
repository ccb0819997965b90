// Peers that vanish or get stuck, on the real kernel: the client service runs in this
// process inside a network namespace of the test's own, its clients in another, joined by
// a veth pair whose link the test takes down. No FIN and no reset ever reaches the bridge
// then. The watch is shortened to give up within about 5 s; the times it took are printed
// as figures, never asserted. Linux, as root; skipped with a message otherwise.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "net/listener.h"
#include "net/service_state.h"
#include "platform/system/ipv4_sockets.h"
#include "simdata/sim_data.h"
#include "testing/network_namespaces.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/support/loopback_service.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keepalive after 2 s, 3 probes 1 s apart, 5 s for an unacknowledged answer.
constexpr PeerWatch kShortWatch{2000, 1000, 3, 5000};
constexpr int kShortWatchBoundMs = 5000;
constexpr int kGiveUpDeadlineMs = 60000;  // far above the bound

class VanishedPeerTest : public LoopbackServiceTest {
  protected:
    void SetUp() override {
        std::string why;
        network = NamespacePair::Make("van", &why);
        if (!network) GTEST_SKIP() << "needs network namespaces of its own: " << why;
        LoopbackServiceTest::SetUp();
        bool started = false;
        ASSERT_TRUE(network->OnBridgeSide(
            [&] { started = StartSocketServe(*sockets, {.peerWatch = kShortWatch}); }));
        ASSERT_TRUE(started);
        ASSERT_TRUE(ServiceListens());
    }

    void TearDown() override {
        if (!network) return;
        LoopbackServiceTest::TearDown();
        network.reset();
    }

    // A client on the peer's side, connected to the bridge's address.
    std::unique_ptr<VeskConnection> ConnectFromPeerSide() {
        auto client = std::make_unique<VeskConnection>(*sockets);
        bool connected = false;
        EXPECT_TRUE(network->OnPeerSide([&] {
            connected = client->Connect(NamespacePair::kBridgeAddress, kListenPort, kTimeoutMs);
        }));
        EXPECT_TRUE(connected);
        return client;
    }

    // Waits until the count of clients falls to 0, printing how long it took.
    static bool CountFallsToZero(const char* figure) {
        const Clock::time_point start = Clock::now();
        const bool fell = Eventually([] { return g_clientCount.load() == 0; }, kGiveUpDeadlineMs);
        std::printf("figure: %s: the session ended after %.1f s\n", figure,
                    std::chrono::duration<double>(Clock::now() - start).count());
        return fell;
    }

    // The link comes back, and a new client from the same side is served.
    void ANewClientIsServed() {
        ASSERT_TRUE(network->SetLinkUp(true));
        auto next = ConnectFromPeerSide();
        EXPECT_TRUE(next->FetchRecord(kTimeoutMs));
        EXPECT_EQ(g_clientCount.load(), 1);
    }

    std::unique_ptr<NamespacePair> network;
};

TEST_F(VanishedPeerTest, AnIdlePeerThatVanishesIsGivenUp) {
    const CapturedLog log;
    auto peer = ConnectFromPeerSide();
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 1; }));
    ASSERT_TRUE(network->SetLinkUp(false));
    peer->Close();  // as the peer's process ending closes it: the FIN never arrives
    EXPECT_TRUE(CountFallsToZero("an idle peer vanished"));
    EXPECT_EQ(log.Lines("the client stopped answering"), 1);
    ANewClientIsServed();
}

TEST_F(VanishedPeerTest, APeerThatVanishesJustAfterAskingIsGivenUp) {
    SimDataRecord record = g_simData;
    record.latitudeDeg.Set(1);
    PublishSimData(record);
    auto peer = ConnectFromPeerSide();
    ASSERT_TRUE(peer->FetchRecord(kTimeoutMs));
    // Nothing newer comes, so the bridge waits 100 ms before it answers: by then the link
    // is down, and the answer stays unacknowledged.
    ASSERT_TRUE(peer->SendText("rSIMDATA30"));
    ASSERT_TRUE(network->SetLinkUp(false));
    ASSERT_FALSE(peer->AnythingArrives(500)) << "the answer arrived before the link went down";
    peer->Close();
    EXPECT_TRUE(CountFallsToZero("a peer vanished with an answer pending"));
    ANewClientIsServed();
}

// A live client that asks nothing for three times the bound stays connected.
TEST_F(VanishedPeerTest, ALiveIdlePeerStaysConnected) {
    auto peer = ConnectFromPeerSide();
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kShortWatchBoundMs));
    EXPECT_EQ(g_clientCount.load(), 1);
    EXPECT_TRUE(peer->FetchRecord(kTimeoutMs));
}

// A live client that asks and never takes its answers (its window stays shut) is ended.
TEST_F(VanishedPeerTest, APeerThatTakesNoAnswerIsEnded) {
    const CapturedLog log;
    int stuck = -1;
    ASSERT_TRUE(network->OnPeerSide([&] { stuck = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); }));
    ASSERT_GE(stuck, 0);
    const int small = 4096;
    setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const sockaddr_in bridge = Ipv4SocketAddress(NamespacePair::kBridgeAddress, kListenPort);
    ASSERT_EQ(connect(stuck, reinterpret_cast<const sockaddr*>(&bridge), sizeof bridge), 0);
    // Counted first: the count is 0 also before the session starts.
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 1; }));
    // Far more answers than the buffers on both sides hold; before the first poll each
    // is answered at once.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(send(stuck, "rSIMDATA30", 10, MSG_NOSIGNAL), 10);
    EXPECT_TRUE(CountFallsToZero("a peer took no answer"));
    EXPECT_EQ(log.Lines("the client stopped answering"), 1);
    close(stuck);
}

}  // namespace
