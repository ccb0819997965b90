// A client session over a scripted peer of the socket fake, and the listener over a fake
// whose waits fail: what goes out in which sends, and that nothing spins.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "net/client_session.h"
#include "net/listener.h"
#include "net/service_state.h"
#include "platform/fake/scripted_socket_api.h"
#include "tests/support/bridge_state.h"
#include "tests/support/bytes.h"
#include "tests/support/case_name.h"

namespace {

// Runs one session over `incoming`, delivered in pieces of at most `piece` bytes.
std::vector<Bytes> SendsOfASession(const Bytes& incoming, std::size_t piece) {
    ScriptedSocketApi sockets;
    const SocketHandle peer = sockets.AddPeer(incoming, {piece});
    SessionConnection connection(sockets, peer);
    g_serverRunning = true;
    ServeClient(sockets, connection);
    g_serverRunning = false;
    return sockets.Sends(peer);
}

struct FmcAnswerCase {
    const char* name;
    std::size_t blobBytes;
};

class FmcAnswerTest : public BridgeStateGuard, public ::testing::TestWithParam<FmcAnswerCase> {};

// Length, blob and tag leave in one send: apart, the small pieces would wait for the
// client's delayed acknowledgement.
TEST_P(FmcAnswerTest, LengthBlobAndTagGoOutInOneSend) {
    Bytes blob(GetParam().blobBytes);
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i * 13 + 1);
    const Bytes tag{0xA1, 0xB2, 0xC3, 0xD4};
    Bytes incoming;
    if (!blob.empty())
        incoming =
            Join({Text("sFMCDATA20"), Le32(static_cast<std::uint32_t>(blob.size())), blob, tag});
    incoming = Join({incoming, Text("rFMCDATA20")});

    const std::vector<Bytes> sends = SendsOfASession(incoming, 4096);
    ASSERT_EQ(sends.size(), 1u);
    const Bytes expectedTag = blob.empty() ? Bytes{0, 0, 0, 0} : tag;
    EXPECT_EQ(sends[0], Join({Le32(static_cast<std::uint32_t>(blob.size())), blob, expectedTag}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FmcAnswerTest,
                         ::testing::Values(FmcAnswerCase{"Empty", 0},
                                           FmcAnswerCase{"ThreeBytes", 3},
                                           FmcAnswerCase{"LargerThanAPieceOfReceiving", 70000}),
                         CaseName());

TEST(ListenerTest, AWaitThatFailsAtOnceIsRetriedAfterAPauseNotInALoop) {
    ScriptedSocketApi sockets;
    sockets.FailCallsFrom(ScriptedSocketApi::Op::kWait, 1, 24);
    ASSERT_TRUE(StartSocketServe(sockets));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    StopSocketServe(sockets);
    // About one try every 50 ms; a listener that spins makes hundreds of thousands.
    EXPECT_GE(sockets.Calls(ScriptedSocketApi::Op::kWait), 1);
    EXPECT_LE(sockets.Calls(ScriptedSocketApi::Op::kWait), 50);
}

}  // namespace
