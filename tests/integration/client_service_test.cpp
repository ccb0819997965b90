// The client service in this process over real loopback connections to port 5193, end
// to end: records and blobs through the system's sockets, records asked for all along,
// the stop releasing sessions blocked in the kernel, restarts on the same port, and a
// port held by another program. The listener's and the sessions' logic without the
// kernel is tested in tests/unit (listener_test, client_session_test).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "net/listener.h"
#include "net/service_state.h"
#include "net/stored_blobs.h"
#include "simdata/sim_data.h"
#include "tests/support/bytes.h"
#include "tests/support/eventually.h"
#include "tests/support/loopback_service.h"
#include "tools/vesk-client/vesk_connection.h"
#include "wire/little_endian.h"

namespace {

using Tag = std::array<std::uint8_t, 4>;

class ClientServiceTest : public LoopbackServiceTest {
  protected:
    void SetUp() override {
        LoopbackServiceTest::SetUp();
        ASSERT_TRUE(StartService());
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
    ASSERT_TRUE(Eventually([] { return g_simDataSeq.load() != 0; }, kTimeoutMs));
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
    const auto empty = reader->FetchFmcData(kTimeoutMs).blob;
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bytes.empty());
    EXPECT_EQ(empty->tag, (Tag{0, 0, 0, 0}));
    EXPECT_EQ(reader->PeekFmcData(kTimeoutMs),
              (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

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
    const auto stored = client->FetchFmcData(kTimeoutMs).blob;
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bytes, blob);
    EXPECT_EQ(stored->tag, (Tag{9, 9, 9, 9}));
}

TEST_F(ClientServiceTest, StopReleasesAClientThatNeverReads) {
    // It asks and never reads: its session ends up blocked in a send.
    auto busy = Connect();
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(busy->SendText("rSIMDATA30"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    StopSocketServe(*sockets);
    EXPECT_EQ(g_clientCount.load(), 0);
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

}  // namespace
