// A fixture for tests of the client service in this process over real loopback
// connections to port 5193: the socket layer started, the service stopped after each
// test with no session left, and clients that connect.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "net/client_count.h"
#include "net/listener.h"
#include "tools/vesk-client/vesk_connection.h"

class LoopbackServiceTest : public ::testing::Test {
public:
    static constexpr int kTimeoutMs = 10000;

protected:
    void SetUp() override {
        int error = 0;
        ASSERT_TRUE(sockets->Startup(&error));
    }

    void TearDown() override {
        StopSocketServe(*sockets);
        EXPECT_EQ(g_clientCount.load(), 0);
        sockets->Cleanup();
    }

    // A client connected to the service (the test fails when it cannot connect).
    std::unique_ptr<VeskConnection> Connect() {
        auto connection = std::make_unique<VeskConnection>(*sockets);
        EXPECT_TRUE(connection->Connect(kLoopbackAddress, kListenPort, kTimeoutMs));
        return connection;
    }

    std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
};
