// SendAll over the socket fake: short sends are continued, a send the socket layer asks to
// try again is repeated, and any other failure gives up.
#include "net/send_all.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/scripted_socket_api.h"
#include "tests/support/bytes.h"
#include "tests/support/case_name.h"

namespace {

using Op = ScriptedSocketApi::Op;

struct SendCase {
    const char* name;
    std::size_t sendLimit;  // bytes a send takes at most; 0: all
    int failingCall;        // the send that fails; 0: none
    int errorCode;          // its error
    bool sentAll;
    std::vector<Bytes> sends;
    int calls;
};

class SendAllTest : public ::testing::TestWithParam<SendCase> {};

TEST_P(SendAllTest, SendsEverythingOrReportsTheFailure) {
    ScriptedSocketApi sockets;
    const SocketHandle peer = sockets.AddPeer({});
    sockets.LimitSends(peer, GetParam().sendLimit);
    if (GetParam().failingCall != 0) {
        sockets.FailCall(Op::kSend, GetParam().failingCall, GetParam().errorCode);
    }
    const Bytes message = Text("0123456789");
    EXPECT_EQ(SendAll(sockets, peer, message.data(), message.size()), GetParam().sentAll);
    EXPECT_EQ(sockets.Sends(peer), GetParam().sends);
    EXPECT_EQ(sockets.Calls(Op::kSend), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SendAllTest,
    ::testing::Values(
        SendCase{"InOneSend", 0, 0, 0, true, {Text("0123456789")}, 1},
        SendCase{"ShortSendsAreContinued", 4, 0, 0, true,
                 {Text("0123"), Text("4567"), Text("89")}, 3},
        SendCase{"TryAgainIsRepeated", 0, 1, ScriptedSocketApi::kTryAgain, true,
                 {Text("0123456789")}, 2},
        SendCase{"TryAgainAfterAShortSendGoesOnWhereItWas", 4, 2, ScriptedSocketApi::kTryAgain,
                 true, {Text("0123"), Text("4567"), Text("89")}, 4},
        SendCase{"OtherFailureGivesUp", 0, 1, ScriptedSocketApi::kBrokenPipe, false, {}, 1},
        SendCase{"FailureAfterAShortSendGivesUp", 4, 2, ScriptedSocketApi::kBrokenPipe, false,
                 {Text("0123")}, 2}),
    CaseName());

TEST(SendAllZeroTest, ZeroBytesSendNothingAndSucceed) {
    ScriptedSocketApi sockets;
    const SocketHandle peer = sockets.AddPeer({});
    const std::uint8_t byte = 0;
    EXPECT_TRUE(SendAll(sockets, peer, &byte, 0));
    EXPECT_EQ(sockets.Calls(Op::kSend), 0);
}

}  // namespace
