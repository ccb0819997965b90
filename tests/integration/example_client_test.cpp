// The protocol guide's example client (docs/examples/vesk_client.py), run with Python
// against the bridge and the substitute: what it decodes by the guide's offsets is what
// vesk-client decodes with the bridge's own record; its watch waits for the first poll
// without spinning, connects again when the bridge restarts and says once when the data
// goes stale; its blob round trip works; its autopilot command carries the guide's check
// value and keeps every selection it does not change; missing operands get a usage message.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>

#include "tests/support/example_client.h"
#include "tests/support/programs.h"

namespace {

// Offsets that give the fields the example shows values other than 0.
constexpr const char* kImage =
    "0x3308 0800DEFA\n"                           // FSX
    "0x0560 00000000AB4E4C00\n"                   // latitude 45
    "0x0580 00000040\n"                           // heading 90
    "0x034E 4523\n"                               // COM1 123.45
    "0x3000 4B4A464B0000\n"                       // NAV1 KJFK
    "0x07D4 0000E80B\n";                          // selected altitude 10000 ft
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

// With nothing selected in the simulator, heading 90 builds the guide's worked example,
// so its check value is the guide's; the command then shows in a later record.
TEST_F(ExampleClientTest, SendsAnAutopilotCommandWithItsCheckValue) {
    running = StartBridgeWithSim({"--static"});
    ASSERT_TRUE(running.bridge);
    const ChildResult sent = RunExample({"heading", "90"});
    ASSERT_EQ(sent.exitCode, 0) << sent.errorOutput;
    EXPECT_EQ(sent.output, "check value 0x019899D2\nheading hold on, heading 90 selected\n");
    EXPECT_EQ(RunClient({"record", "--field", "apSelHeadingDeg", "--field", "apHdgMode"}).output,
              "apSelHeadingDeg = 90\napHdgMode = [1, 1]\n");
}

// Every value and switch the bridge writes comes from the newest record, flagged in it or
// not. Another client flags every field while the substitute is away, so that all stay
// pending; the example's heading command, newer, must then carry every other selection and
// switch as the simulator had them.
TEST_F(ExampleClientTest, HeadingCommandKeepsEveryOtherSelectionAndSwitch) {
    ASSERT_TRUE(Start());
    // Every selection differs from the others, and each switch from those it could be
    // taken for (speed, Mach and N1; altitude and vertical speed; NAV1 and approach).
    const std::vector<std::string> command{
        "autopilot",          "speedKt=250",   "n1Pct=87.5",    "mach=0.75", "altitudeFt=23000",
        "vertSpeedFpm=-1200", "courseDeg=123", "apMaster=1",    "atArm=0",   "fdOn=1",
        "speedHold=0",        "n1Hold=0",      "machHold=1",    "altHold=1", "vsHold=0",
        "navHold=1",          "appHold=0",     "headingDeg=45", "hdgHold=0"};
    ASSERT_EQ(RunClient(command).exitCode, 0);
    std::vector<std::string> fields{"record"};
    for (const char* name :
         {"apSelSpeedKt", "apSelN1Pct", "apSelMach", "apSelAltitudeFt", "apSelVertSpeedFpm",
          "navCourseDeg", "apEngaged", "atArmed", "fdActive", "apSpeedMode", "apN1Mode",
          "apMachMode", "apAltMode", "apVsMode", "apNavMode", "apGsMode"}) {
        fields.insert(fields.end(), {"--field", name});
    }
    const std::string before =
        "apSelSpeedKt = 250\napSelN1Pct = 87.5\napSelMach = 0.75\n"
        "apSelAltitudeFt = 23000.000465667115\napSelVertSpeedFpm = -1200\n"
        "navCourseDeg = [123, 123]\napEngaged = 1\natArmed = 0\nfdActive = [1, 1]\n"
        "apSpeedMode = [0, 0]\napN1Mode = [0, 0]\napMachMode = [1, 1]\napAltMode = [1, 1]\n"
        "apVsMode = [0, 0]\napNavMode = [1, 1]\napGsMode = [0, 0]\n";
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunTimeoutMs);
    std::string shown;
    while (shown != before && std::chrono::steady_clock::now() < deadline) {
        shown = RunClient(fields).output;
    }
    ASSERT_EQ(shown, before);

    ASSERT_TRUE(SimAway());
    ASSERT_EQ(RunClient({"autopilot", "changeFlags=0x1FCEFF"}).exitCode, 0);  // every field
    auto example = StartExampleClient({"heading", "270"});
    ASSERT_TRUE(example);
    std::string seen;
    // Printed once the bridge has read the command.
    ASSERT_TRUE(example->ReadLine(&seen, kRunTimeoutMs)) << example->ErrorOutput();
    EXPECT_EQ(seen.rfind("check value 0x", 0), 0u) << seen;
    ASSERT_TRUE(SimBack());
    EXPECT_EQ(example->WaitForExit(kRunTimeoutMs), std::optional<int>(0)) << example->ErrorOutput();
    ASSERT_TRUE(example->WaitForOutputEnd(kRunTimeoutMs));
    EXPECT_EQ(example->UnreadOutput(), "heading hold on, heading 270 selected\n");
    EXPECT_EQ(RunClient(fields).output, before);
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
