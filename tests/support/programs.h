// Integration-test helpers: the project's programs started as real processes, each test
// with a rendezvous directory of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"

// Generous, since every program start under Wine is slow.
inline constexpr int kStartTimeoutMs = 60000;
inline constexpr int kRunTimeoutMs = 60000;

// The path of one of the project's programs, e.g. ProgramPath("fsuipc-sim").
std::string ProgramPath(const std::string& name);

// A new empty directory only this user can use; removed with everything in it.
class PrivateDirectory {
public:
    PrivateDirectory();
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Points this process and the programs it starts at a fresh rendezvous directory.
class IsolatedIpc {
public:
    IsolatedIpc();
    const PrivateDirectory& Directory() const { return m_directory; }

private:
    PrivateDirectory m_directory;
};

// Starts fsuipc-sim with `arguments` and waits for its "ready". Fails the calling test
// (and returns nullptr) when it does not come.
std::unique_ptr<ChildProcess> StartSim(const std::vector<std::string>& arguments);

// Starts one of the project's programs. Fails the calling test (and returns nullptr)
// when it cannot.
std::unique_ptr<ChildProcess> StartProgram(const std::string& name,
                                           const std::vector<std::string>& arguments);

// Reads the child's output lines until one equals `expected`. False when none did within
// `timeoutMs`; *seen then holds the lines that came.
bool WaitForLine(ChildProcess& child, const std::string& expected, int timeoutMs,
                 std::string* seen);

// Runs fsuipc-tool to its end. Its output comes with "\n" line ends on every platform.
ChildResult RunTool(const std::vector<std::string>& arguments);

// Writes `text` to `path`; reads a text file back with "\n" line ends.
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);
