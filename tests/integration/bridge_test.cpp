// The bridge as a program: its status follows the substitute's coming and going, and it
// ends through its normal shutdown (SIGTERM on Linux, the Exit button on Windows).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/status_window_probe.h"
#include "tests/support/programs.h"

namespace {

constexpr int kStatusTimeoutMs = 30000;
const std::string kWaitingLine = "0 client(s) connected. | Waiting for FSUIPC connection";
const std::string kConnectedLine = "0 client(s) connected. | FSUIPC connected";

class BridgeTest : public ::testing::Test {
protected:
    IsolatedIpc ipc;
};

// Linux: without a terminal the bridge prints each change of its status text as a line.
TEST_F(BridgeTest, FollowsTheSimulatorAndEndsOnSigterm) {
    if (StatusWindowProbeSupported()) GTEST_SKIP() << "the Windows bridge has a dialog instead";
    auto bridge = StartProgram("FSUIPCtoVesk", {});
    ASSERT_TRUE(bridge);
    std::string seen;
    ASSERT_TRUE(WaitForLine(*bridge, kWaitingLine, kStatusTimeoutMs, &seen)) << seen;

    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    EXPECT_TRUE(WaitForLine(*bridge, kConnectedLine, kStatusTimeoutMs, &seen)) << seen;

    sim->Kill();
    EXPECT_TRUE(WaitForLine(*bridge, kWaitingLine, kStatusTimeoutMs, &seen)) << seen;

    sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    EXPECT_TRUE(WaitForLine(*bridge, kConnectedLine, kStatusTimeoutMs, &seen)) << seen;

    bridge->Terminate();
    EXPECT_EQ(bridge->WaitForExit(10000), 0);
}

// Windows: a helper reads the dialog's text and presses Exit, as a user would.
TEST_F(BridgeTest, DialogShowsTheLinkAndExitEndsTheProgram) {
    if (!StatusWindowProbeSupported()) GTEST_SKIP() << "this platform's window has no probe";
    auto bridge = StartProgram("FSUIPCtoVesk", {});
    ASSERT_TRUE(bridge);
    const auto waitForText = [&](const std::string& expected) {
        std::string last;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStatusTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            last = ReadStatusWindowText("FSUIPCtoVesk").value_or("<no window>");
            if (last == expected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "last text: " << last;
        return false;
    };
    EXPECT_TRUE(waitForText("0 client(s) connected.\n\nWaiting for FSUIPC connection"));
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    EXPECT_TRUE(waitForText("0 client(s) connected.\n\nFSUIPC connected"));

    EXPECT_TRUE(PressStatusWindowExit("FSUIPCtoVesk"));
    EXPECT_EQ(bridge->WaitForExit(20000), 0);
}

}  // namespace
