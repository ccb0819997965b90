// A fixture for tests of the client service in this process over real loopback
// connections to port 5193: the bridge's state reset, the socket layer started, the
// service started and known to listen before any client connects, stopped after each
// test with no session left.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "net/listener.h"
#include "net/service_state.h"
#include "tests/support/bridge_state.h"
#include "tools/vesk-client/vesk_connection.h"

class LoopbackServiceTest : public ::testing::Test {
  public:
    static constexpr int kTimeoutMs = 10000;

  protected:
    void SetUp() override {
        ResetBridgeState();
        int error = 0;
        ASSERT_TRUE(sockets->Startup(&error));
    }

    void TearDown() override {
        StopSocketServe(*sockets);
        EXPECT_EQ(g_clientCount.load(), 0);
        sockets->Cleanup();
        ResetBridgeState();
    }

    // Starts the service and waits until its listener says that it listens. Fails the
    // test at once when it cannot: another program holds the port, and the test must
    // not send it anything.
    ::testing::AssertionResult StartService(ServiceSettings settings = {}) {
        if (!StartSocketServe(*sockets, std::move(settings))) {
            return ::testing::AssertionFailure() << "the client service did not start";
        }
        return ServiceListens();
    }

    // Whether the running service's listener listens, once it has tried.
    static ::testing::AssertionResult ServiceListens() {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        ListenerReport report = CurrentListenerReport();
        while (report.state == ListenerState::kStarting &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            report = CurrentListenerReport();
        }
        if (report.state == ListenerState::kListening) return ::testing::AssertionSuccess();
        if (report.state == ListenerState::kPortInUse) {
            return ::testing::AssertionFailure()
                   << "the client service this test started cannot listen: another program holds "
                      "TCP port 5193, and this test sends it nothing";
        }
        return ::testing::AssertionFailure()
               << "the client service this test started does not listen on TCP port 5193 (state "
               << static_cast<int>(report.state) << ", socket error " << report.errorCode << ")";
    }

    // A client connected to the service (the test fails when it cannot connect).
    std::unique_ptr<VeskConnection> Connect() {
        auto connection = std::make_unique<VeskConnection>(*sockets);
        EXPECT_TRUE(connection->Connect(kLoopbackAddress, kListenPort, kTimeoutMs));
        return connection;
    }

    std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
};
