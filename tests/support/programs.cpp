#include "tests/support/programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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

namespace {

// The status text's lines, however the platform shows them: a dialog's text has "\n\n"
// between them, a Linux status line " | ".
std::vector<std::string> StatusLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = std::min(text.find("\n\n", start), text.find(" | ", start));
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 3, " | ") == 0 ? 3 : 2);
    }
    return lines;
}

}  // namespace

::testing::AssertionResult WaitForBridgeStatus(ChildProcess& bridge, const std::string& link,
                                               int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        if (StatusWindowProbeSupported()) {
            text = ReadStatusWindowText("FSUIPCtoVesk", bridge.Id()).value_or(text);
        } else if (!bridge.ReadLine(&text, 100)) {
            continue;
        }
        const std::vector<std::string> lines = StatusLines(text);
        if (lines.size() >= 3 && lines[2].rfind("Clients cannot connect:", 0) == 0) {
            return ::testing::AssertionFailure()
                   << "the bridge this test started cannot listen (\"" << lines[2]
                   << "\"): another program holds TCP port 5193, and this test sends it nothing";
        }
        if (lines.size() == 2 && lines[1] == link) return ::testing::AssertionSuccess();
        if (StatusWindowProbeSupported())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ::testing::AssertionFailure() << "the bridge did not show \"" << link << "\" within "
                                         << timeoutMs << " ms; its last status: \"" << text << "\"";
}

BridgeWithSim StartBridgeWithSim(const std::vector<std::string>& simArguments) {
    BridgeWithSim started;
    started.sim = StartSim(simArguments);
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
    std::ofstream{path};
    std::filesystem::resize_file(path, size);
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return WithUnixLineEnds(text.str());
}
