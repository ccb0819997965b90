// The bridge as a program under churn: thousands of connections come and go while other
// clients are served; its threads and memory must come back to where they were.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/socket_api.h"
#include "testing/bridge_status.h"
#include "testing/process_usage.h"
#include "tests/support/programs.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

constexpr int kTimeoutMs = 10000;

class SoakTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int error = 0;
        ASSERT_TRUE(sockets->Startup(&error));
    }
    void TearDown() override { sockets->Cleanup(); }

    // Opens and closes `count` connections, each asking for the FMC data's first bytes.
    void Churn(int count) {
        for (int i = 0; i < count; ++i) {
            VeskConnection client(*sockets);
            ASSERT_TRUE(client.Connect(kLoopbackAddress, kListenPort, kTimeoutMs));
            ASSERT_TRUE(client.PeekFmcData(kTimeoutMs)) << "connection " << i;
        }
    }

    IsolatedIpc ipc;
    std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
};

TEST_F(SoakTest, ThousandsOfConnectionsLeaveThreadsAndMemoryWhereTheyWere) {
    auto running = StartBridgeWithSim({"--static"});
    ASSERT_TRUE(running.bridge);
    if (!ReadProcessUsage(running.bridge->Id()))
        GTEST_SKIP() << "no process usage on this platform";

    // Clients served all along.
    std::atomic<int> records{0};
    std::vector<std::jthread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&](std::stop_token stop) {
            VeskConnection client(*sockets);
            if (!client.Connect(kLoopbackAddress, kListenPort, kTimeoutMs)) return;
            while (!stop.stop_requested() && client.FetchRecord(kTimeoutMs)) ++records;
        });
    }
    std::string seen;
    const auto allFour = [](const BridgeStatus& status) {
        return status.clients == 4 && status.Linked();
    };
    ASSERT_TRUE(WaitForStatus(*running.bridge, allFour, kTimeoutMs, &seen)) << seen;

    Churn(200);  // warm up allocators and thread caches
    const auto threadsAtMost = [&](int threads) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto usage = ReadProcessUsage(running.bridge->Id());
            if (usage && usage->threads <= threads) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    const ProcessUsage before = *ReadProcessUsage(running.bridge->Id());

    Churn(2000);
    EXPECT_TRUE(threadsAtMost(before.threads));
    const ProcessUsage after = *ReadProcessUsage(running.bridge->Id());
    EXPECT_LE(after.threads, before.threads);
#ifndef FSV_SANITIZED  // the sanitizers' allocators hold freed memory back on purpose
    EXPECT_LE(after.residentBytes, before.residentBytes + 2 * 1024 * 1024)
        << "before " << before.residentBytes << " after " << after.residentBytes;
#endif

    readers.clear();  // stops and joins them
    EXPECT_GT(records.load(), 0);
    EXPECT_EQ(StopBridge(*running.bridge), 0);
}

}  // namespace
