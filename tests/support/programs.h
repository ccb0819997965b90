// Integration-test helpers: the project's programs started as real processes (see
// testing/programs.h), failing the calling test when they do not start or answer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/programs.h"

// Generous, since every program start under Wine is slow.
inline constexpr int kStartTimeoutMs = 60000;
inline constexpr int kRunTimeoutMs = 60000;

// Starts fsuipc-sim with `arguments` and waits for its "ready". Fails the calling test
// (and returns nullptr) when it does not come.
std::unique_ptr<ChildProcess> StartSim(const std::vector<std::string>& arguments);

// Starts one of the project's programs, in `workingDirectory` when it is not empty.
// Fails the calling test (and returns nullptr) when it cannot.
std::unique_ptr<ChildProcess> StartProgram(const std::string& name,
                                           const std::vector<std::string>& arguments,
                                           const std::string& workingDirectory = "");

// fsuipc-sim and the bridge beside it.
struct BridgeWithSim {
    std::unique_ptr<ChildProcess> sim;
    std::unique_ptr<ChildProcess> bridge;
};

// Starts fsuipc-sim with `simArguments`, then the bridge, and waits until the bridge
// shows "FSUIPC connected" and says that it listens (WaitForBridgeStatus). Otherwise
// fails the calling test and ends the bridge: `bridge` is then nullptr, so that nothing
// connects to a port the bridge does not hold.
BridgeWithSim StartBridgeWithSim(const std::vector<std::string>& simArguments);

// Waits until the bridge's status text shows `link` ("FSUIPC connected" or "Waiting for
// FSUIPC connection") and no line saying that clients cannot connect: the bridge itself
// then says that it listens. Gives up at once, with a message that names the port, when
// the bridge says that clients cannot connect. Reads its output lines on Linux, its
// dialog on Windows.
::testing::AssertionResult WaitForBridgeStatus(ChildProcess& bridge, const std::string& link,
                                               int timeoutMs);

// Ends the bridge through its normal shutdown (SIGTERM; its Exit button on Windows) and
// returns its exit code, or nothing when it did not end.
std::optional<int> StopBridge(ChildProcess& bridge);

// Runs fsuipc-tool, or vesk-client, to its end. Its output comes with "\n" line ends on
// every platform.
ChildResult RunTool(const std::vector<std::string>& arguments);
ChildResult RunClient(const std::vector<std::string>& arguments);

// Writes `text` to `path`; reads a text file back with "\n" line ends.
void WriteTextFile(const std::string& path, const std::string& text);
// Makes `path` a file of `size` zero bytes that takes no room on the disk (sparse).
void WriteSparseFile(const std::string& path, std::uintmax_t size);
std::string ReadTextFile(const std::string& path);
