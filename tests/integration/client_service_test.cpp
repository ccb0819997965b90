// The client service in this process over real loopback connections to port 5193: the
// listener's start and stop, the six commands, the stored blobs, the client count, and
// clients that misbehave.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "autopilot/check_value.h"
#include "autopilot/mcp_state.h"
#include "net/listener.h"
#include "net/service_state.h"
#include "net/stored_blobs.h"
#include "platform/little_endian.h"
#include "simdata/sim_data.h"
#include "tests/support/bytes.h"
#include "tests/support/case_name.h"
#include "tests/support/loopback_service.h"
#include "tools/vesk-client/autopilot_fields.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

constexpr int kTimeoutMs = LoopbackServiceTest::kTimeoutMs;

using Tag = std::array<std::uint8_t, 4>;

// Waits until `condition` holds; false after `timeoutMs`.
template <typename Condition>
bool Eventually(Condition condition, int timeoutMs = kTimeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class ClientServiceTest : public LoopbackServiceTest {
protected:
    void SetUp() override {
        LoopbackServiceTest::SetUp();
        ASSERT_TRUE(StartService());
    }

    static void Publish(std::uint8_t marker) {
        SimDataRecord record = g_simData;
        record.latitudeDeg.Set(marker);
        PublishSimData(record);
    }

    static Bytes StoredFlightPlan() {
        std::lock_guard<std::mutex> hold(g_exchangeLock);
        return g_flightPlan;
    }
};

TEST_F(ClientServiceTest, RecordBeforeTheFirstPollIsTheResetRecordWithItsTag) {
    auto client = Connect();
    const auto record = client->FetchRecord(kTimeoutMs);
    ASSERT_TRUE(record);
    EXPECT_EQ(std::memcmp(record->recordTag.chars, "VESK30\0", 7), 0);
    SimDataRecord expected = g_simData;
    expected.recordTag.Write("VESK30");
    EXPECT_EQ(std::memcmp(&*record, &expected, sizeof expected), 0);
}

TEST_F(ClientServiceTest, SecondRequestWaitsForANewerRecord) {
    Publish(1);
    auto client = Connect();
    auto first = client->FetchRecord(kTimeoutMs);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->latitudeDeg.Get(), 1.0);

    // Asked again before anything newer exists: the answer waits for the next record.
    ASSERT_TRUE(client->SendText("rSIMDATA30"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Publish(2);
    const auto second = client->ReceiveExactly(kSimDataRecordBytes, kTimeoutMs);
    ASSERT_TRUE(second);
    EXPECT_EQ(std::bit_cast<double>(le::Load64(second->data() + 96)), 2.0);

    // Nothing newer comes: after its waits the session serves the same record again.
    const auto third = client->FetchRecord(kTimeoutMs);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->latitudeDeg.Get(), 2.0);
}

// Clients asking all along while records come quickly: each receives them in rising
// order, and the same record a second time only after a full wait for a newer one.
TEST_F(ClientServiceTest, ClientsAskingAllAlongGetRisingRecordsNoneTwiceWhileNewOnesCome) {
    constexpr int kClients = 8;
    constexpr int kRequests = 400;
    constexpr auto kFullWait = std::chrono::milliseconds(90);  // the wait is 100 ms
    std::atomic<bool> stop{false};
    std::thread poll([&] {
        SimDataRecord record = g_simData;
        for (double marker = 1; !stop.load(); ++marker) {
            record.latitudeDeg.Set(marker);
            PublishSimData(record);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Before the first publication the bridge answers at once, with the same record.
    ASSERT_TRUE(Eventually([] { return g_simDataSeq.load() != 0; }));
    std::atomic<int> fell{0};
    std::atomic<int> twice{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            VeskConnection client(*sockets);
            if (!client.Connect(kLoopbackAddress, kListenPort, kTimeoutMs)) {
                ++failed;
                return;
            }
            double last = -1;
            for (int i = 0; i < kRequests; ++i) {
                const auto asked = std::chrono::steady_clock::now();
                const auto record = client.FetchRecord(kTimeoutMs);
                if (!record) {
                    ++failed;
                    return;
                }
                const double marker = record->latitudeDeg.Get();
                if (marker < last) ++fell;
                if (marker == last && std::chrono::steady_clock::now() - asked < kFullWait) ++twice;
                last = marker;
            }
        });
    }
    for (std::thread& client : clients) client.join();
    stop = true;
    poll.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(fell.load(), 0);
    EXPECT_EQ(twice.load(), 0);
}

TEST_F(ClientServiceTest, FmcDataBlobIsStoredAndServedToEveryClient) {
    auto writer = Connect();
    auto reader = Connect();
    const auto empty = reader->FetchFmcData(kTimeoutMs);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bytes.empty());
    EXPECT_EQ(empty->tag, (Tag{0, 0, 0, 0}));
    EXPECT_EQ(reader->PeekFmcData(kTimeoutMs), (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF,
                                                                           0xFF, 0xFF, 0xFF, 0xFF}));

    ASSERT_TRUE(writer->StoreFmcData(Text("ABC"), Tag{1, 2, 3, 4}));
    ASSERT_TRUE(writer->PeekFmcData(kTimeoutMs));  // the store has been handled
    ASSERT_TRUE(reader->SendText("rFMCDATA20"));
    EXPECT_EQ(reader->ReceiveExactly(11, kTimeoutMs), Join({Le32(3), Text("ABC"), {1, 2, 3, 4}}));
    // A blob shorter than 8 bytes is padded with 0xFF.
    EXPECT_EQ(reader->PeekFmcData(kTimeoutMs),
              (std::array<std::uint8_t, 8>{'A', 'B', 'C', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(ClientServiceTest, LargeBlobArrivesWhole) {
    Bytes blob(1 << 20);
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i * 7);
    auto client = Connect();
    ASSERT_TRUE(client->StoreFmcData(blob, Tag{9, 9, 9, 9}));
    const auto stored = client->FetchFmcData(kTimeoutMs);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bytes, blob);
    EXPECT_EQ(stored->tag, (Tag{9, 9, 9, 9}));
}

TEST_F(ClientServiceTest, FlightPlanIsStoredWithItsTag) {
    auto client = Connect();
    ASSERT_TRUE(client->StoreFlightPlan(Text("KJFK DCT EGLL"), Tag{5, 0, 0, 0}));
    ASSERT_TRUE(client->PeekFmcData(kTimeoutMs));
    EXPECT_EQ(StoredFlightPlan(), Text("KJFK DCT EGLL"));
    std::lock_guard<std::mutex> hold(g_exchangeLock);
    EXPECT_EQ(g_flightPlanTag, (Tag{5, 0, 0, 0}));
}

TEST_F(ClientServiceTest, ZeroLengthEmptiesTheBlobKeepsTheTagAndEndsTheSession) {
    auto writer = Connect();
    ASSERT_TRUE(writer->StoreFmcData(Text("ABC"), Tag{1, 2, 3, 4}));
    ASSERT_TRUE(writer->Send(Join({Text("sFMCDATA20"), Le32(0)})));
    EXPECT_TRUE(writer->ClosedByPeer(kTimeoutMs));
    auto reader = Connect();
    const auto stored = reader->FetchFmcData(kTimeoutMs);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->bytes.empty());
    EXPECT_EQ(stored->tag, (Tag{1, 2, 3, 4}));
}

struct BreakCase {
    const char* name;
    Bytes sent;  // then the client closes
};

class ClientServiceBreakTest : public ClientServiceTest,
                               public ::testing::WithParamInterface<BreakCase> {};

// A connection that breaks inside any field ends its session with nothing half-stored:
// the blobs stay empty, the tags as they were, and the count goes back down.
TEST_P(ClientServiceBreakTest, EndsWithoutAPartialStore) {
    {
        std::lock_guard<std::mutex> hold(g_exchangeLock);
        g_fmcData = Text("OLD");
        g_fmcDataTag = {7, 7, 7, 7};
        g_flightPlan = Text("OLD");
        g_flightPlanTag = {7, 7, 7, 7};
    }
    auto breaking = Connect();
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 1; }));
    ASSERT_TRUE(breaking->Send(GetParam().sent));
    breaking->Close();
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 0; }));

    std::lock_guard<std::mutex> hold(g_exchangeLock);
    const auto starts = [](const Bytes& sent, std::string_view command) {
        return sent.size() >= command.size() && std::equal(command.begin(), command.end(), sent.begin());
    };
    const bool storesFmc = starts(GetParam().sent, "sFMCDATA20");
    const bool storesPlan = starts(GetParam().sent, "sFPLDATA10");
    EXPECT_EQ(g_fmcData, storesFmc ? Bytes{} : Text("OLD"));
    EXPECT_EQ(g_flightPlan, storesPlan ? Bytes{} : Text("OLD"));
    EXPECT_EQ(g_fmcDataTag, (Tag{7, 7, 7, 7}));
    EXPECT_EQ(g_flightPlanTag, (Tag{7, 7, 7, 7}));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ClientServiceBreakTest,
    ::testing::Values(
        BreakCase{"InsideACommand", Text("rSIMD")},
        BreakCase{"FmcInsideLength", Join({Text("sFMCDATA20"), {3, 0}})},
        BreakCase{"FmcInsideBlob", Join({Text("sFMCDATA20"), Le32(10), Text("ABCDE")})},
        BreakCase{"FmcInsideTag", Join({Text("sFMCDATA20"), Le32(3), Text("ABC"), {1, 2}})},
        BreakCase{"FmcHugeLength", Join({Text("sFMCDATA20"), Le32(0xFFFFFFFF), Text("ABC")})},
        BreakCase{"FmcJustTooLong", Join({Text("sFMCDATA20"), Le32(kMaxBlobBytes + 1)})},
        BreakCase{"PlanInsideBlob", Join({Text("sFPLDATA10"), Le32(10), Text("ABCDE")})},
        BreakCase{"PlanInsideTag", Join({Text("sFPLDATA10"), Le32(3), Text("ABC"), {1}})},
        BreakCase{"McpBeforeTheRecord", Text("sMCPDATA20")},
        BreakCase{"McpInsideTheRecord", Join({Text("sMCPDATA20"), Bytes(50, 1)})},
        BreakCase{"McpInsideTheCheckValue", Join({Text("sMCPDATA20"), Bytes(144, 1), {1, 2}})}),
    CaseName());

TEST_F(ClientServiceTest, CommandsAreReadWholeHoweverTheyArrive) {
    auto client = Connect();
    ASSERT_TRUE(client->SendText("vFMCDA"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(client->SendText("TA20vFMCDATA20"));
    EXPECT_TRUE(client->ReceiveExactly(16, kTimeoutMs));
    // An autopilot record with its check value is taken as a whole; the next command follows.
    ASSERT_TRUE(client->Send(Join({Text("sMCPDATA20"), Bytes(144, 0), Le32(0), Text("vFMCDATA20")})));
    EXPECT_TRUE(client->ReceiveExactly(8, kTimeoutMs));
}

TEST_F(ClientServiceTest, AutopilotRecordsAreCheckedThenMerged) {
    McpRecord record = IdleMcpRecord();
    ASSERT_TRUE(SetMcpField("apMaster=1", &record));
    const std::uint32_t check = McpCheckValue(McpBytes(record));
    auto client = Connect();
    ASSERT_TRUE(client->SendMcpRecord(McpBytes(record), check ^ 0x80000000u));
    EXPECT_TRUE(client->PeekFmcData(kTimeoutMs));  // dropped silently; the session goes on
    {
        std::lock_guard<std::mutex> hold(g_mcpLock);
        EXPECT_EQ(g_mcpFlags.Get(), 0u);
        EXPECT_EQ(g_mcpWrite.apMaster, 0);
    }
    ASSERT_TRUE(client->SendMcpRecord(McpBytes(record), check));
    EXPECT_TRUE(client->PeekFmcData(kTimeoutMs));
    std::lock_guard<std::mutex> hold(g_mcpLock);
    EXPECT_EQ(g_mcpFlags.Get(), 1u);
    EXPECT_EQ(g_mcpWrite.apMaster, 1);
}

TEST_F(ClientServiceTest, UnknownAndMiscasedCommandsAreIgnored) {
    auto client = Connect();
    for (const char* command : {"RSIMDATA30", "rSIMDATA31", "rsimdata30", "rFMCDATA21", "0123456789"}) {
        ASSERT_TRUE(client->SendText(command));
    }
    EXPECT_FALSE(client->AnythingArrives(150));
    EXPECT_TRUE(client->PeekFmcData(kTimeoutMs));  // the session is still there
}

TEST_F(ClientServiceTest, CountFollowsTheConnectedClients) {
    auto first = Connect();
    auto second = Connect();
    auto third = Connect();
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 3; }));
    second->Close();
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 2; }));
    first->Close();
    third->Close();
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 0; }));
}

TEST_F(ClientServiceTest, StopReleasesIdleClients) {
    std::vector<std::unique_ptr<VeskConnection>> idle;
    for (int i = 0; i < 8; ++i) idle.push_back(Connect());
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 8; }));

    StopSocketServe(*sockets);
    EXPECT_EQ(g_clientCount.load(), 0);
    for (auto& client : idle) EXPECT_TRUE(client->ClosedByPeer(kTimeoutMs));
    EXPECT_FALSE(g_serverRunning.load());
    VeskConnection late(*sockets);
    EXPECT_FALSE(late.Connect(kLoopbackAddress, kListenPort, 100));
}

TEST_F(ClientServiceTest, StopEndsASessionWaitingForANewerRecord) {
    Publish(1);
    auto client = Connect();
    ASSERT_TRUE(client->FetchRecord(kTimeoutMs));
    ASSERT_TRUE(client->SendText("rSIMDATA30"));  // nothing newer comes: its session waits
    ASSERT_TRUE(Eventually([] { return g_clientCount.load() == 1; }));
    StopSocketServe(*sockets);
    EXPECT_EQ(g_clientCount.load(), 0);
    EXPECT_TRUE(client->ClosedByPeer(kTimeoutMs));
}

TEST_F(ClientServiceTest, StopReleasesAClientThatNeverReads) {
    // It asks and never reads: its session ends up blocked in a send.
    auto busy = Connect();
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(busy->SendText("rSIMDATA30"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    StopSocketServe(*sockets);
    EXPECT_EQ(g_clientCount.load(), 0);
}

TEST_F(ClientServiceTest, SecondStartIsRefusedAndStopIsIdempotent) {
    EXPECT_FALSE(StartSocketServe(*sockets));
    auto client = Connect();
    EXPECT_TRUE(client->PeekFmcData(kTimeoutMs));
    StopSocketServe(*sockets);
    StopSocketServe(*sockets);  // not running: nothing to do
    EXPECT_FALSE(g_listenerThread.joinable());
}

// The stop closes the connections first, so they wait out TIME_WAIT on port 5193: that
// must not count as the port being held when the service starts again.
TEST_F(ClientServiceTest, RestartListensWhileOldConnectionsWaitOutTimeWait) {
    {
        auto client = Connect();
        ASSERT_TRUE(client->PeekFmcData(kTimeoutMs));
        StopSocketServe(*sockets);
        EXPECT_TRUE(client->ClosedByPeer(kTimeoutMs));
    }
    EXPECT_TRUE(StartService());
}

TEST_F(ClientServiceTest, StopRightAfterStartEndsTheListener) {
    for (int i = 0; i < 50; ++i) {
        StopSocketServe(*sockets);
        ASSERT_TRUE(StartSocketServe(*sockets));
    }
    EXPECT_TRUE(ServiceListens());
}

TEST_F(ClientServiceTest, ClientsThatComeAndGoAreServedOneAfterAnother) {
    for (int i = 0; i < 200; ++i) {
        auto client = Connect();
        ASSERT_TRUE(client->PeekFmcData(kTimeoutMs)) << i;
    }
    EXPECT_TRUE(Eventually([] { return g_clientCount.load() == 0; }));
}

using ListenerFailureTest = LoopbackServiceTest;

// Another program holds the port: the listener says so, tries again until the stop,
// and the stop still collects it.
TEST_F(ListenerFailureTest, PortHeldByAnotherProgramIsReportedUntilTheStop) {
    const SocketHandle holder = sockets->OpenTcpSocket();
    ASSERT_TRUE(sockets->BindSocket(holder, 0, kListenPort));
    ASSERT_TRUE(sockets->ListenOn(holder, 1));
    const ::testing::AssertionResult listens = StartService();
    EXPECT_FALSE(listens);
    EXPECT_NE(std::string(listens.message()).find("TCP port 5193"), std::string::npos);
    EXPECT_EQ(CurrentListenerReport().state, ListenerState::kPortInUse);
    StopSocketServe(*sockets);
    EXPECT_FALSE(g_listenerThread.joinable());
    EXPECT_EQ(CurrentListenerReport().state, ListenerState::kStopped);
    EXPECT_EQ(sockets->WaitReadable(holder, 0), SocketWait::kTimedOut);  // nothing reached it
    sockets->CloseSocket(holder);
}

TEST_F(ListenerFailureTest, SessionThreadThatCannotStartClosesItsConnectionAndEndsAccepting) {
    int attempts = 0;
    ASSERT_TRUE(StartService([&](std::function<void()>, std::thread*) {
        ++attempts;
        return false;
    }));
    VeskConnection client(*sockets);
    ASSERT_TRUE(client.Connect(kLoopbackAddress, kListenPort, kTimeoutMs));
    EXPECT_TRUE(client.ClosedByPeer(kTimeoutMs));
    StopSocketServe(*sockets);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(g_clientCount.load(), 0);
}

}  // namespace
