#include "app/status_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "app/application.h"
#include "app/status_text.h"
#include "fsuipc/session_globals.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ipc_transport.h"
#include "platform/fake/headless_status_window.h"
#include "platform/fake/scripted_network_addresses.h"
#include "platform/fake/scripted_socket_api.h"
#include "simdata/sim_data.h"
#include "testing/sim_partner.h"
#include "tests/support/bridge_state.h"
#include "tests/support/captured_log.h"
#include "tests/support/case_name.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_bridge_parts.h"

namespace {

// The fake's address, and the status of a bridge that listens with it.
constexpr std::uint32_t kAddress = 0xC0A80114;
const std::string kAddressLine = "Clients connect to 192.168.1.20, port 5193.";
const std::string kLinked = "0 client(s) connected.\n\nFSUIPC connected";
const std::string kWaiting = "0 client(s) connected.\n\nWaiting for FSUIPC connection";
const std::string kConnected = kLinked + "\n\n" + kAddressLine;
const std::string kWaitingListening = kWaiting + "\n\n" + kAddressLine;

// Waits until the listener has tried to listen: it listens, or reports why not.
bool ListenerLeftItsStart() {
    return Eventually([] { return CurrentListenerReport().state != ListenerState::kStarting; });
}

// Waits until the listener reports `state`.
bool WaitForListener(ListenerState state) {
    return Eventually([state] { return CurrentListenerReport().state == state; });
}

using Op = ScriptedSocketApi::Op;

class StatusDialogTest : public BridgeStateGuard, public ::testing::Test {
  protected:
    StatusDialogTest() { systemAddresses.SetAddresses({kAddress}); }

    // Runs the window for `ticks` ticks with `bridgeParts`; `beforeTick` runs before each,
    // once the refresher has the addresses.
    void Run(int ticks, BridgeParts& bridgeParts, std::function<void(int)> beforeTick = {}) {
        window.SetBeforeTick([&](int tick) {
            if (tick == 0) {
                ASSERT_TRUE(Eventually([&] { return addresses.Latest().has_value(); }));
            }
            if (beforeTick) beforeTick(tick);
        });
        window.SetTicks(ticks);
        CFSUIPCtoVeskApp application;
        EXPECT_FALSE(application.InitInstance(window, sockets, transport, addresses, bridgeParts));
    }
    void Run(int ticks) { Run(ticks, parts); }

    CallJournal journal;
    HeadlessStatusWindow window{&journal};
    // The real listener's looks and pauses run on it: they end only as a test moves it on.
    FakeClock clock;
    ScriptedSocketApi sockets{clock, &journal};
    FakeIpcTransport transport;
    ScriptedNetworkAddresses systemAddresses;
    AddressRefresher addresses{systemAddresses, SystemClock()};  // only the stop ends its pause
    FakeBridgeParts parts{&journal};
};

TEST_F(StatusDialogTest, StartsUpAndShutsDownInOrder) {
    CFSUIPC* sessionDuringRun = nullptr;
    parts.duringPoll = [&] { sessionDuringRun = g_fsuipc; };
    Run(1);
    EXPECT_EQ(journal, (CallJournal{"OnInitDialog", "SetIcons", "ResetSimData", "InitMcpRecords",
                                    "SocketStartup", "StartSocketServe", "StartTimer 50",
                                    "OnDestroy", "StopTimer", "StopSocketServe", "SocketCleanup"}));
    EXPECT_TRUE(window.InitResult());
    EXPECT_NE(sessionDuringRun, nullptr);  // created at start-up, not opened there
    EXPECT_EQ(transport.Calls(FakeIpcTransport::Op::FindPartnerWindow), 0);
    EXPECT_EQ(g_fsuipc, nullptr);  // deleted at shutdown
    EXPECT_FALSE(window.TimerRunning());
}

TEST_F(StatusDialogTest, ListenerThatFailsToStartLeavesTheTickRunning) {
    parts.startSocketServeResult = false;
    Run(2);
    EXPECT_TRUE(window.InitResult());
    EXPECT_EQ(window.TicksDelivered(), 2);
    EXPECT_EQ(window.CurrentText(), kConnected);
}

struct TickCase {
    const char* name;
    bool poll;
    bool writeBack;
    bool writeBackCalled;
    const std::string& text;
};

class StatusDialogTickTest : public StatusDialogTest,
                             public ::testing::WithParamInterface<TickCase> {};

TEST_P(StatusDialogTickTest, TextFollowsPollAndWriteBack) {
    parts.pollResult = GetParam().poll;
    parts.writeBackResult = GetParam().writeBack;
    Run(3);
    EXPECT_EQ(window.Texts(), std::vector<std::string>(3, GetParam().text));
    EXPECT_EQ(parts.PollCalls(), 3);
    EXPECT_EQ(parts.WriteBackCalls(), GetParam().writeBackCalled ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, StatusDialogTickTest,
    ::testing::Values(TickCase{"PollFails", false, true, false, kWaitingListening},
                      TickCase{"BothSucceed", true, true, true, kConnected},
                      TickCase{"WriteBackFails", true, false, true, kWaitingListening}),
    CaseName());

TEST_F(StatusDialogTest, CountIsReadBeforeThePoll) {
    parts.duringPoll = [&] { ++parts.clientCount; };  // a client connects during the poll
    Run(2);
    ASSERT_EQ(window.Texts().size(), 2u);
    EXPECT_EQ(window.Texts()[0], kConnected);
    EXPECT_EQ(window.Texts()[1], "1 client(s) connected.\n\nFSUIPC connected\n\n" + kAddressLine);
}

// The addresses are read off the window's thread: while a read is held up, as on a slow
// system, the ticks go on and name no address; once it has returned, the next tick names it.
TEST_F(StatusDialogTest, TicksGoOnWhileTheAddressesAreRead) {
    systemAddresses.Hold();
    window.SetBeforeTick([&](int tick) {
        if (tick == 2) {
            systemAddresses.Release();
            ASSERT_TRUE(Eventually([&] { return addresses.Latest().has_value(); }));
        }
    });
    window.SetTicks(3);
    CFSUIPCtoVeskApp application;
    application.InitInstance(window, sockets, transport, addresses, parts);

    const std::string unnamed =
        kLinked + "\n\nClients connect to this PC's network address, port 5193.";
    EXPECT_EQ(window.Texts(), (std::vector<std::string>{unnamed, unnamed, kConnected}));
    EXPECT_FALSE(systemAddresses.ReadOnThread(std::this_thread::get_id()));
}

TEST_F(StatusDialogTest, FailedSocketStartupLeavesAnIdleWindow) {
    sockets.FailCall(Op::kStartup, 1, 10091);
    Run(5);
    EXPECT_FALSE(window.InitResult());
    EXPECT_EQ(window.TicksDelivered(), 0);  // no timer
    EXPECT_EQ(window.CurrentText(),
              "Clients cannot connect and FSUIPC is not polled: the network layer could not "
              "start (fake error 10091).");
    EXPECT_EQ(parts.PollCalls(), 0);
    EXPECT_EQ(journal,
              (CallJournal{"OnInitDialog", "SetIcons", "ResetSimData", "InitMcpRecords",
                           "SocketStartup", "OnDestroy", "StopSocketServe", "SocketCleanup"}));
    EXPECT_EQ(sockets.CleanupCalls(), 1);
    EXPECT_EQ(g_fsuipc, nullptr);                   // none was created, none deleted
    EXPECT_EQ(systemAddresses.ReadsReturned(), 0);  // nor was the address refresher started
}

// The real poll through the dialog: the status text follows the substitute's coming and
// going, and the record is kept meanwhile.
TEST_F(StatusDialogTest, RealPollFollowsTheSimulator) {
    SimCore core;
    SystemBridgeParts realParts(sockets, clock, kMaxSessions);
    std::vector<std::int32_t> counters;
    Run(7, realParts, [&](int tick) {
        if (tick == 0) {
            ASSERT_TRUE(ListenerLeftItsStart());
        }
        counters.push_back(g_simDataSeq.load());
        if (tick == 1) {
            transport.AddWindow("UIPCMAIN");
            transport.SetPartner(SimCorePartner(core));
        }
        if (tick == 3) transport.SetPartner(nullptr);  // stops answering
        if (tick == 4) transport.RemoveWindow("UIPCMAIN");
        if (tick == 5) {
            transport.AddWindow("UIPCMAIN");
            transport.SetPartner(SimCorePartner(core));
        }
    });

    EXPECT_EQ(window.Texts(), (std::vector<std::string>{kWaitingListening, kConnected, kConnected,
                                                        kWaitingListening, kWaitingListening,
                                                        kConnected, kConnected}));
    EXPECT_EQ(counters, (std::vector<std::int32_t>{0, 0, 1, 2, 2, 2, 3}));
    EXPECT_STREQ(g_simData.recordTag.chars, "VESK30");
    EXPECT_EQ(transport.ResourcesHeld(), 0);  // the session was closed at shutdown
}

struct ListenerCase {
    const char* name;
    std::optional<Op> failing;  // every call of it; none for a listening bridge
    int errorCode;
    std::string line;  // the line after the link state
};

class StatusDialogListenerTest : public StatusDialogTest,
                                 public ::testing::WithParamInterface<ListenerCase> {};

// The real listener over sockets that fail at one step of opening the port.
TEST_P(StatusDialogListenerTest, TextSaysWhyClientsCannotConnect) {
    if (GetParam().failing) sockets.FailCallsFrom(*GetParam().failing, 1, GetParam().errorCode);
    SystemBridgeParts realParts(sockets, clock, kMaxSessions);
    Run(1, realParts, [&](int tick) {
        if (tick == 0) {
            ASSERT_TRUE(ListenerLeftItsStart());
        }
    });
    EXPECT_EQ(window.CurrentText(), kWaiting + "\n\n" + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StatusDialogListenerTest,
    ::testing::Values(
        ListenerCase{"Listening", std::nullopt, 0, kAddressLine},
        ListenerCase{"NoSocket", Op::kOpen, 24,
                     "Clients cannot connect: TCP port 5193 cannot be opened (fake error 24)."},
        ListenerCase{"PortInUse", Op::kBind, ScriptedSocketApi::kAddressInUse,
                     "Clients cannot connect: TCP port 5193 is in use by another program."},
        ListenerCase{"BindRefused", Op::kBind, 13,
                     "Clients cannot connect: TCP port 5193 cannot be opened (fake error 13)."},
        ListenerCase{"ListenFails", Op::kListen, 22,
                     "Clients cannot connect: TCP port 5193 cannot be opened (fake error 22)."}),
    CaseName());

TEST_F(StatusDialogTest, ListenerThreadThatCannotStartIsShown) {
    parts.startSocketServeResult = false;
    parts.listener = {ListenerState::kNoListenerThread, 0};
    Run(1);
    EXPECT_EQ(window.CurrentText(),
              kLinked + "\n\nClients cannot connect: the bridge could not start its listener.");
}

// The port held at first, then given up: the listener tries again 2 s later and the line
// goes.
TEST_F(StatusDialogTest, TheLineGoesWhenTheListenerLaterListens) {
    sockets.FailCallsFrom(Op::kBind, 1, ScriptedSocketApi::kAddressInUse);
    SystemBridgeParts realParts(sockets, clock, kMaxSessions);
    Run(2, realParts, [&](int tick) {
        if (tick == 0) {
            ASSERT_TRUE(ListenerLeftItsStart());
        }
        if (tick == 1) {
            sockets.StopFailing(Op::kBind);
            ASSERT_TRUE(clock.WaitForSleepers(1));  // the pause before the next try
            clock.Advance(std::chrono::milliseconds(1999));
            EXPECT_EQ(sockets.Calls(Op::kBind), 1);
            clock.Advance(std::chrono::milliseconds(1));
            ASSERT_TRUE(WaitForListener(ListenerState::kListening));
        }
    });
    EXPECT_EQ(
        window.Texts(),
        (std::vector<std::string>{
            kWaiting + "\n\nClients cannot connect: TCP port 5193 is in use by another program.",
            kWaitingListening}));
}

// While as many clients are connected as the bridge serves at once, the window says why a
// further one cannot connect; the line goes when one leaves, at the listener's next look
// at its sessions (every 50 ms).
TEST_F(StatusDialogTest, TheLimitIsShownWhileItIsReached) {
    SystemBridgeParts realParts(sockets, clock, 2);
    std::vector<SocketHandle> clients;
    Run(2, realParts, [&](int tick) {
        if (tick == 0) {
            ASSERT_TRUE(ListenerLeftItsStart());
            for (int i = 0; i < 2; ++i) {
                clients.push_back(sockets.AddPeer({}, {}, ScriptedSocketApi::PeerEnd::kStaysOpen));
            }
            ASSERT_TRUE(WaitForListener(ListenerState::kClientLimit));
            ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 2; }));
        }
        if (tick == 1) {
            sockets.ClosePeer(clients[0]);
            ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 1; }));
            ASSERT_TRUE(clock.WaitForSleepers(1));  // the listener waits for a connection
            EXPECT_EQ(CurrentListenerReport().state, ListenerState::kClientLimit);
            // The session counts itself out just before it ends: a look may still find
            // it running, and the next one sees it gone.
            ASSERT_TRUE(Eventually([&] {
                if (CurrentListenerReport().state == ListenerState::kListening) return true;
                clock.Advance(std::chrono::milliseconds(50));
                return false;
            }));
        }
    });
    EXPECT_EQ(window.Texts(),
              (std::vector<std::string>{
                  "2 client(s) connected.\n\nWaiting for FSUIPC connection\n\nClients cannot "
                  "connect: 2 clients are connected, the most the bridge serves at once.",
                  "1 client(s) connected.\n\nWaiting for FSUIPC connection\n\n" + kAddressLine}));
}

// With the log on, the link to FSUIPC made and lost each leave one line, not one a tick.
TEST_F(StatusDialogTest, TheLinkMadeAndLostIsLoggedOnce) {
    const CapturedLog log;
    Run(8, parts, [&](int tick) { parts.pollResult = tick < 3 || tick >= 6; });
    EXPECT_EQ(log.Lines("FSUIPC: connected"), 2);
    EXPECT_EQ(log.Lines("FSUIPC: connection lost ("), 1);
}

}  // namespace
