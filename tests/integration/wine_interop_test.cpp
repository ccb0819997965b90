// A Linux client talking to the Windows bridge under Wine, and the Windows vesk-client's
// doctor. Runs when FSV_WINDOWS_BIN names the Windows build's program directory
// (scripts/test sets it after the Windows build); skipped otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include "tests/support/doctor_checklist.h"
#include "tests/support/example_client.h"
#include "tests/support/programs.h"

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class WineInteropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        windowsBin = Environment("FSV_WINDOWS_BIN");
        wineRun = Environment("FSV_WINE_RUN");
        if (windowsBin.empty() || wineRun.empty())
            GTEST_SKIP() << "FSV_WINDOWS_BIN and FSV_WINE_RUN unset";
    }
    void TearDown() override {
        if (bridge) bridge->Kill();
        if (sim) sim->Kill();
    }

    std::unique_ptr<ChildProcess> StartWindowsProgram(const std::string& name,
                                                      const std::vector<std::string>& arguments,
                                                      const std::string& workingDirectory = "") {
        std::vector<std::string> line{windowsBin + "/" + name + ".exe"};
        for (const std::string& argument : arguments) line.push_back(argument);
        std::string error;
        auto child = ChildProcess::Start({wineRun, line, {}, workingDirectory}, &error);
        if (!child) ADD_FAILURE() << error;
        return child;
    }

    // One of the Windows programs, run to its end.
    ChildResult RunWindowsProgram(const std::string& name,
                                  const std::vector<std::string>& arguments) {
        std::vector<std::string> line{windowsBin + "/" + name + ".exe"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        ChildResult result = RunChild({wineRun, line, {}}, kRunTimeoutMs);
        result.output = WithUnixLineEnds(result.output);
        return result;
    }

    ::testing::AssertionResult StartSim(const std::vector<std::string>& arguments = {"--static"}) {
        sim = StartWindowsProgram("fsuipc-sim", arguments);
        std::string line;
        if (sim && sim->ReadLine(&line, kStartTimeoutMs) && line == "ready") {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the substitute is not ready: " << line << (sim ? sim->ErrorOutput() : "");
    }

    // The Windows bridge, until it says that it listens. Its dialog cannot be read from
    // here; its log, echoed to its output, says when it listens, or that it cannot.
    ::testing::AssertionResult StartBridge() {
        bridge = StartWindowsProgram("FSUIPCtoVesk", {"--log"}, logFolder.Path());
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
        std::string line;
        while (bridge && std::chrono::steady_clock::now() < deadline) {
            if (!bridge->ReadLine(&line, 1000)) continue;
            if (line.find("Vesk Socket: bind failed") != std::string::npos) {
                return ::testing::AssertionFailure()
                       << "the Windows bridge this test started cannot listen: another program "
                          "holds TCP port 5193, and this test sends it nothing";
            }
            if (line.find("Vesk Socket: listening on port 5193") != std::string::npos) {
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "the Windows bridge did not say that it listens";
    }

    std::string windowsBin;
    std::string wineRun;
    PrivateDirectory logFolder;
    std::unique_ptr<ChildProcess> sim;
    std::unique_ptr<ChildProcess> bridge;
};

TEST_F(WineInteropTest, LinuxClientReadsTheRecordFromTheWindowsBridge) {
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(StartBridge());

    const std::string expected = "recordTag = \"VESK30\"\nsimulatorName = \"FSX\"\n";
    std::string last;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline && last != expected) {
        last = RunClient({"record", "--field", "recordTag", "--field", "simulatorName"}).output;
        if (last != expected) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(last, expected);
    EXPECT_EQ(RunClient({"fmc", "put", "CAFE", "1"}).exitCode, 0);
    EXPECT_EQ(RunClient({"fmc", "get"}).output, "length 2\nbytes CAFE\ntag 1\n");

    // The protocol guide's example client, in Python, against the Windows bridge.
    const ChildResult record = RunChild(ExampleClient({"record"}), kRunTimeoutMs);
    EXPECT_EQ(record.exitCode, 0) << record.errorOutput;
    EXPECT_EQ(record.output.rfind(
                  "recordTag = \"VESK30\"\nsimulatorName = \"FSX\"\nplatformName = \"WIN32\"\n", 0),
              0u)
        << record.output;
    EXPECT_EQ(RunChild(ExampleClient({"fmc-fetch"}), kRunTimeoutMs).output,
              "length 2\nbytes CAFE\ntag 1\n");
}

// No substitute: the Windows bridge answers at once, without pacing, as long as it has
// not polled the simulator.
TEST_F(WineInteropTest, ExampleClientPausesWhileTheWindowsBridgeHasNotReachedTheSimulator) {
    ASSERT_TRUE(StartBridge());
    RelayedWatch().ExpectPausesBeforeTheFirstPoll();
}

TEST_F(WineInteropTest, ExampleClientConnectsAgainWhenTheWindowsBridgeRestarts) {
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(StartBridge());
    RelayedWatch watch;
    ASSERT_TRUE(watch.Shows("0 0 0 0"));
    bridge->Kill();
    // Heading 135, which only a new bridge can show.
    auto tool = StartWindowsProgram("fsuipc-tool", {"write", "0x0580", "00000060"});
    ASSERT_TRUE(tool);
    ASSERT_EQ(tool->WaitForExit(kRunTimeoutMs), std::optional<int>(0)) << tool->ErrorOutput();
    watch.ExpectPausesBetweenTries();
    ASSERT_TRUE(StartBridge());
    EXPECT_TRUE(watch.Shows("0 0 0 135"));
}

// The Windows doctor against the Windows bridge beside the flying Windows substitute, once
// the bridge has polled it: every check passes.
TEST_F(WineInteropTest, WindowsDoctorPassesEveryCheckBesideAFlyingSimulator) {
    ASSERT_TRUE(StartSim({}));
    ASSERT_TRUE(StartBridge());
    std::string platform;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline &&
           platform != "platformName = \"WIN32\"\n") {
        platform = RunClient({"record", "--field", "platformName"}).output;
    }
    const ChildResult doctor = RunWindowsProgram("vesk-client", {"doctor"});
    std::cout << doctor.output;
    EXPECT_EQ(FailedCheck(doctor.output), "") << doctor.output;
    EXPECT_EQ(doctor.exitCode, 0);
}

// Where nothing listens, on a port this test holds without listening, so that no other
// program can: the Windows doctor says that the connection was refused.
TEST_F(WineInteropTest, WindowsDoctorSaysRefusedWhereNothingListens) {
    const int held = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const ChildResult doctor = RunWindowsProgram(
        "vesk-client", {"doctor", "--port", std::to_string(ntohs(address.sin_port))});
    close(held);
    std::cout << doctor.output;
    EXPECT_EQ(FailedCheck(doctor.output), "connection") << doctor.output;
    EXPECT_NE(CheckLines(doctor.output, "connection").find("refused after"), std::string::npos)
        << doctor.output;
    EXPECT_EQ(doctor.exitCode, 1);
}

}  // namespace
