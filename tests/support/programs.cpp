#include "tests/support/programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/status_window_probe.h"

namespace fs = std::filesystem;

std::string WithUnixLineEnds(std::string text) {
    std::size_t at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
    return text;
}

std::string ProgramPath(const std::string& name) {
    return ThisExecutableDirectory() + "/" + ExecutableFileName(name);
}

PrivateDirectory::PrivateDirectory() {
    static std::atomic<unsigned> made{0};
    std::random_device entropy;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        const fs::path candidate = fs::temp_directory_path() /
            ("fsv-test-" + std::to_string(entropy()) + "-" + std::to_string(stamp) + "-" +
             std::to_string(made++));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace);
            m_path = candidate.generic_string();
            return;
        }
    }
}

PrivateDirectory::~PrivateDirectory() {
    std::error_code error;
    fs::remove_all(m_path, error);
}

IsolatedIpc::IsolatedIpc() { SetProcessEnvironment("FSUIPC_IPC_DIR", m_directory.Path()); }

std::unique_ptr<ChildProcess> StartProgram(const std::string& name,
                                           const std::vector<std::string>& arguments,
                                           const std::string& workingDirectory) {
    std::string error;
    std::unique_ptr<ChildProcess> child =
        ChildProcess::Start({ProgramPath(name), arguments, {}, workingDirectory}, &error);
    if (!child) ADD_FAILURE() << name << " did not start: " << error;
    return child;
}

bool WaitForLine(ChildProcess& child, const std::string& expected, int timeoutMs,
                 std::string* seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    seen->clear();
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !child.ReadLine(&line, static_cast<int>(left.count()))) return false;
        if (line == expected) return true;
        *seen += line + "\n";
    }
}

std::unique_ptr<ChildProcess> StartSim(const std::vector<std::string>& arguments) {
    std::unique_ptr<ChildProcess> sim = StartProgram("fsuipc-sim", arguments);
    if (!sim) return nullptr;
    std::string line;
    if (!sim->ReadLine(&line, kStartTimeoutMs) || line != "ready") {
        ADD_FAILURE() << "fsuipc-sim is not ready: '" << line << "' " << sim->ErrorOutput();
        return nullptr;
    }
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

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return WithUnixLineEnds(text.str());
}
