// The bridge under faults, as processes: the substitute killed, hung and restarted while
// clients are served; a client that stops reading; a flood of connections; the stop while
// clients are busy. The substitute stamps its clock into every record (pressureAltitude),
// so a client tells fresh records from the last one kept.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/socket_api.h"
#include "testing/bridge_status.h"
#include "tests/support/programs.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kReconnectTimeoutMs = 60000;  // a hung exchange gives up after 18.9 s

// A client fetching records all along, noting each new one.
class BackgroundReader {
  public:
    explicit BackgroundReader(SocketApi& sockets) : m_client(sockets) {
        if (!m_client.Connect(kLoopbackAddress, kListenPort, kTimeoutMs)) return;
        m_thread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                const auto record = m_client.FetchRecord(kTimeoutMs);
                if (!record) {
                    m_failed = true;
                    return;
                }
                const double stamp = record->pressureAltitude.Get();
                std::lock_guard<std::mutex> hold(m_lock);
                ++m_answers;
                if (stamp != m_lastStamp) ++m_newRecords;
                m_lastStamp = stamp;
            }
        });
    }

    // Answers and new records so far.
    std::pair<int, int> Counts() {
        std::lock_guard<std::mutex> hold(m_lock);
        return {m_answers, m_newRecords};
    }
    bool Failed() const { return m_failed.load(); }

    // Waits for `count` more new records; false after `timeoutMs`.
    bool WaitForNewRecords(int count, int timeoutMs) {
        const int target = Counts().second + count;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Counts().second < target) {
            if (std::chrono::steady_clock::now() > deadline || Failed()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

  private:
    VeskConnection m_client;
    std::mutex m_lock;  // guards the three counters below
    int m_answers = 0;
    int m_newRecords = 0;
    double m_lastStamp = 0;
    std::atomic<bool> m_failed{false};
    std::jthread m_thread;  // last: stopped and joined first
};

class FaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int error = 0;
        ASSERT_TRUE(sockets->Startup(&error));
        running = StartBridgeWithSim({"--static", "--stamp"});
        ASSERT_TRUE(running.bridge);
    }
    void TearDown() override {
        if (running.bridge) {
            EXPECT_EQ(StopBridge(*running.bridge), 0);
        }
        sockets->Cleanup();
    }

    // Clients receive the last record while the substitute is away: answers keep coming,
    // new records do not.
    void ExpectLastRecordKept(BackgroundReader& reader) {
        const auto [answers, records] = reader.Counts();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto [answersLater, recordsLater] = reader.Counts();
        EXPECT_GT(answersLater, answers + 2);  // about one every 100 ms
        EXPECT_LE(recordsLater, records + 1);  // at most the one in flight
        EXPECT_FALSE(reader.Failed());
    }

    IsolatedIpc ipc;
    std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
    BridgeWithSim running;
};

TEST_F(FaultTest, SubstituteKilledAndRestartedWhileClientsAreServed) {
    BackgroundReader reader(*sockets);
    ASSERT_TRUE(reader.WaitForNewRecords(5, kTimeoutMs));

    running.sim->Kill();
    EXPECT_TRUE(WaitForBridgeStatus(*running.bridge, "Waiting for FSUIPC connection", kTimeoutMs));
    ExpectLastRecordKept(reader);

    running.sim = StartSim({"--static", "--stamp"});
    ASSERT_TRUE(running.sim);
    EXPECT_TRUE(WaitForBridgeStatus(*running.bridge, "FSUIPC connected", kTimeoutMs));
    EXPECT_TRUE(reader.WaitForNewRecords(5, kTimeoutMs));
}

TEST_F(FaultTest, SubstituteHungAndResumedWhileClientsAreServed) {
    if (!running.sim->Suspend()) GTEST_SKIP() << "this platform cannot stop a process";
    BackgroundReader reader(*sockets);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ExpectLastRecordKept(reader);  // the bridge's tick waits on the exchange; sessions do not

    running.sim->Resume();
    EXPECT_TRUE(reader.WaitForNewRecords(5, kReconnectTimeoutMs));
    EXPECT_FALSE(reader.Failed());
}

TEST_F(FaultTest, ClientThatStopsReadingHoldsUpNobody) {
    VeskConnection stalled(*sockets);
    ASSERT_TRUE(stalled.Connect(kLoopbackAddress, kListenPort, kTimeoutMs));
    for (int i = 0; i < 3000; ++i) {
        if (!stalled.SendText("rSIMDATA30")) break;  // its answers fill the buffers
    }
    BackgroundReader reader(*sockets);
    EXPECT_TRUE(reader.WaitForNewRecords(20, kTimeoutMs));  // a second of fresh records
    stalled.Close();
    EXPECT_TRUE(reader.WaitForNewRecords(5, kTimeoutMs));
}

TEST_F(FaultTest, FloodOfConnectionsIsServedAndLeavesNothingBehind) {
    BackgroundReader reader(*sockets);
    ASSERT_TRUE(reader.WaitForNewRecords(2, kTimeoutMs));
    // With the listen backlog of 6, a burst beyond it waits out the client's SYN retry
    // (a second), so the flood is kept to a bounded test time.
    std::vector<std::unique_ptr<VeskConnection>> flood;
    for (int i = 0; i < 120; ++i) {
        flood.push_back(std::make_unique<VeskConnection>(*sockets));
        ASSERT_TRUE(flood.back()->Connect(kLoopbackAddress, kListenPort, kTimeoutMs)) << i;
    }
    for (auto& client : flood) ASSERT_TRUE(client->SendText("vFMCDATA20"));
    for (auto& client : flood) EXPECT_TRUE(client->ReceiveExactly(8, kTimeoutMs));
    EXPECT_TRUE(reader.WaitForNewRecords(5, kTimeoutMs));
    flood.clear();
    EXPECT_TRUE(WaitForBridgeStatus(*running.bridge, "FSUIPC connected", kTimeoutMs));
    EXPECT_TRUE(reader.WaitForNewRecords(5, kTimeoutMs));
}

TEST_F(FaultTest, StopWhileClientsAreBusyEndsCleanly) {
    BackgroundReader first(*sockets);
    BackgroundReader second(*sockets);
    VeskConnection stalled(*sockets);
    ASSERT_TRUE(stalled.Connect(kLoopbackAddress, kListenPort, kTimeoutMs));
    for (int i = 0; i < 3000; ++i) {
        if (!stalled.SendText("rSIMDATA30")) break;
    }
    ASSERT_TRUE(first.WaitForNewRecords(3, kTimeoutMs));
    EXPECT_EQ(StopBridge(*running.bridge), 0);
    running.bridge.reset();
    EXPECT_TRUE(stalled.ClosedByPeer(kTimeoutMs));
}

#ifndef _WIN32
// Linux: every client's connection is a descriptor, and so is the simulator link. A
// bridge with few descriptors, flooded with idle clients beyond its limit, still reaches
// a substitute that restarts.
class DescriptorReserveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int error = 0;
        ASSERT_TRUE(sockets->Startup(&error));
        sim = StartSim({"--static", "--stamp"});
        ASSERT_TRUE(sim);
        // Soft and hard limit alike: the bridge raises its soft limit to the hard one.
        std::string problem;
        bridge = ChildProcess::Start(
            {"/usr/bin/prlimit", {"--nofile=64:64", ProgramPath("FSUIPCtoVesk")}, {}}, &problem);
        ASSERT_TRUE(bridge) << problem;
        ASSERT_TRUE(WaitForBridgeStatus(*bridge, "FSUIPC connected", kStartTimeoutMs));
    }
    void TearDown() override {
        if (bridge) {
            EXPECT_EQ(StopBridge(*bridge), 0);
        }
        sockets->Cleanup();
    }

    // Waits for a status that shows `link`, and a third line that begins with `clients`.
    ::testing::AssertionResult WaitForLink(const std::string& link,
                                           const std::string& clients = "") {
        std::string seen;
        if (WaitForStatus(
                *bridge,
                [&](const BridgeStatus& status) {
                    return status.link == link && status.clientsLine.starts_with(clients);
                },
                kTimeoutMs, &seen)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not shown; the status lines were:\n" << seen;
    }

    IsolatedIpc ipc;
    std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
    std::unique_ptr<ChildProcess> sim;
    std::unique_ptr<ChildProcess> bridge;
};

TEST_F(DescriptorReserveTest, IdleClientsBeyondTheLimitNeverKeepTheSimulatorAway) {
    // More clients than the bridge has descriptors: the limit turns the rest away.
    std::vector<std::unique_ptr<VeskConnection>> idle;
    for (int i = 0; i < 70; ++i) {
        idle.push_back(std::make_unique<VeskConnection>(*sockets));
        ASSERT_TRUE(idle.back()->Connect(kLoopbackAddress, kListenPort, kTimeoutMs)) << i;
    }
    // 64 descriptors less the reserve of 32 leave 32 sessions.
    ASSERT_TRUE(
        WaitForLink("FSUIPC connected", "Clients cannot connect: 32 clients are connected"));

    sim->Kill();
    ASSERT_TRUE(WaitForLink("Waiting for FSUIPC connection"));
    sim = StartSim({"--static", "--stamp"});
    ASSERT_TRUE(sim);
    EXPECT_TRUE(WaitForLink("FSUIPC connected"));
    // And the clients that were served still are.
    int served = 0;
    for (auto& client : idle) served += client->FetchRecord(kTimeoutMs) ? 1 : 0;
    EXPECT_EQ(served, 32);
}
#endif

}  // namespace
