// vesk-client doctor against real bridges and against listeners of the test's own on the
// bridge's port: each verdict comes from what really answers. The checklists, with their
// figures, are printed; only verdicts and findings are asserted.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <thread>

#include "net/send_all.h"
#include "platform/socket_api.h"
#include "platform/steady_clock.h"
#include "simdata/sim_data_record.h"
#include "tests/support/bytes.h"
#include "tests/support/case_name.h"
#include "tests/support/doctor_checklist.h"
#include "tests/support/programs.h"
#include "wire/vesk_port.h"
#include "wire/vesk_protocol.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

// The doctor's checklist, and the same as JSON, printed; both must name the same failed
// check (none: ""). The checklist's result.
ChildResult Doctor(const std::vector<std::string>& options, const std::string& failedCheck) {
    std::vector<std::string> arguments{"doctor"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ChildResult text = RunClient(arguments);
    arguments.push_back("--json");
    const ChildResult json = RunClient(arguments);
    std::cout << text.output << json.output;
    EXPECT_EQ(FailedCheck(text.output), failedCheck) << text.output << text.errorOutput;
    EXPECT_EQ(FailedCheckInJson(json.output), failedCheck) << json.output;
    const int exitCode = failedCheck.empty() ? 0 : 1;
    EXPECT_EQ(text.exitCode, exitCode);
    EXPECT_EQ(json.exitCode, exitCode);
    return text;
}

class DoctorTest : public ::testing::Test {
  protected:
    IsolatedIpc ipc;
};

struct BridgeCase {
    const char* name;
    std::optional<std::vector<std::string>> sim;  // the substitute's arguments; none: none runs
    bool simLeaves;                               // it ends once the bridge has polled it
    std::vector<std::string> options;
    const char* failedCheck;
    const char* finding;  // in the lines of the failed check, or of the flow
};

class DoctorBridgeTest : public ::testing::TestWithParam<BridgeCase> {
  protected:
    IsolatedIpc ipc;
};

TEST_P(DoctorBridgeTest, SaysHowFarTheWayToTheSimulatorWorks) {
    const BridgeCase& c = GetParam();
    BridgeWithSim running;
    if (c.sim) {
        running = StartBridgeWithSim(*c.sim);
    } else {
        running.bridge = StartProgram("FSUIPCtoVesk", {});
    }
    ASSERT_TRUE(running.bridge);
    if (!c.sim || c.simLeaves) {
        if (running.sim) running.sim->Kill();
        ASSERT_TRUE(
            WaitForBridgeStatus(*running.bridge, "Waiting for FSUIPC connection", kStartTimeoutMs));
    }
    const ChildResult result = Doctor(c.options, c.failedCheck);
    const std::string lines =
        CheckLines(result.output, *c.failedCheck != '\0' ? c.failedCheck : "flow");
    EXPECT_NE(lines.find(c.finding), std::string::npos) << lines;
    EXPECT_EQ(StopBridge(*running.bridge), 0);
}

INSTANTIATE_TEST_SUITE_P(Bridges, DoctorBridgeTest,
                         ::testing::Values(BridgeCase{"NoSimulator",
                                                      std::nullopt,
                                                      false,
                                                      {"--seconds", "1"},
                                                      "simulator",
                                                      "the bridge waits for the simulator"},
                                           BridgeCase{"TheSimulatorLeft",
                                                      std::vector<std::string>{"--static"},
                                                      true,
                                                      {"--seconds", "3"},
                                                      "flow",
                                                      "clock in the records stood still"},
                                           BridgeCase{"ValuesThatNeverChange",
                                                      std::vector<std::string>{"--static"},
                                                      false,
                                                      {"--seconds", "3"},
                                                      "flow",
                                                      "the values did not change"},
                                           BridgeCase{"AFlyingSimulator",
                                                      std::vector<std::string>{},
                                                      false,
                                                      {},
                                                      "",
                                                      "the values change"}),
                         CaseName());

// With every check passed, the last one tells the stored FMC data; the doctor stores no
// blob and writes nothing into the simulator.
TEST_F(DoctorTest, TellsTheStoredFmcDataAndChangesNothing) {
    const std::string writes = ipc.Directory().File("writes.log");
    const std::string large = ipc.Directory().File("large.bin");
    WriteSparseFile(large, 2 * 1024 * 1024);
    auto running = StartBridgeWithSim({"--log-writes", writes});
    ASSERT_TRUE(running.bridge);
    const struct {
        std::vector<std::string> store;  // the vesk-client command that stores it first
        const char* finding;
    } cases[] = {
        {{}, "no FMC data is stored (length 0)"},
        {{"fmc", "put", "0102030405", "258"}, "FMC data of 5 bytes is stored, tag 258"},
        {{"fmc", "put-file", large, "7"},
         "FMC data of 2097152 bytes is stored (its tag, behind it, was not fetched)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finding);
        if (!c.store.empty()) {
            ASSERT_EQ(RunClient(c.store).exitCode, 0);
        }
        const std::string writtenBefore = ReadTextFile(writes);
        const std::string storedBefore = RunClient({"fmc", "get"}).output;
        const ChildResult result = Doctor({"--seconds", "1"}, "");
        const std::string lines = CheckLines(result.output, "fmc-data");
        EXPECT_NE(lines.find(c.finding), std::string::npos) << lines;
        EXPECT_EQ(ReadTextFile(writes), writtenBefore);
        EXPECT_TRUE(RunClient({"fmc", "get"}).output == storedBefore);  // not printed: megabytes
    }
    EXPECT_EQ(StopBridge(*running.bridge), 0);
}

// What a program that is not the bridge does with the doctor's first command.
enum class Stranger { kAnswersText, kAnswersAnotherTag, kAnswersNothing, kCloses, kResets };

// Takes the doctor's first command, all 10 bytes of it.
bool TakeCommand(SocketApi& sockets, SocketHandle peer) {
    std::uint8_t command[vesk_command::kBytes];
    std::size_t taken = 0;
    while (taken < sizeof command) {
        if (sockets.WaitReadable(peer, kRunTimeoutMs) != SocketWait::kReady) return false;
        const std::int64_t count =
            sockets.ReceiveSome(peer, command + taken, sizeof command - taken);
        if (count <= 0) return false;
        taken += static_cast<std::size_t>(count);
    }
    return true;
}

// Waits until the doctor closes its side.
void WaitForClose(SocketApi& sockets, SocketHandle peer) {
    std::uint8_t skipped[256];
    while (sockets.WaitReadable(peer, kRunTimeoutMs) == SocketWait::kReady &&
           sockets.ReceiveSome(peer, skipped, sizeof skipped) > 0) {
    }
}

// Serves `connections` doctors in turn, each as `stranger` says; returns early when the
// listener is shut down.
void Serve(SocketApi& sockets, SocketHandle listener, Stranger stranger, int connections) {
    for (int i = 0; i < connections; ++i) {
        const SocketHandle peer = sockets.AcceptConnection(listener, nullptr);
        if (peer == kNoSocket) return;
        const bool asked = TakeCommand(sockets, peer);
        if (asked && stranger == Stranger::kResets) {
            sockets.CloseAbortively(peer);
            continue;
        }
        if (asked && stranger == Stranger::kAnswersText) {
            const Bytes answer = Text("HTTP/1.1 400 Bad Request\r\n\r\n");
            SendAll(sockets, SystemClock(), peer, answer.data(), answer.size());
        }
        if (asked && stranger == Stranger::kAnswersAnotherTag) {
            const Bytes tag = Text("VESK29");
            const Bytes answer = Join({tag, Bytes(kSimDataRecordBytes - tag.size(), 0)});
            SendAll(sockets, SystemClock(), peer, answer.data(), answer.size());
        }
        if (asked && stranger != Stranger::kCloses) WaitForClose(sockets, peer);
        sockets.CloseSocket(peer);
    }
}

TEST_F(DoctorTest, SaysWhenAnotherProgramHoldsThePort) {
    const std::string port = std::to_string(kListenPort);
    const struct {
        Stranger stranger;
        std::string finding;
    } cases[] = {
        {Stranger::kAnswersText,
         "another program answers on port " + port +
             ": 28 bytes that are not the "
             "bridge's record, starting \"HTTP/1.1 400 Bad Request\\r\\n\\r\\n\""},
        {Stranger::kAnswersAnotherTag,
         std::to_string(kSimDataRecordBytes) +
             " bytes that are not the bridge's record, starting \"VESK29\\x00\\x00"},
        {Stranger::kAnswersNothing,
         "no answer to \"" + std::string(vesk_command::kSimData) + "\" within a second"},
        {Stranger::kCloses, "the connection was closed without an answer"},
        {Stranger::kResets, "the connection broke before an answer"},
    };
    const std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
    int error = 0;
    ASSERT_TRUE(sockets->Startup(&error)) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finding);
#ifdef _WIN32
        // Under Wine a receive on a connection that the peer reset ends as if it were
        // closed in order, so the doctor cannot tell the two apart there; the Linux
        // configurations check the reset.
        if (c.stranger == Stranger::kResets) continue;
#endif
        const SocketHandle listener = sockets->OpenTcpSocket();
        ASSERT_TRUE(sockets->BindSocket(listener, kLoopback, kListenPort))
            << "another program holds TCP port 5193, and this test sends it nothing";
        ASSERT_TRUE(sockets->ListenOn(listener, 1));
        // The checklist's run and the JSON run.
        std::thread stranger([&] { Serve(*sockets, listener, c.stranger, 2); });
        const ChildResult result = Doctor({"--seconds", "1"}, "answer");
        sockets->ShutdownConnection(listener);  // releases the accept if a doctor never came
        stranger.join();
        sockets->CloseSocket(listener);
        const std::string lines = CheckLines(result.output, "answer");
        EXPECT_NE(lines.find(c.finding), std::string::npos) << lines;
    }
    sockets->Cleanup();
}

}  // namespace
