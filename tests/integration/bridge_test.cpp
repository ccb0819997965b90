// The bridge as a program: its status follows the substitute's coming and going and says
// when clients cannot connect; it ends through its normal shutdown (SIGTERM and SIGHUP on
// Linux, the Exit button on Windows); --log writes the diagnostic log; unknown options are
// refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/socket_api.h"
#include "testing/bridge_status.h"
#include "testing/status_window_probe.h"
#include "tests/support/case_name.h"
#include "tests/support/programs.h"
#include "wire/vesk_port.h"

namespace {

constexpr int kStatusTimeoutMs = 30000;
const std::string kPortInUse =
    "Clients cannot connect: TCP port 5193 is in use by another program.";

class BridgeTest : public ::testing::Test {
  protected:
    IsolatedIpc ipc;
};

// A status line of a bridge that listens, serves no client, and shows `link`.
std::function<bool(const BridgeStatus&)> IdleListening(const std::string& link) {
    return [link](const BridgeStatus& status) {
        return status.clients == 0 && status.link == link && status.Listening();
    };
}

// Linux: without a terminal the bridge prints each change of its status text as a line.
TEST_F(BridgeTest, FollowsTheSimulatorAndEndsOnSigterm) {
    if (StatusWindowProbeSupported()) GTEST_SKIP() << "the Windows bridge has a dialog instead";
    auto bridge = StartProgram("FSUIPCtoVesk", {});
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(WaitForBridgeStatus(*bridge, "Waiting for FSUIPC connection", kStatusTimeoutMs));

    std::string seen;
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    const auto connected = IdleListening("FSUIPC connected");
    EXPECT_TRUE(WaitForStatus(*bridge, connected, kStatusTimeoutMs, &seen)) << seen;

    sim->Kill();
    const auto waiting = IdleListening("Waiting for FSUIPC connection");
    EXPECT_TRUE(WaitForStatus(*bridge, waiting, kStatusTimeoutMs, &seen)) << seen;

    sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    EXPECT_TRUE(WaitForStatus(*bridge, connected, kStatusTimeoutMs, &seen)) << seen;

    bridge->Terminate();
    EXPECT_EQ(bridge->WaitForExit(10000), 0);
}

// The names of the request areas in /dev/shm (Linux), of every process.
std::set<std::string> RequestAreas() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("FsasmLib:IPC:")) names.insert(name);
    }
    return names;
}

// Those of `processId` (the name carries its number) that are not in `before`: other
// programs on this machine make and remove their own meanwhile.
std::set<std::string> NewRequestAreasOf(int processId, const std::set<std::string>& before) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "FsasmLib:IPC:%X:", static_cast<unsigned>(processId));
    std::set<std::string> names;
    for (const std::string& name : RequestAreas()) {
        if (name.starts_with(prefix) && !before.contains(name)) names.insert(name);
    }
    return names;
}

// Linux: closing the bridge's terminal ends it through its shutdown, which removes its
// request area, rather than killing it and leaving the area behind.
TEST_F(BridgeTest, HangUpEndsTheBridgeThroughItsShutdown) {
    if (StatusWindowProbeSupported()) GTEST_SKIP() << "Windows has no hang-up signal";
    const std::set<std::string> before = RequestAreas();
    auto running = StartBridgeWithSim({"--static"});
    ASSERT_TRUE(running.bridge);
    EXPECT_EQ(NewRequestAreasOf(running.bridge->Id(), before).size(), 1u);

    ASSERT_TRUE(running.bridge->HangUp());
    EXPECT_EQ(running.bridge->WaitForExit(kRunTimeoutMs), 0);
    EXPECT_EQ(NewRequestAreasOf(running.bridge->Id(), before), std::set<std::string>{});
}

// Whether the process `processId` ignores SIGHUP, as the kernel shows it (Linux).
bool IgnoresHangUps(int processId) {
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigIgn:"))
            return (std::stoull(line.substr(7), nullptr, 16) & 1u) != 0;
    }
    ADD_FAILURE() << "no SigIgn line for process " << processId;
    return false;
}

// A bridge started with nohup, to outlive its terminal, keeps ignoring hang-ups.
TEST_F(BridgeTest, StartedWithNohupTheBridgeIgnoresHangUps) {
    if (StatusWindowProbeSupported()) GTEST_SKIP() << "Windows has no hang-up signal";
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    std::string error;
    auto bridge =
        ChildProcess::Start({"/usr/bin/nohup", {ProgramPath("FSUIPCtoVesk")}, {}}, &error);
    ASSERT_TRUE(bridge) << error;
    // Connected: its handlers are in place.
    ASSERT_TRUE(WaitForBridgeStatus(*bridge, "FSUIPC connected", kStatusTimeoutMs));
    EXPECT_TRUE(IgnoresHangUps(bridge->Id()));
    EXPECT_EQ(StopBridge(*bridge), 0);
}

// Windows: a helper reads the dialog's text and presses Exit, as a user would.
TEST_F(BridgeTest, DialogShowsTheLinkAndExitEndsTheProgram) {
    if (!StatusWindowProbeSupported()) GTEST_SKIP() << "this platform's window has no probe";
    auto bridge = StartProgram("FSUIPCtoVesk", {});
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(WaitForBridgeStatus(*bridge, "Waiting for FSUIPC connection", kStatusTimeoutMs));
    // A third line follows, saying where clients connect (address_line_test.cpp: which).
    const std::string waiting = ReadStatusWindowText("FSUIPCtoVesk", bridge->Id()).value_or("");
    EXPECT_TRUE(waiting.starts_with("0 client(s) connected.\n\nWaiting for FSUIPC connection\n\n"))
        << waiting;
    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    EXPECT_TRUE(WaitForBridgeStatus(*bridge, "FSUIPC connected", kStatusTimeoutMs));
    const std::string connected = ReadStatusWindowText("FSUIPCtoVesk", bridge->Id()).value_or("");
    EXPECT_TRUE(connected.starts_with("0 client(s) connected.\n\nFSUIPC connected\n\n"))
        << connected;

    EXPECT_TRUE(PressStatusWindowExit("FSUIPCtoVesk", bridge->Id()));
    EXPECT_EQ(bridge->WaitForExit(20000), 0);
}

// A second copy of the bridge cannot have the port: it says so, and the first goes on
// serving its clients.
TEST_F(BridgeTest, SecondBridgeSaysThePortIsInUseAndTheFirstKeepsServing) {
    auto first = StartBridgeWithSim({"--static"});
    ASSERT_TRUE(first.bridge);
    auto second = StartProgram("FSUIPCtoVesk", {});
    ASSERT_TRUE(second);
    const ::testing::AssertionResult secondListens =
        WaitForBridgeStatus(*second, "FSUIPC connected", kStatusTimeoutMs);
    EXPECT_FALSE(secondListens);
    EXPECT_NE(std::string(secondListens.message()).find(kPortInUse), std::string::npos)
        << secondListens.message();

    EXPECT_EQ(RunClient({"record", "--field", "recordTag"}).output, "recordTag = \"VESK30\"\n");
    EXPECT_EQ(StopBridge(*second), 0);
    EXPECT_EQ(StopBridge(*first.bridge), 0);
}

// While another program holds the port, a test that starts a bridge fails at once with a
// message that names the port, and the holder receives nothing.
TEST_F(BridgeTest, AnotherProgramHoldingThePortStopsATestBeforeItSendsAnything) {
    auto sockets = MakeSystemSocketApi();
    int error = 0;
    ASSERT_TRUE(sockets->Startup(&error));
    const SocketHandle holder = sockets->OpenTcpSocket();
    ASSERT_TRUE(sockets->BindSocket(holder, 0, kListenPort));
    ASSERT_TRUE(sockets->ListenOn(holder, 1));

    auto sim = StartSim({"--static"});
    ASSERT_TRUE(sim);
    auto bridge = StartProgram("FSUIPCtoVesk", {});
    ASSERT_TRUE(bridge);
    const ::testing::AssertionResult listens =
        WaitForBridgeStatus(*bridge, "FSUIPC connected", kStatusTimeoutMs);
    EXPECT_FALSE(listens);
    const std::string message = listens.message();
    EXPECT_NE(message.find("another program holds TCP port 5193"), std::string::npos) << message;
    EXPECT_NE(message.find(kPortInUse), std::string::npos) << message;

    EXPECT_EQ(sockets->WaitReadable(holder, 0), SocketWait::kTimedOut);  // no connection came
    EXPECT_EQ(StopBridge(*bridge), 0);
    sockets->CloseSocket(holder);
    sockets->Cleanup();
}

// The log's lines: the 24-character time stamp, "-->", the message.
const std::regex kLogLine(
    R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}-->)");

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Runs the bridge with `arguments` in a folder of its own beside the substitute, has a
// client come and go, ends it, and returns the folder's log ("" when there is none).
std::optional<std::string> LogOfARun(const std::vector<std::string>& arguments) {
    PrivateDirectory folder;
    auto sim = StartSim({"--static"});
    if (!sim) return std::nullopt;
    auto bridge = StartProgram("FSUIPCtoVesk", arguments, folder.Path());
    if (!bridge) return std::nullopt;
    EXPECT_TRUE(WaitForBridgeStatus(*bridge, "FSUIPC connected", kStatusTimeoutMs));
    EXPECT_EQ(RunClient({"fmc", "peek"}).exitCode, 0);
    EXPECT_EQ(StopBridge(*bridge), 0);
    const std::string log = folder.File("FSXtoVesk.log");
    if (!std::filesystem::exists(log)) return "";
    return ReadTextFile(log);
}

TEST_F(BridgeTest, LogOptionWritesTheLogInTheCurrentFolder) {
    const std::optional<std::string> log = LogOfARun({"--log"});
    ASSERT_TRUE(log);
    const std::vector<std::string> lines = Lines(*log);
    ASSERT_GE(lines.size(), 5u) << *log;
    // Every line is stamped, but the empty line after a message that ends in a line feed.
    const auto at = [&](const std::string& message) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (std::regex_search(lines[i], kLogLine) && lines[i].substr(27) == message) return i;
        }
        ADD_FAILURE() << "no line \"" << message << "\" in:\n" << *log;
        return lines.size();
    };
    const std::size_t started = at("Create SocketServe thread OK!");
    ASSERT_LT(started + 1, lines.size());
    EXPECT_EQ(lines[started + 1], "");
    EXPECT_LT(at("Vesk Socket: listening on port 5193"), lines.size());
    EXPECT_LT(at("Vesk Socket: successfully created client serving thread"), lines.size());
    EXPECT_LT(at("Vesk Socket: ended client serving thread"), lines.size());
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.empty() || std::regex_search(line, kLogLine)) << line;
    }
}

TEST_F(BridgeTest, WithoutTheLogOptionNoLogFileAppears) {
    EXPECT_EQ(LogOfARun({}), "");
}

struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
};

class BridgeOptionTest : public BridgeTest, public ::testing::WithParamInterface<OptionCase> {};

// An unknown option is refused with a message that names it and the one option there is
// (standard error on Linux, a message box on Windows); nothing starts.
TEST_P(BridgeOptionTest, UnknownOptionIsRefusedWithAClearMessage) {
    const std::string& unknown = GetParam().arguments.back();
    const std::string expected = "FSUIPCtoVesk does not know the option \"" + unknown + "\"";
    if (!StatusWindowProbeSupported()) {
        const ChildResult result =
            RunChild({ProgramPath("FSUIPCtoVesk"), GetParam().arguments, {}}, kRunTimeoutMs);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.errorOutput.find(expected), std::string::npos) << result.errorOutput;
        EXPECT_NE(result.errorOutput.find("--log"), std::string::npos) << result.errorOutput;
        EXPECT_EQ(result.output, "");
        return;
    }
    auto bridge = StartProgram("FSUIPCtoVesk", GetParam().arguments);
    ASSERT_TRUE(bridge);
    std::optional<std::string> shown;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStatusTimeoutMs);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        shown = ReadMessageBoxText("FSUIPCtoVesk", bridge->Id());
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->find(expected), std::string::npos) << *shown;
    EXPECT_EQ(ReadStatusWindowText("FSUIPCtoVesk", bridge->Id()), std::nullopt);  // no dialog
    EXPECT_TRUE(PressStatusWindowExit("FSUIPCtoVesk", bridge->Id()));
    EXPECT_EQ(bridge->WaitForExit(20000), 2);
}

INSTANTIATE_TEST_SUITE_P(Options, BridgeOptionTest,
                         ::testing::Values(OptionCase{"Unknown", {"--verbose"}},
                                           OptionCase{"SingleDash", {"-log"}},
                                           OptionCase{"WithAValue", {"--log=1"}},
                                           OptionCase{"AfterTheLogOption", {"--log", "extra"}},
                                           OptionCase{"Empty", {""}}),
                         CaseName());

}  // namespace
