// SendAll over the socket fake: short sends are continued, a send the socket layer asks to
// try again is repeated after a pause on the fake clock, and any other failure gives up.
#include "net/send_all.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/fake/scripted_socket_api.h"
#include "tests/support/bytes.h"
#include "tests/support/case_name.h"

namespace {

using Op = ScriptedSocketApi::Op;
using std::chrono::milliseconds;

// SendAll on a thread of its own, the clock moved on through every pause it takes.
bool SendMovingTheClock(ScriptedSocketApi& sockets, FakeClock& clock, SocketHandle peer,
                        const Bytes& bytes) {
    std::atomic<bool> done{false};
    bool sent = false;
    std::thread sending([&] {
        sent = SendAll(sockets, clock, peer, bytes.data(), bytes.size());
        done = true;
    });
    while (!done.load()) {
        if (clock.Sleepers() > 0) clock.Advance(std::chrono::hours(1));
        std::this_thread::yield();
    }
    sending.join();
    return sent;
}

struct SendCase {
    const char* name;
    std::size_t sendLimit;  // bytes a send takes at most; 0: all
    int failingCall;        // the send that fails; 0: none
    int errorCode;          // its error
    bool sentAll;
    std::vector<Bytes> sends;
    int calls;
    int pauses;  // of 50 ms each, before a send is tried again
};

class SendAllTest : public ::testing::TestWithParam<SendCase> {};

TEST_P(SendAllTest, SendsEverythingOrReportsTheFailure) {
    FakeClock clock;
    ScriptedSocketApi sockets;
    const SocketHandle peer = sockets.AddPeer({});
    sockets.LimitSends(peer, GetParam().sendLimit);
    if (GetParam().failingCall != 0) {
        sockets.FailCall(Op::kSend, GetParam().failingCall, GetParam().errorCode);
    }
    const Bytes message = Text("0123456789");
    EXPECT_EQ(SendMovingTheClock(sockets, clock, peer, message), GetParam().sentAll);
    EXPECT_EQ(sockets.Sends(peer), GetParam().sends);
    EXPECT_EQ(sockets.Calls(Op::kSend), GetParam().calls);
    EXPECT_EQ(clock.Sleeps(), std::vector<SteadyClock::Duration>(
                                  static_cast<std::size_t>(GetParam().pauses), milliseconds(50)));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SendAllTest,
    ::testing::Values(
        SendCase{"InOneSend", 0, 0, 0, true, {Text("0123456789")}, 1, 0},
        SendCase{"ShortSendsAreContinued",
                 4,
                 0,
                 0,
                 true,
                 {Text("0123"), Text("4567"), Text("89")},
                 3,
                 0},
        SendCase{"TryAgainIsRepeated",
                 0,
                 1,
                 ScriptedSocketApi::kTryAgain,
                 true,
                 {Text("0123456789")},
                 2,
                 1},
        SendCase{"TryAgainAfterAShortSendGoesOnWhereItWas",
                 4,
                 2,
                 ScriptedSocketApi::kTryAgain,
                 true,
                 {Text("0123"), Text("4567"), Text("89")},
                 4,
                 1},
        SendCase{"OtherFailureGivesUp", 0, 1, ScriptedSocketApi::kBrokenPipe, false, {}, 1, 0},
        SendCase{"FailureAfterAShortSendGivesUp",
                 4,
                 2,
                 ScriptedSocketApi::kBrokenPipe,
                 false,
                 {Text("0123")},
                 2,
                 0}),
    CaseName());

TEST(SendAllZeroTest, ZeroBytesSendNothingAndSucceed) {
    FakeClock clock;
    ScriptedSocketApi sockets;
    const SocketHandle peer = sockets.AddPeer({});
    const std::uint8_t byte = 0;
    EXPECT_TRUE(SendAll(sockets, clock, peer, &byte, 0));
    EXPECT_EQ(sockets.Calls(Op::kSend), 0);
}

}  // namespace
