// The protocol guide's example client (docs/examples/vesk_client.py), run with Python
// against the bridge and the substitute: what it decodes by the guide's offsets is what
// vesk-client decodes with the bridge's own record; its watch waits for the first poll
// without spinning, connects again when the bridge restarts and says once when the data
// goes stale; its blob round trip works; its autopilot command carries the guide's check
// value; missing operands get a usage message.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "tests/support/example_client.h"
#include "tests/support/programs.h"

namespace {

// Offsets that give the fields the example shows values other than 0.
constexpr const char* kImage =
    "0x3308 0800DEFA\n"          // FSX
    "0x0560 00000000AB4E4C00\n"  // latitude 45
    "0x0580 00000040\n"          // heading 90
    "0x034E 4523\n"              // COM1 123.45
    "0x3000 4B4A464B0000\n"      // NAV1 KJFK
    "0x07D4 0000E80B\n";         // selected altitude 10000 ft
constexpr const char* kRecordLine = "45 0 0 90";  // as the watch shows the image

ChildResult RunExample(const std::vector<std::string>& arguments) {
    return RunChild(ExampleClient(arguments), kRunTimeoutMs);
}

class ExampleClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (RunChild({"/usr/bin/env", {"python3", "--version"}, {}}, kRunTimeoutMs).exitCode != 0) {
            GTEST_FAIL() << "python3 is needed to run the protocol guide's example client";
        }
        image = ipc.Directory().File("example.img");
        WriteTextFile(image, kImage);
    }
    void TearDown() override {
        if (running.bridge) {
            EXPECT_EQ(StopBridge(*running.bridge), 0);
        }
    }

    // The static substitute with the image, and the bridge beside it.
    bool Start() {
        running = StartBridgeWithSim(SimArguments());
        return running.bridge != nullptr;
    }
    std::vector<std::string> SimArguments() const { return {"--static", "--image", image}; }

    // The substitute gone or back, once the bridge shows it.
    ::testing::AssertionResult SimAway() {
        running.sim->Kill();
        return WaitForBridgeStatus(*running.bridge, "Waiting for FSUIPC connection",
                                   kStartTimeoutMs);
    }
    ::testing::AssertionResult SimBack() {
        running.sim = StartSim(SimArguments());
        if (!running.sim) return ::testing::AssertionFailure() << "the substitute did not start";
        return WaitForBridgeStatus(*running.bridge, "FSUIPC connected", kStartTimeoutMs);
    }

    IsolatedIpc ipc;
    std::string image;
    BridgeWithSim running;
};

TEST_F(ExampleClientTest, DecodesTheRecordAsTheBridgeDefinesIt) {
    ASSERT_TRUE(Start());
    const ChildResult example = RunExample({"record"});
    ASSERT_EQ(example.exitCode, 0) << example.errorOutput;
    // The same fields, in the same order, from vesk-client.
    std::vector<std::string> arguments{"record"};
    std::istringstream lines(example.output);
    for (std::string line; std::getline(lines, line);) {
        arguments.push_back("--field");
        arguments.push_back(line.substr(0, line.find(" = ")));
    }
    ASSERT_GT(arguments.size(), 10u) << example.output;
    const ChildResult client = RunClient(arguments);
    EXPECT_EQ(example.output, client.output);
    EXPECT_NE(example.output.find(
                  "simulatorName = \"FSX\"\nplatformName = \"WIN32\"\nlatitudeDeg = 45\n"),
              std::string::npos)
        << example.output;
}

TEST_F(ExampleClientTest, WatchesRecordsAsTheyCome) {
    ASSERT_TRUE(Start());
    const ChildResult watched = RunExample({"watch", "3"});
    ASSERT_EQ(watched.exitCode, 0) << watched.errorOutput;
    EXPECT_EQ(watched.output, "45 0 0 90\n45 0 0 90\n45 0 0 90\n");
}

// Before its first poll the bridge answers at once, without pacing.
TEST_F(ExampleClientTest, WatchPausesWhileTheBridgeHasNotReachedTheSimulator) {
    running.bridge = StartProgram("FSUIPCtoVesk", {});
    ASSERT_TRUE(running.bridge);
    ASSERT_TRUE(
        WaitForBridgeStatus(*running.bridge, "Waiting for FSUIPC connection", kStartTimeoutMs));
    RelayedWatch().ExpectPausesBeforeTheFirstPoll();
}

// A heading that only a new bridge can show: the watch has connected again.
TEST_F(ExampleClientTest, WatchConnectsAgainWhenTheBridgeRestarts) {
    ASSERT_TRUE(Start());
    RelayedWatch watch;
    ASSERT_TRUE(watch.Shows(kRecordLine));
    ASSERT_EQ(StopBridge(*running.bridge), 0);
    ASSERT_EQ(RunTool({"write", "0x0580", "00000060"}).exitCode, 0);  // heading 135
    watch.ExpectPausesBetweenTries();
    running.bridge = StartProgram("FSUIPCtoVesk", {});
    ASSERT_TRUE(running.bridge);
    ASSERT_TRUE(WaitForBridgeStatus(*running.bridge, "FSUIPC connected", kStartTimeoutMs));
    EXPECT_TRUE(watch.Shows("45 0 0 135"));
}

// The records go on, the same, while the substitute is away: the watch says so once, and
// once again when it is back; each notice stands in the lines where it happened.
TEST_F(ExampleClientTest, WatchSaysOnceWhenTheDataGoesStaleAndWhenItIsFreshAgain) {
    ASSERT_TRUE(Start());
    auto example = StartExampleClient({"watch"});
    ASSERT_TRUE(example);
    // Thirty records more (some seconds: one at least every 100 ms), and no notice.
    std::string thirtyRecords;
    for (int i = 0; i < 30; ++i) thirtyRecords += std::string(kRecordLine) + "\n";
    const auto nextThirtyLines = [&] {
        std::string lines;
        std::string line;
        for (int i = 0; i < 30 && example->ReadLine(&line, kRunTimeoutMs); ++i) {
            lines += line + "\n";
        }
        return lines;
    };
    std::string seen;
    ASSERT_TRUE(WaitForLine(*example, kRecordLine, kRunTimeoutMs, &seen)) << seen;
    ASSERT_TRUE(SimAway());
    ASSERT_TRUE(WaitForLine(*example, "stale: the simulator does not answer the bridge",
                            kRunTimeoutMs, &seen))
        << seen;
    EXPECT_EQ(nextThirtyLines(), thirtyRecords);
    ASSERT_TRUE(SimBack());
    ASSERT_TRUE(WaitForLine(*example, "fresh again: the simulator answers the bridge",
                            kRunTimeoutMs, &seen))
        << seen;
    EXPECT_EQ(seen.find("stale"), std::string::npos) << seen;
    EXPECT_EQ(nextThirtyLines(), thirtyRecords);
    example->Kill();
}

TEST_F(ExampleClientTest, StoresAndFetchesTheFmcData) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(RunExample({"fmc-store", "CAFE00BEEF", "258"}).exitCode, 0);
    EXPECT_EQ(RunExample({"fmc-fetch"}).output, "length 5\nbytes CAFE00BEEF\ntag 258\n");
    EXPECT_EQ(RunClient({"fmc", "get"}).output, "length 5\nbytes CAFE00BEEF\ntag 258\n");
}

// heading 90 builds the guide's worked example, so its check value is the guide's; the
// command then shows in a later record.
TEST_F(ExampleClientTest, SendsAnAutopilotCommandWithItsCheckValue) {
    ASSERT_TRUE(Start());
    const ChildResult sent = RunExample({"heading", "90"});
    ASSERT_EQ(sent.exitCode, 0) << sent.errorOutput;
    EXPECT_EQ(sent.output, "check value 0x019899D2\n");
    const std::string expected = "apSelHeadingDeg = 90\napHdgMode = [1, 1]\n";
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen != expected && std::chrono::steady_clock::now() < deadline) {
        seen = RunClient({"record", "--field", "apSelHeadingDeg", "--field", "apHdgMode"}).output;
    }
    EXPECT_EQ(seen, expected);
}

TEST(ExampleClientUsageTest, MissingOperandsGetAUsageMessage) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"heading"}, {"fmc-store", "CAFE"}, {"watch", "many"}}) {
        const ChildResult run = RunExample(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.errorOutput;
        EXPECT_EQ(run.errorOutput.rfind("usage: ", 0), 0u) << run.errorOutput;
        EXPECT_EQ(run.errorOutput.find("Traceback"), std::string::npos) << run.errorOutput;
    }
}

}  // namespace
