// Autopilot settings from a client to the simulator and back: vesk-client sends a
// record, the substitute's write log shows the requests in their order on the next tick,
// and a later record shows the new selections and modes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/programs.h"

namespace {

// The writes that followed the last handshake write, from the substitute's log.
std::string WritesAfterHandshake(const std::string& log) {
    const std::string handshake = "0x330A EC03\n";
    const std::size_t at = log.rfind(handshake);
    return at == std::string::npos ? log : log.substr(at + handshake.size());
}

class AutopilotEndToEndTest : public ::testing::Test {
  protected:
    IsolatedIpc ipc;
};

TEST_F(AutopilotEndToEndTest, SettingsReachTheSimulatorInOrderAndShowInTheRecord) {
    const std::string log = ipc.Directory().File("writes.log");
    auto running = StartBridgeWithSim({"--static", "--log-writes", log});
    ASSERT_TRUE(running.bridge);

    // A record with a wrong check value is dropped; the connection goes on.
    EXPECT_EQ(RunClient({"raw", "sMCPDATA20", "--hex", std::string(296, '1')}).exitCode, 0);
    const ChildResult sent = RunClient({"autopilot", "headingDeg=270", "hdgHold=1",
                                        "altitudeFt=12000", "altHold=1", "apMaster=1"});
    ASSERT_EQ(sent.exitCode, 0) << sent.errorOutput;

    // Bits 0, 6, 9, 17 and 19, in that order, in one exchange.
    const std::string expected =
        "0x07BC 01000000\n0x07D0 01000000\n0x07C8 01000000\n0x07D4 A199490E\n0x07CC 00C0\n";
    std::string writes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (writes != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writes = WritesAfterHandshake(ReadTextFile(log));
    }
    EXPECT_EQ(writes, expected);

    // The poll of a later tick reads back what the write-back wrote.
    const std::string shown =
        "apEngaged = 1\napHdgMode = [1, 1]\napAltMode = [1, 1]\napSelHeadingDeg = 270\n"
        "apSelAltitudeFt = 12000.000754456176\n";
    std::string record;
    while (record != shown && std::chrono::steady_clock::now() < deadline) {
        record =
            RunClient({"record", "--field", "apEngaged", "--field", "apHdgMode", "--field",
                       "apAltMode", "--field", "apSelHeadingDeg", "--field", "apSelAltitudeFt"})
                .output;
    }
    EXPECT_EQ(record, shown);
    EXPECT_EQ(StopBridge(*running.bridge), 0);
}

}  // namespace
