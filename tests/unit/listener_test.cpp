// The listener over the socket fake and the fake clock: its start and stop, the sessions
// it starts for the peers it accepts, the client count, its looks at its sessions, and
// what it does, and how long it pauses, when the socket layer or a thread start fails.
#include "net/listener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "net/service_state.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/scripted_socket_api.h"
#include "simdata/sim_data.h"
#include "tests/support/bridge_state.h"
#include "tests/support/bytes.h"
#include "tests/support/captured_log.h"
#include "tests/support/case_name.h"
#include "tests/support/eventually.h"

namespace {

using Op = ScriptedSocketApi::Op;
using PeerEnd = ScriptedSocketApi::PeerEnd;
using std::chrono::milliseconds;

const Bytes kNoFmcDataStart(8, 0xFF);  // the answer to "vFMCDATA20" while no blob is stored

class ListenerTest : public BridgeStateGuard, public ::testing::Test {
  protected:
    void TearDown() override {
        StopSocketServe(sockets);
        EXPECT_EQ(g_clientCount.load(), 0);
    }

    // Starts the service and waits until its listener has tried to listen.
    ::testing::AssertionResult StartService(ServiceSettings settings = {}) {
        settings.clock = clock;
        if (!StartSocketServe(sockets, std::move(settings))) {
            return ::testing::AssertionFailure() << "the client service did not start";
        }
        if (!Eventually([] { return CurrentListenerReport().state != ListenerState::kStarting; })) {
            return ::testing::AssertionFailure() << "the listener never tried to listen";
        }
        const ListenerState state = CurrentListenerReport().state;
        if (state == ListenerState::kListening) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the listener does not listen (state " << static_cast<int>(state) << ")";
    }

    // A client that stays connected until the test closes it, sending `incoming`.
    SocketHandle IdleClient(const Bytes& incoming = {}) {
        return sockets.AddPeer(incoming, {}, PeerEnd::kStaysOpen);
    }

    // Moves the clock on a look of the listener's at a time until `done` holds, as time
    // would pass for a listener waiting for connections.
    template <typename Done>
    bool AfterLooks(Done done) {
        return Eventually([&] {
            if (done()) return true;
            clock.Advance(kLook);
            return false;
        });
    }

    // Between connections the listener looks at its sessions every 50 ms.
    static constexpr milliseconds kLook{50};

    // Every wait and pause of the listener, its starter and its sessions runs on this
    // clock, the socket fake's waits too: they end only as the test moves it on.
    FakeClock clock;
    ScriptedSocketApi sockets{clock};
};

TEST_F(ListenerTest, CountFollowsTheConnectedClients) {
    ASSERT_TRUE(StartService());
    const SocketHandle first = IdleClient();
    const SocketHandle second = IdleClient();
    const SocketHandle third = IdleClient();
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 3; }));
    sockets.ClosePeer(second);
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 2; }));
    sockets.ClosePeer(first);
    sockets.ClosePeer(third);
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 0; }));
}

TEST_F(ListenerTest, StopReleasesIdleClients) {
    ASSERT_TRUE(StartService());
    std::vector<SocketHandle> idle;
    for (int i = 0; i < 8; ++i) idle.push_back(IdleClient());
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 8; }));

    StopSocketServe(sockets);
    EXPECT_EQ(g_clientCount.load(), 0);
    // With a reset: a bridge started again at once must find no connection of its own
    // waiting out TIME_WAIT on the port.
    for (const SocketHandle client : idle) EXPECT_TRUE(sockets.ClosedAbortively(client));
    EXPECT_FALSE(g_serverRunning.load());
    const SocketHandle late = IdleClient();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(sockets.Accepted(late));
}

TEST_F(ListenerTest, StopEndsASessionWaitingForANewerRecord) {
    SimDataRecord record = g_simData;
    record.latitudeDeg.Set(1);
    PublishSimData(record);
    ASSERT_TRUE(StartService());
    const SocketHandle client = IdleClient(Text("rSIMDATA30"));
    ASSERT_TRUE(Eventually([&] { return sockets.Sends(client).size() == 1; }));
    sockets.Deliver(client, Text("rSIMDATA30"));  // nothing newer comes: its session waits
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 1; }));
    ASSERT_TRUE(clock.WaitForSleepers(2));  // the session's wait, and the listener's
    StopSocketServe(sockets);
    EXPECT_EQ(g_clientCount.load(), 0);
    EXPECT_TRUE(sockets.Closed(client));
}

TEST_F(ListenerTest, SecondStartIsRefusedAndStopIsIdempotent) {
    ASSERT_TRUE(StartService());
    EXPECT_FALSE(StartSocketServe(sockets));
    const SocketHandle client = sockets.AddPeer(Text("vFMCDATA20"));
    EXPECT_TRUE(Eventually([&] { return sockets.Sends(client).size() == 1; }));
    StopSocketServe(sockets);
    StopSocketServe(sockets);  // not running: nothing to do
    EXPECT_FALSE(g_listenerThread.joinable());
}

TEST_F(ListenerTest, ClientsThatComeAndGoAreServedOneAfterAnother) {
    ASSERT_TRUE(StartService());
    for (int i = 0; i < 200; ++i) {
        const SocketHandle client = sockets.AddPeer(Text("vFMCDATA20"));
        ASSERT_TRUE(Eventually([&] { return sockets.Sends(client).size() == 1; })) << i;
        EXPECT_EQ(sockets.Sends(client)[0], kNoFmcDataStart);
    }
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 0; }));
}

// A thread that cannot start closes that one connection at once, and the listener goes
// on: the next client is served, its thread started 50 ms after the failed start.
TEST_F(ListenerTest, AThreadThatCannotStartClosesThatConnectionAndTheNextIsServed) {
    std::atomic<int> attempts{0};
    ASSERT_TRUE(StartService({.startSession = [&](std::function<void()> body, std::thread* thread) {
        if (attempts++ == 0) return false;
        return StartSystemThread(std::move(body), thread);
    }}));
    const SocketHandle first = IdleClient(Text("vFMCDATA20"));
    EXPECT_TRUE(Eventually([&] { return sockets.ClosedAbortively(first); }));
    EXPECT_TRUE(sockets.Sends(first).empty());

    const SocketHandle second = IdleClient(Text("vFMCDATA20"));
    ASSERT_TRUE(clock.WaitForSleepers(2));  // the starter's pause, and the listener's look
    clock.Advance(milliseconds(49));
    EXPECT_EQ(attempts.load(), 1);
    clock.Advance(milliseconds(1));
    EXPECT_TRUE(Eventually([&] { return sockets.Sends(second).size() == 1; }));
    EXPECT_TRUE(
        AfterLooks([] { return CurrentListenerReport().state == ListenerState::kListening; }));
    EXPECT_EQ(attempts.load(), 2);
}

// While no thread can start, every connection is closed at once (none is left waiting
// for an answer that never comes), and the window says why.
TEST_F(ListenerTest, WhileNoThreadCanStartEachConnectionIsClosedAtOnce) {
    std::atomic<int> attempts{0};
    ASSERT_TRUE(StartService({.startSession = [&](std::function<void()>, std::thread*) {
        ++attempts;
        return false;
    }}));
    for (int i = 0; i < 3; ++i) {
        const SocketHandle client = IdleClient(Text("vFMCDATA20"));
        if (i > 0) {
            // The starter's pause after the last failed start, and the listener's look.
            ASSERT_TRUE(clock.WaitForSleepers(2));
            clock.Advance(milliseconds(50));
        }
        EXPECT_TRUE(Eventually([&] { return sockets.ClosedAbortively(client); })) << i;
        EXPECT_TRUE(sockets.Sends(client).empty());
    }
    EXPECT_TRUE(AfterLooks(
        [] { return CurrentListenerReport().state == ListenerState::kNoSessionThread; }));
    StopSocketServe(sockets);
    EXPECT_EQ(attempts.load(), 3);
    EXPECT_EQ(g_clientCount.load(), 0);
}

// At the limit a new connection is closed at once, the clients already connected keep
// being served, and when one leaves a new one is served.
TEST_F(ListenerTest, AConnectionBeyondTheLimitIsClosedAtOnce) {
    ASSERT_TRUE(StartService({.maxSessions = 3}));
    const std::vector<SocketHandle> connected{IdleClient(), IdleClient(), IdleClient()};
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 3; }));
    EXPECT_TRUE(Eventually([] {
        const ListenerReport report = CurrentListenerReport();
        return report.state == ListenerState::kClientLimit && report.clientLimit == 3;
    }));

    const SocketHandle refused = IdleClient(Text("vFMCDATA20"));
    EXPECT_TRUE(Eventually([&] { return sockets.ClosedAbortively(refused); }));
    EXPECT_TRUE(sockets.Sends(refused).empty());
    for (const SocketHandle client : connected) {
        sockets.Deliver(client, Text("vFMCDATA20"));
        EXPECT_TRUE(Eventually([&] { return sockets.Sends(client).size() == 1; }));
    }

    sockets.ClosePeer(connected[0]);
    EXPECT_TRUE(
        AfterLooks([] { return CurrentListenerReport().state == ListenerState::kListening; }));
    const SocketHandle next = IdleClient(Text("vFMCDATA20"));
    EXPECT_TRUE(Eventually([&] { return sockets.Sends(next).size() == 1; }));
    EXPECT_FALSE(sockets.Closed(next));
    for (const SocketHandle client : connected) sockets.ClosePeer(client);
    sockets.ClosePeer(next);
}

// The log says once per burst that clients are refused, not once per connection.
TEST_F(ListenerTest, RefusalsAreLoggedOncePerBurst) {
    const CapturedLog log;
    const std::string refusal = "Vesk Socket: limit of 1 clients reached";
    ASSERT_TRUE(StartService({.maxSessions = 1}));
    const SocketHandle first = IdleClient();
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 1; }));
    for (int i = 0; i < 3; ++i) {
        const SocketHandle refused = IdleClient();
        ASSERT_TRUE(Eventually([&] { return sockets.ClosedAbortively(refused); }));
    }
    EXPECT_EQ(log.Lines(refusal), 1);

    sockets.ClosePeer(first);
    ASSERT_TRUE(
        AfterLooks([] { return CurrentListenerReport().state == ListenerState::kListening; }));
    const SocketHandle second = IdleClient();
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 1; }));
    const SocketHandle refused = IdleClient();
    ASSERT_TRUE(Eventually([&] { return sockets.ClosedAbortively(refused); }));
    EXPECT_TRUE(Eventually([&] { return log.Lines(refusal) == 2; }));  // logged after the reset
    sockets.ClosePeer(second);
    StopSocketServe(sockets);  // nothing logs once the log is put back
}

// With the log on, each client's address when it connects and when its session ends.
TEST_F(ListenerTest, EachClientsAddressIsLoggedWhenItConnectsAndWhenItLeaves) {
    const CapturedLog log;
    const SocketHandle client = IdleClient();
    sockets.SetPeerEndpoint(client, {0xC0A8011E, 51234});  // 192.168.1.30, before the accept
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 1; }));
    EXPECT_EQ(log.Lines("Vesk Socket: client 192.168.1.30:51234 connected"), 1);
    sockets.ClosePeer(client);
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 0; }));
    StopSocketServe(sockets);  // nothing logs once the log is put back
    EXPECT_EQ(log.Lines("Vesk Socket: client 192.168.1.30:51234 disconnected"), 1);
}

// Every session's socket is watched for a peer that vanishes, with the settings given.
TEST_F(ListenerTest, EverySessionSocketIsWatchedForAPeerThatVanishes) {
    const PeerWatch watch{2000, 1000, 3, 6000};
    ASSERT_TRUE(StartService({.peerWatch = watch}));
    for (int i = 0; i < 3; ++i) {
        const SocketHandle client = sockets.AddPeer(Text("vFMCDATA20"));
        ASSERT_TRUE(Eventually([&] { return sockets.Sends(client).size() == 1; }));
        EXPECT_EQ(sockets.Watch(client), watch) << i;
    }
}

// A system that refuses the watch still serves the client.
TEST_F(ListenerTest, AClientWhoseSocketCannotBeWatchedIsServed) {
    sockets.FailCallsFrom(Op::kWatch, 1, 22);
    ASSERT_TRUE(StartService());
    const SocketHandle client = sockets.AddPeer(Text("vFMCDATA20"));
    EXPECT_TRUE(Eventually([&] { return sockets.Sends(client).size() == 1; }));
}

// Sessions that ended are joined while nobody else connects: at the listener's next look.
TEST_F(ListenerTest, EndedSessionsAreJoinedWithoutANewConnection) {
    std::atomic<int> ended{0};
    ASSERT_TRUE(StartService({.startSession = [&](std::function<void()> body, std::thread* thread) {
        return StartSystemThread(
            [&ended, body = std::move(body)] {
                body();
                ++ended;
            },
            thread);
    }}));
    std::vector<SocketHandle> clients;
    for (int i = 0; i < 20; ++i) clients.push_back(IdleClient());
    ASSERT_TRUE(Eventually([] { return SessionThreadsHeld() == 20; }));
    for (const SocketHandle client : clients) sockets.ClosePeer(client);
    ASSERT_TRUE(Eventually([&] { return ended.load() == 20; }));
    ASSERT_TRUE(clock.WaitForSleepers(1));  // the listener waits for a connection
    EXPECT_EQ(SessionThreadsHeld(), 20u);   // joined only at a connection or a look
    clock.Advance(kLook);
    ASSERT_TRUE(clock.WaitForSleepers(1));  // it has looked, and waits again
    EXPECT_EQ(SessionThreadsHeld(), 0u);
}

// A failed accept is logged and tried again after a pause of 50 ms: the next connection is
// served.
TEST_F(ListenerTest, AfterAFailedAcceptTheNextConnectionIsServed) {
    sockets.FailCall(Op::kAccept, 1, 24);
    const SocketHandle client = sockets.AddPeer(Text("vFMCDATA20"));
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(clock.WaitForSleepers(1));  // the pause after the failed accept
    clock.Advance(milliseconds(49));
    EXPECT_EQ(sockets.Calls(Op::kAccept), 1);
    clock.Advance(milliseconds(1));
    EXPECT_TRUE(Eventually([&] { return sockets.Sends(client).size() == 1; }));
    EXPECT_EQ(sockets.Calls(Op::kAccept), 2);
    EXPECT_EQ(CurrentListenerReport().state, ListenerState::kListening);
}

// A port that cannot be opened is tried again 2 s after each failed try, for as long as
// the service runs; the stop ends the pause at once.
TEST_F(ListenerTest, APortThatCannotBeOpenedIsTriedAgainEveryTwoSeconds) {
    sockets.FailCallsFrom(Op::kBind, 1, ScriptedSocketApi::kAddressInUse);
    ASSERT_TRUE(StartSocketServe(sockets, {.clock = clock}));
    for (int tries = 1; tries <= 3; ++tries) {
        ASSERT_TRUE(clock.WaitForSleepers(1));
        clock.Advance(milliseconds(1999));
        EXPECT_EQ(sockets.Calls(Op::kBind), tries);
        EXPECT_EQ(CurrentListenerReport().state, ListenerState::kPortInUse);
        clock.Advance(milliseconds(1));
    }
    ASSERT_TRUE(clock.WaitForSleepers(1));
    StopSocketServe(sockets);
    EXPECT_EQ(sockets.Calls(Op::kBind), 4);
}

struct LastingFailureCase {
    const char* name;
    Op failing;
};

class ListenerLastingFailureTest : public ListenerTest,
                                   public ::testing::WithParamInterface<LastingFailureCase> {};

// A wait for a connection, or an accept, that keeps failing at once is retried after a
// pause of 50 ms, not in a loop, for as long as the service runs; the stop ends the pause.
TEST_P(ListenerLastingFailureTest, IsRetriedAfterAPauseNotInALoop) {
    sockets.FailCallsFrom(GetParam().failing, 1, 24);
    sockets.AddPeer(Text("vFMCDATA20"));  // the waits see a connection to accept
    ASSERT_TRUE(StartService());
    for (int pause = 0; pause < 6; ++pause) {
        ASSERT_TRUE(clock.WaitForSleepers(1));
        clock.Advance(milliseconds(50));
    }
    ASSERT_TRUE(clock.WaitForSleepers(1));
    StopSocketServe(sockets);
    // The first try and one after each of the 6 pauses that passed.
    EXPECT_EQ(sockets.Calls(GetParam().failing), 7);
    EXPECT_EQ(clock.Waits(), std::vector<SteadyClock::Duration>(7, milliseconds(50)));
}

INSTANTIATE_TEST_SUITE_P(Operations, ListenerLastingFailureTest,
                         ::testing::Values(LastingFailureCase{"Wait", Op::kWait},
                                           LastingFailureCase{"Accept", Op::kAccept}),
                         CaseName());

}  // namespace

namespace {

struct SessionLimitCase {
    const char* name;
    std::optional<std::size_t> descriptors;
    std::size_t sessions;
};

class SessionLimitTest : public ::testing::TestWithParam<SessionLimitCase> {};

// The limit keeps the reserve of descriptors free for the simulator link and the log.
TEST_P(SessionLimitTest, KeepsTheReserve) {
    EXPECT_EQ(SessionLimit(GetParam().descriptors), GetParam().sessions);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, SessionLimitTest,
                         ::testing::Values(SessionLimitCase{"NoLimit", std::nullopt, kMaxSessions},
                                           SessionLimitCase{"Plenty", 1048576, kMaxSessions},
                                           SessionLimitCase{"JustEnough",
                                                            kMaxSessions + kReservedDescriptors,
                                                            kMaxSessions},
                                           SessionLimitCase{"Fewer", kReservedDescriptors + 40, 40},
                                           SessionLimitCase{"NoneLeft", kReservedDescriptors, 1},
                                           SessionLimitCase{"BelowTheReserve", 10, 1}),
                         CaseName());

}  // namespace
