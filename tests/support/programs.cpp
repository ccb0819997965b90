/*
 * Wraps the launchers in testing/programs.h so that a failed start or missing status adds a test
 * failure and returns nullptr or a failure result. StartBridgeWithSim starts fsuipc-sim before the
 * bridge and then waits on the bridge's status. The run helpers and ReadTextFile turn line ends
 * into "\n", so tests compare the same text on every platform.
 */
#include "tests/support/programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/bridge_status.h"
#include "testing/status_window_probe.h"

std::unique_ptr<ChildProcess> StartProgram(const std::string& name,
                                           const std::vector<std::string>& arguments,
                                           const std::string& workingDirectory) {
    std::string error;
    std::unique_ptr<ChildProcess> child = LaunchProgram(name, arguments, workingDirectory, &error);
    if (!child) ADD_FAILURE() << name << " did not start: " << error;
    return child;
}

std::unique_ptr<ChildProcess> StartSim(const std::vector<std::string>& arguments) {
    std::string error;
    std::unique_ptr<ChildProcess> sim = LaunchSubstitute(arguments, kStartTimeoutMs, &error);
    if (!sim) ADD_FAILURE() << error;
    return sim;
}

::testing::AssertionResult WaitForBridgeStatus(ChildProcess& bridge, const std::string& link,
                                               int timeoutMs) {
    std::optional<BridgeStatus> shown;
    std::string seen;
    const bool ended = WaitForStatus(
        bridge,
        [&](const BridgeStatus& status) {
            // Keeps the last status seen so that, after the wait, the code can tell whether a
            // refusal or the wanted link ended it.
            shown = status;
            return status.TurnsClientsAway() || (status.link == link && status.Listening());
        },
        timeoutMs, &seen);
    if (!ended) {
        return ::testing::AssertionFailure() << "the bridge did not show \"" << link << "\" within "
                                             << timeoutMs << " ms; it showed:\n"
                                             << seen;
    }
    // When the wait ended, the predicate returned true at least once, so `shown` holds a value
    // here.
    if (shown->TurnsClientsAway()) {
        return ::testing::AssertionFailure()
               << "the bridge this test started cannot listen (\"" << shown->clientsLine
               << "\"): another program holds TCP port 5193, and this test sends it nothing";
    }
    return ::testing::AssertionSuccess();
}

BridgeWithSim StartBridgeWithSim(const std::vector<std::string>& simArguments) {
    BridgeWithSim started;
    started.sim = StartSim(simArguments);
    // An early return leaves `bridge` null, which callers take as a failed start.
    if (!started.sim) return started;
    started.bridge = StartProgram("FSUIPCtoVesk", {});
    if (!started.bridge) return started;
    const ::testing::AssertionResult ready =
        WaitForBridgeStatus(*started.bridge, "FSUIPC connected", kStartTimeoutMs);
    if (!ready) {
        ADD_FAILURE() << ready.message();
        started.bridge.reset();  // ended: nothing connects to a port it does not hold
    }
    return started;
}

std::optional<int> StopBridge(ChildProcess& bridge) {
    // With the window probe, the bridge is closed through its Exit button; otherwise it is sent a
    // terminate request.
    if (StatusWindowProbeSupported()) {
        PressStatusWindowExit("FSUIPCtoVesk", bridge.Id());
    } else {
        bridge.Terminate();
    }
    return bridge.WaitForExit(kRunTimeoutMs);
}

namespace {

ChildResult RunToItsEnd(const std::string& name, const std::vector<std::string>& arguments) {
    ChildResult result = RunChild({ProgramPath(name), arguments, {}}, kRunTimeoutMs);
    result.output = WithUnixLineEnds(result.output);
    result.errorOutput = WithUnixLineEnds(result.errorOutput);
    return result;
}

}  // namespace

ChildResult RunTool(const std::vector<std::string>& arguments) {
    return RunToItsEnd("fsuipc-tool", arguments);
}

ChildResult RunClient(const std::vector<std::string>& arguments) {
    return RunToItsEnd("vesk-client", arguments);
}

void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

void WriteSparseFile(const std::string& path, std::uintmax_t size) {
    // The temporary stream creates or truncates the file and closes it at the end of the
    // statement, before resize_file extends it with zeros.
    std::ofstream{path};
    std::filesystem::resize_file(path, size);
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // The file is read in binary so nothing is converted on the way in; line ends are normalised
    // only afterwards.
    return WithUnixLineEnds(text.str());
}
